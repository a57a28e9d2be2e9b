#include "base/textnum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::textnum;

TEST(TextNumRounding, HalfToEvenTable)
{
    const struct { double in; double out; } rows[] = {
        {0.5, 0.0}, {1.5, 2.0}, {2.5, 2.0}, {-0.5, -0.0}, {-1.5, -2.0}, {32.5, 32.0}, {58.5, 58.0}, {2.4999, 2.0}, {7.0, 7.0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(round_half_even(row.in), row.out) << row.in;
    EXPECT_EQ(round_half_even_to_int(58.5), 58);
}

TEST(TextNumRounding, RoundToDigitsUsesTheBinaryValue)
{
    EXPECT_DOUBLE_EQ(round_to(1.005, 2), 1.0);   // stored just below 1.005
    EXPECT_DOUBLE_EQ(round_to(2.675, 2), 2.67);
    EXPECT_DOUBLE_EQ(round_to(1700000000.123456, 2), 1700000000.12);
    EXPECT_DOUBLE_EQ(round_to(0.125, 2), 0.12);  // exact tie goes to even
}

TEST(TextNumFloor, DivisionAndModuloFollowTheDivisorSign)
{
    const struct { long long a, b, q, r; } rows[] = {
        {7, 2, 3, 1}, {-7, 2, -4, 1}, {7, -2, -4, -1}, {-7, -2, 3, -1}, {6, 3, 2, 0}, {-6, 3, -2, 0},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(floor_div(row.a, row.b), row.q) << row.a << "/" << row.b;
        EXPECT_EQ(floor_mod(row.a, row.b), row.r) << row.a << "%" << row.b;
    }
    EXPECT_DOUBLE_EQ(floor_mod(-1.0, 360.0), 359.0);
    EXPECT_DOUBLE_EQ(floor_mod(5.5, -2.0), -0.5);
}

TEST(TextNumParse, IntegerForms)
{
    const struct { const char16_t *text; std::optional<long long> value; } rows[] = {
        {u"12", 12}, {u" 12\n", 12}, {u"+7", 7}, {u"-7", -7}, {u"1_000", 1000}, {u"\u0663", 3},
        {u"", std::nullopt}, {u"1__0", std::nullopt}, {u"_1", std::nullopt}, {u"1_", std::nullopt},
        {u"1.0", std::nullopt}, {u"0x10", std::nullopt}, {u"- 1", std::nullopt}, {u"12a", std::nullopt},
        {u"99999999999999999999", std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(parse_int(QStringView(row.text)), row.value) << QString::fromUtf16(row.text).toStdString();
}

TEST(TextNumParse, FloatForms)
{
    EXPECT_EQ(parse_float(u"1.5"), 1.5);
    EXPECT_EQ(parse_float(u" -2e3 "), -2000.0);
    EXPECT_EQ(parse_float(u".5"), 0.5);
    EXPECT_EQ(parse_float(u"5."), 5.0);
    EXPECT_EQ(parse_float(u"1_0.5"), 10.5);
    EXPECT_EQ(parse_float(u"Infinity"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(*parse_float(u"nan")));
    for (const char16_t *bad : {u"", u".", u"e5", u"1e", u"0x1p3", u"1.2.3", u"abc"})
        EXPECT_FALSE(parse_float(QStringView(bad)).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(TextNumStrip, UsesTheWideWhiteSpaceSet)
{
    EXPECT_EQ(strip(u"\x1c\u00a0 a b \u3000\u2029"), QStringLiteral("a b"));
    EXPECT_EQ(strip(u"\u200b x"), QString::fromUtf16(u"\u200b x")); // zero width space is not white space
    EXPECT_EQ(lstrip(u"  a "), QStringLiteral("a "));
    EXPECT_EQ(rstrip(u"  a "), QStringLiteral("  a"));
    EXPECT_TRUE(is_blank(u"\t\u0085"));
    EXPECT_FALSE(is_blank(u"."));
    EXPECT_TRUE(strip(u"   ").isEmpty());
}

TEST(TextNumFormat, FixedPointMatchesTheCLibrary)
{
    EXPECT_EQ(format_fixed(5.25, 3, 1), QStringLiteral("5.2"));
    EXPECT_EQ(format_fixed(1023.999, 3, 1), QStringLiteral("1024.0"));
    EXPECT_EQ(format_fixed(0.5, 3, 1), QStringLiteral("0.5"));
    EXPECT_EQ(format_fixed(2.675, 2), QStringLiteral("2.67"));
}

TEST(TextNumOrder, CodePointsNotUtf16Units)
{
    const QString astral = QString::fromUcs4(U"\U0001F600");
    const QString privateUse = QString::fromUcs4(U"\uE000");
    EXPECT_LT(compare_code_points(privateUse, astral), 0); // UTF-16 would put the emoji first
    EXPECT_GT(QString::compare(privateUse, astral), 0);
    EXPECT_EQ(compare_code_points(u"abc", u"abc"), 0);
    EXPECT_LT(compare_code_points(u"ab", u"abc"), 0);
    EXPECT_LT(compare_code_points(u"B", u"a"), 0);
}

TEST(TextNumShortest, RoundTripTexts)
{
    const struct { double value; const char *text; } rows[] = {
        {1700000000.0, "1700000000.0"}, {0.5, "0.5"}, {1e16, "1e+16"}, {1e15, "1000000000000000.0"},
        {1e-5, "1e-05"}, {0.0001, "0.0001"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {0.0, "0.0"},
        {1700000000.12, "1700000000.12"}, {123456789012345678.0, "1.2345678901234568e+17"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(shortest_double(row.value), row.text);
}

TEST(TextNumOrder, CodePointCountCountsASurrogatePairOnce)
{
    EXPECT_EQ(code_point_count(u""), 0);
    EXPECT_EQ(code_point_count(u"C:"), 2);
    EXPECT_EQ(code_point_count(QString::fromUcs4(U"\U0001F600:")), 2);
    EXPECT_EQ(code_point_count(QStringView(u"\xD800x")), 2); // a lone surrogate still counts
}

} // namespace KESTRUNE_TEST_FILE

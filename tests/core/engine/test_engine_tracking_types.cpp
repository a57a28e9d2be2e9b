// The parsed fingerprint in a missing item's map: every JSON value reaches
// the relink scorer with the QVariant type it has always had there
// (integral numbers as qlonglong, whatever their spelling; nulls as
// std::nullptr_t), so scores compare the same numbers as before.

#include "core/engine/engine_tracking_types.h"

#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <limits>
#include <string>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::DnaRecord;
using kestrune::core::MissingTrackedItem;

namespace {

// A QVariant that holds nullptr is valid and has the type name "std::nullptr_t". A
// default-constructed QVariant has no type at all, so the two must not be swapped in the expected
// values.
QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

QVariantMap dnaMap(const DnaRecord &dna)
{
    return MissingTrackedItem{.entry = {}, .dna_dict = dna}.to_variant_map().value(QStringLiteral("dna_dict")).toMap();
}

struct ValueRow
{
    // Becomes the suffix of the generated test name, so it must be unique among the rows and use
    // just ASCII letters, digits and underscores.
    const char *name;
    const char *json; // the value of "v" in the fingerprint
    QVariant expected;
};

class DnaValue : public testing::TestWithParam<ValueRow>
{
};

TEST_P(DnaValue, ReachesTheMapWithItsType)
{
    const ValueRow &row = GetParam();
    const QVariantMap map = dnaMap(DnaRecord::parse(std::string(R"({"v": )") + row.json + "}"));
    // QMap::value() answers a missing key with an invalid QVariant, so presence is checked before
    // the value is read.
    ASSERT_TRUE(map.contains(QStringLiteral("v")));
    const QVariant actual = map.value(QStringLiteral("v"));
    // The type name is compared on its own because QVariant equality converts between number
    // types: a double 2.0 would equal a qlonglong 2, and the next check alone would let it pass.
    EXPECT_STREQ(actual.typeName(), row.expected.typeName());
    EXPECT_EQ(actual, row.expected);
}

// The number rows sit on the edges of the signed 64-bit range. 9223372036854775807 still fits;
// 9.223372036854775808e18 is one more, so it stays a double, while its negative is exactly the
// minimum and becomes a qlonglong. Negative zero turns into integer 0 and loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, DnaValue,
    testing::Values(
        ValueRow{"integer", "7", QVariant(qlonglong(7))},
        ValueRow{"negative_integer", "-5", QVariant(qlonglong(-5))},
        ValueRow{"largest_integer", "9223372036854775807", QVariant(std::numeric_limits<qlonglong>::max())},
        ValueRow{"unsigned_past_the_signed_range", "18446744073709551615", QVariant(18446744073709551615.0)},
        ValueRow{"integral_double", "2.0", QVariant(qlonglong(2))},
        ValueRow{"integral_exponent", "1E2", QVariant(qlonglong(100))},
        ValueRow{"negative_zero", "-0.0", QVariant(qlonglong(0))},
        ValueRow{"lowest_as_double", "-9.223372036854775808e18", QVariant(std::numeric_limits<qlonglong>::min())},
        ValueRow{"two_to_the_63_as_double", "9.223372036854775808e18", QVariant(9223372036854775808.0)},
        ValueRow{"fraction", "0.1", QVariant(0.1)},
        ValueRow{"huge_double", "1e300", QVariant(1e300)},
        ValueRow{"tiny_double", "5e-324", QVariant(5e-324)},
        ValueRow{"null", "null", nullValue()},
        ValueRow{"boolean", "true", QVariant(true)},
        ValueRow{"text_beyond_ascii", R"("h\u00e9 \ud83d\ude00")", QVariant(QStringLiteral("h\u00e9 \U0001F600"))},
        ValueRow{"mixed_array", R"([1, "x", null, 2.5, 3.0])",
                 QVariantList{qlonglong(1), QStringLiteral("x"), nullValue(), 2.5, qlonglong(3)}},
        ValueRow{"nested_object", R"({"z": 1, "a": {"k": [false]}})",
                 QVariantMap{{QStringLiteral("z"), qlonglong(1)},
                             {QStringLiteral("a"), QVariantMap{{QStringLiteral("k"), QVariantList{false}}}}}},
        ValueRow{"empty_array", "[]", QVariantList()},
        ValueRow{"empty_object", "{}", QVariantMap()}),
    [](const testing::TestParamInfo<ValueRow> &info) { return std::string(info.param.name); });

TEST(DnaMap, NonFiniteNumbersAreNull)
{
    // Not writable in JSON text (it has no spelling for them), only built in code.
    DnaRecord dna = DnaRecord::object();
    dna["nan"] = std::numeric_limits<double>::quiet_NaN();
    dna["inf"] = -std::numeric_limits<double>::infinity();
    const QVariantMap map = dnaMap(dna);
    // An absent key would give a null type name, so this check also shows that the entry was kept.
    EXPECT_STREQ(map.value(QStringLiteral("nan")).typeName(), "std::nullptr_t");
    EXPECT_STREQ(map.value(QStringLiteral("inf")).typeName(), "std::nullptr_t");
}

// Covers a list, a default-constructed record and a plain text; each must give an empty map and
// not throw.
TEST(DnaMap, AFingerprintThatIsNoObjectGivesAnEmptyMap)
{
    EXPECT_TRUE(dnaMap(DnaRecord::array({1, 2})).isEmpty());
    EXPECT_TRUE(dnaMap(DnaRecord()).isEmpty());
    EXPECT_TRUE(dnaMap(DnaRecord("text")).isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

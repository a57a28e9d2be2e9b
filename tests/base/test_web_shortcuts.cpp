/*
 * Checks how a web address is read out of shortcut files, and what happens when the file is odd or
 * damaged. Most tests go through readShortcut, which puts bytes on disk and hands the path to the
 * reader, so the file name takes part in the result. The ".url" and XML ".webloc" tables pair
 * contents with the expected address, while the binary cases are assembled with BinaryPlist, whose
 * trailer can be made to lie. An empty string is the expected answer for unusable input. The last
 * two tests call the property list parsers directly, because they check the parsed tree or its
 * absence rather than an address.
 */
#include "base/plist_reader.h"
#include "base/web_shortcuts.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <functional>
#include <QList>
#include <QString>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;
using kestrune::test::makeTempDir;
using kestrune::test::writeFile;

namespace {

// Writes `bytes` as a file named `name` in a fresh folder and reads it back
// through the shortcut reader.
QString readShortcut(const QString &name, const QByteArray &bytes)
{
    // The caller's name is kept unchanged because the reader goes by the suffix; a fresh folder
    // lets tests reuse names such as "bad.webloc".
    const QString path = makeTempDir(QStringLiteral("shortcut")) + u'/' + name;
    // This has to be EXPECT rather than ASSERT: the fatal form returns without a value, which does
    // not compile in a function that returns a QString.
    EXPECT_TRUE(writeFile(path, bytes));
    return _extract_web_shortcut_url(path);
}

// ---- ".url" files ---------------------------------------------------------------

struct UrlFileCase
{
    // Becomes the last part of the test's name, so it has to be unique within its table and made
    // of letters, digits and underscores.
    const char *name;
    QByteArray content;
    // QString() stands for "no address". Qt compares a null and an empty string as equal, so the
    // rows do not tell the two apart.
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures;
// without it the struct would be shown as raw bytes.
void PrintTo(const UrlFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class InternetShortcut : public ::testing::TestWithParam<UrlFileCase>
{
};

// The file name is fixed, so a difference between rows can come only from the content.
TEST_P(InternetShortcut, ReadsTheFirstUrlLine)
{
    EXPECT_EQ(readShortcut(QStringLiteral("site.url"), GetParam().content), GetParam().expected);
}

// The first line that starts with "URL=" decides, in whatever section and letter case, even when
// its value is empty. Leading blanks are skipped, but a byte order mark is not, so it hides the
// address only when both share a line. The byte 0x1D ends a line just as CR and LF do. In
// "invalid_utf8_dropped" the bytes FF and C3 vanish and 0x28 stays as "(", giving "ex(ample.com";
// its literal is split because the "a" of "ample" would otherwise extend the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, InternetShortcut,
    ::testing::Values(
        UrlFileCase{"plain", "[InternetShortcut]\r\nURL=https://example.com/a?b=c\r\n",
                    QStringLiteral("https://example.com/a?b=c")},
        UrlFileCase{"any_case_and_spaces", "[x]\n   uRl=  https://Example.com/P  \n", QStringLiteral("https://Example.com/P")},
        UrlFileCase{"any_section", "[Other]\nURL=https://one.example\n[InternetShortcut]\nURL=https://two.example\n",
                    QStringLiteral("https://one.example")},
        UrlFileCase{"first_empty_decides", "URL=\nURL=https://later.example\n", QString()},
        UrlFileCase{"no_url_line", "[InternetShortcut]\nIconIndex=0\n", QString()},
        UrlFileCase{"space_before_equals", "URL =https://x.example\n", QString()},
        UrlFileCase{"bom_hides_first_line", "\xEF\xBB\xBFURL=https://bom.example\n", QString()},
        UrlFileCase{"bom_then_later_line", "\xEF\xBB\xBF[InternetShortcut]\nURL=https://bom.example\n",
                    QStringLiteral("https://bom.example")},
        UrlFileCase{"group_separator_splits", "junk\x1dURL=https://sep.example", QStringLiteral("https://sep.example")},
        UrlFileCase{"cr_only", "[a]\rURL=https://cr.example\r", QStringLiteral("https://cr.example")},
        UrlFileCase{"invalid_utf8_dropped", "URL=https://ex\xFF\xC3\x28" "ample.com\n",
                    QStringLiteral("https://ex(ample.com")},
        UrlFileCase{"empty_file", "", QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// The same valid content is used under several names, so the name alone makes the difference. A
// file called just ".url" counts as having no suffix, and a missing file gives an empty string
// rather than an error.
TEST(WebShortcut, SuffixDecidesAndAnyCaseCounts)
{
    EXPECT_EQ(readShortcut(QStringLiteral("Site.URL"), "URL=https://a.example\n"), QStringLiteral("https://a.example"));
    EXPECT_EQ(readShortcut(QStringLiteral("site.txt"), "URL=https://a.example\n"), QString());
    EXPECT_EQ(readShortcut(QStringLiteral(".url"), "URL=https://a.example\n"), QString());
    EXPECT_EQ(_extract_web_shortcut_url(makeTempDir() + QStringLiteral("/missing.url")), QString());
}

TEST(WebShortcut, OversizedFileGivesNothing)
{
    // The address line comes first and is valid, so an empty result can only be due to the size:
    // 24 bytes for this line plus kMaxWebShortcutBytes of filler.
    QByteArray content = "URL=https://big.example\n";
    content.append(QByteArray(kMaxWebShortcutBytes, 'x'));
    EXPECT_EQ(readShortcut(QStringLiteral("big.url"), content), QString());

    QByteArray atCap = "URL=https://cap.example\n";
    // The filler is measured before it is appended, which brings the file to exactly
    // kMaxWebShortcutBytes. Together with the case above this fixes the limit as inclusive.
    atCap.append(QByteArray(kMaxWebShortcutBytes - atCap.size(), 'x'));
    EXPECT_EQ(readShortcut(QStringLiteral("cap.url"), atCap), QStringLiteral("https://cap.example"));
}

// ---- XML ".webloc" ----------------------------------------------------------------

QByteArray xmlPlist(const QByteArray &body)
{
    // The adjacent literals join into one before the first plus sign, so body lands between the
    // opening and closing plist tags.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

class XmlWebloc : public ::testing::TestWithParam<UrlFileCase>
{
};

// Shares the row type with the ".url" table; only the suffix of the written file selects the other
// format.
TEST_P(XmlWebloc, ReadsTheUrlKey)
{
    EXPECT_EQ(readShortcut(QStringLiteral("site.webloc"), GetParam().content), GetParam().expected);
}

// Here the last of several URL keys wins, the opposite of the ".url" rule, and the key must match
// in case. The value is trimmed, and a number is turned into text: 123 gives "123", but 0 gives
// nothing. Damage anywhere spoils the whole file: "unclosed" and "too_deep" both contain a
// readable address, yet the missing end tags or the 200 nested arrays under another key leave no
// result.
INSTANTIATE_TEST_SUITE_P(
    Rows, XmlWebloc,
    ::testing::Values(
        UrlFileCase{"plain", xmlPlist("<dict><key>URL</key><string> https://example.com/x </string></dict>"),
                    QStringLiteral("https://example.com/x")},
        UrlFileCase{"other_keys_around",
                    xmlPlist("<dict><key>A</key><array><integer>1</integer><true/></array>"
                             "<key>URL</key><string>https://b.example</string><key>Z</key><real>1.5</real></dict>"),
                    QStringLiteral("https://b.example")},
        UrlFileCase{"last_repeat_wins",
                    xmlPlist("<dict><key>URL</key><string>https://one.example</string>"
                             "<key>URL</key><string>https://two.example</string></dict>"),
                    QStringLiteral("https://two.example")},
        UrlFileCase{"key_case_matters", xmlPlist("<dict><key>url</key><string>https://a.example</string></dict>"),
                    QString()},
        UrlFileCase{"empty_value", xmlPlist("<dict><key>URL</key><string></string></dict>"), QString()},
        UrlFileCase{"zero_value", xmlPlist("<dict><key>URL</key><integer>0</integer></dict>"), QString()},
        UrlFileCase{"integer_value", xmlPlist("<dict><key>URL</key><integer>123</integer></dict>"), QStringLiteral("123")},
        UrlFileCase{"top_array", xmlPlist("<array><string>https://a.example</string></array>"), QString()},
        UrlFileCase{"key_without_value", xmlPlist("<dict><key>URL</key></dict>"), QString()},
        UrlFileCase{"unclosed", "<?xml version=\"1.0\"?><plist><dict><key>URL</key><string>https://a.example",
                    QString()},
        UrlFileCase{"not_a_plist", "hello", QString()},
        UrlFileCase{"too_deep",
                    xmlPlist("<dict><key>URL</key><string>https://a.example</string><key>D</key>" +
                             QByteArray("<array>").repeated(200) + QByteArray("</array>").repeated(200) + "</dict>"),
                    QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- binary ".webloc" ---------------------------------------------------------------

// Builds a binary property list object by object, then its offset table and
// trailer; every field of the trailer can be overridden to make bad files.
class BinaryPlist
{
public:
    // Returns the object's index, counted from 0 in order of adding. Containers and the top
    // argument of finish refer to objects by this number.
    int add(const QByteArray &object)
    {
        m_offsets.append(m_body.size());
        m_body.append(object);
        return int(m_offsets.size()) - 1;
    }

    // Lengths below 15 fit in the low half of the marker, so "URL" starts with 0x53. Longer text
    // has 0xF there, followed by a two-byte integer: 321 characters give 5F 11 01 41. The text
    // itself is not checked, which nonAsciiInAscii relies on.
    int ascii(const QByteArray &text)
    {
        QByteArray object;
        if (text.size() < 15) {
            object.append(char(0x50 | text.size()));
        } else {
            object.append(char(0x5F));
            object.append(char(0x11));
            object.append(char(text.size() >> 8));
            object.append(char(text.size() & 0xFF));
        }
        return add(object + text);
    }

    int utf16(const QString &text)
    {
        QByteArray object;
        if (text.size() < 15) {
            object.append(char(0x60 | text.size()));
        } else {
            object.append(char(0x6F));
            object.append(char(0x10));
            object.append(char(text.size()));
        }
        // Each unit is written high byte first, as the format requires.
        for (const QChar c : text) {
            object.append(char(c.unicode() >> 8));
            object.append(char(c.unicode() & 0xFF));
        }
        return add(object);
    }

    // A container whose references are filled in later, so cycles can be made.
    int container(quint8 type, const QList<int> &refs)
    {
        // A dictionary lists its keys first and then its values, so its count is half the
        // references: type 0xD with {1, 2} gives D1 01 02. The count must stay below 15, since 0xF
        // in the low half announces a separate length.
        QByteArray object(1, char(type << 4 | (type == 0xD ? refs.size() / 2 : refs.size())));
        // One byte per reference matches the default refSize of finish and limits indexes to 255.
        // Nothing checks that the index exists.
        for (const int ref : refs)
            object.append(char(ref));
        return add(object);
    }

    // Works on a copy, so the builder is left as it was. objectCount and tableOffset change only
    // what the trailer claims, while offsetSize also changes how wide the table entries are; a
    // size of 0 writes no entries at all.
    QByteArray finish(int top, std::optional<quint64> objectCount = std::nullopt,
                      std::optional<quint64> tableOffset = std::nullopt, int offsetSize = 2, int refSize = 1) const
    {
        QByteArray out = m_body;
        const quint64 table = out.size();
        for (const qint64 offset : m_offsets) {
            for (int i = offsetSize - 1; i >= 0; --i)
                out.append(char((offset >> (8 * i)) & 0xFF));
        }
        // The trailer is always 32 bytes: six zeros, two size bytes and three eight-byte numbers.
        // objectOffsetPastEnd counts back from the end by this size.
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(refSize));
        appendBig(out, objectCount.value_or(quint64(m_offsets.size())));
        appendBig(out, quint64(top));
        appendBig(out, tableOffset.value_or(table));
        return out;
    }

private:
    static void appendBig(QByteArray &out, quint64 value)
    {
        for (int i = 7; i >= 0; --i)
            out.append(char((value >> (8 * i)) & 0xFF));
    }

    // The header is part of the body from the start, so recorded offsets already count from the
    // beginning of the file; the first object is at 8.
    QByteArray m_body = "bplist00";
    QList<qint64> m_offsets;
};

QByteArray binaryWebloc(const QByteArray &url)
{
    BinaryPlist plist;
    // Refers to objects 1 and 2 before they exist. The next two calls must keep their order, key
    // and then value, for these indexes to be right.
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.ascii(url);
    return plist.finish(0);
}

TEST(BinaryWebloc, ReadsTheUrlKey)
{
    EXPECT_EQ(readShortcut(QStringLiteral("a.webloc"), binaryWebloc("https://bin.example/x")),
              QStringLiteral("https://bin.example/x"));
}

TEST(BinaryWebloc, ReadsUtf16AndLongStrings)
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.utf16(QString::fromUtf8("https://ü.example"));
    EXPECT_EQ(readShortcut(QStringLiteral("u.webloc"), plist.finish(0)), QString::fromUtf8("https://ü.example"));

    // At 321 characters the length no longer fits in the marker, so this covers the form with a
    // separate two-byte length.
    const QByteArray longUrl = "https://long.example/" + QByteArray(300, 'a');
    EXPECT_EQ(readShortcut(QStringLiteral("l.webloc"), binaryWebloc(longUrl)), QString::fromLatin1(longUrl));
}

TEST(BinaryWebloc, TopLevelArrayGivesNothing)
{
    BinaryPlist plist;
    plist.container(0xA, {1});
    plist.ascii("https://a.example");
    EXPECT_EQ(readShortcut(QStringLiteral("arr.webloc"), plist.finish(0)), QString());
}

// There is no expected value, because each of these rows must give an empty result.
struct BadPlistCase
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const BadPlistCase &c, std::ostream *os)
{
    *os << c.name;
}

BadPlistCase cyclic()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.container(0xA, {2}); // an array that holds itself
    return {"cyclic", plist.finish(0)};
}

// Object 2 holds object 3 and object 3 holds object 2, so a check that an array does not contain
// itself directly would miss this loop.
BadPlistCase mutualCycle()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.container(0xA, {3});
    plist.container(0xA, {2});
    return {"mutual_cycle", plist.finish(0)};
}

// Only objects 0 and 1 exist, so the dictionary's value, object 9, has no entry in the offset
// table.
BadPlistCase referenceOutOfRange()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 9});
    plist.ascii("URL");
    return {"reference_out_of_range", plist.finish(0)};
}

// Three objects have the indexes 0 to 2, so 3 is the first one past the end.
BadPlistCase topOutOfRange()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.ascii("https://a.example");
    return {"top_out_of_range", plist.finish(3)};
}

// The objects and the table are intact; only the trailer claims 2^60 entries, far more than the
// file could hold.
BadPlistCase countTooLarge()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.ascii("https://a.example");
    return {"count_too_large", plist.finish(0, quint64(1) << 60)};
}

BadPlistCase tableOffsetPastEnd()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.ascii("https://a.example");
    return {"table_offset_past_end", plist.finish(0, std::nullopt, quint64(1) << 62)};
}

BadPlistCase objectOffsetPastEnd()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.ascii("https://a.example");
    QByteArray bytes = plist.finish(0);
    // The offset table starts right after the objects; point entry 2 far away.
    const qsizetype table = bytes.size() - 32 - 3 * 2;
    // Entries are two bytes wide, so entry 2, the address, starts at table + 4. It now reads
    // 0x7FFF, or 32767, in a file of 74 bytes.
    bytes[table + 4] = char(0x7F);
    bytes[table + 5] = char(0xFF);
    return {"object_offset_past_end", bytes};
}

BadPlistCase stringLengthPastEnd()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    // After 0x5F, the byte 0x13 announces an eight-byte length, here the largest signed 64-bit
    // value. Adding a position to it would overflow, so a bounds check has to compare without that
    // sum.
    plist.add(QByteArray("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)); // a string of 2^63 bytes
    return {"string_length_past_end", plist.finish(0)};
}

BadPlistCase dictCountPastEnd()
{
    BinaryPlist plist;
    // The size of 6 is passed explicitly because the bytes contain zeros, at which a plain C
    // string would end.
    plist.add(QByteArray("\xDF\x12\x00\x10\x00\x00", 6)); // a dict of 1 Mi entries
    plist.ascii("URL");
    return {"dict_count_past_end", plist.finish(0)};
}

BadPlistCase badSizes()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    plist.ascii("https://a.example");
    return {"offset_size_zero", plist.finish(0, std::nullopt, std::nullopt, 0, 1)};
}

BadPlistCase tooDeep()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    // Array 2 + i holds object 3 + i, so the chain runs from object 2 to object 101 and ends at
    // the string, object 102. There is no loop, which leaves the depth as the reason to refuse it.
    for (int i = 0; i < 100; ++i)
        plist.container(0xA, {3 + i});
    plist.ascii("end");
    return {"too_deep", plist.finish(0)};
}

BadPlistCase truncated()
{
    QByteArray bytes = binaryWebloc("https://a.example");
    // The cut goes through the trailer, so the last 32 bytes of what is left no longer line up
    // with its fields.
    bytes.chop(10);
    return {"truncated", bytes};
}

BadPlistCase headerOnly()
{
    return {"header_only", QByteArray("bplist00")};
}

BadPlistCase nonAsciiInAscii()
{
    BinaryPlist plist;
    plist.container(0xD, {1, 2});
    plist.ascii("URL");
    // The two bytes after the slashes are "é" in UTF-8, inside an object marked as ASCII. The
    // string is refused, not decoded.
    plist.ascii("https://\xC3\xA9.example");
    return {"non_ascii_in_ascii_string", plist.finish(0)};
}

class BadBinaryWebloc : public ::testing::TestWithParam<BadPlistCase>
{
};

TEST_P(BadBinaryWebloc, GivesNothing)
{
    EXPECT_EQ(readShortcut(QStringLiteral("bad.webloc"), GetParam().bytes), QString());
}

INSTANTIATE_TEST_SUITE_P(Rows, BadBinaryWebloc,
                         ::testing::Values(cyclic(), mutualCycle(), referenceOutOfRange(), topOutOfRange(),
                                           countTooLarge(), tableOffsetPastEnd(), objectOffsetPastEnd(),
                                           stringLengthPastEnd(), dictCountPastEnd(), badSizes(), tooDeep(),
                                           truncated(), headerOnly(), nonAsciiInAscii()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BinaryPlistReader, SharedObjectsAreReadOnce)
{
    // Thirty levels of arrays that each hold the next one twice: a naive
    // walk would visit 2^30 leaves; a reader that keeps what it read is
    // linear.
    BinaryPlist plist;
    // Array i holds object i + 1 twice, and object 30 is the leaf. Thirty levels must still be
    // accepted, unlike the hundred in tooDeep.
    for (int i = 0; i < 30; ++i)
        plist.container(0xA, {i + 1, i + 1});
    plist.ascii("leaf");
    const PlistValue::Ptr root = parse_binary_plist(plist.finish(0));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->kind, PlistValue::Kind::Array);
}

TEST(BinaryPlistReader, EveryPrefixOfAValidFileIsHandled)
{
    const QByteArray whole = binaryWebloc("https://prefix.example");
    // Starts with the empty input and cuts through the header, the objects, the table and the
    // trailer in turn. The full length is left out here and checked below, which shows that the
    // nulls come from the cut.
    for (qsizetype length = 0; length < whole.size(); ++length)
        EXPECT_EQ(parse_plist(whole.left(length)), nullptr) << length;
    EXPECT_NE(parse_plist(whole), nullptr);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

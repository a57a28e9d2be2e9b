// Locale files as outside input: whoever can write to the locales folder
// chooses their bytes. A file the reader refuses must leave the English
// texts in place and say why once; a file it takes must give texts only,
// exactly as written; and no shape of file may cost more than its size.

#include "core/text/i18n.h"
#include "core/text/locale_file.h"

#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QMessageLogContext>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace KESTRUNE_TEST_FILE {

namespace core = kestrune::core;
namespace test = kestrune::test;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

namespace {

class LocaleWarnings
{
public:
    LocaleWarnings()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LocaleWarnings::handle);
    }
    ~LocaleWarnings() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("kestrune.core.i18n"))
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

const QByteArray ENGLISH = R"({"dock": {"exit": "Exit", "hide": "Hide"}, "sync": {"renamed": "{old} is now {new}"}})";

// A Swedish file of exactly `size` bytes whose "dock.exit" is "Avsluta",
// padded with one long text.
QByteArray swedishOfSize(qsizetype size)
{
    const QByteArray head = R"({"dock": {"exit": "Avsluta"}, "pad": ")";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// {"dock": {"exit": "Avsluta"}, "k0": "", "k1": "", ...} just under the cap.
QByteArray swedishWithManyMembers()
{
    QByteArray out = R"({"dock": {"exit": "Avsluta"})";
    for (int i = 0; out.size() < core::LOCALE_FILE_MAX_BYTES - 32; ++i)
        out += ",\"k" + QByteArray::number(i) + "\":\"t" + QByteArray::number(i) + '"';
    return out + '}';
}

// {"a": {"a": ... {"a": "deep"} ...}, "dock": {"exit": "Avsluta"}}.
QByteArray swedishNestedObjects(int depth)
{
    return "{" + repeated(R"("a": {)", depth - 1) + R"("a": "deep")" + repeated("}", depth - 1)
           + R"(, "dock": {"exit": "Avsluta"}})";
}

QString dottedKey(int depth)
{
    QStringList parts;
    for (int i = 0; i < depth; ++i)
        parts << QStringLiteral("a");
    return parts.join(u'.');
}

struct Case
{
    const char *name;
    QByteArray swedish;
    bool refused;               // the whole file is refused with a warning
    QString exitText;           // what "dock.exit" shows in Swedish
    const char *warningPart;    // said in the warning of a refused file
};

} // namespace

// Every hostile shape, through the manager as the program meets it: a
// refused file falls back to English with one warning naming the language,
// a taken one gives its texts (or English where its value is no text).
TEST(LocaleFileInput, HostileFilesLeaveEnglishOrGiveTextsOnly)
{
    const ScopedProfile windows(PlatformProfile::windows);
    const QString english = QStringLiteral("Exit");
    const QString swedish = QStringLiteral("Avsluta");
    const std::vector<Case> cases = {
        {"plain file", R"({"dock": {"exit": "Avsluta"}})", false, swedish, ""},
        {"exactly at the cap", swedishOfSize(core::LOCALE_FILE_MAX_BYTES), false, swedish, ""},
        {"one byte over the cap", swedishOfSize(core::LOCALE_FILE_MAX_BYTES + 1), true, english, "larger than"},
        {"ten times the cap", swedishOfSize(10 * core::LOCALE_FILE_MAX_BYTES), true, english, "larger than"},
        {"top-level array", R"(["Avsluta"])", true, english, "not hold an object"},
        {"top-level text", R"("Avsluta")", true, english, "not hold an object"},
        {"top-level number", "5", true, english, "not hold an object"},
        {"top-level null", "null", true, english, "not hold an object"},
        {"top-level false", "false", true, english, "not hold an object"},
        {"empty file", "", true, english, ""},
        {"text after the object", R"({"dock": {"exit": "Avsluta"}} {})", true, english, ""},
        {"comment", R"({"dock": {"exit": "Avsluta"}} // note)", true, english, ""},
        {"number value", R"({"dock": {"exit": 5}})", false, english, ""},
        {"truth value", R"({"dock": {"exit": true}})", false, english, ""},
        {"null value", R"({"dock": {"exit": null}})", false, english, ""},
        {"array value", R"({"dock": {"exit": ["Avsluta"]}})", false, english, ""},
        {"object value", R"({"dock": {"exit": {"text": "Avsluta"}}})", false, english, ""},
        {"object where a text was", R"({"dock": 7})", false, english, ""},
        {"text after an array", R"({"x": [{"dock": {"exit": "no"}}], "dock": {"exit": "Avsluta"}})", false, swedish,
         ""},
        {"invalid UTF-8 in a text", "{\"dock\": {\"exit\": \"Avslut\xc3\x28\"}}", true, english, ""},
        {"overlong UTF-8", "{\"dock\": {\"exit\": \"\xc0\xaf\"}}", true, english, ""},
        {"UTF-8 surrogate", "{\"dock\": {\"exit\": \"\xed\xa0\x80\"}}", true, english, ""},
        {"invalid UTF-8 in a name", "{\"do\xff\": {\"exit\": \"Avsluta\"}}", true, english, ""},
        {"lone surrogate escape", R"({"dock": {"exit": "\ud800"}})", true, english, ""},
        {"paired surrogate escape", R"({"dock": {"exit": "\ud83d\ude00"}})", false, QStringLiteral("\U0001F600"), ""},
        {"byte order mark", "\xef\xbb\xbf{\"dock\": {\"exit\": \"Avsluta\"}}", false, swedish, ""},
        {"markup stays text", R"({"dock": {"exit": "<b>Av</b> &amp; <img src=\"x.png\">"}})", false,
         QStringLiteral("<b>Av</b> &amp; <img src=\"x.png\">"), ""},
        {"escapes decoded once", R"({"dock": {"exit": "a\\u0041\"\n"}})", false, QStringLiteral("a\\u0041\"\n"), ""},
        {"a later duplicate wins", R"({"dock": {"exit": "Först", "exit": "Avsluta"}})", false, swedish, ""},
        {"a later text hides an object", R"({"dock": {"exit": "Avsluta"}, "dock": "Docka"})", false, english, ""},
        {"a later object hides a text", R"({"dock": "Docka", "dock": {"exit": "Avsluta"}})", false, swedish, ""},
        {"dotted member name", R"({"dock.exit": "Avsluta"})", false, english, ""},
        {"very many members", swedishWithManyMembers(), false, swedish, ""},
        {"deeply nested objects", swedishNestedObjects(100000), false, swedish, ""},
        {"deeply nested arrays",
         "{\"x\": " + repeated("[", 300000) + repeated("]", 300000) + ", \"dock\": {\"exit\": \"Avsluta\"}}", false,
         swedish, ""},
        {"unclosed nesting", "{\"dock\": {\"exit\": \"Avsluta\"}, \"x\": " + repeated("[", 100000), true, english, ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QString dir = test::makeTempDir(QStringLiteral("locales"));
        ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/en.json"), ENGLISH));
        ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/sv.json"), row.swedish));
        const LocaleWarnings warnings;
        core::I18nManager manager(dir);
        if (row.refused) {
            // Each row is checked to its end, so one run names every shape
            // the reader gets wrong.
            EXPECT_EQ(warnings.lines().size(), 1) << warnings.lines().join(u'\n').toStdString();
            const QString warning = warnings.lines().value(0);
            EXPECT_TRUE(warning.startsWith(QStringLiteral("[i18n] Failed to load locale sv: "))) << warning.toStdString();
            EXPECT_TRUE(warning.contains(QLatin1String(row.warningPart))) << warning.toStdString();
        } else {
            EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(u'\n').toStdString();
        }
        ASSERT_TRUE(manager.set_language(QStringLiteral("sv"), false));
        EXPECT_EQ(manager.get_current_language(), QStringLiteral("sv"));
        EXPECT_EQ(manager.translate(QStringLiteral("dock.exit"), QStringLiteral("Default")).toStdString(),
                  row.exitText.toStdString());
        // A key the Swedish file never gives always shows the English text.
        EXPECT_EQ(manager.translate(QStringLiteral("dock.hide"), QStringLiteral("Default")), QStringLiteral("Hide"));
    }
}

// The reader itself, for the shapes whose texts sit where a table row
// cannot reach: the last of very many members, the leaf of deep nesting.
TEST(LocaleFileInput, LargeShapesKeepEveryText)
{
    QString error;
    const QByteArray many = swedishWithManyMembers();
    const auto wide = core::parse_locale_texts(many, error);
    ASSERT_TRUE(wide) << error.toStdString();
    const QByteArray lastName = many.sliced(many.lastIndexOf(",\"k") + 2).split('"').front();
    const QString lastKey = QString::fromLatin1(lastName);
    EXPECT_EQ(wide->text(lastKey), QStringLiteral("t") + lastKey.sliced(1));
    EXPECT_EQ(wide->text(u"k0"), QStringLiteral("t0"));
    EXPECT_GT(wide->member_count(), 50000);

    const auto deep = core::parse_locale_texts(swedishNestedObjects(100000), error);
    ASSERT_TRUE(deep) << error.toStdString();
    EXPECT_EQ(deep->text(dottedKey(100000)), QStringLiteral("deep"));
    EXPECT_EQ(deep->text(dottedKey(99999)), std::nullopt);  // an object, no text
    EXPECT_EQ(deep->text(dottedKey(100001)), std::nullopt); // walks through a text

    // Arrays are skipped whole: nothing inside one is kept.
    const auto skipped = core::parse_locale_texts(R"({"x": [{"a": "1"}, "2", [3]], "y": {"z": [{"w": "4"}]}})", error);
    ASSERT_TRUE(skipped) << error.toStdString();
    EXPECT_EQ(skipped->member_count(), 3); // x, y and y.z
}

// Placeholders are filled by replacement in one pass: a value that names a
// placeholder, itself or another, is shown as it is and never filled again,
// and a translation that names a value the caller did not give is shown
// unfilled rather than dropped.
TEST(LocaleFileInput, PlaceholdersAreFilledOnceByReplacement)
{
    const ScopedProfile windows(PlatformProfile::windows);
    struct Row
    {
        const char *name;
        QByteArray text; // the Swedish "sync.renamed", JSON-quoted
        QVariantMap values;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"values that name themselves", R"("{old} blev {new}")", {{"old", "{old}"}, {"new", "{new}"}},
         "{old} blev {new}"},
        {"values that name each other", R"("{old} blev {new}")", {{"old", "{new}"}, {"new", "{old}"}},
         "{new} blev {old}"},
        {"a value with doubled braces", R"("{old} blev {new}")", {{"old", "{{a}}"}, {"new", "}"}}, "{{a}} blev }"},
        {"a name used many times", R"("{old}{old}{old}")", {{"old", "{old}"}, {"new", "b"}}, "{old}{old}{old}"},
        {"a name the caller does not give", R"("{old} blev {path}")", {{"old", "a"}, {"new", "b"}},
         "{old} blev {path}"},
        {"a field with a format", R"("{old:>99999999}")", {{"old", "a"}}, "{old:>99999999}"},
        {"an attribute of a value", R"("{old.__class__}")", {{"old", "a"}}, "{old.__class__}"},
        {"markup in a value", R"("<i>{old}</i>")", {{"old", "<b>a</b>"}}, "<i><b>a</b></i>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString dir = test::makeTempDir(QStringLiteral("locales"));
        ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/en.json"), ENGLISH));
        ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/sv.json"), R"({"sync": {"renamed": )" + row.text + "}}"));
        core::I18nManager manager(dir);
        ASSERT_TRUE(manager.set_language(QStringLiteral("sv"), false));
        EXPECT_EQ(manager.translate(QStringLiteral("sync.renamed"), QStringLiteral("?"), row.values).toStdString(),
                  row.expected.toStdString());
    }
}

// A broken English file leaves the call sites' own English texts, and a
// later good file is taken when its language is chosen again.
TEST(LocaleFileInput, ABrokenEnglishFileLeavesTheBuiltInTexts)
{
    const ScopedProfile windows(PlatformProfile::windows);
    const QString dir = test::makeTempDir(QStringLiteral("locales"));
    ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/en.json"), swedishOfSize(2 * core::LOCALE_FILE_MAX_BYTES)));
    ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/de.json"), R"(["Beenden"])"));
    const LocaleWarnings warnings;
    core::I18nManager manager(dir);
    EXPECT_EQ(warnings.lines().size(), 2) << warnings.lines().join(u'\n').toStdString();
    EXPECT_EQ(manager.translate(QStringLiteral("dock.exit"), QStringLiteral("Exit Completely")),
              QStringLiteral("Exit Completely"));
    ASSERT_TRUE(manager.set_language(QStringLiteral("de"), false));
    EXPECT_EQ(manager.translate(QStringLiteral("dock.exit"), QStringLiteral("Exit Completely")),
              QStringLiteral("Exit Completely"));

    ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/en.json"), ENGLISH));
    ASSERT_TRUE(manager.set_language(QStringLiteral("en"), false));
    EXPECT_EQ(manager.translate(QStringLiteral("dock.exit"), QStringLiteral("Exit Completely")),
              QStringLiteral("Exit"));
}

} // namespace KESTRUNE_TEST_FILE

/*
 * Checks how path text is split, normalised, joined and case-folded under the mac, windows and
 * linux profiles. The profile is passed to each call, so the tests switch no global setting,
 * create no files and do not depend on their order. Most tests walk a table: a row's UTF-8 text
 * becomes a QString, one rule is called, and the result is compared with the row's answer.
 */
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <QString>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform;
namespace rules = kestrune::platform::path_rules;

namespace {

// One case for a rule that maps text to text. The name goes only into the failure trace, so
// rewording it changes no result.
struct TextRow
{
    const char *name;
    PlatformProfile profile;
    const char *input;
    const char *expected;
};

TEST(PathRules, FinalComponent)
{
    // Trailing separators are skipped before the last name is taken, so C:/a\b/ gives b. A drive
    // or share is a root, not a name: C: gives empty text, while C:setup.exe gives setup.exe
    // although it holds no separator.
    const TextRow rows[] = {
        {"posix file", PlatformProfile::mac, "/Users/a/f.txt", "f.txt"},
        {"posix trailing separators", PlatformProfile::mac, "/Applications/Safari.app//", "Safari.app"},
        {"backslash is a character on mac", PlatformProfile::mac, "C:\\a\\b.exe", "C:\\a\\b.exe"},
        {"root only", PlatformProfile::linux, "/", ""},
        {"windows file", PlatformProfile::windows, "C:\\a\\b.exe", "b.exe"},
        {"windows mixed separators", PlatformProfile::windows, "C:/a\\b/", "b"},
        {"windows drive alone", PlatformProfile::windows, "C:", ""},
        {"windows drive-relative", PlatformProfile::windows, "C:setup.exe", "setup.exe"},
        {"windows share alone", PlatformProfile::windows, "\\\\server\\share", ""},
        {"windows below a share", PlatformProfile::windows, "\\\\server\\share\\x.txt", "x.txt"},
    };
    for (const TextRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rules::final_component(QString::fromUtf8(row.input), row.profile), QString::fromUtf8(row.expected));
    }
}

TEST(PathRules, Suffix)
{
    // The dot needs text on both sides within the last name: .profile and name. give nothing,
    // b.tar.gz gives .gz, and the dot in the folder a.d is ignored.
    const TextRow rows[] = {
        {"plain", PlatformProfile::mac, "/a/b.tar.gz", ".gz"},
        {"leading dot only", PlatformProfile::mac, "/a/.profile", ""},
        {"trailing dot", PlatformProfile::mac, "/a/name.", ""},
        {"no dot", PlatformProfile::windows, "C:\\a\\README", ""},
        {"dot in a folder only", PlatformProfile::windows, "C:\\a.d\\README", ""},
    };
    for (const TextRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rules::suffix(QString::fromUtf8(row.input), row.profile), QString::fromUtf8(row.expected));
    }
}

TEST(PathRules, Normalise)
{
    // Dot-dot removes the name before it, stops at a root and is kept where nothing is left to
    // remove: ../a/../../b loses a, then keeps the last dot-dot, giving ../../b. Two leading
    // slashes survive on POSIX, but three become one. A windows share is a root, so
    // //server/share/../x stays below it.
    const TextRow rows[] = {
        {"posix repeated and dot", PlatformProfile::mac, "/a//./b/", "/a/b"},
        {"posix dot-dot", PlatformProfile::mac, "/a/b/../c", "/a/c"},
        {"posix dot-dot above root", PlatformProfile::mac, "/../a", "/a"},
        {"posix relative dot-dot kept", PlatformProfile::linux, "../a/../../b", "../../b"},
        {"posix two leading slashes kept", PlatformProfile::mac, "//a/b", "//a/b"},
        {"posix three leading slashes", PlatformProfile::mac, "///a", "/a"},
        {"posix empty", PlatformProfile::mac, "", "."},
        {"posix already normal", PlatformProfile::linux, "/home/u/Documents/a.txt", "/home/u/Documents/a.txt"},
        {"posix root", PlatformProfile::linux, "/", "/"},
        {"posix two slashes alone", PlatformProfile::mac, "//", "//"},
        {"posix relative names", PlatformProfile::linux, "a/b", "a/b"},
        {"posix trailing slash", PlatformProfile::linux, "/a/b/", "/a/b"},
        {"posix dot-dot last", PlatformProfile::linux, "/a/b/..", "/a"},
        {"posix dot name is a name", PlatformProfile::linux, "/a/.b/c..d", "/a/.b/c..d"},
        {"windows separators", PlatformProfile::windows, "C:/a//b/./c/", "C:\\a\\b\\c"},
        {"windows dot-dot", PlatformProfile::windows, "C:\\a\\..\\..\\b", "C:\\b"},
        {"windows relative dot-dot kept", PlatformProfile::windows, "..\\a", "..\\a"},
        {"windows share", PlatformProfile::windows, "//server/share/../x", "\\\\server\\share\\x"},
        {"windows empty", PlatformProfile::windows, "", "."},
    };
    for (const TextRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rules::normalise(QString::fromUtf8(row.input), row.profile), QString::fromUtf8(row.expected));
    }
}

// The watcher keeps a normalised key per target: a path that is normal
// already must keep its one copy of the text, not gain a second.
TEST(PathRules, ANormalPosixPathComesBackSharingItsText)
{
    // Lowercasing has a capital D to change, so path gets text of its own instead of the literal's
    // static data, and sharing can be told from copying.
    const QString path = QStringLiteral("/home/u/Documents/report 2026.txt").toLower();
    EXPECT_TRUE(rules::normalise(path, PlatformProfile::linux).isSharedWith(path));
    const QString untidy = QStringLiteral("/home/u//Documents/report.txt").toLower();
    EXPECT_FALSE(rules::normalise(untidy, PlatformProfile::linux).isSharedWith(untidy));
}

TEST(PathRules, AbsoluteCaseRuleAndJoin)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        const char *path;
        bool absolute;
    };
    // Windows needs a drive and a root, or a server and a share. C:a still depends on the drive's
    // current folder, and \a on the current drive.
    const Row rows[] = {
        {"posix root", PlatformProfile::mac, "/", true},
        {"posix relative", PlatformProfile::linux, "a/b", false},
        {"drive path on mac", PlatformProfile::mac, "C:\\a", false},
        {"drive and root", PlatformProfile::windows, "C:\\a", true},
        {"drive and forward root", PlatformProfile::windows, "c:/a", true},
        {"drive without root", PlatformProfile::windows, "C:a", false},
        {"root without drive", PlatformProfile::windows, "\\a", false},
        {"share", PlatformProfile::windows, "\\\\server\\share", true},
        {"server alone", PlatformProfile::windows, "\\\\server", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rules::is_absolute(QString::fromUtf8(row.path), row.profile), row.absolute);
    }

    // The windows case rule also turns slashes into backslashes and lowers letters beyond ASCII;
    // mac text comes back unchanged.
    EXPECT_EQ(rules::apply_case_rule(QStringLiteral("C:/Users/ÄB"), PlatformProfile::windows),
              QStringLiteral("c:\\users\\äb"));
    EXPECT_EQ(rules::apply_case_rule(QStringLiteral("/Users/AB"), PlatformProfile::mac), QStringLiteral("/Users/AB"));
    // No separator follows a bare drive: C:\x would start at the root, whereas C:x stays relative
    // to the drive's current folder.
    EXPECT_EQ(rules::join(QStringLiteral("C:"), QStringLiteral("x"), PlatformProfile::windows), QStringLiteral("C:x"));
    EXPECT_EQ(rules::join(QStringLiteral("C:\\a"), QStringLiteral("x"), PlatformProfile::windows),
              QStringLiteral("C:\\a\\x"));
    EXPECT_EQ(rules::join(QStringLiteral("/a/"), QStringLiteral("x"), PlatformProfile::mac), QStringLiteral("/a/x"));
    // Drive and root are left out of the list; on mac the backslash is part of the name a\b.
    EXPECT_EQ(rules::components(QStringLiteral("c:\\a\\b"), PlatformProfile::windows), (QStringList{"a", "b"}));
    EXPECT_EQ(rules::components(QStringLiteral("/a\\b/c"), PlatformProfile::mac), (QStringList{"a\\b", "c"}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

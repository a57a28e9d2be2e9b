/*
 * Pins down how macify turns Windows wording into macOS wording, and the rules its term table must
 * keep. One table-driven test sends whole texts through and compares the results, one covers an
 * absent optional, and the last walks MAC_TERMS itself. They belong together: the rewrites depend
 * on the order of the terms, and the table test guards that order.
 */
#include "core/text/mac_wording.h"

#include <gtest/gtest.h>

#include <QSet>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::macify;

namespace {

struct Row
{
    const char *name;
    QString windows;
    QString mac;
};

} // namespace

// Longer wording has to win over the shorter wording it contains: Ctrl+Shift+F5 becomes
// fn+Control+Shift+F5 and Ctrl+Shift+S becomes Control+Shift+S, while a bare Ctrl+C becomes Cmd+C.
// Matching is case-sensitive and ignores word boundaries, so Explorers becomes Finders.
TEST(MacWording, RewritesByTableOrderInOnePass)
{
    const Row rows[] = {
        {"empty", QString(), QString()},
        {"no term", QStringLiteral("Open the folder"), QStringLiteral("Open the folder")},
        {"recycle bin", QStringLiteral("Open Recycle Bin"), QStringLiteral("Open Trash")},
        {"native menu", QStringLiteral("Windows Native Menu"), QStringLiteral("Finder Menu")},
        {"native desktop", QStringLiteral("Show Native Windows Desktop"), QStringLiteral("Show macOS Desktop")},
        {"restart key", QStringLiteral("Restart Kestrune (Ctrl+Shift+F5)"),
         QStringLiteral("Restart Kestrune (fn+Control+Shift+F5)")},
        {"ctrl shift", QStringLiteral("Ctrl+Shift+S"), QStringLiteral("Control+Shift+S")},
        {"ctrl alt", QStringLiteral("Ctrl+Alt+T"), QStringLiteral("Cmd+Option+T")},
        {"ctrl", QStringLiteral("Ctrl+C"), QStringLiteral("Cmd+C")},
        {"ctrl range", QStringLiteral("Ctrl+1–9"), QStringLiteral("Cmd+1–9")},
        {"when windows starts", QStringLiteral("Start Kestrune automatically when Windows starts"),
         QStringLiteral("Start Kestrune automatically when you log in")},
        {"win+d behaviour", QStringLiteral("Windows + D Shortcut Behavior (in Virtual Workspace)"),
         QStringLiteral("Show Desktop Behavior (in Virtual Workspace)")},
        {"win+d alone", QStringLiteral("Win+D"), QStringLiteral("Show Desktop")},
        {"windows explorer", QStringLiteral("Windows Explorer"), QStringLiteral("Finder")},
        {"reveal", QStringLiteral("Reveal in Windows Explorer"), QStringLiteral("Reveal in Finder")},
        {"explorer no word boundary", QStringLiteral("Explorers"), QStringLiteral("Finders")},
        {"no rescan of produced PC", QStringLiteral("Windows & macOS"), QStringLiteral("Mac & PC")},
        {"this pc", QStringLiteral("This PC"), QStringLiteral("Computer")},
        {"your pc", QStringLiteral("your PC"), QStringLiteral("your Mac")},
        {"pc alone", QStringLiteral("PC"), QStringLiteral("PC")},
        {"swedish reveal", QStringLiteral("Visa i Utforskaren"), QStringLiteral("Visa i Finder")},
        {"swedish longer first", QStringLiteral("Windows-skrivbordet"), QStringLiteral("macOS-skrivbordet")},
        {"swedish shorter", QStringLiteral("Windows-skrivbord"), QStringLiteral("macOS-skrivbord")},
        {"arabic phrase", QStringLiteral("عند بدء ويندوز"), QStringLiteral("عند تسجيل الدخول")},
        {"arabic word", QStringLiteral("ويندوز"), QStringLiteral("macOS")},
        {"case-sensitive lower", QStringLiteral("windows"), QStringLiteral("windows")},
        {"case-sensitive upper", QStringLiteral("WINDOWS"), QStringLiteral("WINDOWS")},
        {"case-sensitive bin", QStringLiteral("recycle bin"), QStringLiteral("recycle bin")},
        {"several in one text", QStringLiteral("Windows and the system tray, Ctrl+Q"),
         QStringLiteral("macOS and the menu bar, Cmd+Q")},
    };
    // Compared as std::string so a mismatch prints readable text; the row's name tells which case
    // failed.
    for (const Row &row : rows)
        EXPECT_EQ(macify(row.windows).toStdString(), row.mac.toStdString()) << row.name;
}

TEST(MacWording, AbsentValueStaysAbsent)
{
    EXPECT_EQ(macify(std::optional<QString>()), std::nullopt);
    // A present value is rewritten as usual; comparing the optional with a plain string also fails
    // if it comes back empty.
    EXPECT_EQ(macify(std::optional<QString>(QStringLiteral("Ctrl+C"))), QStringLiteral("Cmd+C"));
}

TEST(MacWording, TableIsDistinctAndNoTermIsAPrefixOfALaterOne)
{
    QSet<QString> seen;
    for (std::size_t i = 0; i < kestrune::core::MAC_TERMS.size(); ++i) {
        const QStringView term = kestrune::core::MAC_TERMS[i].first;
        EXPECT_FALSE(seen.contains(term.toString())) << i;
        seen.insert(term.toString());
        // At one position the earlier term wins, so a term that begins a later one would keep the
        // later one from ever matching. With Windows placed ahead of Windows Explorer, for
        // example, the longer phrase could no longer become plain Finder.
        for (std::size_t j = i + 1; j < kestrune::core::MAC_TERMS.size(); ++j)
            EXPECT_FALSE(kestrune::core::MAC_TERMS[j].first.startsWith(term)) << i << " shadows " << j;
    }
    // Fixes the number of distinct terms, so adding or removing one means changing this count as
    // well.
    EXPECT_EQ(seen.size(), 31);
}

} // namespace KESTRUNE_TEST_FILE

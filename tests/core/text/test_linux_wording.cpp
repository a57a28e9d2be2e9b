/*
 * Checks how Windows-worded interface texts are turned into Linux wording, from two sides. Two
 * tests push tables of sample texts through linuxify and compare the results, one by kind of rule
 * and one by the texts shown on screen; a third covers the optional form of the call. The last two
 * read LINUX_TERMS directly and hold it to the rules the replacement relies on: the order of its
 * terms and the words its Linux side must not contain. A new term therefore has to fit both its
 * sample rows and the rules for the whole table.
 */
#include "core/text/linux_wording.h"

#include <gtest/gtest.h>

#include <QSet>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::LINUX_TERMS;
using kestrune::core::linuxify;

namespace {

// One sample for the two table-driven tests: a label for the failure message, the text going in
// and the exact text that must come out.
struct Row
{
    const char *name;
    QString windows;
    // Equal to the input where the text must pass through untouched, as with "Ctrl+C" or a bare
    // "PC".
    QString linux;
};

} // namespace

// Many rows are about precedence. "Windows Explorer" has to become "File Manager" as a whole; if
// the bare "Windows" were taken first, the result would start with "Linux". The rows named
// "before" or "first" pin such pairs, so they are the ones to watch when terms are moved.
TEST(LinuxWording, RewritesByTableOrderInOnePass)
{
    // Matching is case-sensitive and ignores word boundaries: "windows" stays, while "Explorers"
    // becomes "File Managers". In the row with several terms, "Native Windows Desktop" loses its
    // middle word, the lone "Windows" turns into "Linux", "Win+D" into "Show Desktop" and "Recycle
    // Bin" into "Trash", while "Ctrl+Q" is kept. "Win+D" needs its own result because other
    // combinations, such as "Win+E", just swap the key name for "Super".
    const Row rows[] = {
        {"empty", QString(), QString()},
        {"no term", QStringLiteral("Open the folder"), QStringLiteral("Open the folder")},
        {"explorer", QStringLiteral("Open in Explorer"), QStringLiteral("Open in File Manager")},
        {"finder", QStringLiteral("🔍 Reveal in Finder"), QStringLiteral("🔍 Reveal in File Manager")},
        {"reveal", QStringLiteral("🔍 Reveal in Windows Explorer"), QStringLiteral("🔍 Reveal in File Manager")},
        {"windows explorer before windows", QStringLiteral("Windows Explorer"), QStringLiteral("File Manager")},
        {"native desktop before windows", QStringLiteral("Show Native Windows Desktop"),
         QStringLiteral("Show Native Desktop")},
        {"system icons before windows", QStringLiteral("Windows System Icons"), QStringLiteral("System Icons")},
        {"native menu before windows", QStringLiteral("Windows Native Menu"), QStringLiteral("File Manager Menu")},
        {"start with windows", QStringLiteral("Start with Windows"), QStringLiteral("Start at Login")},
        {"when windows starts", QStringLiteral("Start Kestrune automatically when Windows starts"),
         QStringLiteral("Start Kestrune automatically when you log in")},
        {"win+d behaviour before win+d", QStringLiteral("Windows + D Shortcut Behavior (in Virtual Workspace)"),
         QStringLiteral("Show Desktop Behavior (in Virtual Workspace)")},
        {"win+d", QStringLiteral("Win+D"), QStringLiteral("Show Desktop")},
        {"other windows-key combination", QStringLiteral("Win+E"), QStringLiteral("Super+E")},
        {"windows key", QStringLiteral("Hold the Windows key"), QStringLiteral("Hold the Super key")},
        {"windows 11 theme", QStringLiteral("Neutral Windows 11 dark grey"), QStringLiteral("Neutral dark grey")},
        {"recycle bin", QStringLiteral("Open Recycle Bin"), QStringLiteral("Open Trash")},
        {"this pc", QStringLiteral("Open This PC"), QStringLiteral("Open Computer")},
        {"your pc", QStringLiteral("how you use your PC"), QStringLiteral("how you use your computer")},
        {"pc alone", QStringLiteral("PC"), QStringLiteral("PC")},
        {"any other windows", QStringLiteral("✕ Return to Windows Desktop (Esc)"),
         QStringLiteral("✕ Return to Linux Desktop (Esc)")},
        {"other system kept", QStringLiteral("Windows & macOS"), QStringLiteral("Linux & macOS")},
        {"system tray kept", QStringLiteral("Close to system tray"), QStringLiteral("Close to system tray")},
        // The grabs and Qt's shortcuts take Ctrl, Alt and Shift as written.
        {"restart key", QStringLiteral("Restart Kestrune (Ctrl+Shift+F5)"),
         QStringLiteral("Restart Kestrune (Ctrl+Shift+F5)")},
        {"ctrl alt", QStringLiteral("Ctrl+Alt+D"), QStringLiteral("Ctrl+Alt+D")},
        {"ctrl", QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+C")},
        {"explorer no word boundary", QStringLiteral("Explorers"), QStringLiteral("File Managers")},
        {"case-sensitive lower", QStringLiteral("windows"), QStringLiteral("windows")},
        {"case-sensitive bin", QStringLiteral("recycle bin"), QStringLiteral("recycle bin")},
        {"several in one text",
         QStringLiteral("Toggle between Native Windows Desktop and Windows (Win+D), empty the Recycle Bin, Ctrl+Q"),
         QStringLiteral("Toggle between Native Desktop and Linux (Show Desktop), empty the Trash, Ctrl+Q")},
        {"swedish reveal", QStringLiteral("Visa i Utforskaren"), QStringLiteral("Visa i filhanteraren")},
        {"swedish explorer", QStringLiteral("Öppna Utforskaren"), QStringLiteral("Öppna filhanteraren")},
        {"swedish at login", QStringLiteral("Starta vid Windows-start"), QStringLiteral("Starta vid inloggning")},
        {"swedish win+d behaviour", QStringLiteral("Windows + D-beteende"), QStringLiteral("Visa skrivbord-beteende")},
        {"swedish system icons", QStringLiteral("Windows-systemikoner"), QStringLiteral("Systemikoner")},
        {"swedish desktop longer first", QStringLiteral("Visa Windows-skrivbordet"),
         QStringLiteral("Visa det inbyggda skrivbordet")},
        {"swedish desktop compound", QStringLiteral("Windows-skrivbordsikoner"),
         QStringLiteral("Linux-skrivbordsikoner")},
        {"swedish menu", QStringLiteral("Visa Windows-meny"), QStringLiteral("Visa filhanterarmeny")},
        {"arabic phrase before word", QStringLiteral("ابدأ عند بدء ويندوز"), QStringLiteral("ابدأ عند تسجيل الدخول")},
        {"arabic word", QStringLiteral("ويندوز"), QStringLiteral("لينكس")},
        {"from pc", QStringLiteral("Add files or folders from PC"),
         QStringLiteral("Add files or folders from computer")},
        {"search pc", QStringLiteral("🔍 Search PC..."), QStringLiteral("🔍 Search computer...")},
        {"search and add from pc", QStringLiteral("Search & Add from PC"), QStringLiteral("Search & Add from Computer")},
        {"mac system icons", QStringLiteral("Add macOS system icons"), QStringLiteral("Add system icons")},
        {"mac system icons title", QStringLiteral("macOS System Icons"), QStringLiteral("System Icons")},
        {"command glyph", QStringLiteral("Undo move  [⌘Z]"), QStringLiteral("Undo move  [Ctrl+Z]")},
        {"option and command glyphs", QStringLiteral("⌥⌘D"), QStringLiteral("Alt+Ctrl+D")},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports all failing rows by name.
    // Comparing as std::string makes a null and an empty QString equal, which the "empty" row
    // relies on.
    for (const Row &row : rows)
        EXPECT_EQ(linuxify(row.windows).toStdString(), row.linux.toStdString()) << row.name;
}

// Every text the program shows under linux in Windows wording, as written in
// the sources, and what the table makes of it.
TEST(LinuxWording, CoversEveryWindowsTextTheLinuxDesktopShows)
{
    // The same words can need different results by context. The window glyph becomes a return
    // arrow before "Switch to Native Desktop", a folder before "Collapse back to Folder" and a
    // desktop computer elsewhere. Likewise "from PC" gives "from computer" in a menu sentence but
    // "from Computer" in the title "Search & Add from PC". The doubled backslash in the notices
    // rows is a single one in the text itself.
    const Row rows[] = {
        {"tray native desktop", QStringLiteral("\U0001FA9F Switch to Native Desktop (Esc)"),
         QStringLiteral("\u21A9\uFE0F Switch to Native Desktop (Esc)")},
        {"fence collapse", QStringLiteral("\U0001FA9F Collapse back to Folder"),
         QStringLiteral("\U0001F4C1 Collapse back to Folder")},
        {"window glyph elsewhere", QStringLiteral("\U0001FA9F Desktop"), QStringLiteral("\U0001F5A5\uFE0F Desktop")},
        {"programs picker filter", QStringLiteral("Filter programs by name (e.g. Chrome, Code, Notepad, Word)..."),
         QStringLiteral("Filter programs by name (e.g. Firefox, Files, Terminal, Text Editor)...")},
        {"programs picker title", QStringLiteral("Installed Programs on This PC"),
         QStringLiteral("Installed Programs on This Computer")},
        {"search and add heading", QStringLiteral("🔍 <b>Search & Add Files or Folders from Your PC:</b>"),
         QStringLiteral("🔍 <b>Search & Add Files or Folders from Your Computer:</b>")},
        {"search and add title", QStringLiteral("Search & Add from PC"), QStringLiteral("Search & Add from Computer")},
        {"canvas add menu", QStringLiteral("Add files or folders from PC"),
         QStringLiteral("Add files or folders from computer")},
        {"wallpaper browse", QStringLiteral("📁 Browse photos from PC..."),
         QStringLiteral("📁 Browse photos from computer...")},
        {"fence and folder search", QStringLiteral("\U0001F50D Search PC..."), QStringLiteral("\U0001F50D Search computer...")},
        {"presets", QStringLiteral("Select the workspaces that match how you use your PC"),
         QStringLiteral("Select the workspaces that match how you use your computer")},
        {"theme line", QStringLiteral("Mica Dark \u00B7 Neutral Windows 11 dark grey"),
         QStringLiteral("Mica Dark \u00B7 Neutral dark grey")},
        {"notices header",
         QStringLiteral("Full license texts are in the \"assets\\legal\" folder of your Kestrune installation."),
         QStringLiteral("Full license texts are in the \"assets/legal\" folder of your Kestrune installation.")},
        {"notices header translated", QStringLiteral("im Ordner „assets\\legal“"),
         QStringLiteral("im Ordner „assets/legal“")},
        {"icon menu reveal", QStringLiteral("🔍 Reveal in Windows Explorer"), QStringLiteral("🔍 Reveal in File Manager")},
        {"canvas native desktop", QStringLiteral("Show Native Windows Desktop"), QStringLiteral("Show Native Desktop")},
        {"dock toggle tooltip", QStringLiteral("Toggle between Native Windows Desktop and Virtual Workspace Desktop (Esc)"),
         QStringLiteral("Toggle between Native Desktop and Virtual Workspace Desktop (Esc)")},
        {"system icons heading", QStringLiteral("\U0001F4BB <b>Windows Desktop System Icons:</b>"),
         QStringLiteral("\U0001F4BB <b>Linux Desktop System Icons:</b>")},
        {"history trash", QStringLiteral("Open Recycle Bin"), QStringLiteral("Open Trash")},
    };
    // The inputs are literals in this table, so when a text changes in the program its row has to
    // be changed by hand.
    for (const Row &row : rows)
        EXPECT_EQ(linuxify(row.windows).toStdString(), row.linux.toStdString()) << row.name;
}

TEST(LinuxWording, AbsentValueStaysAbsent)
{
    // An absent value must come back absent, not as an empty text, so a caller can still tell the
    // two apart.
    EXPECT_EQ(linuxify(std::optional<QString>()), std::nullopt);
    EXPECT_EQ(linuxify(std::optional<QString>(QStringLiteral("Recycle Bin"))), QStringLiteral("Trash"));
}

// With terms tried in table order, an earlier term that begins a later one would win wherever the
// later one could match. "Windows" placed ahead of "Windows Explorer" would leave the longer term
// unreachable. The reverse order is fine, and so is a term found further inside a later one,
// because only beginnings are compared.
TEST(LinuxWording, TableIsDistinctAndNoTermIsAPrefixOfALaterOne)
{
    QSet<QString> seen;
    for (std::size_t i = 0; i < LINUX_TERMS.size(); ++i) {
        const QStringView term = LINUX_TERMS[i].first;
        // Every text starts with the empty text, so an empty term would shadow all the terms after
        // it.
        EXPECT_FALSE(term.isEmpty()) << i;
        // A repeated term fails here at its second index, and also in the prefix check at its
        // first, since a text starts with itself.
        EXPECT_FALSE(seen.contains(term.toString())) << i;
        seen.insert(term.toString());
        // Starting at i + 1 leaves out the term itself and those before it, so a longer term may
        // come ahead of its own beginning.
        for (std::size_t j = i + 1; j < LINUX_TERMS.size(); ++j)
            EXPECT_FALSE(LINUX_TERMS[j].first.startsWith(term)) << i << " shadows " << j;
    }
}

// No Linux text may speak of the Mac or of keys this desktop has no name for.
TEST(LinuxWording, NoRowProducesMacWordsOrKeys)
{
    // The check is case-sensitive, so "Mac" does not cover "macOS" and both are listed. The plus
    // sign in "fn+" and "Control+" limits those to key combinations, leaving a plain "Control"
    // allowed. "Windows" and its Arabic form are here too, so that no replacement brings back the
    // wording it is meant to remove.
    const QString macWords[] = {QStringLiteral("Finder"), QStringLiteral("macOS"), QStringLiteral("Mac"),
                                QStringLiteral("Cmd"),    QStringLiteral("Option"), QStringLiteral("fn+"),
                                QStringLiteral("Control+"), QStringLiteral("Windows"), QStringLiteral("ويندوز")};
    for (const auto &[windows, linux] : LINUX_TERMS) {
        // This looks for substrings, so a Linux text with "Options" or "Macro" in it would fail as
        // well.
        for (const QString &word : macWords)
            EXPECT_FALSE(linux.contains(word)) << linux.toString().toStdString() << " has " << word.toStdString();
    }
}

} // namespace KESTRUNE_TEST_FILE

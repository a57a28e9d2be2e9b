/*
 * Pins down how a file name becomes a caption of a few lines, and how ampersands are escaped for
 * texts in which Qt reads one as a shortcut mark. The wrapping rules are tested through two
 * injected functions, one that measures and one that elides, so the expected breaks don't depend
 * on a font. Two further tests run the public label function with real font metrics and check
 * properties of the result instead of exact texts. The escaping test applies the function twice to
 * show that the second pass changes nothing.
 */
#include "ui/common.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::_wrap_caption;
using kestrune::ui::escape_mnemonic;

namespace {

// A measure in which every character is 6 pixels wide, and an ellipsis that
// counts as one character: the figures the caption rules are stated in.
constexpr int kCharWidth = 6;

// Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair is 6 pixels wide,
// not 12. The emoji row relies on this: two of them fill its 12 pixels.
int width_of(const QString &text)
{
    return static_cast<int>(text.toUcs4().size()) * kCharWidth;
}

QString elide_right(const QString &text, int max_width)
{
    if (width_of(text) <= max_width)
        return text;
    // One character's width is set aside for the ellipsis: at 60 pixels 60 / 6 - 1 = 9 characters
    // stay, ten with the ellipsis. Below 6 pixels this gives -1, which the clamp in the next
    // statement turns into an ellipsis alone.
    const int keep = max_width / kCharWidth - 1;
    return text.left(std::max(0, keep)) + QChar(0x2026);
}

// The default of 90 pixels holds 15 characters, which is the figure to count with when reading the
// rows.
QString caption(const QString &text, int max_width = 90, int max_lines = 2)
{
    return _wrap_caption(text, width_of, elide_right, max_width, max_lines);
}

struct CaptionRow
{
    const char *name;
    QString text;
    int max_width;
    int max_lines;
    QString expected;
};

TEST(DesktopLabel, WrapsCutsAndElidesByTheLineRules)
{
    const QString ell(QChar(0x2026));
    // Row three shows the folding: "Meeting notes" takes 13 of 15 characters, "for the" is next
    // and "board.txt" would be a third line. With two lines allowed, the rest is joined to "for
    // the board.txt", 17 characters or 102 pixels, and elided to 14 characters plus the ellipsis.
    const std::vector<CaptionRow> rows = {
        {"fits unchanged", "Notes.txt", 90, 2, "Notes.txt"},
        {"trimmed then wrapped", "  Project Plan.docx ", 90, 2, "Project\nPlan.docx"},
        {"third line folded and elided", "Meeting notes for the board.txt", 90, 2,
         "Meeting notes\nfor the board." + ell},
        {"one word cut into pieces", "DocumentationArchiveOld.zip", 90, 2, "DocumentationAr\nchiveOld.zip"},
        {"wide first word, remainder continues", "DocumentationArchive notes.txt", 90, 2,
         "DocumentationAr\nchive notes.txt"},
        {"empty", "", 90, 2, ""},
        {"white space only", " \t  ", 90, 2, ""},
        {"fitting name keeps inner spaces", "  a  b ", 90, 2, "a  b"},
        {"wrapped name gets single spaces", "Quarterly    report   summary", 90, 3, "Quarterly\nreport summary"},
        {"tab does not separate words", "aaaaaaaa\tbbbbbbbb", 90, 3, "aaaaaaaa\tbbbbbb\nbb"},
        {"wide word after others gets own lines", "ab cdefghijklmnopqrstu vw", 60, 4,
         "ab\ncdefghijkl\nmnopqrstu\nvw"},
        {"remainder of a wide word joins next word", "ab cdefghijklm no", 60, 4, "ab\ncdefghijkl\nm no"},
        {"one character wider than the line", "W x", 5, 4, "W\nx"},
        {"one line: everything folded into it", "alpha beta gamma delta", 60, 1, "alpha bet" + ell},
        {"more pieces than lines", "abcdefghijklmnopqrstuvwxyz", 60, 2, "abcdefghij\nklmnopqrs" + ell},
        {"emoji never split", QString::fromUtf8("\xF0\x9F\x93\x81\xF0\x9F\x93\x81\xF0\x9F\x93\x81"), 12, 3,
         QString::fromUtf8("\xF0\x9F\x93\x81\xF0\x9F\x93\x81\n\xF0\x9F\x93\x81")},
    };
    for (const CaptionRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString got = caption(row.text, row.max_width, row.max_lines);
        EXPECT_EQ(got, row.expected);
        // A trailing break would show as an empty extra line, so it is checked apart from the
        // expected text, for the empty and blank rows too.
        EXPECT_FALSE(got.endsWith(u'\n'));
    }
}

// A name breaks where a reader expects it to: between words, after a
// hyphen or an underscore, or before its extension. Only a part that no
// such break makes fit is cut between characters, and a name folded into
// an elided last line reads as it is written.
TEST(DesktopLabel, BreaksAWideWordAtItsSeparatorsBeforeCuttingIt)
{
    const QString ell(QChar(0x2026));
    // In the first row 13 characters need 78 pixels and only 72 are there, so the break falls
    // before the dot. In "second_mp3.mp3" both the underscore and the dot leave a head that fits,
    // and the later one wins with 10 characters. When a name broken inside a word is folded, its
    // pieces are joined without a blank, as in "Archive_Old_Backup.zip", which is then cut to 14
    // characters and an ellipsis.
    const std::vector<CaptionRow> rows = {
        {"before the extension", "recording.mp3", 72, 2, "recording\n.mp3"},
        {"the last separator that fits", "second_mp3.mp3", 72, 2, "second_mp3\n.mp3"},
        {"after an underscore", "Documentation_Archive_Old.zip", 90, 2, "Documentation_\nArchive_Old.zip"},
        {"after a hyphen", "year-end-summary.pdf", 90, 2, "year-end-\nsummary.pdf"},
        {"a wide word after others starts its own line", "Final report-for-the-board.pdf", 90, 3,
         "Final\nreport-for-the-\nboard.pdf"},
        {"the rest goes on with the next word", "recording.mp3 copy", 72, 2, "recording\n.mp3 copy"},
        {"a part too wide after a break is cut", "ab-cdefghijklmnopqrstuvwxyz", 90, 3,
         "ab-\ncdefghijklmnopq\nrstuvwxyz"},
        {"no head that fits: cut between characters", "averyveryverylongname-x.txt", 90, 2,
         "averyveryverylo\nngname-x.txt"},
        {"only the last dot starts the extension", "archive.backup.2024.tar", 90, 2, "archive.backup.\n2024.tar"},
        {"a leading dot starts no extension", ".verylongdotfilename", 90, 2, ".verylongdotfil\nename"},
        {"a separator at the end is no break", "abcdefghijklmnop-", 90, 2, "abcdefghijklmno\np-"},
        {"a trailing dot is no break", "abcdefghijklmnop.", 90, 2, "abcdefghijklmno\np."},
        {"lines broken inside a word fold without blanks", "Documentation_Archive_Old_Backup.zip", 90, 2,
         "Documentation_\nArchive_Old_Ba" + ell},
        {"lines broken between words fold with them", "Documentation_Archive notes.txt", 90, 2,
         "Documentation_\nArchive notes." + ell},
    };
    for (const CaptionRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString got = caption(row.text, row.max_width, row.max_lines);
        EXPECT_EQ(got, row.expected);
        // The per-line limit can be checked here because each row's width holds at least one
        // character. The table above has a row 5 pixels wide, where a single 6 pixel character is
        // already over the limit.
        for (const QString &line : got.split(u'\n'))
            EXPECT_LE(width_of(line), row.max_width) << line.toStdString();
    }
}

// In a caption's real font and widths (78 px under an icon, 76 in a fence)
// a name without blanks comes back whole across its lines, and every line
// ends at a separator, before the extension, or where the next character
// would not fit.
TEST(DesktopLabel, BreaksRealNamesOnlyAtSeparatorsOrWhereALineIsFull)
{
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics fm(font);
    const QString names[] = {
        QStringLiteral("recording.mp3"),
        QStringLiteral("secondmp3.mp3"),
        QStringLiteral("interview_recording.mp3"),
        QStringLiteral("quarterly-summary.xlsx"),
        QStringLiteral("photographs.jpeg"),
        QStringLiteral("Screenshot_20240101.png"),
        QStringLiteral("aaaaaaaaaaaaaaaaaaaa.txt"),
    };
    for (const int width : {78, 76}) {
        for (const QString &name : names) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(name).arg(width).toStdString());
            const QStringList lines = kestrune::ui::format_desktop_label(name, fm, width, 3).split(u'\n');
            // None of the names has a blank, so joining the lines must give the name back exactly.
            // An elided or dropped character fails here and ends the test before the offsets
            // below, which index into the name, are used.
            ASSERT_EQ(lines.join(QString()), name);
            const qsizetype dot = name.lastIndexOf(u'.');
            // True when the name up to its last dot and the extension with its dot each fit on a
            // line of their own. Only then can the extension be expected to stay whole.
            const bool parts_fit =
                fm.horizontalAdvance(name.left(dot)) <= width && fm.horizontalAdvance(name.mid(dot)) <= width;
            qsizetype at = 0;
            // The last line is left out, since no break follows it.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                // After this step the offset is the index in the name of the first character on
                // the next line.
                at += lines[i].size();
                const QChar last = lines[i].back();
                const bool at_separator = last == u'-' || last == u'_' || at == dot;
                // A line counts as full when it would exceed the width with the next character
                // added, measured as one string so that kerning is included.
                const bool full = fm.horizontalAdvance(lines[i] + name.at(at)) > width;
                EXPECT_TRUE(at_separator || full) << lines[i].toStdString();
                if (parts_fit) {
                    // An offset equal to the dot is the break just before the extension and is
                    // allowed; a larger one would fall inside the extension.
                    EXPECT_LE(at, dot) << "the extension is cut though it fits on a line";
                }
            }
        }
    }
}

TEST(DesktopLabel, MeasuresWithTheGivenFontMetrics)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const QString name = QStringLiteral("A rather long file name that wraps somewhere.txt");
    const QString label = kestrune::ui::format_desktop_label(name, fm, 78, 2);
    const QStringList lines = label.split(u'\n');
    // The name is long enough to need both lines, so the width check below covers a first line and
    // a last one.
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), 78) << line.toStdString();
    // Leaves out the width and line count to exercise the defaults, and shows that outer blanks
    // are trimmed.
    EXPECT_EQ(kestrune::ui::format_desktop_label(QStringLiteral(" ok "), fm), QStringLiteral("ok"));
}

struct MnemonicRow
{
    const char *name;
    QString text;
    QString expected;
};

TEST(EscapeMnemonic, DoublesEveryAmpersandOnce)
{
    // Existing pairs are kept and only an ampersand left over is doubled: three become one pair
    // plus a doubled single, four in all, while four stay four.
    const std::vector<MnemonicRow> rows = {
        {"empty", "", ""},
        {"no ampersand", "Settings", "Settings"},
        {"single", "Save & Close", "Save && Close"},
        {"already doubled", "Save && Close", "Save && Close"},
        {"three", "A&&&B", "A&&&&B"},
        {"four", "A&&&&B", "A&&&&B"},
        {"leading and trailing", "&x&", "&&x&&"},
        {"menu text", "Backup & Restore...", "Backup && Restore..."},
    };
    for (const MnemonicRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(escape_mnemonic(row.text), row.expected);
        // After one pass each run of ampersands has an even length, so a second pass must return
        // the same text. Callers may therefore escape a text that has already been escaped.
        EXPECT_EQ(escape_mnemonic(escape_mnemonic(row.text)), row.expected);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

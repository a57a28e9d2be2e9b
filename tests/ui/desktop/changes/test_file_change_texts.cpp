/*
 * Compares the helpers that word a file change entry (its subject, age and shortened path) and the
 * rules that give its buttons and card their look with tables of expected results. Most tests walk
 * a table and name the current row in a trace, so a failure points to its case. Language, time
 * zone, month names and platform rules are state shared by the whole process, so a test that
 * depends on one sets it through a scoped object that puts it back even when an assertion leaves
 * early. Ages are measured against a time passed in by the test, not the real clock.
 */
#include "ui/desktop/changes/file_change_texts.h"

#include "base/profile.h"
#include "core/text/i18n.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <clocale>
#include <ctime>
#include <optional>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui::desktop;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

namespace {

using Names = std::optional<QStringList>;

// One row of the subject table. Both lists are optional because an absent list and an empty one
// are separate inputs, though they must lead to the same wording.
struct SubjectCase
{
    const char *label;
    Names folders;
    Names workspaces;
    const char *expected;
};

// One folder and no workspace gives the "in virtual folder" sentence; any other mix that includes
// a folder gives a bracketed list, workspaces first. Without a folder the name stands alone, even
// when a workspace is known. Names differing only in case merge and the first spelling stays, so
// folder "Work" with workspace "work" reads "(in work)". The sentence is chosen before merging:
// "Work" and "work" count as two folders and give "(in Work)", not "in virtual folder Work".
TEST(FormatSubject, NamesThePlacesThatHoldTheItem)
{
    const SubjectCase cases[] = {
        {"single folder", QStringList{"Work"}, std::nullopt, "Report.pdf in virtual folder Work"},
        {"single folder, empty workspace list", QStringList{"Work"}, QStringList{}, "Report.pdf in virtual folder Work"},
        {"folder and workspace", QStringList{"Work"}, QStringList{"Home"}, "Report.pdf (in Home, Work)"},
        {"two folders", QStringList{"Work", "Projects"}, std::nullopt, "Report.pdf (in Work, Projects)"},
        {"folders differing in case", QStringList{"Work", "work"}, std::nullopt, "Report.pdf (in Work)"},
        {"workspace spelling wins", QStringList{"Work"}, QStringList{"work"}, "Report.pdf (in work)"},
        {"workspace only", QStringList{}, QStringList{"Home"}, "Report.pdf"},
        {"absent folder list", std::nullopt, QStringList{"Home"}, "Report.pdf"},
        {"nothing at all", std::nullopt, std::nullopt, "Report.pdf"},
        {"empty folder entry dropped", QStringList{"", "Work"}, std::nullopt, "Report.pdf in virtual folder Work"},
        {"empty workspace entry dropped", QStringList{"Work"}, QStringList{"", "Home"}, "Report.pdf (in Home, Work)"},
    };
    for (const SubjectCase &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(_format_subject(QStringLiteral("Report.pdf"), c.folders, c.workspaces), QString::fromUtf8(c.expected));
    }
}

// The item name holds the placeholder's own spelling. Filling must not look at inserted text
// again, or "{folder}" inside the name would turn into "A&B". Tags and the ampersand come back
// unescaped.
TEST(FormatSubject, KeepsMarkupInNamesAsPlainText)
{
    EXPECT_EQ(_format_subject(QStringLiteral("<b>{folder}</b>"), QStringList{"A&B"}),
              QStringLiteral("<b>{folder}</b> in virtual folder A&B"));
}

// The wording is filled away from the translations, as a worker does it;
// in Arabic each name still goes in isolated, as t() puts it.
TEST(FormatSubject, ArabicIsolatesEachName)
{
    ASSERT_TRUE(kestrune::core::get_i18n()->set_language(QStringLiteral("ar"), false));
    const struct English
    {
        // A destructor does the reset because a failed ASSERT returns from the test at once;
        // without it the tests that follow would compare English wording with Arabic output.
        ~English() { kestrune::core::get_i18n()->set_language(QStringLiteral("en"), false); }
    } back_to_english;
    // U+2068 opens a directional isolate and U+2069 closes it, so the text between them cannot
    // disturb the order of the words around it.
    const QString fsi(QChar(0x2068));
    const QString pdi(QChar(0x2069));
    const QString one = _format_subject(QStringLiteral("Report.pdf"), QStringList{"Work"});
    EXPECT_TRUE(one.contains(fsi + "Report.pdf" + pdi)) << one.toStdString();
    EXPECT_TRUE(one.contains(fsi + "Work" + pdi)) << one.toStdString();
    // The joined list is a single inserted value, so one pair of marks surrounds "Work, Projects"
    // as a whole rather than each folder.
    const QString several = _format_subject(QStringLiteral("Report.pdf"), QStringList{"Work", "Projects"});
    EXPECT_TRUE(several.contains(fsi + "Work, Projects" + pdi)) << several.toStdString();
    // With no place to name there is no sentence to fill, and the name comes back without marks.
    EXPECT_EQ(_format_subject(QStringLiteral("Report.pdf"), std::nullopt), QStringLiteral("Report.pdf"));
}

// Sets the time zone and the month names for one test and puts both back.
class LocalTime
{
public:
    // The old values are read in the initialisers, before the body changes anything. The locale
    // name is copied into a std::string because the pointer setlocale returns may be overwritten
    // by the next call.
    explicit LocalTime(const char *tz)
        : m_had_tz(qEnvironmentVariableIsSet("TZ")), m_tz(qgetenv("TZ")),
          m_time_locale(std::setlocale(LC_TIME, nullptr))
    {
        qputenv("TZ", tz);
        // The C library keeps its own reading of TZ; tzset makes it take up the new value.
        tzset();
        // The "C" locale gives English month abbreviations such as "Mar", whatever the machine is
        // set to.
        std::setlocale(LC_TIME, "C");
    }
    ~LocalTime()
    {
        // An unset TZ means the system's zone while an empty one does not, so the two states are
        // restored differently.
        if (m_had_tz)
            qputenv("TZ", m_tz);
        else
            qunsetenv("TZ");
        tzset();
        std::setlocale(LC_TIME, m_time_locale.c_str());
    }
    // A copy would restore the saved state a second time, possibly in the middle of another test's
    // zone.
    LocalTime(const LocalTime &) = delete;
    LocalTime &operator=(const LocalTime &) = delete;

private:
    bool m_had_tz;
    QByteArray m_tz;
    std::string m_time_locale;
};

// The same moment as the text "2024-05-01 10:00:00" that the age tests pass in. Change both
// together, or the expected ages shift.
const QDateTime kCreated(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

// The clock reading that many seconds after creation; a negative count puts the clock before the
// entry.
QDateTime later(qint64 seconds) { return kCreated.addSecs(seconds); }

// Ages round down: 59 minutes 59 seconds is still "59m ago". "Yesterday" means 24 up to 48 elapsed
// hours, not the previous calendar day: from 10:00, an age of 23:59:59 ends on the next date yet
// reads "23h ago". A creation time in the future reads "Just now".
TEST(FormatRelativeTime, AgeBoundaries)
{
    constexpr qint64 m = 60, h = 3600, d = 86400;
    const struct
    {
        qint64 elapsed;
        const char *expected;
    } cases[] = {
        {0, "Just now"},
        {59, "Just now"},
        {60, "1m ago"},
        {5 * m, "5m ago"},
        {59 * m + 59, "59m ago"},
        {h, "1h ago"},
        {23 * h + 59 * m + 59, "23h ago"},
        {24 * h, "Yesterday"},
        {47 * h + 59 * m + 59, "Yesterday"},
        {48 * h, "2d ago"},
        {6 * d + 23 * h + 59 * m + 59, "6d ago"},
        {-5 * m, "Just now"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(_format_relative_time(QStringLiteral("2024-05-01 10:00:00"), later(c.elapsed)),
                  QString::fromUtf8(c.expected));
    }
}

// Arabic words a count of one, of two, of three to ten and of eleven and
// more apart; the ages read right at every count, and the languages that
// say every count alike read as they did.
TEST(FormatRelativeTime, EachCountTakesItsFormOfTheWord)
{
    constexpr qint64 m = 60, h = 3600, d = 86400;
    const struct
    {
        const char *language;
        qint64 elapsed;
        const char *expected; // without the right-to-left embedding
    } cases[] = {
        {"ar", 1 * m, "منذ دقيقة"},
        {"ar", 2 * m, "منذ دقيقتين"},
        {"ar", 3 * m, "منذ 3 دقائق"},
        {"ar", 10 * m, "منذ 10 دقائق"},
        {"ar", 11 * m, "منذ 11 دقيقة"},
        {"ar", 59 * m, "منذ 59 دقيقة"},
        {"ar", 1 * h, "منذ ساعة"},
        {"ar", 2 * h, "منذ ساعتين"},
        {"ar", 3 * h, "منذ 3 ساعات"},
        {"ar", 10 * h, "منذ 10 ساعات"},
        {"ar", 11 * h, "منذ 11 ساعة"},
        {"ar", 23 * h, "منذ 23 ساعة"},
        {"ar", 2 * d, "منذ يومين"},
        {"ar", 3 * d, "منذ 3 أيام"},
        {"ar", 6 * d, "منذ 6 أيام"},
        {"en", 1 * m, "1m ago"},
        {"en", 2 * h, "2h ago"},
        {"en", 11 * m, "11m ago"},
        {"de", 1 * m, "vor 1 Min."},
        {"de", 2 * d, "vor 2 Tagen"},
        {"de", 3 * d, "vor 3 Tagen"},
        {"hi", 1 * h, "1 घंटे पहले"},
        {"hi", 2 * d, "2 दिन पहले"},
    };
    // Declared before the loop, so English returns even if a language fails to load halfway
    // through the table.
    const struct English
    {
        ~English() { kestrune::core::get_i18n()->set_language(QStringLiteral("en"), false); }
    } back_to_english;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.elapsed));
        ASSERT_TRUE(kestrune::core::get_i18n()->set_language(QString::fromLatin1(c.language), false));
        QString expected = QString::fromUtf8(c.expected);
        // Arabic ages come wrapped in U+202B and U+202C, the right-to-left embedding and its end.
        // They are added here because invisible marks in the table would be hard to see and edit.
        if (QLatin1String(c.language) == QLatin1String("ar"))
            expected = QChar(0x202B) + expected + QChar(0x202C);
        EXPECT_EQ(_format_relative_time(QStringLiteral("2024-05-01 10:00:00"), later(c.elapsed)), expected);
    }
}

TEST(FormatRelativeTime, SevenDaysGivesTheLocalDay)
{
    {
        // The inner block ends this zone before the next one starts, so each object saves and
        // restores the machine's own setting.
        const LocalTime zone("UTC0");
        // Exactly seven days, the first age past "6d ago", switches from a count to a month and
        // day.
        EXPECT_EQ(_format_relative_time(QStringLiteral("2024-03-05 10:00:00"),
                                        QDateTime(QDate(2024, 3, 12), QTime(10, 0), Qt::UTC)),
                  QStringLiteral("Mar 05"));
    }
    {
        // Fourteen hours east of UTC the evening of the fifth is the sixth.
        const LocalTime zone("XST-14");
        // POSIX zone strings count hours west of UTC, so the minus sign means east. 20:00 plus 14
        // hours is 10:00 on the sixth, and the day must be taken after that shift.
        EXPECT_EQ(_format_relative_time(QStringLiteral("2024-03-05 20:00:00"),
                                        QDateTime(QDate(2024, 3, 20), QTime(10, 0), Qt::UTC)),
                  QStringLiteral("Mar 06"));
    }
}

// Offsets are applied before the age is taken: 12:00 at +02:00 is 10:00 UTC. A bare date counts
// from midnight, so at 10:05 it is ten hours old. Fractions count as well: from 10:00:00.250 only
// 299.75 seconds have passed, which rounds down to four minutes. Impossible dates or hours give an
// empty text instead of rolling over to a neighbouring day.
TEST(FormatRelativeTime, AcceptedAndRejectedForms)
{
    const QDateTime now = kCreated.addSecs(5 * 60);
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"2024-05-01 10:00:00", "5m ago"},
        {"2024-05-01T10:00:00Z", "5m ago"},
        {"2024-05-01T10:00:00+00:00", "5m ago"},
        {"  2024-05-01T10:00:00Z \n", "5m ago"},
        {"2024-05-01T12:00:00+02:00", "5m ago"},
        {"2024-05-01T07:00:00-03:00", "5m ago"},
        {"2024-05-01T10:00", "5m ago"},
        {"2024-05-01T10:00:00.250", "4m ago"},
        {"2024-05-01", "10h ago"},
        {"2024-5-1 10:0:00", "5m ago"},
        {"2024-05-01 10:00:00.5", "4m ago"},
        {"2024-5-1 10:00:00.123456", "4m ago"},
        {"not a date", ""},
        {"   ", ""},
        {"", ""},
        {"2024-02-30 10:00:00", ""},
        {"2024-05-01 25:00:00", ""},
        {"2024-05-01 10:00:00.1234567", "4m ago"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(_format_relative_time(QString::fromUtf8(c.text), now), QString::fromUtf8(c.expected));
    }
    // An absent time gives the same empty text as an unreadable one.
    EXPECT_EQ(_format_relative_time(std::nullopt, now), QString());
}

// The age is 150 seconds, which rounds down to two minutes.
TEST(FormatRelativeTime, OneDigitFieldsUseTheFallbackPattern)
{
    EXPECT_EQ(_format_relative_time(QStringLiteral("2024-5-1 9:05:00"),
                                    QDateTime(QDate(2024, 5, 1), QTime(9, 7, 30), Qt::UTC)),
              QStringLiteral("2m ago"));
}

// The zone lies five hours east. Read as local time, the text would mean 05:00 UTC and the age
// would come out as "5h ago" instead of 90 seconds.
TEST(FormatRelativeTime, TextWithoutOffsetIsUtcNotLocal)
{
    const LocalTime zone("XST-5");
    EXPECT_EQ(_format_relative_time(QStringLiteral("2024-05-01 10:00:00"), later(90)), QStringLiteral("1m ago"));
}

struct PathCase
{
    const char *path;
    // Counted in whole characters (code points), with the dots included.
    int max_len;
    const char *expected;
};

// Checks the half-open range from begin up to end. Both path and limit go into the trace because
// the same path appears with different limits.
void expect_paths(const PathCase *begin, const PathCase *end)
{
    for (const PathCase *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->path);
        SCOPED_TRACE(c->max_len);
        EXPECT_EQ(_compact_path(QString::fromUtf8(c->path), c->max_len), QString::fromUtf8(c->expected));
    }
}

// A long absolute path keeps its root, the last folder and the file name. If that form is not
// available or does not fit, the middle is cut instead. For the relative path at 56, 39 leading
// characters, three dots and the 14 of "/file-name.txt" fill the limit exactly; at 50 the front
// shrinks to 33. Surrounding blanks are trimmed before measuring.
TEST(CompactPath, PosixRules)
{
    const ScopedProfile profile(PlatformProfile::linux);
    const PathCase cases[] = {
        {"/Users/ann/Documents/Projects/QuarterlyReports/2024/summary-final.pdf", 56, "/.../2024/summary-final.pdf"},
        {"relative/folder/with/a/very/long/chain/of/sub/folders/and/file-name.txt", 56,
         "relative/folder/with/a/very/long/chain/.../file-name.txt"},
        {"relative/folder/with/a/very/long/chain/of/sub/folders/and/file-name.txt", 50,
         "relative/folder/with/a/very/long/.../file-name.txt"},
        {"/Users/ann/Documents/Archive/minutes-of-the-quarterly-planning-meeting-with-all-regional-teams.docx", 56,
         "/Users/ann/...nning-meeting-with-all-regional-teams.docx"},
        // A file right below the root has no parent folder to show.
        {"/an-extremely-long-file-name-standing-right-below-the-root.txt", 40,
         "/an-extreme...g-right-below-the-root.txt"},
        // Not a separator under POSIX rules, a backslash still picks the joining separator.
        {"/srv/data/some\\odd\\name/inner-folder/report.txt", 40, "/...\\inner-folder\\report.txt"},
        {"", 56, ""},
        {"   ", 56, ""},
        {"  /short/path.txt  ", 56, "/short/path.txt"},
    };
    expect_paths(std::begin(cases), std::end(cases));
    EXPECT_EQ(_compact_path(std::nullopt), QString());
}

// What counts as the root here is a drive, a leading backslash, or the server and share of a
// network path together. The output keeps the slash style of the input.
TEST(CompactPath, WindowsRules)
{
    const ScopedProfile profile(PlatformProfile::windows);
    const PathCase cases[] = {
        {"C:\\Users\\ann\\Documents\\Projects\\QuarterlyReports\\2024\\summary-final.pdf", 56,
         "C:\\...\\2024\\summary-final.pdf"},
        {"C:/Users/ann/Documents/Projects/QuarterlyReports/2024/summary-final.pdf", 56, "C:/.../2024/summary-final.pdf"},
        {"\\\\fileserver\\team-share\\Documents\\Projects\\QuarterlyReports\\2024\\summary.pdf", 56,
         "\\\\fileserver\\team-share\\...\\2024\\summary.pdf"},
        {"\\Users\\ann\\Documents\\Projects\\QuarterlyReports\\2024\\summary-final.pdf", 56,
         "\\...\\2024\\summary-final.pdf"},
    };
    expect_paths(std::begin(cases), std::end(cases));
}

TEST(CompactPath, LengthLimits)
{
    const ScopedProfile profile(PlatformProfile::linux);
    // Four characters plus 52 make 56, which is also the default limit: a path of exactly that
    // length stays whole, and one more character forces a cut back to 56.
    const QString exact = QStringLiteral("rel/") + QString(52, QLatin1Char('a'));
    ASSERT_EQ(exact.size(), 56);
    EXPECT_EQ(_compact_path(exact), exact);
    const QString one_more = exact + QLatin1Char('b');
    const QString cut = _compact_path(one_more);
    EXPECT_NE(cut, one_more);
    EXPECT_EQ(cut.size(), 56);

    // Every width from 28 on: the cut form fills it exactly, the kept-folder form stays below it.
    const QString deep = QStringLiteral("/home/ann/a/rather/deep/tree/of/folders/leading/to/the-parent/file.txt");
    // At 95 characters this path exceeds every limit in the loop, and being relative it has no
    // root to keep, so it takes the middle cut each time.
    const QString flat = QStringLiteral("plain/") + QString(80, QLatin1Char('x')) + QStringLiteral("/name.bin");
    for (int max_len = 28; max_len < 90; ++max_len) {
        SCOPED_TRACE(max_len);
        // The path has 70 characters, so from that limit on it fits and comes back whole, which
        // the bound below would reject. Its shortened form, "/.../the-parent/file.txt", has 24 and
        // fits even the smallest limit.
        if (deep.size() > max_len) {
            EXPECT_LE(_compact_path(deep, max_len).size(), max_len - 1);
        }
        EXPECT_EQ(_compact_path(flat, max_len).size(), max_len);
    }
}

TEST(CompactPath, CountsCharactersNotUtf16Units)
{
    const ScopedProfile profile(PlatformProfile::linux);
    // Ten emoji (two UTF-16 units each) plus a 50-character name: 60 characters.
    QString emoji;
    for (int i = 0; i < 10; ++i)
        emoji += QString::fromUcs4(U"\U0001F600", 1);
    const QString name = QString(46, QLatin1Char('n')) + QStringLiteral(".txt");
    const QString path = emoji + QLatin1Char('/') + name;
    // With the slash the path is 61 characters but 71 UTF-16 units; counting units would cut it
    // here.
    EXPECT_EQ(_compact_path(path, 61), path);
    const QString cut = _compact_path(path, 40);
    EXPECT_EQ(cut.toUcs4().size(), 40);
    // Ten emoji and the slash, three dots and the last 26 characters of the name make 40. No emoji
    // is split into half a pair.
    EXPECT_EQ(cut, emoji + QStringLiteral("/...") + name.right(26));
}

// The kind and the button's position decide its role and whether pressing it closes the popup.
// Kinds are matched with case, so "Missing" is treated like an unknown kind: secondary and closing
// at each position.
TEST(ClassifyAction, RolesByKindAndIndex)
{
    const struct
    {
        const char *kind;
        // The last entry stands for index 3 and all higher ones. It differs by kind: extra buttons
        // of "relink_offer" do not close, those of "missing" do.
        ButtonRole roles[4];
    } table[] = {
        {"missing", {{"primary", true}, {"danger", false}, {"secondary", true}, {"secondary", true}}},
        {"app_uninstalled", {{"danger", false}, {"primary", true}, {"secondary", false}, {"secondary", true}}},
        {"relink_offer", {{"primary", false}, {"secondary", false}, {"secondary", false}, {"secondary", false}}},
        {"renamed", {{"primary", true}, {"secondary", false}, {"secondary", false}, {"secondary", false}}},
        {"moved", {{"primary", true}, {"secondary", true}, {"secondary", false}, {"secondary", false}}},
        {"app_retargeted", {{"primary", true}, {"secondary", false}, {"secondary", false}, {"secondary", false}}},
        {"app_auto_removed", {{"primary", false}, {"secondary", true}, {"secondary", true}, {"secondary", true}}},
        {"reconcile_summary", {{"primary", true}, {"primary", true}, {"primary", true}, {"primary", true}}},
        {"restored", {{"secondary", true}, {"secondary", true}, {"secondary", true}, {"secondary", true}}},
        {"Missing", {{"secondary", true}, {"secondary", true}, {"secondary", true}, {"secondary", true}}},
        {"", {{"secondary", true}, {"secondary", true}, {"secondary", true}, {"secondary", true}}},
    };
    for (const auto &row : table) {
        // Running to 6 goes past the table's four columns, to show that higher positions keep the
        // fallback role.
        for (int idx = 0; idx < 7; ++idx) {
            SCOPED_TRACE(std::string(row.kind) + " #" + std::to_string(idx));
            const ButtonRole expected = row.roles[std::min(idx, 3)];
            const ButtonRole got = _classify_action(QString::fromUtf8(row.kind), idx);
            EXPECT_EQ(got.role, expected.role);
            EXPECT_EQ(got.close_after, expected.close_after);
        }
    }
}

struct StyleRow
{
    // Red, green, blue and alpha from 0 to 255. Hovering raises the alpha, as from 24 to 36 in the
    // amber fill.
    QColor fill, fill_hover, border, border_hover;
    // The strip is compared as a colour, the icon values as exact text, so even "0.30" against
    // "0.3" would fail.
    const char *strip, *icon_name, *icon_fg, *icon_bg, *icon_bd;
};

const StyleRow kAmber{{245, 158, 11, 24}, {245, 158, 11, 36}, {245, 158, 11, 92}, {251, 191, 36, 130},
                      "#F59E0B", "alert_triangle", "#FBBF24", "rgba(245, 158, 11, 0.18)", "rgba(251, 191, 36, 0.30)"};
const StyleRow kViolet{{139, 92, 246, 26}, {139, 92, 246, 38}, {167, 139, 250, 95}, {196, 181, 253, 135},
                       "#A78BFA", "help_circle", "#C4B5FD", "rgba(139, 92, 246, 0.20)", "rgba(167, 139, 250, 0.32)"};
const StyleRow kSlate{{255, 255, 255, 10}, {255, 255, 255, 16}, {255, 255, 255, 22}, {255, 255, 255, 36},
                      "#64748B", "check_circle", "#94A3B8", "rgba(148, 163, 184, 0.14)", "rgba(148, 163, 184, 0.22)"};
const StyleRow kGreen{{255, 255, 255, 12}, {255, 255, 255, 19}, {52, 211, 153, 64}, {52, 211, 153, 98},
                      "#10B981", "check_circle", "#34D399", "rgba(16, 185, 129, 0.18)", "rgba(52, 211, 153, 0.30)"};
const StyleRow kBlue{{255, 255, 255, 12}, {255, 255, 255, 19}, {255, 255, 255, 26}, {96, 165, 250, 72},
                     "#38BDF8", "info_circle", "#60A5FA", "rgba(59, 130, 246, 0.18)", "rgba(96, 165, 250, 0.28)"};

// Only kinds that wait for an answer change when resolved: "missing", "app_uninstalled" and
// "relink_offer" fall back to slate. "restored" stays green and the rest stay blue. An unknown
// kind, or a known one in capitals, also gets blue.
TEST(CardStyleSpec, StyleByKindAndResolvedState)
{
    const struct
    {
        const char *kind;
        const StyleRow *open;
        const StyleRow *resolved;
    } table[] = {
        {"missing", &kAmber, &kSlate},         {"app_uninstalled", &kAmber, &kSlate},
        {"relink_offer", &kViolet, &kSlate},   {"restored", &kGreen, &kGreen},
        {"renamed", &kBlue, &kBlue},           {"moved", &kBlue, &kBlue},
        {"app_retargeted", &kBlue, &kBlue},    {"app_auto_removed", &kBlue, &kBlue},
        {"reconcile_summary", &kBlue, &kBlue}, {"something_new", &kBlue, &kBlue},
        {"MISSING", &kBlue, &kBlue},
    };
    for (const auto &row : table) {
        for (const bool resolved : {false, true}) {
            SCOPED_TRACE(std::string(row.kind) + (resolved ? " resolved" : " open"));
            const StyleRow &want = resolved ? *row.resolved : *row.open;
            const CardStyleSpec got = _card_style_spec(QString::fromUtf8(row.kind), resolved);
            // rgba() packs the four channels into one value, so a wrong alpha fails as well as a
            // wrong hue.
            EXPECT_EQ(got.fill.rgba(), want.fill.rgba());
            EXPECT_EQ(got.fill_hover.rgba(), want.fill_hover.rgba());
            EXPECT_EQ(got.border.rgba(), want.border.rgba());
            EXPECT_EQ(got.border_hover.rgba(), want.border_hover.rgba());
            EXPECT_EQ(got.strip.rgba(), QColor(QString::fromLatin1(want.strip)).rgba());
            // The strip is opaque, unlike the translucent fills and borders.
            EXPECT_EQ(got.strip.alpha(), 255);
            EXPECT_EQ(got.icon_name, QString::fromLatin1(want.icon_name));
            EXPECT_EQ(got.icon_fg, QString::fromLatin1(want.icon_fg));
            EXPECT_EQ(got.icon_bg, QString::fromLatin1(want.icon_bg));
            EXPECT_EQ(got.icon_bd, QString::fromLatin1(want.icon_bd));
        }
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

/*
 * Plans starter items for a named workspace and checks which ones come out, where they point,
 * their type and their place in the grid. The answers about folders, applications and types come
 * from callbacks built by sources(), and single tests pass an application map or replace a
 * callback to change one answer. Where only choice and order matter, a plan is reduced to its
 * names; elsewhere targets, types, positions or whole items are compared. The last tests call the
 * row count and the type rule directly.
 */
#include "core/workspace/starter_items.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QPoint>

#include <ostream>

namespace kestrune::core {
// Sits in the namespace of StarterItem because GoogleTest finds PrintTo by argument-dependent
// lookup. A failing comparison then reads like "Trash -> mac:trash APP (40, 312)".
void PrintTo(const StarterItem &item, std::ostream *os)
{
    *os << item.name.toStdString() << " -> " << item.target.toStdString() << " " << item.item_type.toStdString()
        << " (" << item.x << ", " << item.y << ")";
}
} // namespace kestrune::core

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::StarterItem;
using core::StarterSources;
using core::StarterTable;

namespace {

// Known folders, applications and types invented per table, so each
// item's origin can be read off its target.
StarterSources sources(StarterTable table, QHash<QString, QString> apps = {})
{
    StarterSources s;
    s.table = table;
    s.home = QStringLiteral("/home/u");
    // The marker tells the two origins apart: "<known documents>" came through this callback,
    // while "/home/u/Documents" was joined from the home folder.
    s.known_folder = [](const QString &key) { return QStringLiteral("<known ") + key + QLatin1Char('>'); };
    // Captures by value, since the callback is returned inside the sources and outlives this
    // call's parameters.
    s.system_app = [apps, table](const QString &name) -> std::optional<QString> {
        // Under the mac table each name has an application, so the map is ignored there:
        // "Calculator" gives "/System/Applications/Calculator.app".
        if (table == StarterTable::mac)
            return QStringLiteral("/System/Applications/") + name + QStringLiteral(".app");
        if (apps.contains(name))
            return apps.value(name);
        // Stands for an application the desktop lacks; the Linux tests rely on it to see items
        // left out.
        return std::nullopt;
    };
    // Only the home folder itself counts as a folder, not paths below it, so "/home/u/Pictures" is
    // a FILE here. A ".desktop" target is a FILE here too, yet the Linux test expects APP for one,
    // so that type cannot come from this callback.
    s.classify = [](const QString &target) {
        if (target.endsWith(QLatin1String(".app")) || target.endsWith(QLatin1String(".exe")))
            return QStringLiteral("APP");
        if (target == QLatin1String("/home/u") || target.startsWith(QLatin1String("<known")))
            return QStringLiteral("FOLDER");
        return QStringLiteral("FILE");
    };
    return s;
}

QStringList names(const QList<StarterItem> &items)
{
    QStringList out;
    for (const StarterItem &item : items)
        out << item.name;
    return out;
}

// One workspace name under one table with the item names it must give. The row's name becomes part
// of the test's name, so it must be unique and hold only letters, digits and underscores.
struct TableRow
{
    const char *name;
    StarterTable table;
    const char *workspace;
    QStringList expected;
};

// Without this, GoogleTest would show a failing row's parameter as raw bytes.
void PrintTo(const TableRow &row, std::ostream *os)
{
    *os << row.name;
}

// The Linux rows start from this list too; only the Windows table has base names of its own.
const QStringList kMacBase{"Computer", "Home", "Trash"};
const QStringList kWindowsBase{"This PC", "User Files", "Recycle Bin"};

} // namespace

class StarterTables : public ::testing::TestWithParam<TableRow>
{
};

TEST_P(StarterTables, KeywordChoosesTheItems)
{
    const TableRow &row = GetParam();
    // Needed by the Linux rows: with an empty map their Terminal and Activity Monitor would be
    // missing from the plan.
    const QHash<QString, QString> apps{{QStringLiteral("Utilities/Terminal"), QStringLiteral("/apps/term.desktop")},
                                       {QStringLiteral("Utilities/Activity Monitor"), QStringLiteral("/apps/mon.desktop")},
                                       {QStringLiteral("Calculator"), QStringLiteral("/apps/calc.desktop")}};
    EXPECT_EQ(names(core::plan_starter_items(QString::fromUtf8(row.workspace), 900, sources(row.table, apps))),
              row.expected);
}

// Keywords match anywhere in the name and in any case, so "Brain" counts as "ai". One keyword
// decides alone: "Project Media" gives the project items and no media ones. The order of keywords
// differs by table, which is why "Daily Work" gives Calculator on the Mac but Documents on
// Windows.
INSTANTIATE_TEST_SUITE_P(
    Rows, StarterTables,
    ::testing::Values(
        TableRow{"mac_work", StarterTable::mac, "Work", kMacBase + QStringList{"Documents"}},
        TableRow{"mac_project", StarterTable::mac, "Project", kMacBase + QStringList{"Terminal", "Activity Monitor"}},
        TableRow{"mac_media", StarterTable::mac, "Media", kMacBase + QStringList{"Pictures", "Movies"}},
        TableRow{"mac_personal", StarterTable::mac, "Personal", kMacBase + QStringList{"Downloads"}},
        TableRow{"mac_ai_and_tools", StarterTable::mac, "AI & Tools", kMacBase + QStringList{"Calculator"}},
        // "ai" is inside "daily" and the macOS keywords come first.
        TableRow{"mac_daily_work", StarterTable::mac, "Daily Work", kMacBase + QStringList{"Calculator"}},
        TableRow{"windows_daily_work", StarterTable::windows, "Daily Work", kWindowsBase + QStringList{"Documents"}},
        TableRow{"mac_project_media", StarterTable::mac, "Project Media",
                 kMacBase + QStringList{"Terminal", "Activity Monitor"}},
        TableRow{"windows_project_media", StarterTable::windows, "Project Media",
                 kWindowsBase + QStringList{"Command Prompt", "Task Manager"}},
        TableRow{"mac_multimedia_any_case", StarterTable::mac, "MULTIMEDIA", kMacBase + QStringList{"Pictures", "Movies"}},
        TableRow{"windows_media", StarterTable::windows, "media", kWindowsBase + QStringList{"Pictures", "Videos"}},
        TableRow{"windows_personal", StarterTable::windows, "My Personal", kWindowsBase + QStringList{"Downloads"}},
        TableRow{"windows_ai", StarterTable::windows, "Brain", kWindowsBase + QStringList{"Calculator"}},
        TableRow{"mac_no_keyword", StarterTable::mac, "Garden", kMacBase},
        TableRow{"windows_no_keyword", StarterTable::windows, "Garden", kWindowsBase},
        TableRow{"linux_project", StarterTable::linux_desktop, "Project",
                 kMacBase + QStringList{"Terminal", "Activity Monitor"}},
        TableRow{"linux_media", StarterTable::linux_desktop, "Media", kMacBase + QStringList{"Pictures", "Videos"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StarterItems, MacItemsTargetsAndTypes)
{
    const QList<StarterItem> items = core::plan_starter_items(QStringLiteral("Media"), 900, sources(StarterTable::mac));
    // A height of 900 gives (900 - 120) / 116 = 6 rows, so all five items stay in the first
    // column, 116 apart.
    const QList<StarterItem> expected{
        {"Computer", "mac:computer", "APP", 40, 80},
        {"Home", "/home/u", "FOLDER", 40, 196},
        {"Trash", "mac:trash", "APP", 40, 312},
        {"Pictures", "/home/u/Pictures", "FILE", 40, 428},
        {"Movies", "/home/u/Movies", "FILE", 40, 544},
    };
    EXPECT_EQ(items, expected);
}

TEST(StarterItems, WindowsTargetsAreAppsByPrefixOrSuffix)
{
    const QList<StarterItem> items =
        core::plan_starter_items(QStringLiteral("project"), 900, sources(StarterTable::windows));
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.at(0).target, QStringLiteral("explorer.exe shell:MyComputerFolder"));
    EXPECT_EQ(items.at(2).target, QStringLiteral("explorer.exe shell:RecycleBinFolder"));
    EXPECT_EQ(items.at(3).target, QStringLiteral("C:\\Windows\\System32\\cmd.exe"));
    EXPECT_EQ(items.at(4).target, QStringLiteral("C:\\Windows\\System32\\Taskmgr.exe"));
    // Items 0 and 2 would be FILE by the classify callback, as they neither end in ".exe" nor name
    // a folder; their APP comes from the "explorer.exe" prefix. Items 3 and 4 get it by their
    // ending.
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(items.at(i).item_type, QStringLiteral("APP")) << i;
    EXPECT_EQ(items.at(1).item_type, QStringLiteral("FOLDER"));

    // Windows asks the known_folder callback for Documents, where the Mac joins the name to the
    // home folder.
    const QList<StarterItem> work = core::plan_starter_items(QStringLiteral("work"), 900, sources(StarterTable::windows));
    ASSERT_EQ(work.size(), 4);
    EXPECT_EQ(work.at(3).target, QStringLiteral("<known documents>"));
}

TEST(StarterItems, LinuxUsesDesktopEntriesAndXdgFolders)
{
    const QHash<QString, QString> apps{{QStringLiteral("Utilities/Activity Monitor"), QStringLiteral("/apps/mon.desktop")}};
    // Terminal has no entry on this desktop: left out, and Activity
    // Monitor takes its place in the grid.
    const QList<StarterItem> project =
        core::plan_starter_items(QStringLiteral("Project"), 900, sources(StarterTable::linux_desktop, apps));
    ASSERT_EQ(project.size(), 4);
    EXPECT_EQ(project.at(3), (StarterItem{"Activity Monitor", "/apps/mon.desktop", "APP", 40, 428}));
    EXPECT_EQ(project.at(0).target, QStringLiteral("mac:computer"));
    EXPECT_EQ(project.at(2).target, QStringLiteral("mac:trash"));

    // The map is empty, so Calculator is not found and only the base items remain.
    EXPECT_EQ(names(core::plan_starter_items(QStringLiteral("AI"), 900, sources(StarterTable::linux_desktop))), kMacBase);

    const QList<StarterItem> media =
        core::plan_starter_items(QStringLiteral("Media"), 900, sources(StarterTable::linux_desktop));
    ASSERT_EQ(media.size(), 5);
    EXPECT_EQ(media.at(3).target, QStringLiteral("<known pictures>"));
    EXPECT_EQ(media.at(4).target, QStringLiteral("<known videos>"));
}

// The XDG user folders need not exist: under the linux table one that is
// not there is left out, as an application the desktop lacks is, and the
// next item takes its place. The Mac's and Windows' known folders are
// stored as the tables have them.
TEST(StarterItems, LinuxLeavesOutAKnownFolderThatIsNotThere)
{
    struct Row
    {
        const char *name;
        StarterTable table;
        const char *workspace;
        QStringList expected;
    };
    const Row rows[] = {
        {"linux media without videos", StarterTable::linux_desktop, "Media", kMacBase + QStringList{"Pictures"}},
        {"linux work without documents", StarterTable::linux_desktop, "Work", kMacBase},
        {"linux personal with downloads", StarterTable::linux_desktop, "Personal", kMacBase + QStringList{"Downloads"}},
        {"mac media keeps movies", StarterTable::mac, "Media", kMacBase + QStringList{"Pictures", "Movies"}},
        {"windows media keeps videos", StarterTable::windows, "Media", kWindowsBase + QStringList{"Pictures", "Videos"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, because the callback set below holds a reference to this row's
        // list of questions.
        StarterSources s = sources(row.table);
        QStringList asked;
        // Notes each folder asked about and answers yes for two only. Movies on the Mac would be
        // dropped if the plan asked here.
        s.folder_exists = [&asked](const QString &folder) {
            asked << folder;
            return folder == QLatin1String("<known pictures>") || folder == QLatin1String("<known downloads>");
        };
        const QList<StarterItem> plan = core::plan_starter_items(QString::fromLatin1(row.workspace), 900, s);
        EXPECT_EQ(names(plan), row.expected);
        // Items left out must leave no gap: the one at index 3 sits at y = 80 + 116 * 3 = 428
        // whatever was skipped before it.
        for (qsizetype n = 0; n < plan.size(); ++n)
            EXPECT_EQ(QPoint(plan[n].x, plan[n].y), QPoint(40, 80 + 116 * int(n))) << plan[n].name.toStdString();
        // Only the linux table may ask whether a folder exists; for the others the list must stay
        // empty.
        EXPECT_EQ(asked.isEmpty(), row.table != StarterTable::linux_desktop) << asked.join(u',').toStdString();
        EXPECT_FALSE(asked.contains(QStringLiteral("/home/u"))) << "the home folder is always there";
    }
}

TEST(StarterItems, GridPlacesByRows)
{
    // Columns are 112 apart. With 3 rows the fourth item opens the second column at x = 40 + 112 =
    // 152. A height of 201 gives (201 - 120) / 116 = 0, raised to 1 row, so the fourth item is at
    // x = 40 + 3 * 112 = 376.
    const struct { int height; int rows; QPoint fourth; QPoint fifth; } rows[] = {
        // 3 rows: (472 - 120) / 116 = 3.
        {472, 3, {152, 80}, {152, 196}},
        {1080, 8, {40, 428}, {40, 544}},
        // A height of 200 or less is not trusted: 5 rows.
        {200, 5, {40, 428}, {40, 544}},
        {0, 5, {40, 428}, {40, 544}},
        {201, 1, {376, 80}, {488, 80}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(core::starter_rows(row.height), row.rows) << row.height;
        const QList<StarterItem> items =
            core::plan_starter_items(QStringLiteral("Project"), row.height, sources(StarterTable::mac));
        ASSERT_EQ(items.size(), 5) << row.height;
        EXPECT_EQ(QPoint(items.at(3).x, items.at(3).y), row.fourth) << row.height;
        EXPECT_EQ(QPoint(items.at(4).x, items.at(4).y), row.fifth) << row.height;
    }
}

TEST(StarterItems, TypeRulePrefixes)
{
    // Answers FILE for everything, so an APP below can only come from the prefix rule.
    const auto classify = [](const QString &) { return QStringLiteral("FILE"); };
    // Leading blanks and letter case do not matter to the prefixes.
    for (const char *target : {"explorer.exe /e", "  SHELL:Downloads", "ms-settings:", "::{645FF040}", "Mac:trash"})
        EXPECT_EQ(core::starter_item_type(QLatin1String(target), classify), QStringLiteral("APP")) << target;
    // The prefix must open the target: "xexplorer.exe" merely contains it.
    for (const char *target : {"", "/Applications/x", "xexplorer.exe"})
        EXPECT_EQ(core::starter_item_type(QLatin1String(target), classify), QStringLiteral("FILE")) << target;
}

} // namespace KESTRUNE_TEST_FILE

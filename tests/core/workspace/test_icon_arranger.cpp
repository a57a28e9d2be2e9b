/*
 * Checks where desktop icons are put in a grid and in which order. Helpers build items, folders
 * and requests in memory, arrange_icons turns a request into a list of places, and the tests
 * reduce that list to points or to name and id texts. FakeFacts takes the place of the disk and
 * records its questions, so sorting runs on invented paths. The tests go from slots around
 * expanded folders to the ranks of system items, the path keys behind them and the sort orders;
 * the last one reads real files.
 */
#include "core/workspace/icon_arranger.h"
#include "base/profile.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPoint>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::ArrangedPlace;
using core::ArrangeRequest;
using core::DesktopItem;
using core::VirtualFolder;

namespace {

// Each item gets an id, since order() dereferences it without asking whether it is set. The name
// is read as UTF-8, so accented names come through whole.
DesktopItem item(qint64 id, const char *type, const char *name, const QString &target, int x = 0, int y = 0)
{
    DesktopItem it;
    it.id = id;
    it.workspace_id = 1;
    it.item_type = QLatin1String(type);
    it.name = QString::fromUtf8(name);
    it.target_path = target;
    it.pos_x = x;
    it.pos_y = y;
    return it;
}

// Placed at (40, 80), the default 360 x 270 reaches right to x 400 and down to y 350, so it takes
// the rows at 80, 196 and 312 in the columns at 40, 152, 264 and 376.
VirtualFolder folder(qint64 id, bool expanded, qint64 w = 360, qint64 h = 270)
{
    VirtualFolder vf;
    vf.id = id;
    vf.workspace_id = 1;
    vf.name = QStringLiteral("F%1").arg(id);
    vf.is_expanded = expanded;
    vf.fence_width = w;
    vf.fence_height = h;
    return vf;
}

DesktopItem fence_item(qint64 id, qint64 folder_id, int x, int y)
{
    return item(id, "VIRTUAL_FOLDER", "fence", QStringLiteral("virtual://%1").arg(folder_id), x, y);
}

// Invented answers for the targets, with every question recorded.
class FakeFacts : public core::FileFacts
{
public:
    QSet<QString> dirs;
    QHash<QString, qint64> sizes;
    QHash<QString, double> times;
    // Mutable because the overrides are const and still have to add their question.
    mutable QStringList asked;

    bool is_dir(const QString &path) const override
    {
        // The question starts with its kind, so a folder test and a size question for one path are
        // two different texts, while a repeat of either leaves two equal ones.
        asked << QStringLiteral("dir ") + path;
        return dirs.contains(path);
    }
    std::optional<qint64> regular_file_size(const QString &path) const override
    {
        asked << QStringLiteral("size ") + path;
        // A path without an entry answers nullopt, which is how the tests play a missing target.
        return sizes.contains(path) ? std::optional<qint64>(sizes.value(path)) : std::nullopt;
    }
    std::optional<double> modified_time(const QString &path) const override
    {
        asked << QStringLiteral("time ") + path;
        return times.contains(path) ? std::optional<double>(times.value(path)) : std::nullopt;
    }
};

// Keeps the order of the list. The slot tests compare whole lists, so the right points in the
// wrong order fail.
QList<QPoint> points(const QList<ArrangedPlace> &places)
{
    QList<QPoint> out;
    for (const ArrangedPlace &place : places)
        out << QPoint(place.x, place.y);
    return out;
}

// "name#id" in slot order.
QStringList order(const QList<ArrangedPlace> &places)
{
    QStringList out;
    for (const ArrangedPlace &place : places)
        out << place.item.name + QLatin1Char('#') + QString::number(*place.item.id);
    return out;
}

// All share the name f, so the name cannot tell them apart and the ascending ids remain. The
// targets are invented and have no entry in an empty FakeFacts.
QList<DesktopItem> plain_files(int count, qint64 first_id = 100)
{
    QList<DesktopItem> out;
    for (int i = 0; i < count; ++i)
        out << item(first_id + i, "FILE", "f", QStringLiteral("/nowhere/f%1").arg(i));
    return out;
}

// Leaves the sort key, the reverse flag and the system folder callback at their defaults; a test
// that needs one of them sets it on the returned request.
ArrangeRequest request(QList<DesktopItem> items, QList<VirtualFolder> folders, int height)
{
    ArrangeRequest r;
    r.items = std::move(items);
    r.folders = std::move(folders);
    r.icon_area_height = height;
    return r;
}

} // namespace

// ---- slots ------------------------------------------------------------------

struct SlotRow
{
    const char *name;
    // Put in front of the plain files. Their small ids stay clear of the files' ids, which start
    // at 100.
    QList<DesktopItem> fences;
    QList<VirtualFolder> folders;
    int height;
    // Counts the plain files alone. A fence that is treated as an icon adds one more expected
    // point, as in the collapsed row with one file and two points.
    int icons;
    QList<QPoint> expected;
};

// GoogleTest finds this by the row's type and prints the name when a case fails, instead of the
// bytes of the struct.
void PrintTo(const SlotRow &row, std::ostream *os)
{
    *os << row.name;
}

class ArrangeSlots : public ::testing::TestWithParam<SlotRow>
{
};

// Slots are numbered down the columns. With six rows, slot 180 is the top of column 30, counted
// from 0, at x 40 + 30 * 112 = 3400, which is the first point expected in the row with three
// fences.
TEST_P(ArrangeSlots, FillColumnsAroundFences)
{
    const SlotRow &row = GetParam();
    QList<DesktopItem> items = row.fences;
    items << plain_files(row.icons);
    const FakeFacts facts;
    EXPECT_EQ(points(core::arrange_icons(request(items, row.folders, row.height), facts)), row.expected);
}

// Slots start at (40, 80) and step 116 down and 112 right; a height of 900 gives six rows, so the
// seventh icon opens the column at 152. A fence takes a slot when it reaches past the slot's top
// edge: 80 + 348 = 428 leaves the row at 428 free, 80 + 349 = 429 does not. The stored 10 x 10 is
// raised to a height that takes the rows at 80 and 196 but leaves the one at 312.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArrangeSlots,
    ::testing::Values(
        SlotRow{"six_rows_without_fences", {}, {}, 900, 7,
                {{40, 80}, {40, 196}, {40, 312}, {40, 428}, {40, 544}, {40, 660}, {152, 80}}},
        SlotRow{"default_fence_covers_three_rows_of_four_columns",
                {fence_item(1, 7, 40, 80)}, {folder(7, true)}, 900, 4,
                {{40, 428}, {40, 544}, {40, 660}, {152, 428}}},
        SlotRow{"fence_348_high_only_touches_row_428",
                {fence_item(1, 7, 40, 80)}, {folder(7, true, 360, 348)}, 900, 1, {{40, 428}}},
        SlotRow{"fence_349_high_overlaps_row_428",
                {fence_item(1, 7, 40, 80)}, {folder(7, true, 360, 349)}, 900, 1, {{40, 544}}},
        SlotRow{"stored_size_0_is_the_default_size",
                {fence_item(1, 7, 40, 80)}, {folder(7, true, 0, 0)}, 900, 1, {{40, 428}}},
        SlotRow{"stored_size_kept_within_the_limits",
                {fence_item(1, 7, 40, 80)}, {folder(7, true, 10, 10)}, 900, 2, {{40, 312}, {40, 428}}},
        SlotRow{"collapsed_folder_is_an_icon", {fence_item(1, 7, 40, 80)}, {folder(7, false)}, 900, 1,
                {{40, 80}, {40, 196}}},
        SlotRow{"missing_folder_is_an_icon", {fence_item(1, 8, 40, 80)}, {folder(7, true)}, 900, 1,
                {{40, 80}, {40, 196}}},
        SlotRow{"unparsable_folder_id_is_an_icon",
                {item(1, "VIRTUAL_FOLDER", "x", QStringLiteral("virtual://x7"), 40, 80)}, {folder(7, true)}, 900, 0,
                {{40, 80}}},
        SlotRow{"upper_case_scheme_is_no_fence",
                {item(1, "VIRTUAL_FOLDER", "x", QStringLiteral("VIRTUAL://7"), 40, 80)}, {folder(7, true)}, 900, 0,
                {{40, 80}}},
        SlotRow{"one_row_below_352", {}, {}, 351, 3, {{40, 80}, {152, 80}, {264, 80}}},
        SlotRow{"two_rows_from_352", {}, {}, 352, 3, {{40, 80}, {40, 196}, {152, 80}}},
        SlotRow{"no_height_gives_one_row", {}, {}, 0, 2, {{40, 80}, {152, 80}}},
        // Three fences side by side cover every slot of the first 31
        // columns (x up to 3599): slot index 180 is taken anyway, and the
        // next item does not look for a free slot either.
        SlotRow{"fences_ignored_from_the_31st_column",
                {fence_item(1, 1, 0, 0), fence_item(2, 2, 1200, 0), fence_item(3, 3, 2400, 0)},
                {folder(1, true, 1200, 900), folder(2, true, 1200, 900), folder(3, true, 1200, 900)}, 900, 2,
                {{3400, 80}, {3400, 196}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ArrangeIcons, NothingToArrangeGivesNoPlaces)
{
    const FakeFacts facts;
    EXPECT_TRUE(core::arrange_icons(request({}, {}, 900), facts).isEmpty());
    // An expanded fence alone leaves nothing to place: it is not moved and does not appear in the
    // result.
    EXPECT_TRUE(core::arrange_icons(request({fence_item(1, 7, 40, 80)}, {folder(7, true)}, 900), facts).isEmpty());
}

TEST(ArrangeIcons, FencesKeepTheirPlaceAndASecondRunMovesNothing)
{
    const FakeFacts facts;
    // The fence at (500, 300) is well away from the first column, where three files take (40, 80),
    // (40, 196) and (40, 312).
    QList<DesktopItem> items{fence_item(1, 7, 500, 300)};
    items << plain_files(3);
    const QList<ArrangedPlace> first = core::arrange_icons(request(items, {folder(7, true)}, 900), facts);
    ASSERT_EQ(first.size(), 3);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](const ArrangedPlace &p) { return *p.item.id != 1; }));

    // Feeds the computed places back as stored positions. The fence has to be added from the first
    // list, because it is not among the places.
    QList<DesktopItem> placed{items.first()};
    for (const ArrangedPlace &place : first) {
        DesktopItem moved = place.item;
        moved.pos_x = place.x;
        moved.pos_y = place.y;
        placed << moved;
    }
    const QList<ArrangedPlace> second = core::arrange_icons(request(placed, {folder(7, true)}, 900), facts);
    EXPECT_EQ(points(second), points(first));
    // Equal points alone would not show this: moved() must also see that the stored and the new
    // position agree.
    EXPECT_TRUE(std::none_of(second.begin(), second.end(), [](const ArrangedPlace &p) { return p.moved(); }));
}

TEST(ArrangeIcons, RowsRule)
{
    // The values fit (height - 120) / 116, rounded down and kept at 1 or more: 352 gives 232 / 116
    // = 2, 351 falls just short, 900 gives 6 and 1080 gives 8. Heights of 0 and -300 still give
    // one row, so there is a slot to fill.
    const struct { int height; int rows; } rows[] = {{900, 6}, {351, 1}, {352, 2}, {1080, 8}, {0, 1}, {-300, 1}};
    for (const auto &row : rows)
        EXPECT_EQ(core::arrange_rows(row.height), row.rows) << row.height;
}

// ---- system ranks -----------------------------------------------------------

namespace {

// Answers for the known folders with paths that differ from the plain names under home: documents
// becomes known-documents, and videos lies outside home in /media/clips. A match on one of these
// can therefore come from this callback alone.
core::SystemFolderKeys keys_for(const QString &home)
{
    return core::system_folder_keys(home, [&](const QString &key) {
        if (key == QLatin1String("videos"))
            return QStringLiteral("/media/clips");
        return home + QStringLiteral("/known-") + key;
    });
}

} // namespace

TEST(ArrangeRanks, SystemItemTable)
{
    const core::SystemFolderKeys keys = keys_for(QStringLiteral("/home/u"));
    // Paths match after letter case, dots, doubled and trailing separators are evened out, but
    // only as a whole: /home/u/Documents/sub has no rank. The item type counts too, since
    // mac:computer in a VIRTUAL_FOLDER has none either.
    const struct { const char *type; const char *target; int rank; } rows[] = {
        {"APP", "mac:computer", 0},
        {"APP", "  MAC:COMPUTER ", 0},
        {"APP", "explorer.exe shell:MyComputerFolder", 0},
        {"APP", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 0},
        {"FOLDER", "/home/u", 1},
        {"FOLDER", "/home//u/./", 1},
        {"APP", "shell:Profile", 1},
        {"APP", "mac:trash", 2},
        {"APP", "explorer.exe shell:RecycleBinFolder", 2},
        {"FOLDER", "/HOME/U/documents/", 3},
        {"FOLDER", "/home/u/x/../Documents", 3},
        {"FOLDER", "/home/u/known-documents", 3},
        {"APP", "shell:Personal", 3},
        {"FOLDER", "/home/u/Pictures", 4},
        {"FOLDER", "/home/u/Music", 5},
        {"FOLDER", "/home/u/Movies", 6},
        {"FOLDER", "/home/u/Videos", 6},
        {"FOLDER", "/media/clips/", 6},
        {"FOLDER", "/home/u/Downloads", 7},
        {"APP", "shell:Downloads", 7},
        {"FOLDER", "/home/u/Documents/sub", core::NOT_A_SYSTEM_ITEM},
        {"VIRTUAL_FOLDER", "mac:computer", core::NOT_A_SYSTEM_ITEM},
        {"FOLDER", "virtual://3 mac:computer", core::NOT_A_SYSTEM_ITEM},
        {"FILE", "", core::NOT_A_SYSTEM_ITEM},
        {"FOLDER", "//server/home/u/Documents", core::NOT_A_SYSTEM_ITEM},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(core::system_rank(item(1, row.type, "x", QString::fromUtf8(row.target)), keys), row.rank)
            << row.type << " " << row.target;
    }
}

TEST(ArrangeRanks, WindowsPathsCompareWithoutCaseOrSeparatorStyle)
{
    // Has to be in force before the keys are built and stay so while items are ranked, so that
    // both sides are normalised by the same rules.
    platform::ScopedProfile profile{platform::PlatformProfile::windows};
    const core::SystemFolderKeys keys = keys_for(QStringLiteral("C:\\Users\\u"));
    EXPECT_EQ(core::system_rank(item(1, "FOLDER", "d", QStringLiteral("c:/users/U/DOCUMENTS\\")), keys), 3);
    EXPECT_EQ(core::system_rank(item(1, "FOLDER", "h", QStringLiteral("C:\\Users\\u\\")), keys), 1);
}

TEST(ArrangeRanks, SystemItemsComeFirstInRankOrderWhateverTheKey)
{
    const QString home = QDir::homePath();
    // PC and Computer share rank 0 and come out as 4 and 6, against their alphabetical order, so
    // id order decides within a rank. Reversing turns round neither the ranks nor this order, and
    // the file stays last although its name sorts first.
    const QList<DesktopItem> items{
        item(1, "FILE", "aaa", QStringLiteral("/nowhere/aaa")),
        item(2, "FOLDER", "Downloads", home + QStringLiteral("/Downloads")),
        item(3, "APP", "Trash", QStringLiteral("mac:trash")),
        item(4, "APP", "PC", QStringLiteral("MAC:COMPUTER")),
        item(5, "FOLDER", "Home", home),
        item(6, "APP", "Computer", QStringLiteral("mac:computer")),
        item(7, "FOLDER", "Movies", home + QStringLiteral("/Movies")),
    };
    for (const bool reverse : {false, true}) {
        ArrangeRequest r = request(items, {}, 900);
        r.reverse = reverse;
        r.system_folders = [&] { return keys_for(home); };
        const FakeFacts facts;
        EXPECT_EQ(order(core::arrange_icons(r, facts)),
                  QStringList({"PC#4", "Computer#6", "Home#5", "Trash#3", "Movies#7", "Downloads#2", "aaa#1"}))
            << "reverse " << reverse;
    }
}

TEST(ArrangeRanks, SystemFoldersAreAskedOnlyWhenSomethingMoves)
{
    int asked = 0;
    ArrangeRequest r = request({fence_item(1, 7, 40, 80)}, {folder(7, true)}, 900);
    r.system_folders = [&] { ++asked; return core::SystemFolderKeys{}; };
    const FakeFacts facts;
    core::arrange_icons(r, facts);
    EXPECT_EQ(asked, 0);
    // Two items to place still cost one call: the keys are asked for once in a run, not once for
    // each item.
    r.items << plain_files(2);
    core::arrange_icons(r, facts);
    EXPECT_EQ(asked, 1);
}

// ---- path keys --------------------------------------------------------------

TEST(ArrangePathKey, LexicalNormalForm)
{
    // Works on the text alone, so /a/b/../c becomes /a/c without a look at the disk. A leading ..
    // stays in a relative path and is dropped at the root. The root itself gives an empty key,
    // just as empty text does, while a network path keeps both its leading slashes and the one
    // after the share.
    const struct { const char *in; const char *key; } rows[] = {
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"  /Home/U/  ", "/home/u"},
        {"rel/../x", "x"},
        {"../x", "../x"},
        {"/..", ""},
        {"/", ""},
        {"", ""},
        {"//Server/Share/", "//server/share/"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(core::arrange_path_key(QString::fromUtf8(row.in)), QString::fromUtf8(row.key)) << row.in;

    // The Windows rules hold from here to the end of the test: both kinds of slash separate, and
    // .. does not climb above the drive.
    platform::ScopedProfile profile{platform::PlatformProfile::windows};
    EXPECT_EQ(core::arrange_path_key(u"C:/Users/U/Documents\\"), QStringLiteral("c:\\users\\u\\documents"));
    EXPECT_EQ(core::arrange_path_key(u"C:\\..\\Users"), QStringLiteral("c:\\users"));
}

// ---- sort orders ------------------------------------------------------------

namespace {

// One of each kind, in ascending id as the engine gives them.
struct SortWorld
{
    FakeFacts facts;
    QList<DesktopItem> items{
        item(1, "FILE", "beta.txt", QStringLiteral("/d/beta.txt")),
        item(2, "FOLDER", "Alpha", QStringLiteral("/d/alpha")),
        item(3, "FILE", "apple.pdf", QStringLiteral("/d/apple.pdf")),
        item(4, "LINK", "Zed", QStringLiteral("https://zed.example")),
        item(5, "FILE", "\xc3\xa9mile.doc", QStringLiteral("/d/emile.doc")),
        item(6, "FILE", "same", QStringLiteral("/d/missing1")),
        item(7, "FILE", "same", QStringLiteral("/d/missing2")),
        // A bundle is a folder on disk but sorts as a program.
        item(8, "FILE", "Tool.app", QStringLiteral("/Applications/Tool.app")),
        item(9, "FILE", "remote.txt", QStringLiteral("//server/share/remote.txt")),
        item(10, "FILE", "Notes", QStringLiteral("/d/notes")),
        item(11, "VIRTUAL_WORKSPACE", "Space", QStringLiteral("workspace://3")),
    };

    SortWorld()
    {
        // Tool.app is answered as a folder like alpha, so the orders expected further down show
        // that its suffix wins over this answer.
        facts.dirs = {QStringLiteral("/d/alpha"), QStringLiteral("/Applications/Tool.app")};
        // beta.txt and émile.doc share the size 10, which leaves the choice between them to the
        // name. Alpha has a time but no size, and the missing and remote targets have neither.
        facts.sizes = {{QStringLiteral("/d/beta.txt"), 10}, {QStringLiteral("/d/apple.pdf"), 300},
                       {QStringLiteral("/d/emile.doc"), 10}, {QStringLiteral("/d/notes"), 5}};
        facts.times = {{QStringLiteral("/d/beta.txt"), 100.0}, {QStringLiteral("/d/alpha"), 150.0},
                       {QStringLiteral("/d/apple.pdf"), 300.0}, {QStringLiteral("/d/emile.doc"), 200.5},
                       {QStringLiteral("/d/notes"), 50.0}};
    }

    // The questions of earlier calls stay in facts.asked, so a test that counts them needs a new
    // SortWorld for each key.
    QStringList sorted(const char *key, bool reverse)
    {
        ArrangeRequest r = request(items, {}, 900);
        r.sort_by = QLatin1String(key);
        r.reverse = reverse;
        return order(core::arrange_icons(r, facts));
    }
};

struct OrderRow
{
    const char *name;
    // Handed over as written, so a row can try a key in lower case or one that does not exist.
    const char *key;
    bool reverse;
    QStringList expected;
};

void PrintTo(const OrderRow &row, std::ostream *os)
{
    *os << row.name;
}

} // namespace

class ArrangeOrder : public ::testing::TestWithParam<OrderRow>
{
};

TEST_P(ArrangeOrder, SortsTheOtherItems)
{
    SortWorld world;
    EXPECT_EQ(world.sorted(GetParam().key, GetParam().reverse), GetParam().expected);
}

// Reversing works in two ways. For NAME and TYPE everything turns round, so Alpha, the one plain
// folder, goes from first to last. For SIZE and DATE the number alone turns round and names stay
// ascending among equals, as with beta.txt before émile.doc, both of size 10. Items equal in
// everything, same#6 and same#7, stay in id order either way.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArrangeOrder,
    ::testing::Values(
        // Folders first, then code-point order of the lower-cased names:
        // "beta" after "apple", the accented initial after "z".
        OrderRow{"name", "NAME", false,
                 {"Alpha#2", "apple.pdf#3", "beta.txt#1", "Notes#10", "remote.txt#9", "same#6", "same#7", "Space#11",
                  "Tool.app#8", "Zed#4", "émile.doc#5"}},
        OrderRow{"name_reversed_keeps_ties_in_id_order", "NAME", true,
                 {"émile.doc#5", "Zed#4", "Tool.app#8", "Space#11", "same#6", "same#7", "remote.txt#9", "Notes#10",
                  "beta.txt#1", "apple.pdf#3", "Alpha#2"}},
        OrderRow{"unknown_key_is_name", "colour", false,
                 {"Alpha#2", "apple.pdf#3", "beta.txt#1", "Notes#10", "remote.txt#9", "same#6", "same#7", "Space#11",
                  "Tool.app#8", "Zed#4", "émile.doc#5"}},
        // Largest first; size 0 last, folders first among them.
        OrderRow{"size", "SIZE", false,
                 {"apple.pdf#3", "beta.txt#1", "émile.doc#5", "Notes#10", "Alpha#2", "remote.txt#9", "same#6",
                  "same#7", "Space#11", "Tool.app#8", "Zed#4"}},
        OrderRow{"size_lower_case_key", "size", false,
                 {"apple.pdf#3", "beta.txt#1", "émile.doc#5", "Notes#10", "Alpha#2", "remote.txt#9", "same#6",
                  "same#7", "Space#11", "Tool.app#8", "Zed#4"}},
        // Only the size turns round; folder flag and name stay ascending.
        OrderRow{"size_reversed", "SIZE", true,
                 {"Alpha#2", "remote.txt#9", "same#6", "same#7", "Space#11", "Tool.app#8", "Zed#4", "Notes#10",
                  "beta.txt#1", "émile.doc#5", "apple.pdf#3"}},
        // Newest first; links, remote and missing targets last by name.
        OrderRow{"date", "DATE", false,
                 {"apple.pdf#3", "émile.doc#5", "Alpha#2", "beta.txt#1", "Notes#10", "remote.txt#9", "same#6",
                  "same#7", "Space#11", "Tool.app#8", "Zed#4"}},
        OrderRow{"date_reversed", "DATE", true,
                 {"remote.txt#9", "same#6", "same#7", "Space#11", "Tool.app#8", "Zed#4", "Notes#10", "beta.txt#1",
                  "Alpha#2", "émile.doc#5", "apple.pdf#3"}},
        // Folders, workspaces, links, programs, files by suffix text, then
        // files without a suffix.
        OrderRow{"type", "TYPE", false,
                 {"Alpha#2", "Space#11", "Zed#4", "Tool.app#8", "émile.doc#5", "apple.pdf#3", "beta.txt#1",
                  "remote.txt#9", "Notes#10", "same#6", "same#7"}},
        OrderRow{"type_reversed", "TYPE", true,
                 {"same#6", "same#7", "Notes#10", "remote.txt#9", "beta.txt#1", "apple.pdf#3", "émile.doc#5",
                  "Tool.app#8", "Zed#4", "Space#11", "Alpha#2"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ArrangeProbes, RemoteTargetsAreNeverProbedAndEachTargetOnce)
{
    for (const char *key : {"NAME", "SIZE", "DATE", "TYPE"}) {
        SortWorld world;
        world.sorted(key, false);
        for (const QString &question : std::as_const(world.facts.asked))
            EXPECT_FALSE(question.contains(QLatin1String("//server"))) << key << ": " << question.toStdString();
        // One folder test and one size or time question per target at most.
        const QSet<QString> distinct(world.facts.asked.begin(), world.facts.asked.end());
        // The set drops repeats, so equal sizes mean that no question was put twice, however often
        // the sort compared the same item.
        EXPECT_EQ(distinct.size(), world.facts.asked.size()) << key;
    }
}

TEST(ArrangeProbes, TypeGroupsBySuffixRule)
{
    // Has no entries, so is_dir answers no for each target and the group follows from the item
    // type and the text of the target.
    const FakeFacts facts;
    // The leading digit sets the order when groups are compared as text: 0_folder, 2_link, 3_app,
    // 4_.gz, 5_file. The last suffix alone counts, in lower case, so archive.TAR.GZ gives .gz.
    // Neither the first dot of .profile nor the dot in the folder d.dir begins a suffix.
    const struct { const char *type; const char *target; const char *group; } rows[] = {
        {"FILE", "/d/.profile", "5_file"},
        {"FILE", "/d/archive.TAR.GZ", "4_.gz"},
        {"FILE", "/d.dir/readme", "5_file"},
        {"FILE", "", "5_file"},
        {"FILE", "/d/setup.exe", "3_app"},
        {"FILE", "ms-settings:display", "3_app"},
        {"APP", "/d/tool.sh", "3_app"},
        {"FILE", "HTTP://x.example/a.html", "2_link"},
        {"VIRTUAL_FOLDER", "virtual://4", "0_folder"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(core::type_group(item(1, row.type, "x", QString::fromUtf8(row.target)), facts),
                  QString::fromUtf8(row.group))
            << row.target;
}

TEST(ArrangeProbes, DiskFactsAnswerFromTheFileSystem)
{
    const QString dir = test::makeTempDir(QStringLiteral("arrange"));
    const QString file = dir + QStringLiteral("/five.bin");
    ASSERT_TRUE(test::writeFile(file, "12345"));
    const core::FileFacts &facts = core::disk_file_facts();
    EXPECT_TRUE(facts.is_dir(dir));
    EXPECT_FALSE(facts.is_dir(file));
    EXPECT_EQ(facts.regular_file_size(file), 5);
    // A folder and a missing path both answer nullopt, so a caller cannot tell the two apart by
    // the size.
    EXPECT_EQ(facts.regular_file_size(dir), std::nullopt);
    EXPECT_EQ(facts.regular_file_size(dir + QStringLiteral("/gone")), std::nullopt);
    // Ends the test when there is no time, since the next check dereferences the optional.
    ASSERT_TRUE(facts.modified_time(file).has_value());
    // Read as seconds since 1970, 1.0e9 lies in 2001, so the bound holds for a file just written
    // and fails for a time of zero.
    EXPECT_GT(*facts.modified_time(file), 1.0e9);
    EXPECT_EQ(facts.modified_time(dir + QStringLiteral("/gone")), std::nullopt);
}

} // namespace KESTRUNE_TEST_FILE

// The drop planner on its own: tile payloads, what a drag brings, where a
// tile lands on the wallpaper, which targets a workspace already shows, and
// the items a drop of files and addresses makes, against real files.

#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "ui/desktop/drops/drop_plan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using namespace ui::desktop;
using platform::PlatformProfile;
using platform::ScopedProfile;
using Pair = std::pair<qint64, qint64>;

// ---- tile payloads --------------------------------------------------------

struct PayloadRow
{
    const char *name;
    QByteArray payload;
    // No value means that the payload has to be refused as a whole; there is no partial result
    // with just one id.
    std::optional<Pair> expected;
};

void PrintTo(const PayloadRow &row, std::ostream *os) { *os << row.name; }

class TilePayload : public ::testing::TestWithParam<PayloadRow>
{
};

TEST_P(TilePayload, ReadsTwoPositiveIdsSplitAtTheFirstColon)
{
    // The optionals are compared directly, so one check covers both accepted and refused payloads.
    // For "3:4:5" the split gives "3" and "4:5", and the second part is not a number.
    EXPECT_EQ(parse_fence_tile_payload(GetParam().payload), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TilePayload,
    ::testing::Values(PayloadRow{"plain", "3:4", Pair{3, 4}},
                      PayloadRow{"blanks_around_both_parts", " 3 : 4 ", Pair{3, 4}},
                      PayloadRow{"signs_are_allowed", "+3:+4", Pair{3, 4}},
                      PayloadRow{"line_break_at_the_end", "12:40\n", Pair{12, 40}},
                      PayloadRow{"folder_zero", "0:4", std::nullopt},
                      PayloadRow{"file_zero", "3:0", std::nullopt},
                      PayloadRow{"negative_file", "3:-4", std::nullopt},
                      PayloadRow{"no_colon", "3", std::nullopt},
                      PayloadRow{"a_third_part", "3:4:5", std::nullopt},
                      PayloadRow{"folder_not_a_number", "a:4", std::nullopt},
                      PayloadRow{"file_missing", "3:", std::nullopt},
                      PayloadRow{"empty", "", std::nullopt},
                      PayloadRow{"bad_utf8", QByteArray("3:4\xff", 4), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- what a drag brings ---------------------------------------------------

struct GatherRow
{
    const char *name;
    QList<QUrl> urls;
    QString text; // null: the drag has no text
    // The answer to whether the drag may be dropped at all, kept apart from what it brings,
    // because the two can differ.
    bool droppable;
    QStringList paths;
    QStringList addresses;
};

void PrintTo(const GatherRow &row, std::ostream *os) { *os << row.name; }

class DragSources : public ::testing::TestWithParam<GatherRow>
{
};

TEST_P(DragSources, UrlsComeFirstAndTextOnlyWhenTheyGiveNothing)
{
    const GatherRow &row = GetParam();
    // This question sees only whether there are URLs, not their schemes. That is why a drag with
    // nothing but an ftp link counts as droppable although gathering then finds nothing in it.
    EXPECT_EQ(is_droppable_drag(!row.urls.isEmpty(), row.text), row.droppable);
    const DropSources sources = gather_drop_sources(row.urls, row.text);
    EXPECT_EQ(sources.paths, row.paths);
    EXPECT_EQ(sources.addresses, row.addresses);
}

// No test creates these files. Gathering has to sort the URLs by scheme without looking at the
// disk.
const QUrl kFileA = QUrl::fromLocalFile(QStringLiteral("/data/a.txt"));
const QUrl kFileB = QUrl::fromLocalFile(QStringLiteral("/data/b.txt"));

INSTANTIATE_TEST_SUITE_P(
    Rows, DragSources,
    ::testing::Values(
        GatherRow{"files_in_drag_order", {kFileB, kFileA}, QString(), true, {"/data/b.txt", "/data/a.txt"}, {}},
        GatherRow{"a_browser_link_gives_one_address",
                  {QUrl(QStringLiteral("https://example.com/page"))},
                  QStringLiteral("https://example.com/page"),
                  true,
                  {},
                  {"https://example.com/page"}},
        GatherRow{"mixed_schemes_keep_their_order",
                  {QUrl(QStringLiteral("HTTP://a.org/")), kFileA, QUrl(QStringLiteral("ftp://b.org/x"))},
                  QString(),
                  true,
                  {"/data/a.txt"},
                  {"http://a.org/"}},
        GatherRow{"ftp_only_is_droppable_but_brings_nothing",
                  {QUrl(QStringLiteral("ftp://b.org/x"))}, QString(), true, {}, {}},
        GatherRow{"text_with_blanks_and_capital_scheme", {}, QStringLiteral("  HTTPS://Example.com/A  "), true, {},
                  {"HTTPS://Example.com/A"}},
        GatherRow{"text_of_two_lines_is_taken_whole", {}, QStringLiteral("https://a.org/\nsecond"), true, {},
                  {"https://a.org/\nsecond"}},
        GatherRow{"plain_text_is_no_drop", {}, QStringLiteral("hello https://a.org"), false, {}, {}},
        GatherRow{"no_urls_no_text", {}, QString(), false, {}, {}},
        GatherRow{"text_is_ignored_once_a_url_gave_a_path", {kFileA}, QStringLiteral("https://a.org/"), true,
                  {"/data/a.txt"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a tile dropped on the wallpaper ------------------------------------

struct TilePlaceRow
{
    const char *name;
    QPoint drop;
    int width;
    // The vertical extent of the canvas, from which the lowest allowed position follows.
    int icon_area;
    QPoint expected;
};

void PrintTo(const TilePlaceRow &row, std::ostream *os) { *os << row.name; }

class TilePlacement : public ::testing::TestWithParam<TilePlaceRow>
{
};

TEST_P(TilePlacement, PutsTheIconUpAndLeftOfThePointerWithinTheCanvas)
{
    const TilePlaceRow &row = GetParam();
    // The icon goes 44 left of and 48 above the pointer: (300, 200) gives (256, 152). The result
    // is then kept between (10, 68) and the size less (96, 104), so (1915, 1075) on 1920 by 1080
    // gives (1824, 976). On a canvas of 50 by 100 the upper limits fall below the lower ones, and
    // the lower ones win.
    EXPECT_EQ(tile_desktop_position(row.drop, row.width, row.icon_area), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TilePlacement,
    ::testing::Values(TilePlaceRow{"full_screen", {300, 200}, 1920, 1080, {256, 152}},
                      TilePlaceRow{"top_left_corner", {5, 5}, 1920, 1080, {10, 68}},
                      TilePlaceRow{"bottom_right_corner", {1915, 1075}, 1920, 1080, {1824, 976}},
                      TilePlaceRow{"too_small_canvas_lower_bounds_win", {400, 400}, 50, 100, {10, 68}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- files on disk --------------------------------------------------------

class DropFiles : public ::testing::Test
{
protected:
    // The temporary folder may itself lie behind a link, as on macOS. The planner follows links,
    // so the expected paths have to start from the resolved folder or they would not match.
    void SetUp() override { m_dir = QDir(test::makeTempDir(QStringLiteral("drop-plan"))).canonicalPath(); }

    QString file(const QString &name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        test::writeFile(path, "x");
        return path;
    }

    // Makes name point to target and returns the link's own path, unresolved. The target need not
    // exist, and a link may even point to itself, which the tests use to get a path that cannot be
    // resolved.
    QString link(const QString &name, const QString &target)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }

    // Sets the target alone; the other fields keep their defaults, since matching is tested by
    // target.
    static core::DesktopItem item(const QString &target)
    {
        core::DesktopItem made;
        made.target_path = target;
        return made;
    }

    QString m_dir;
};

TEST_F(DropFiles, StoredPathsFollowLinksExceptForShortcutsAndBundles)
{
    const QString notes = file(QStringLiteral("notes.txt"));
    // The mixed case is on purpose: suffixes have to be recognised in any spelling.
    const QString shortcut = file(QStringLiteral("site.WebLoc"));
    struct Row
    {
        const char *name;
        QString dropped;
        // No value means that the path is refused and nothing may be stored for it.
        std::optional<QString> stored;
    } rows[] = {
        {"a_link_is_stored_as_its_target", link(QStringLiteral("notes-link"), notes), notes},
        {"dots_and_a_trailing_separator_go", m_dir + QStringLiteral("/./sub/../notes.txt"), notes},
        {"a_web_shortcut_stays_unresolved", link(QStringLiteral("alias.url"), shortcut),
         m_dir + QStringLiteral("/alias.url")},
        {"a_bundle_keeps_its_dropped_path", m_dir + QStringLiteral("/x/../Calendar.app/"),
         m_dir + QStringLiteral("/Calendar.app")},
        {"any_letter_case_of_the_suffix", m_dir + QStringLiteral("/Tool.LNK"), m_dir + QStringLiteral("/Tool.LNK")},
        {"another_machine_is_never_resolved", QStringLiteral("//server/share/notes.txt"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    // The folder "sub" and the files Calendar.app and Tool.LNK are never created. Dots therefore
    // have to be removed from the text of the path, and shortcuts and bundles accepted without
    // being found on disk. For alias.url the suffix of the link itself counts: it keeps its own
    // path although its target exists.
    for (const Row &row : rows)
        EXPECT_EQ(stored_drop_path(row.dropped), row.stored) << row.name;
}

TEST_F(DropFiles, ItemNamesDropTheSuffixOnlyForProgramShortcutsAndBundles)
{
    struct Row
    {
        const char *path;
        // The suffix alone does not decide. "Tool.lnk" loses it as an "APP" but keeps it as a
        // "FILE", and "run.sh" keeps it even as an "APP".
        const char *type;
        const char *name;
    } rows[] = {
        {"/Applications/Calendar.app", "APP", "Calendar"},
        {"/x/Tool.LNK", "APP", "Tool"},
        {"/x/Tool.lnk", "FILE", "Tool.lnk"},
        {"/x/run.sh", "APP", "run.sh"},
        {"/x/site.webloc", "FILE", "site.webloc"},
        {"/x/.app", "APP", ".app"},
    };
    // For "/x/.app" nothing would be left without the suffix, so the whole file name stays and the
    // item is never nameless.
    for (const Row &row : rows)
        EXPECT_EQ(dropped_item_name(QString::fromUtf8(row.path), QString::fromUtf8(row.type)),
                  QString::fromUtf8(row.name))
            << row.path;
}

// A launcher dropped on a Linux desktop is named as the desktop names it;
// one that cannot be read, and any launcher elsewhere, by its file name.
TEST(DropFilesOnLinux, LauncherTakesItsEntrysName)
{
    const QString dir = test::makeTempDir(QStringLiteral("drop_launcher"));
    const QString editor = dir + QStringLiteral("/editor.desktop");
    const QString broken = dir + QStringLiteral("/broken.desktop");
    ASSERT_TRUE(test::writeFile(editor, "[Desktop Entry]\nType=Application\nName=Notes\nExec=true\n"));
    // Without a Type line the entry does not count as readable, so its Name must not be used and
    // the file name takes over.
    ASSERT_TRUE(test::writeFile(broken, "[Desktop Entry]\nName=No type\n"));
    // The same editor file appears under two profiles, which shows that the profile decides
    // whether a launcher is read, not the file's content.
    const struct
    {
        PlatformProfile profile;
        QString path;
        QString name;
    } rows[] = {
        {PlatformProfile::linux, editor, QStringLiteral("Notes")},
        {PlatformProfile::linux, broken, QStringLiteral("broken.desktop")},
        {PlatformProfile::mac, editor, QStringLiteral("editor.desktop")},
    };
    for (const auto &row : rows) {
        // Made anew in each pass, so that a row's profile ends with that row and does not reach
        // the next one or a later test.
        const ScopedProfile profile(row.profile);
        EXPECT_EQ(dropped_item_name(row.path, QStringLiteral("FILE")), row.name) << row.path.toStdString();
    }
}

TEST(DropAddresses, AreNormalisedAndRefusedWithControlCharactersOrBlanks)
{
    struct Row
    {
        const char *name;
        QString address;
        // The text to store, or no value if the address is refused.
        std::optional<QString> accepted;
    } rows[] = {
        {"kept_as_typed", QStringLiteral("HTTPS://Example.com/A"), QStringLiteral("HTTPS://Example.com/A")},
        {"two_lines", QStringLiteral("https://a.org/\nsecond"), std::nullopt},
        {"inner_blank", QStringLiteral("https://a.org/a b"), std::nullopt},
        {"tab", QStringLiteral("https://a.org/a\tb"), std::nullopt},
        {"no_break_space", QStringLiteral("https://a.org/a\u00A0b"), std::nullopt},
        {"control_character", QStringLiteral("https://a.org/a\u0001b"), std::nullopt},
        {"other_scheme", QStringLiteral("ftp://a.org/"), std::nullopt},
    };
    // An accepted address keeps its capitals, so the scheme check has to ignore case without
    // rewriting the text. Blanks and control characters inside the address are refused wherever
    // they stand, the no-break space included.
    for (const auto &row : rows)
        EXPECT_EQ(accepted_drop_address(row.address), row.accepted) << row.name;
}

TEST_F(DropFiles, ATileMatchesADesktopTargetByItsTextOrItsResolvedPath)
{
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString linked = link(QStringLiteral("notes-link"), notes);
    // A link to itself has no resolved path. Such an item has to be passed over without ending the
    // search.
    const QString loop = link(QStringLiteral("loop"), m_dir + QStringLiteral("/loop"));
    // The expected matches are positions in this list: 0 empty, 1 the loop, 2 the web link, 3 the
    // remote file, 4 the link to notes.
    const QList<core::DesktopItem> items{item(QString()), item(loop), item(QStringLiteral("  HTTPS://A.org/  ")),
                                         item(QStringLiteral("//server/share/x.txt")), item(linked)};
    struct Row
    {
        const char *name;
        QString target;
        // Chooses the kind of comparison: web targets by their text, others as paths.
        bool web;
        std::optional<qsizetype> match;
    } rows[] = {
        {"web_link_by_trimmed_lower_text", QStringLiteral("https://a.org/"), true, 2},
        {"a_path_through_a_link_skips_the_unresolvable_item", notes, false, 4},
        {"a_path_not_shown", file(QStringLiteral("other.txt")), false, std::nullopt},
        {"a_remote_entry_by_its_text", QStringLiteral("//SERVER/share/x.txt"), false, 3},
    };
    // The search for notes passes the empty item and the loop and stops at 4, where the link
    // resolves to the same file. The remote path is matched at 3 by its text without regard to
    // case, since it is not to be resolved. The file other.txt exists on disk, but no item points
    // to it.
    for (const Row &row : rows)
        EXPECT_EQ(find_tile_target_on_desktop(items, row.target, row.web), row.match) << row.name;
}

TEST_F(DropFiles, LetterCaseOfAKnownPathCountsByProfile)
{
    const QString notes = file(QStringLiteral("notes.txt"));
    // Never created as a file of its own. Whether it counts as the same path is to follow from the
    // profile, not from the disk the test runs on.
    const QString upper = m_dir + QStringLiteral("/NOTES.txt");
    struct Row
    {
        PlatformProfile profile;
        bool known;
    } rows[] = {{PlatformProfile::windows, true}, {PlatformProfile::mac, true}, {PlatformProfile::linux, false}};
    for (const Row &row : rows) {
        ScopedProfile profile(row.profile);
        // Made inside the profile's scope, so that adding and asking follow the same rule for
        // letter case.
        KnownTargets known;
        known.add_item_target(notes);
        EXPECT_EQ(known.has_path(upper), row.known) << int(row.profile);
        EXPECT_TRUE(known.has_path(notes));
    }
}

// ---- planning a drop onto the desktop -------------------------------------

class DesktopPlan : public DropFiles
{
protected:
    DesktopDropContext context()
    {
        DesktopDropContext made;
        // An arbitrary id, checked later to show that the planner copies it into each record.
        made.workspace_id = 7;
        // The wished place when nothing stands within an icon's reach, else
        // a place far to the right (a stand-in for the nearest free slot).
        made.nearest = [](int x, int y, const DesktopDropContext::Positions &occupied) {
            // A place is taken only if both distances are small. With (520, 310) occupied, a wish
            // for (500, 300) is 20 and 10 away and moves to (1500, 300). Icons stacked 116 apart
            // are beyond the limit of 104 and do not disturb each other.
            for (const auto &[ox, oy] : occupied) {
                if (std::abs(ox - x) < 100 && std::abs(oy - y) < 104)
                    return std::pair<int, int>(1500, y);
            }
            return std::pair<int, int>(x, y);
        };
        made.classify = [this](const QString &path) {
            // Keeps a record of each path the planner asks about, so that a test can show that
            // some paths were never examined.
            m_classified << path;
            return path.endsWith(QLatin1String(".app")) ? QStringLiteral("APP") : QStringLiteral("FILE");
        };
        return made;
    }

    static QList<QPoint> places(const DesktopDropPlan &plan)
    {
        QList<QPoint> made;
        for (const core::DesktopItemSpec &record : plan.records)
            made << QPoint(int(record.pos_x), int(record.pos_y));
        return made;
    }

    static QStringList names(const DesktopDropPlan &plan)
    {
        QStringList made;
        for (const core::DesktopItemSpec &record : plan.records)
            made << record.name;
        return made;
    }

    QStringList m_classified;
};

TEST_F(DesktopPlan, ThreeFilesRunDownFromTheDropPointOneRowApart)
{
    // Needs a name of its own because the planner writes to it: each planned icon adds its place
    // to occupied.
    DesktopDropContext ctx = context();
    DropSources sources;
    sources.paths = {file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt")), file(QStringLiteral("c.txt"))};

    const DesktopDropPlan plan = plan_desktop_drop(sources, {500, 300}, ctx);

    // One row is 116 high, so the wishes run 300, 416, 532 in the same column.
    EXPECT_EQ(places(plan), (QList<QPoint>{{500, 300}, {500, 416}, {500, 532}}));
    EXPECT_EQ(names(plan), (QStringList{"a.txt", "b.txt", "c.txt"}));
    ASSERT_EQ(plan.records.size(), 3);
    EXPECT_EQ(plan.records[0].workspace_id, 7);
    EXPECT_EQ(plan.records[0].item_type, QStringLiteral("FILE"));
    EXPECT_EQ(plan.records[0].target_path, sources.paths[0]);
    // The planned places have been added to the context, so later icons of the same drop cannot
    // land on them.
    EXPECT_EQ(ctx.occupied.size(), 3u);
    EXPECT_TRUE(plan.duplicates.isEmpty());
}

TEST_F(DesktopPlan, ATakenPlaceMovesTheIconAndTheNextIsWishedBelowIt)
{
    DesktopDropContext ctx = context();
    // Close enough to the drop point to block it, which sends the file to the far right. The
    // address then starts from that place, not from the drop point, and so shares its column.
    ctx.occupied.emplace(520, 310);
    DropSources sources;
    sources.paths = {file(QStringLiteral("a.txt"))};
    sources.addresses = {QStringLiteral("https://example.com/")};

    const DesktopDropPlan plan = plan_desktop_drop(sources, {500, 300}, ctx);

    // Paths before addresses; the address is wished one row below the
    // place the file got.
    EXPECT_EQ(places(plan), (QList<QPoint>{{1500, 300}, {1500, 416}}));
    ASSERT_EQ(plan.records.size(), 2);
    EXPECT_EQ(plan.records[1].item_type, QStringLiteral("LINK"));
    EXPECT_EQ(plan.records[1].target_path, QStringLiteral("https://example.com/"));
    // Only web addresses are listed for fetching an icon; the file of the same drop is not.
    EXPECT_EQ(plan.favicon_addresses, QStringList{QStringLiteral("https://example.com/")});
}

TEST_F(DesktopPlan, DuplicatesAreNamedAndTheOthersStillPlanned)
{
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString fresh = file(QStringLiteral("fresh.txt"));
    DesktopDropContext ctx = context();
    ctx.known.add_item_target(notes);
    // Differs from the dropped address in the case of the host, so the two have to be compared
    // without regard to case.
    ctx.known.add_item_target(QStringLiteral("https://Example.com/"));
    DropSources sources;
    // Covers two ways to be a duplicate: a link whose target is already shown, and a file given
    // twice in one drop. The second needs the planner to remember each target as it plans it.
    sources.paths = {link(QStringLiteral("notes-link"), notes), fresh, fresh};
    sources.addresses = {QStringLiteral("https://example.com/"), QStringLiteral("https://example.org/a")};

    const DesktopDropPlan plan = plan_desktop_drop(sources, {500, 300}, ctx);

    ASSERT_EQ(plan.records.size(), 2);
    EXPECT_EQ(plan.records[0].name, QStringLiteral("fresh.txt"));
    EXPECT_EQ(plan.records[1].target_path, QStringLiteral("https://example.org/a"));
    // The link counts by its target's name; the second fresh.txt is a
    // duplicate of the first; the address by its label.
    ASSERT_EQ(plan.duplicates.size(), 3);
    EXPECT_EQ(plan.duplicates[0], QStringLiteral("notes.txt"));
    EXPECT_EQ(plan.duplicates[1], QStringLiteral("fresh.txt"));
    // The wording of the label is left open here; it just has to give the user something to read.
    EXPECT_FALSE(plan.duplicates[2].isEmpty());
}

TEST_F(DesktopPlan, ARelinkedPathIsNeitherPlannedNorADuplicate)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    DesktopDropContext ctx = context();
    QStringList offered;
    // Returning true means that the path was used to relink an item and is dealt with. context()
    // leaves this callback unset, and the other plans work without it.
    ctx.offer_relink = [&](const QString &path) {
        offered << path;
        return path == a;
    };
    DropSources sources;
    sources.paths = {a, b};

    const DesktopDropPlan plan = plan_desktop_drop(sources, {500, 300}, ctx);

    // The refusal or success for one path does not stop the offers: both paths are offered, in
    // drop order.
    EXPECT_EQ(offered, (QStringList{a, b}));
    EXPECT_EQ(names(plan), QStringList{QStringLiteral("b.txt")});
    EXPECT_TRUE(plan.duplicates.isEmpty());
    // The relinked path took no place: b stands at the drop point.
    EXPECT_EQ(places(plan), QList<QPoint>{QPoint(500, 300)});
}

TEST_F(DesktopPlan, RemotePathsAndBadAddressesAreLeftOutUntouched)
{
    DesktopDropContext ctx = context();
    bool offered = false;
    // The assignment also returns true, so an offer would be recorded and would count as a relink.
    ctx.offer_relink = [&](const QString &) { return offered = true; };
    DropSources sources;
    // Both spellings of a network path, with slashes and with backslashes, have to be recognised.
    sources.paths = {QStringLiteral("//server/share/doc.txt"), QStringLiteral("\\\\server\\share\\doc.txt")};
    sources.addresses = {QStringLiteral("https://a.org/\nsecond")};

    const DesktopDropPlan plan = plan_desktop_drop(sources, {500, 300}, ctx);

    EXPECT_TRUE(plan.records.isEmpty());
    EXPECT_TRUE(plan.duplicates.isEmpty());
    EXPECT_FALSE(offered);
    // The refusal comes before the path is classified, so nothing looks at a file on another
    // machine.
    EXPECT_TRUE(m_classified.isEmpty());
}

TEST_F(DesktopPlan, APathThatLoopsIsLeftOutAndTheRestPlanned)
{
    DesktopDropContext ctx = context();
    DropSources sources;
    // The loop comes first, so a planner that gave up at a path it cannot resolve would miss
    // a.txt.
    sources.paths = {link(QStringLiteral("loop"), m_dir + QStringLiteral("/loop")), file(QStringLiteral("a.txt"))};

    const DesktopDropPlan plan = plan_desktop_drop(sources, {500, 300}, ctx);

    EXPECT_EQ(names(plan), QStringList{QStringLiteral("a.txt")});
}

TEST(DropMessages, NameOneDuplicateAndCountSeveral)
{
    // No duplicates give an empty text, which leaves nothing to show.
    EXPECT_EQ(duplicates_message({}), QString());
    // A single duplicate is named exactly as given, tags included.
    EXPECT_EQ(duplicates_message({QStringLiteral("<b>x</b>")}),
              QStringLiteral("'<b>x</b>' is already on this workspace."));
    // From two on, the count replaces the names, which keeps the message short however many files
    // were dropped.
    EXPECT_EQ(duplicates_message({QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("2 items already exist on this workspace."));
}

} // namespace
} // namespace kestrune

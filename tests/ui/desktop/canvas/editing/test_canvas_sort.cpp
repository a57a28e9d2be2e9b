// Arranging a workspace on a real canvas and database: the per-workspace
// settings, the written positions, the sort commands and the starter items
// of a first load.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/workspace/icon_arranger.h"
#include "base/profile.h"
#include "platform/linux/xdg_folders.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "support/worlds/xdg_applications.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/canvas/editing/workspace_seeder.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QPoint>

#include <sqlite3.h>

#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseManager;
using core::DesktopItem;
using core::VirtualEngine;
using ui::desktop::KestruneCanvas;

namespace {

// A primary screen 1440 px wide whose whole area is free for icons.
class SortScreen : public ui::desktop::CanvasScreens
{
public:
    // The height decides how many rows of icons fit in a column, so a test picks it to fix where
    // the first column ends and the second begins.
    explicit SortScreen(int height)
        : m_height(height)
    {
    }
    // The fixture object doubles as its own screen handle. The interface wants a non-const QObject
    // from a const method, hence the cast; the geometry methods ignore the handle they are given.
    QObject *primary() const override { return const_cast<SortScreen *>(this); }
    QRect geometry(const QObject *) const override { return QRect(0, 0, 1440, m_height); }
    // Equal to the full geometry, so no panel or dock takes space away and the slot positions in
    // the tests depend on the height alone.
    QRect available_geometry(const QObject *) const override { return QRect(0, 0, 1440, m_height); }

private:
    int m_height;
};

// Times given per target; everything else is missing.
class TimedFacts : public core::FileFacts
{
public:
    QHash<QString, double> times;
    bool is_dir(const QString &) const override { return false; }
    // No size is known for any target, so an arrangement by size through these facts has nothing
    // to tell the items apart and falls back to their names.
    std::optional<qint64> regular_file_size(const QString &) const override { return std::nullopt; }
    std::optional<double> modified_time(const QString &path) const override
    {
        // A path that is not in the table gives no value rather than 0, which would pass for a
        // real, very old time. The keys must match the item's target string exactly.
        return times.contains(path) ? std::optional<double>(times.value(path)) : std::nullopt;
    }
};

// Gives each test a fresh database but no canvas. A test calls make_canvas() itself, after any
// platform profile or configuration file it needs is in place. Until then m_ws is 0, so add() and
// stored() without an explicit workspace must come after that call.
class CanvasSort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas_sort"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // Every workspace counts as shown before, so no load adds starter
        // items behind a test's back.
        for (const core::Workspace &ws : engine().list_workspaces())
            m_db->set_setting(seeded_key(*ws.id), QStringLiteral("true"));
    }

    void TearDown() override
    {
        // The canvas goes first, so it is not left alive after the screens it was built on have
        // been withdrawn.
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
    }

    void make_canvas(int screen_height = 900)
    {
        // The screens have to be in place before the canvas is built, so that it takes its icon
        // area from this height and not from the machine running the test.
        ui::desktop::set_canvas_screens(std::make_shared<SortScreen>(screen_height));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_ws = *m_canvas->active_workspace().id;
    }

    // Builds a new engine on the shared database for every call. The tests and the canvas
    // therefore meet in the stored rows and not in a common engine object.
    VirtualEngine engine() const { return VirtualEngine(m_db); }

    // Only the exact text "true" under this key marks a workspace as shown; SortFirstLoad covers
    // the other values.
    static QString seeded_key(qint64 id) { return QStringLiteral("ws_seeded_%1").arg(id); }

    // A ws of 0 stands for the active workspace. The returned id is taken from the created item
    // without a check, so the insert is expected to succeed.
    qint64 add(const char *name, const QString &target, int x, int y, const char *type = "FILE", qint64 ws = 0)
    {
        return *engine().add_desktop_item(ws ? ws : m_ws, QLatin1String(type), QLatin1String(name), target, x, y).id;
    }

    // Nothing creates the "gone" directory, so such a target has no size, type or time on disk.
    // Called twice with one name it returns the same string, which lets it serve as a key in
    // TimedFacts.
    QString missing(const char *name) const { return m_dir + QStringLiteral("/gone/") + QLatin1String(name); }

    // name -> stored position.
    QHash<QString, QPoint> stored(qint64 ws = 0) const
    {
        QHash<QString, QPoint> out;
        // Items are keyed by name, so two items of the same name would collapse into one entry.
        // The tests keep names unique within a workspace.
        for (const DesktopItem &item : engine().get_desktop_items(ws ? ws : m_ws))
            out.insert(item.name, QPoint(int(item.pos_x), int(item.pos_y)));
        return out;
    }

    // The shown icons' names, column by column.
    QHash<QString, QPoint> shown() const
    {
        QHash<QString, QPoint> out;
        // Built with the same keys as stored(), so both maps can be compared with one expected
        // value. pos() is relative to the parent widget, the coordinate system the stored
        // positions are compared in.
        for (const auto *icon : m_canvas->_icon_widgets())
            out.insert(icon->item().name, icon->pos());
        return out;
    }

    void set_or_clear(const QString &key, const std::optional<QString> &value)
    {
        // No value deletes the row, which keeps "absent" apart from a setting that exists with
        // empty text.
        if (value)
            m_db->set_setting(key, *value);
        else
            m_db->delete_setting(key);
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_ws = 0;
};

// Keeps the order of the items, so comparing two results checks their sequence as well as their
// membership. An item without an id shows up as 0.
QList<qint64> ids(const QList<DesktopItem> &items)
{
    QList<qint64> out;
    for (const DesktopItem &item : items)
        out << item.id.value_or(0);
    return out;
}

// Counts the position updates the database receives, also those that
// write the value a row already holds.
class PositionWrites
{
public:
    explicit PositionWrites(const QString &db_path)
    {
        // A second connection to the same database file. EXPECT is used because the fatal ASSERT
        // macros return from the function and cannot be used in a constructor.
        EXPECT_EQ(sqlite3_open(db_path.toUtf8().constData(), &m_db), SQLITE_OK);
        // The trigger is an ordinary one, not TEMP, because a TEMP trigger would fire only for
        // this connection and miss the updates made by the canvas. It runs once per updated row,
        // so one statement that sets both pos_x and pos_y counts as 1. The items table must exist
        // already.
        exec("CREATE TABLE test_pos_writes(n INTEGER); INSERT INTO test_pos_writes VALUES (0);"
             "CREATE TRIGGER test_pos_writes_count AFTER UPDATE OF pos_x, pos_y ON workspace_desktop_items "
             "BEGIN UPDATE test_pos_writes SET n = n + 1; END;");
    }
    ~PositionWrites()
    {
        // The trigger is dropped before the table it writes to; otherwise a position update in
        // between would fail on the missing table. Both must go while the connection is still
        // open.
        exec("DROP TRIGGER test_pos_writes_count; DROP TABLE test_pos_writes;");
        sqlite3_close(m_db);
    }

    int count() const
    {
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, "SELECT n FROM test_pos_writes", -1, &stmt, nullptr), SQLITE_OK);
        // Stays -1 when the query yields no row or could not be prepared, so a broken counter
        // cannot be mistaken for "no writes".
        int n = -1;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }

private:
    void exec(const char *sql)
    {
        char *error = nullptr;
        // SQLite allocates the message only on failure, so it may be null when it is streamed.
        // sqlite3_free() accepts null, which lets the success path share the cleanup.
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    sqlite3 *m_db = nullptr;
};

} // namespace

// ---- the two settings -------------------------------------------------------

TEST_F(CanvasSort, SettingsReadingRules)
{
    make_canvas();
    // The sort key is read leniently: "  size \n" is trimmed and raised to SIZE, while text that
    // is no known key gives NAME.
    const struct { const char *name; std::optional<QString> stored; const char *sort_by; } sort_rows[] = {
        {"absent", std::nullopt, "NAME"},
        {"empty", QString(), "NAME"},
        {"blanks_and_lower_case", QStringLiteral("  size \n"), "SIZE"},
        {"date", QStringLiteral("date"), "DATE"},
        {"type", QStringLiteral("TYPE"), "TYPE"},
        {"unknown", QStringLiteral("colour"), "NAME"},
    };
    for (const auto &row : sort_rows) {
        set_or_clear(QStringLiteral("ws_sort_by_%1").arg(m_ws), row.stored);
        EXPECT_EQ(m_canvas->sorter().get_workspace_sort_by(), QLatin1String(row.sort_by)) << row.name;
        // Leaving out the id must mean the active workspace, so both forms have to agree for every
        // row.
        EXPECT_EQ(m_canvas->sorter().get_workspace_sort_by(m_ws), QLatin1String(row.sort_by)) << row.name;
    }

    // The switch is read strictly, unlike the sort key: neither case nor blanks are forgiven, and
    // whatever is not exactly "true" counts as off.
    const struct { const char *name; std::optional<QString> stored; bool on; } switch_rows[] = {
        {"absent", std::nullopt, false},
        {"exact", QStringLiteral("true"), true},
        {"capital", QStringLiteral("True"), false},
        {"upper", QStringLiteral("TRUE"), false},
        {"padded", QStringLiteral(" true"), false},
        {"off", QStringLiteral("false"), false},
    };
    for (const auto &row : switch_rows) {
        set_or_clear(QStringLiteral("ws_auto_sort_%1").arg(m_ws), row.stored);
        EXPECT_EQ(m_canvas->sorter().is_workspace_auto_sort_enabled(), row.on) << row.name;
    }

    // Each workspace has its own pair.
    const qint64 other = *engine().create_workspace(QStringLiteral("Other")).id;
    m_db->set_setting(QStringLiteral("ws_sort_by_%1").arg(other), QStringLiteral("DATE"));
    m_db->set_setting(QStringLiteral("ws_auto_sort_%1").arg(other), QStringLiteral("true"));
    EXPECT_EQ(m_canvas->sorter().get_workspace_sort_by(other), QStringLiteral("DATE"));
    EXPECT_TRUE(m_canvas->sorter().is_workspace_auto_sort_enabled(other));
    // The active workspace still holds the last row of each table above, "colour" and "false", so
    // these two reads would change if the other workspace's values leaked in.
    EXPECT_EQ(m_canvas->sorter().get_workspace_sort_by(), QStringLiteral("NAME"));
    EXPECT_FALSE(m_canvas->sorter().is_workspace_auto_sort_enabled());
}

// ---- arranging ----------------------------------------------------------------

TEST_F(CanvasSort, ArrangesAroundAFenceAndASecondRunWritesNothing)
{
    make_canvas(900);
    // The slots expected below hold only for this height, so the test stops here if the canvas
    // measures its area differently.
    ASSERT_EQ(m_canvas->_icon_area_height(), 900);
    ASSERT_TRUE(engine().get_desktop_items(m_ws).isEmpty());
    const core::VirtualFolder vf = engine().create_virtual_folder(m_ws, QStringLiteral("Fenced"));
    engine().set_virtual_folder_fence_state(*vf.id, true);
    add("Fenced", QStringLiteral("virtual://%1").arg(*vf.id), 40, 80, "VIRTUAL_FOLDER");
    add("d", missing("d"), 40, 660);
    add("b", missing("b"), 500, 500);
    add("a", missing("a"), 40, 428);
    add("c", missing("c"), 0, 0);

    // Created after the items are in place, so the count covers the arranging alone.
    PositionWrites writes(m_db->db_path());
    EXPECT_TRUE(m_canvas->sorter()._compute_and_persist_sorted_positions(m_ws));
    // Slots are 112 px apart across and 116 px down, starting at (40, 80). The fence covers the
    // top three rows, so a, b and c take y = 428, 544 and 660. That fills the six rows of the
    // first column; d moves to x = 152, where the fence reaches too, and starts again at 428.
    const QHash<QString, QPoint> expected{{"Fenced", {40, 80}}, {"a", {40, 428}}, {"b", {40, 544}},
                                          {"c", {40, 660}}, {"d", {152, 428}}};
    EXPECT_EQ(stored(), expected);
    // "a" already stood in its slot.
    EXPECT_EQ(writes.count(), 3);

    // The result tells whether a position changed. The unchanged count shows that rows already in
    // place are skipped, not rewritten with the same value.
    EXPECT_FALSE(m_canvas->sorter()._compute_and_persist_sorted_positions(m_ws));
    EXPECT_EQ(writes.count(), 3);
    EXPECT_EQ(stored(), expected);
}

TEST_F(CanvasSort, EmptyWorkspaceOrFencesOnlyWriteNothing)
{
    make_canvas();
    EXPECT_FALSE(m_canvas->sorter()._compute_and_persist_sorted_positions(m_ws));
    const core::VirtualFolder vf = engine().create_virtual_folder(m_ws, QStringLiteral("Only"));
    engine().set_virtual_folder_fence_state(*vf.id, true);
    add("Only", QStringLiteral("virtual://%1").arg(*vf.id), 700, 300, "VIRTUAL_FOLDER");
    EXPECT_FALSE(m_canvas->sorter()._compute_and_persist_sorted_positions(m_ws));
    // (700, 300) is not a grid slot, so the fence would visibly move if it were arranged like an
    // icon.
    EXPECT_EQ(stored().value(QStringLiteral("Only")), QPoint(700, 300));
}

TEST_F(CanvasSort, SizeOrderFromRealFiles)
{
    make_canvas();
    const QString dir = test::makeTempDir(QStringLiteral("sized"));
    // Creates a file of exactly that many bytes and returns its path. The lambda returns a value,
    // so only EXPECT can be used in it.
    auto file = [&](const char *name, int bytes) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(test::writeFile(path, QByteArray(bytes, 'x')));
        return path;
    };
    add("one", file("one.bin", 1), 0, 0);
    add("three", file("three.bin", 3), 0, 0);
    add("empty", file("empty.bin", 0), 0, 0);
    add("folder", dir, 0, 0, "FOLDER");
    add("two", file("two.bin", 2), 0, 0);
    // The key is passed in directly and no setting is stored, so the argument alone selects the
    // order by size.
    EXPECT_TRUE(m_canvas->sorter()._compute_and_persist_sorted_positions(m_ws, QStringLiteral("SIZE")));
    const QHash<QString, QPoint> positions = stored();
    EXPECT_EQ(positions.value("three"), QPoint(40, 80));
    EXPECT_EQ(positions.value("two"), QPoint(40, 196));
    EXPECT_EQ(positions.value("one"), QPoint(40, 312));
    // Larger files come first. The folder follows the files that have content but precedes the
    // empty one, although "empty" sorts before "folder" by name.
    EXPECT_EQ(positions.value("folder"), QPoint(40, 428));
    EXPECT_EQ(positions.value("empty"), QPoint(40, 544));
}

TEST_F(CanvasSort, StandardFoldersComeFromThePlatformObject)
{
    platform::ScopedProfile profile{platform::PlatformProfile::linux};
    // The desktop's own name for the documents folder, not ~/Documents.
    ASSERT_TRUE(test::writeFile(platform::xdg::config_home() + QStringLiteral("/user-dirs.dirs"),
                                "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    make_canvas();
    add("aaa", missing("aaa"), 0, 0);
    // The trailing slash is part of the test: the target must still be recognised as the documents
    // folder named in the user-dirs file.
    add("Dokumente", QDir::homePath() + QStringLiteral("/Dokumente/"), 0, 0, "FOLDER");
    add("Bin", QStringLiteral("mac:trash"), 0, 0, "APP");
    // The special targets are matched without regard to case.
    add("Computer", QStringLiteral("MAC:COMPUTER"), 0, 0, "APP");
    EXPECT_TRUE(m_canvas->sorter()._compute_and_persist_sorted_positions(m_ws, QStringLiteral("NAME"), true));
    // By name alone "aaa" would lead and "Bin" would precede "Computer". The standard places have
    // their own order ahead of the ordinary items.
    const QHash<QString, QPoint> expected{
        {"Computer", {40, 80}}, {"Bin", {40, 196}}, {"Dokumente", {40, 312}}, {"aaa", {40, 428}}};
    EXPECT_EQ(stored(), expected);
}

// ---- the sort commands --------------------------------------------------------

namespace {

// One call of the align command: given is the raw key passed in, stored_before and stored_after
// are the sort setting around it, with no value meaning that the row is absent.
struct AlignRow
{
    const char *name;
    const char *given;
    std::optional<QString> stored_before;
    std::optional<QString> stored_after;
    // The two icons in slot order (by name and by date alike).
    QStringList order;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of its raw bytes. It has to stay in the namespace of the row type.
void PrintTo(const AlignRow &row, std::ostream *os)
{
    *os << row.name;
}

} // namespace

class AlignCommand : public CanvasSort, public ::testing::WithParamInterface<AlignRow>
{
};

TEST_P(AlignCommand, StoresOnlyKnownKeysAndArranges)
{
    const AlignRow &row = GetParam();
    make_canvas();
    TimedFacts facts;
    facts.times = {{missing("older"), 10.0}, {missing("newer"), 20.0}};
    // The sorter gets a pointer to a local object, while the canvas lives on until TearDown. The
    // pointer is therefore cleared at the end, and the checks in between are EXPECT so that a
    // failure does not skip that step.
    m_canvas->sorter()._set_sort_file_facts(&facts);
    add("older", missing("older"), 900, 600);
    add("newer", missing("newer"), 700, 600);
    set_or_clear(QStringLiteral("ws_sort_by_%1").arg(m_ws), row.stored_before);

    m_canvas->sorter()._align_icons_to_grid(QLatin1String(row.given));

    // An unknown key must leave the earlier setting alone: with "colour" given, a stored DATE
    // stays DATE. A known key is stored trimmed and in upper case, and an empty one as NAME.
    EXPECT_EQ(m_db->get_setting(QStringLiteral("ws_sort_by_%1").arg(m_ws)), row.stored_after);
    const QHash<QString, QPoint> expected{{row.order.value(0), {40, 80}}, {row.order.value(1), {40, 196}}};
    EXPECT_EQ(stored(), expected);
    // The canvas was reloaded: its icons stand where the rows say.
    EXPECT_EQ(shown(), expected);
    m_canvas->sorter()._set_sort_file_facts(nullptr);
}

// The row names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, each name once.
INSTANTIATE_TEST_SUITE_P(
    Rows, AlignCommand,
    ::testing::Values(
        AlignRow{"name", "NAME", std::nullopt, QStringLiteral("NAME"), {"newer", "older"}},
        AlignRow{"blanks_and_lower_case", " date ", std::nullopt, QStringLiteral("DATE"), {"newer", "older"}},
        AlignRow{"empty_is_name", "", QStringLiteral("DATE"), QStringLiteral("NAME"), {"newer", "older"}},
        AlignRow{"unknown_key", "colour", QStringLiteral("DATE"), QStringLiteral("DATE"), {"newer", "older"}},
        AlignRow{"size_stored_upper", " size ", std::nullopt, QStringLiteral("SIZE"), {"newer", "older"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasSort, DateOrderDiffersFromNameOrder)
{
    make_canvas();
    TimedFacts facts;
    facts.times = {{missing("a-old"), 10.0}, {missing("b-new"), 20.0}};
    m_canvas->sorter()._set_sort_file_facts(&facts);
    add("a-old", missing("a-old"), 900, 600);
    add("b-new", missing("b-new"), 700, 600);
    m_canvas->sorter()._align_icons_to_grid(QStringLiteral("DATE"));
    // Newest first: time 20 beats time 10, although "a-old" would lead by name.
    EXPECT_EQ(stored().value("b-new"), QPoint(40, 80));
    // An unknown key keeps DATE stored but arranges by name.
    m_canvas->sorter()._align_icons_to_grid(QStringLiteral("colour"));
    EXPECT_EQ(m_canvas->sorter().get_workspace_sort_by(), QStringLiteral("DATE"));
    EXPECT_EQ(stored().value("a-old"), QPoint(40, 80));
    m_canvas->sorter()._set_sort_file_facts(nullptr);
}

TEST_F(CanvasSort, ToggleAutoSortRules)
{
    make_canvas();
    const QString key = QStringLiteral("ws_auto_sort_%1").arg(m_ws);
    // Each row sets the switch afresh, so the rows do not depend on one another. "True" reads as
    // off, so toggling it turns the switch on and stores the exact text "true".
    const struct { const char *name; std::optional<QString> before; bool result; const char *after; } rows[] = {
        {"absent_turns_on", std::nullopt, true, "true"},
        {"capital_true_counts_as_off", QStringLiteral("True"), true, "true"},
        {"on_turns_off", QStringLiteral("true"), false, "false"},
        {"off_turns_on", QStringLiteral("false"), true, "true"},
    };
    for (const auto &row : rows) {
        set_or_clear(key, row.before);
        EXPECT_EQ(m_canvas->sorter().toggle_workspace_auto_sort(), row.result) << row.name;
        EXPECT_EQ(m_db->get_setting(key), QLatin1String(row.after)) << row.name;
    }
}

TEST_F(CanvasSort, SwitchingOnArrangesTheActiveWorkspaceOnly)
{
    make_canvas();
    const qint64 other = *engine().create_workspace(QStringLiteral("Other")).id;
    add("x", missing("x"), 800, 500, "FILE", other);
    add("b", missing("b"), 600, 500);
    add("a", missing("a"), 500, 500);

    // Another workspace: only the switch is stored.
    EXPECT_TRUE(m_canvas->sorter().toggle_workspace_auto_sort(other));
    EXPECT_EQ(m_db->get_setting(QStringLiteral("ws_auto_sort_%1").arg(other)), QStringLiteral("true"));
    // (800, 500) is no grid slot, so an arrangement of the other workspace would show here.
    EXPECT_EQ(stored(other).value("x"), QPoint(800, 500));
    EXPECT_EQ(stored().value("a"), QPoint(500, 500));

    // Off moves nothing either.
    m_db->set_setting(QStringLiteral("ws_auto_sort_%1").arg(m_ws), QStringLiteral("true"));
    EXPECT_FALSE(m_canvas->sorter().toggle_workspace_auto_sort());
    EXPECT_EQ(stored().value("a"), QPoint(500, 500));

    // On for the active workspace: arranged at once with its stored key,
    // and the canvas shows it.
    m_db->set_setting(QStringLiteral("ws_sort_by_%1").arg(m_ws), QStringLiteral(" name "));
    EXPECT_TRUE(m_canvas->sorter().toggle_workspace_auto_sort());
    const QHash<QString, QPoint> expected{{"a", {40, 80}}, {"b", {40, 196}}};
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(shown(), expected);
    // Arranging also stores the key in its normal form: " name " was read as NAME and is written
    // back that way.
    EXPECT_EQ(m_db->get_setting(QStringLiteral("ws_sort_by_%1").arg(m_ws)), QStringLiteral("NAME"));
}

// ---- starter items ----------------------------------------------------------

namespace {

// One first load: the seeded flag beforehand, whether the workspace already holds an item, and
// whether starter items are expected.
struct SeedRow
{
    const char *name;
    std::optional<QString> seeded_before;
    bool has_items;
    bool gets_starter_items;
};

void PrintTo(const SeedRow &row, std::ostream *os)
{
    *os << row.name;
}

} // namespace

class SortFirstLoad : public CanvasSort, public ::testing::WithParamInterface<SeedRow>
{
};

TEST_P(SortFirstLoad, SeedsOnlyAnEmptyNeverShownWorkspace)
{
    const SeedRow &row = GetParam();
    make_canvas();
    // SetUp() has already marked the workspace as seeded, which kept make_canvas() from adding
    // items. The row's own value replaces that mark only now.
    set_or_clear(seeded_key(m_ws), row.seeded_before);
    QList<DesktopItem> items;
    if (row.has_items) {
        add("mine", missing("mine"), 40, 80);
        items = engine().get_desktop_items(m_ws);
    }
    // The seeder is handed the items the load found and returns those to show. In each case the
    // result must match the database, in the same order.
    const QList<DesktopItem> shown_items = ui::desktop::WorkspaceSeeder(*m_canvas)._seed_on_first_load(items);
    const QList<DesktopItem> stored_items = engine().get_desktop_items(m_ws);
    EXPECT_EQ(ids(shown_items), ids(stored_items));
    if (row.gets_starter_items) {
        // Only a lower bound, since the items after the first three depend on the workspace's name
        // and on the platform. It also guards the at(0) below.
        ASSERT_GE(stored_items.size(), 3);
        EXPECT_EQ(stored_items.at(0).target_path, QStringLiteral("mac:computer"));
    } else {
        EXPECT_EQ(stored_items.size(), row.has_items ? 1 : 0);
    }
    // The flag is set even when no items were added. Without that, a workspace that held items at
    // its first load would be filled with starter items once the user had emptied it.
    EXPECT_EQ(m_db->get_setting(seeded_key(m_ws)), QStringLiteral("true"));

    // The workspace emptied later stays empty.
    for (const DesktopItem &item : stored_items)
        engine().delete_desktop_item(*item.id);
    EXPECT_TRUE(ui::desktop::WorkspaceSeeder(*m_canvas)._seed_on_first_load({}).isEmpty());
    EXPECT_TRUE(engine().get_desktop_items(m_ws).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SortFirstLoad,
    ::testing::Values(SeedRow{"never_shown_and_empty", std::nullopt, false, true},
                      SeedRow{"capital_true_is_not_seeded", QStringLiteral("True"), false, true},
                      SeedRow{"other_text_is_not_seeded", QStringLiteral("yes"), false, true},
                      SeedRow{"already_shown", QStringLiteral("true"), false, false},
                      SeedRow{"holds_items_at_first_load", std::nullopt, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct Seeded
{
    QStringList names;
    QList<DesktopItem> items;
};

} // namespace

class StarterItemsOnCanvas : public CanvasSort
{
protected:
    // Shows a new workspace of that name and seeds it.
    Seeded seed(const char *name)
    {
        const qint64 ws = *engine().create_workspace(QLatin1String(name)).id;
        // Marked before the switch, because showing the workspace loads it and would otherwise
        // seed it there. The explicit call below is then the only one that adds items.
        m_db->set_setting(seeded_key(ws), QStringLiteral("true"));
        m_canvas->navigator()._switch_to_workspace(ws);
        // The seeding call takes no workspace id and works on the active one, so the switch must
        // have taken effect. EXPECT is used because the function returns a value.
        EXPECT_EQ(m_canvas->active_workspace().id, ws);
        Seeded out;
        out.items = ui::desktop::WorkspaceSeeder(*m_canvas)._seed_initial_workspace_items();
        EXPECT_EQ(ids(out.items), ids(engine().get_desktop_items(ws)));
        // as_const keeps the loop from detaching the shared Qt list, which would copy it.
        for (const DesktopItem &item : std::as_const(out.items))
            out.names << item.name;
        return out;
    }
};

TEST_F(StarterItemsOnCanvas, MacProfile)
{
    platform::ScopedProfile profile{platform::PlatformProfile::mac};
    make_canvas(472);
    const Seeded project = seed("My Project");
    EXPECT_EQ(project.names, QStringList({"Computer", "Home", "Trash", "Terminal", "Activity Monitor"}));
    ASSERT_EQ(project.items.size(), 5);
    EXPECT_EQ(project.items.at(0).item_type, QStringLiteral("APP"));
    EXPECT_EQ(project.items.at(1).item_type, QStringLiteral("FOLDER"));
    EXPECT_EQ(project.items.at(1).target_path, QDir::homePath());
    EXPECT_EQ(project.items.at(2).item_type, QStringLiteral("APP"));
    EXPECT_EQ(project.items.at(2).target_path, QStringLiteral("mac:trash"));
    EXPECT_TRUE(project.items.at(3).target_path.endsWith(QLatin1String("/Utilities/Terminal.app")));
    // Three rows on a 472 px icon area.
    EXPECT_EQ(QPoint(int(project.items.at(3).pos_x), int(project.items.at(3).pos_y)), QPoint(152, 80));
    // With three rows per column, the item at index 4 stands in the second column and second row:
    // 40 + 112 = 152 and 80 + 116 = 196.
    EXPECT_EQ(QPoint(int(project.items.at(4).pos_x), int(project.items.at(4).pos_y)), QPoint(152, 196));

    EXPECT_EQ(seed("Daily Work").names, QStringList({"Computer", "Home", "Trash", "Calculator"}));
    // The workspace name selects the extra items without regard to case.
    const Seeded media = seed("MULTIMEDIA");
    EXPECT_EQ(media.names, QStringList({"Computer", "Home", "Trash", "Pictures", "Movies"}));
    ASSERT_EQ(media.items.size(), 5);
    // A starter folder that does not exist is stored all the same.
    EXPECT_EQ(media.items.at(4).target_path, QDir::homePath() + QStringLiteral("/Movies"));
    EXPECT_EQ(media.items.at(4).item_type, QStringLiteral("FILE"));
}

TEST_F(StarterItemsOnCanvas, WindowsProfile)
{
    platform::ScopedProfile profile{platform::PlatformProfile::windows};
    make_canvas();
    const Seeded work = seed("Daily Work");
    EXPECT_EQ(work.names, QStringList({"This PC", "User Files", "Recycle Bin", "Documents"}));
    ASSERT_EQ(work.items.size(), 4);
    EXPECT_EQ(work.items.at(3).target_path, m_canvas->win()->get_known_folder_path(QStringLiteral("documents")));
    // The name fits two sets of extras, and the project set wins: no picture or video folder is
    // added.
    EXPECT_EQ(seed("Project Media").names,
              QStringList({"This PC", "User Files", "Recycle Bin", "Command Prompt", "Task Manager"}));
}

TEST_F(StarterItemsOnCanvas, LinuxDesktopEntriesAndXdgFolders)
{
    test::DesktopFolders folders;
    // put() returns the path of the entry it wrote, which is the target expected of the Terminal
    // item below.
    const QString terminal = folders.put(QStringLiteral("u/org.gnome.Terminal.desktop"), test::app_entry("Terminal"));
    ASSERT_TRUE(test::writeFile(platform::xdg::config_home() + QStringLiteral("/user-dirs.dirs"),
                                "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n"));
    make_canvas();

    // No system monitor on this desktop: Activity Monitor is left out.
    const Seeded project = seed("My Project");
    EXPECT_EQ(project.names, QStringList({"Computer", "Home", "Trash", "Terminal"}));
    ASSERT_EQ(project.items.size(), 4);
    EXPECT_EQ(project.items.at(3).target_path, terminal);
    EXPECT_EQ(project.items.at(3).item_type, QStringLiteral("APP"));
    EXPECT_EQ(project.items.at(0).target_path, QStringLiteral("mac:computer"));
    EXPECT_EQ(project.items.at(0).item_type, QStringLiteral("APP"));
    EXPECT_EQ(project.items.at(2).target_path, QStringLiteral("mac:trash"));

    // No calculator either.
    EXPECT_EQ(seed("AI Lab").names, QStringList({"Computer", "Home", "Trash"}));

    // The user folders as the user-dirs file names them; one that is not
    // there is left out, as a missing application is.
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/Bilder")));
    const Seeded media = seed("Media Room");
    ASSERT_EQ(media.items.size(), 4);
    // Filme is named in the user-dirs file but does not exist yet, so Bilder is the only extra:
    // three standard items plus one make four.
    EXPECT_EQ(media.items.at(3).target_path, QDir::homePath() + QStringLiteral("/Bilder"));
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/Filme")));
    // The folders are looked up again at each seeding, so the directory created just now brings
    // the count to five, on a new workspace and the same canvas.
    const Seeded both = seed("Media Lounge");
    ASSERT_EQ(both.items.size(), 5);
    EXPECT_EQ(both.items.at(4).target_path, QDir::homePath() + QStringLiteral("/Filme"));
}

} // namespace KESTRUNE_TEST_FILE

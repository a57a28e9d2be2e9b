// The canvas answering its fences: expand and collapse, size, opacity,
// entries moved out onto the desktop, refreshes and moved items.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/netpath.h"
#include "base/path_resolve.h"
#include "support/test_env.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_move_out.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseManager;
using core::DesktopItem;
using core::VirtualEngine;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::DraggableDesktopIcon;
using ui::desktop::KestruneCanvas;

namespace {

// Drives a real canvas over a temporary database and checks what its fences store, show and
// reload. Tests arrange state through m_engine, which shares m_db with the canvas but writes past
// it, then call the canvas's fences() or fence_events() and read the result back from the engine,
// the fence widgets or the toast text. SetUp records the rebuild count as a baseline, and
// reloaded() compares against it, so a test can tell a plain store from a store followed by a
// reload. The parameterised fixtures below build on this one, adding opacity rows and a counted
// path resolver for entries moved out.
class FencesOnCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The screen double has to be in place before the canvas is built, so that positions such
        // as 1200 across fit on a known 1920 by 1080 area whatever machine runs the tests.
        ui::desktop::set_canvas_screens(std::make_shared<test::FixedCanvasScreen>(QSize(1920, 1080)));
        m_dir = test::makeTempDir(QStringLiteral("canvas-fences"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        // The id is an optional and is dereferenced without a check, so a fresh database must
        // already come with an active workspace.
        m_workspace = *m_engine->get_active_workspace().id;
        // One icon whose widget tells whether the canvas was rebuilt.
        m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("marker.txt"),
                                   file(QStringLiteral("marker.txt")), 40, 80);
        // Built after the marker item is stored, so the canvas has an icon for it from the start.
        // The canvas gets the database rather than m_engine, which is why later writes through
        // m_engine do not reach its widgets by themselves.
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        ASSERT_EQ(*m_canvas->active_workspace().id, m_workspace);
        // This has to hold before constFirst() below, which must not be called on an empty list.
        ASSERT_FALSE(m_canvas->_icon_widgets().isEmpty());
        m_marker = m_canvas->_icon_widgets().constFirst();
        // Taken last, so that rebuilds done while building and showing the canvas are not counted
        // as a reload by the test.
        m_rebuilds_at_mark = m_canvas->reload()._rebuild_count();
    }

    void TearDown() override
    {
        // The canvas goes first, while the database, the resolver and the screen double it may use
        // still exist. The two process-wide hooks are cleared afterwards so that nothing carries
        // over into the next test; the resolver set by MoveOut captures its fixture and must not
        // outlive it.
        m_canvas.reset();
        ui::desktop::set_move_out_path_resolver(nullptr);
        ui::desktop::set_canvas_screens(nullptr);
    }

    // Creates a real file below the test's folder and returns its full path. The single default
    // byte is enough, as the tests here look at paths and not at contents.
    QString file(const QString &name, const QByteArray &bytes = "x")
    {
        const QString path = QDir(m_dir).filePath(name);
        test::writeFile(path, bytes);
        return path;
    }

    // True once the canvas has been brought in line with the database since
    // the marker was taken.
    bool reloaded() const { return m_canvas->reload()._rebuild_count() != m_rebuilds_at_mark; }

    // Creates the folder in the database only; no fence widget appears until fence_of() is called.
    // The fence state is written in a second step, so the folder is read again to return the
    // stored size and expansion instead of the values from its creation.
    core::VirtualFolder folder(const QString &name, bool expanded = true, int w = 360, int h = 270)
    {
        const core::VirtualFolder made = m_engine->create_virtual_folder(m_workspace, name);
        m_engine->set_virtual_folder_fence_state(*made.id, expanded, w, h);
        return *m_engine->get_virtual_folder(*made.id);
    }

    // Stores a desktop item pointing at the folder by its id and has the canvas make the widget
    // for it directly, without a reload, so the baseline count stays valid. Calling it twice with
    // one folder gives two fences on the same entries, which the refresh test relies on.
    DesktopFenceWidget *fence_of(const core::VirtualFolder &vf, const QPoint &at = QPoint(400, 100))
    {
        const DesktopItem item =
            m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), vf.name,
                                       QStringLiteral("virtual://%1").arg(*vf.id), at.x(), at.y());
        return m_canvas->fences().create(item, vf);
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
    // A QPointer turns null when the widget is deleted, so a rebuild that drops the icon cannot
    // leave a dangling pointer here.
    QPointer<DraggableDesktopIcon> m_marker;
    int m_rebuilds_at_mark = 0;
};

// ------------------------------------------------------------ expand, collapse, size

TEST_F(FencesOnCanvas, AToggleStoresTheOppositeStateAndReloads)
{
    // Both directions run on one canvas. The toggle of the first round changes the rebuild count,
    // so the second round needs a new baseline before it can show a reload of its own.
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "from expanded" : "from collapsed");
        const core::VirtualFolder vf = folder(start ? QStringLiteral("Open") : QStringLiteral("Shut"), start);
        m_marker = m_canvas->_icon_widgets().isEmpty() ? nullptr : m_canvas->_icon_widgets().constFirst();
        m_rebuilds_at_mark = m_canvas->reload()._rebuild_count();
        // Shows that asking for the count does not itself rebuild, so a later difference comes
        // from the toggle.
        ASSERT_FALSE(reloaded());

        m_canvas->fence_events()._on_toggle_virtual_folder_fence(*vf.id);

        EXPECT_EQ(m_engine->get_virtual_folder(*vf.id)->is_expanded, !start);
        EXPECT_TRUE(reloaded());
    }
}

TEST_F(FencesOnCanvas, TogglingAFolderThatIsGoneChangesNothing)
{
    // No folder has this id. The handler must get past the failed lookup without a reload.
    m_canvas->fence_events()._on_toggle_virtual_folder_fence(987654);
    EXPECT_FALSE(reloaded());
}

TEST_F(FencesOnCanvas, ACollapseKeepsTheSizeAndReloads)
{
    // 500 by 400 differs from the helper's 360 by 270, so a collapse that wrote some default size
    // would be noticed.
    const core::VirtualFolder vf = folder(QStringLiteral("Work"), true, 500, 400);

    m_canvas->fences().collapse(*vf.id);

    const auto stored = m_engine->get_virtual_folder(*vf.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->is_expanded);
    EXPECT_EQ(stored->fence_width, 500);
    EXPECT_EQ(stored->fence_height, 400);
    EXPECT_TRUE(reloaded());
}

TEST_F(FencesOnCanvas, ACollapseOfAFolderDeletedMeanwhileNeitherReloadsNorFails)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Gone"));
    // Deleted through the engine, so the canvas is not told and collapse() finds out from the
    // database alone.
    m_engine->delete_virtual_folder(*vf.id);

    m_canvas->fences().collapse(*vf.id);

    EXPECT_FALSE(reloaded());
}

TEST_F(FencesOnCanvas, AResizeIsStoredWithinTheLimitsWithoutAReload)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Work"), true);

    // One value lies below its limit and the other above, so both ends are covered: a width of 100
    // is raised to 240 and a height of 2000 is cut to 900.
    m_canvas->fences().store_size(*vf.id, 100, 2000);

    const auto stored = m_engine->get_virtual_folder(*vf.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->fence_width, 240);
    EXPECT_EQ(stored->fence_height, 900);
    EXPECT_TRUE(stored->is_expanded);
    // A resize must not rebuild the canvas; the new size is stored and the widgets stay as they
    // are.
    EXPECT_FALSE(reloaded());
}

// ------------------------------------------------------------ opacity

struct OpacityRow
{
    const char *name;
    // Chooses the call: true goes through persist_opacity(), false through apply_opacity(), which
    // only previews.
    bool commit;
    int pct;
    // The percentage the fences must report, after limiting: 150 becomes 95 and 5 becomes 20.
    int shown;
    // The setting's text as the database must hold it afterwards, or no value when the setting
    // must still be absent.
    std::optional<QString> stored;
};

// GoogleTest finds this overload by argument type and prints the row's name in failures instead of
// its raw bytes.
void PrintTo(const OpacityRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceOpacity : public FencesOnCanvas, public ::testing::WithParamInterface<OpacityRow>
{
};

// Two fences of different folders are open, so a change that reached just one would fail. The
// three positions are 400 apart while a fence is 360 wide, so they do not overlap: the first ends
// at 760 and the next starts at 800.
TEST_P(FenceOpacity, ShowsOnEveryFenceAndStoresOnlyACommit)
{
    const OpacityRow &row = GetParam();
    const QList<DesktopFenceWidget *> fences{fence_of(folder(QStringLiteral("A")), {400, 100}),
                                             fence_of(folder(QStringLiteral("B")), {800, 100})};

    if (row.commit)
        m_canvas->fences().persist_opacity(row.pct);
    else
        m_canvas->fences().apply_opacity(row.pct);

    for (const DesktopFenceWidget *fence : fences)
        EXPECT_EQ(fence->get_opacity_pct(), row.shown);
    // The stored text is the limited value and not the requested one: a commit of 10 stores "20".
    // After a preview the setting must still be missing, which compares equal to nullopt.
    EXPECT_EQ(m_db->get_setting(QStringLiteral("fence_opacity")), row.stored);
    // A fence made afterwards starts from what is stored.
    const DesktopFenceWidget *later = fence_of(folder(QStringLiteral("C")), {1200, 100});
    // After a preview the new fence falls back to the default although the open ones show the
    // previewed value; after a commit it matches them.
    EXPECT_EQ(later->get_opacity_pct(), row.stored ? row.shown : ui::desktop::DEFAULT_FENCE_OPACITY);
}

INSTANTIATE_TEST_SUITE_P(Rows, FenceOpacity,
                         ::testing::Values(OpacityRow{"preview_150_shows_95", false, 150, 95, std::nullopt},
                                           OpacityRow{"preview_5_shows_20", false, 5, 20, std::nullopt},
                                           OpacityRow{"commit_10_stores_20", true, 10, 20, QStringLiteral("20")},
                                           OpacityRow{"commit_60_stores_60", true, 60, 60, QStringLiteral("60")}),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ moving entries out

// Paths below the test's folder are written with "@" for it.
struct MoveOutRow
{
    const char *name;
    QString desktop_target; // empty: no item besides the local one
    // The path or address handed to the handler, possibly with blanks around it; the test links
    // and expects the trimmed form.
    QString entry_target;
    QString extension;
    // True when the desktop already holds the target, so the entry is removed and no second icon
    // is added.
    bool already;
    QString placed_type; // the new item's type when not already there
};

void PrintTo(const MoveOutRow &row, std::ostream *os)
{
    *os << row.name;
}

class MoveOut : public FencesOnCanvas, public ::testing::WithParamInterface<MoveOutRow>
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates m_dir, which the files, the folder and
        // the link below are placed in.
        FencesOnCanvas::SetUp();
        file(QStringLiteral("real.txt"));
        file(QStringLiteral("new.txt"));
        QDir(m_dir).mkpath(QStringLiteral("folder"));
        ASSERT_TRUE(QFile::link(QDir(m_dir).filePath(QStringLiteral("real.txt")),
                                QDir(m_dir).filePath(QStringLiteral("link.txt"))));
        // Every path the comparison resolves is counted.
        ui::desktop::set_move_out_path_resolver([this](const QString &path) {
            // Records the path and then resolves it with the real function, so the comparison
            // behaves as usual while the test can see which paths it touched.
            m_resolved << path;
            return core::resolve_path_lenient(path);
        });
    }

    // Works on a copy, since replace() changes the string it is called on and the row is shared
    // and const. "@/new.txt" becomes the full path of new.txt in the test's folder; text without
    // "@" comes back unchanged.
    QString expand(const QString &text) const { return QString(text).replace(QLatin1Char('@'), m_dir); }

    QStringList m_resolved;
};

// Runs one move and checks four results together: the desktop items, the toast, the fence's
// entries and the paths that were resolved. The local items at 152 and 264 across sit beside the
// marker at 40, so the free slot has to be searched for past them.
TEST_P(MoveOut, AddsOnlyWhatIsNotOnTheDesktopAndEmptiesTheEntry)
{
    const MoveOutRow &row = GetParam();
    // A local item on every desktop, so remote rows show that it is not
    // resolved for them either.
    m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("real.txt"),
                               expand(QStringLiteral("@/real.txt")), 152, 80);
    if (!row.desktop_target.isEmpty())
        m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("there"),
                                   expand(row.desktop_target), 264, 80);
    const core::VirtualFolder vf = folder(QStringLiteral("Inbox"));
    const QString target = expand(row.entry_target);
    // Linking may yield no id for a target. The move is then made with an id that matches no
    // entry, and the placement and toast are still expected to be the same.
    const std::optional<qint64> entry = m_engine->link_path_to_virtual_folder(*vf.id, target.trimmed());
    const qint64 file_id = entry.value_or(424242);
    const auto before = m_engine->get_desktop_items(m_workspace);
    // Asked before the move, because the new icon will itself occupy this slot and a later search
    // would give a different one.
    const auto [slot_x, slot_y] = m_canvas->grid().find_next_free_slot(m_canvas->grid().get_occupied_positions(m_workspace),
                                                                m_workspace);

    m_canvas->fence_events()._on_fence_move_out(*vf.id, file_id, QStringLiteral("Entry"), target, row.extension);

    const auto after = m_engine->get_desktop_items(m_workspace);
    if (row.already) {
        // The whole lists are compared, so the existing items must also keep their positions and
        // names, not merely their number.
        EXPECT_EQ(after, before);
        EXPECT_EQ(m_canvas->toasts().text(),
                  QStringLiteral("Moved to Desktop\n'Entry' is already on this desktop \u2014 removed from Fence."));
    } else {
        // Fatal on purpose: constLast() below is meaningful only if exactly one item was added,
        // and that one is taken to be last.
        ASSERT_EQ(after.size(), before.size() + 1);
        const DesktopItem &added = after.constLast();
        EXPECT_EQ(added.item_type, row.placed_type);
        EXPECT_EQ(added.name, QStringLiteral("Entry"));
        EXPECT_EQ(added.target_path, target.trimmed());
        EXPECT_EQ(QPoint(int(added.pos_x), int(added.pos_y)), QPoint(slot_x, slot_y));
        EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Moved to Desktop\nPlaced 'Entry' back on the desktop."));
    }
    // Without a linked entry there is nothing that could have stayed behind, so this check is left
    // out.
    if (entry) {
        for (const core::FileRecord &left : m_engine->get_files_in_virtual_folder(*vf.id))
            EXPECT_NE(left.id, entry) << "the entry stays in the fence";
    }
    EXPECT_TRUE(reloaded());
    // Nothing on another machine is ever resolved.
    for (const QString &path : std::as_const(m_resolved))
        EXPECT_FALSE(core::is_network_path(path)) << path.toStdString();
    // For a remote target the list must be empty altogether. This is stricter than the loop above,
    // which would accept the local real.txt item having been resolved.
    if (core::is_network_path(target.trimmed())) {
        EXPECT_TRUE(m_resolved.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MoveOut,
    ::testing::Values(
        MoveOutRow{"a_web_link_there_in_other_case", QStringLiteral("HTTPS://Example.COM/Page"),
                   QStringLiteral("https://example.com/page"), QStringLiteral("url"), true, {}},
        MoveOutRow{"a_web_address_known_by_its_scheme", QStringLiteral("http://a.example/x"),
                   QStringLiteral("  HTTP://A.example/X  "), QString(), true, {}},
        MoveOutRow{"a_file_there_through_a_symbolic_link", QStringLiteral("@/link.txt"), QStringLiteral("@/real.txt"),
                   QStringLiteral("txt"), true, {}},
        MoveOutRow{"a_file_there_under_dot_segments", QString(), QStringLiteral("@/folder/../real.txt"),
                   QStringLiteral("txt"), true, {}},
        MoveOutRow{"a_new_file_is_placed", QString(), QStringLiteral("@/new.txt"), QStringLiteral("txt"), false,
                   QStringLiteral("FILE")},
        MoveOutRow{"a_new_folder_is_placed", QString(), QStringLiteral("@/folder"), QString(), false,
                   QStringLiteral("FOLDER")},
        MoveOutRow{"a_new_web_link_is_placed", QStringLiteral("https://example.com/other"),
                   QStringLiteral("https://example.com/new"), QStringLiteral("url"), false, QStringLiteral("LINK")},
        // Remote targets: text only, nothing resolved or looked at.
        MoveOutRow{"a_unc_path_there_in_other_case", QStringLiteral("\\\\SERVER\\Share\\Doc.txt"),
                   QStringLiteral("\\\\server\\share\\doc.txt"), QStringLiteral("txt"), true, {}},
        MoveOutRow{"a_remote_file_address_is_placed", QString(), QStringLiteral("file://fileserver/share/report.pdf"),
                   QStringLiteral("pdf"), false, QStringLiteral("FILE")},
        MoveOutRow{"a_slashed_unc_folder_is_placed_as_a_file", QString(), QStringLiteral("//server/share/folder"),
                   QString(), false, QStringLiteral("FILE")},
        // A local entry against a remote desktop item: only the local side
        // is resolved.
        MoveOutRow{"a_local_file_beside_a_remote_item", QStringLiteral("//SERVER/share/new.txt"),
                   QStringLiteral("@/new.txt"), QStringLiteral("txt"), false, QStringLiteral("FILE")}),
    [](const auto &info) { return std::string(info.param.name); });

// The item and the link's removal are one write block: when the removal
// fails, no icon was added, the entry stays in its fence and the user is
// told so.
TEST_F(FencesOnCanvas, AMoveOutThatFailsChangesNothingAndSaysSo)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Inbox"));
    const QString target = file(QStringLiteral("kept.txt"));
    const qint64 entry = *m_engine->link_path_to_virtual_folder(*vf.id, target);
    // The trigger makes SQLite abort any delete from the link table, which fails the second half
    // of the move after the first half may already have been written. It is created after the
    // link, and being limited to deletes it would not hinder inserts.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_unlink BEFORE DELETE ON virtual_folder_items "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    const auto before = m_engine->get_desktop_items(m_workspace);

    m_canvas->fence_events()._on_fence_move_out(*vf.id, entry, QStringLiteral("Entry"), target, QStringLiteral("txt"));

    EXPECT_EQ(m_engine->get_desktop_items(m_workspace), before);
    // Size is asserted rather than the id, as this folder was given exactly one entry.
    ASSERT_EQ(m_engine->get_files_in_virtual_folder(*vf.id).size(), 1);
    EXPECT_EQ(m_canvas->toasts().text(),
              QStringLiteral("Could Not Move Item\n'Entry' could not be moved. Everything is as it was."));
}

TEST_F(FencesOnCanvas, AMovedOutNameShowsAsPlainText)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Inbox"));
    const QString target = file(QStringLiteral("plain.txt"));

    // The id 0 belongs to no linked entry, as the file was never put in the folder; the name alone
    // matters here. It is shaped like markup, which a label left on automatic format detection
    // could render as bold text.
    m_canvas->fence_events()._on_fence_move_out(*vf.id, 0, QStringLiteral("<b>x</b>"), target, QStringLiteral("txt"));

    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Moved to Desktop\nPlaced '<b>x</b>' back on the desktop."));
    // Guards the loop: if no label carried the name, no format would be checked and the test would
    // pass without proving anything.
    bool seen = false;
    for (const QLabel *label : m_canvas->toasts().widget()->findChildren<QLabel *>()) {
        if (!label->text().contains(QStringLiteral("<b>x</b>")))
            continue;
        seen = true;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_TRUE(seen);
}

// ------------------------------------------------------------ refresh and moves

TEST_F(FencesOnCanvas, ARefreshReloadsEveryFenceOfThatFolderOnly)
{
    const core::VirtualFolder shared = folder(QStringLiteral("Shared"));
    const core::VirtualFolder other = folder(QStringLiteral("Other"));
    // The fences are created while both folders are empty, so any name they show later must come
    // from a refresh.
    DesktopFenceWidget *first = fence_of(shared, {400, 100});
    DesktopFenceWidget *second = fence_of(shared, {800, 100});
    DesktopFenceWidget *elsewhere = fence_of(other, {1200, 100});
    ASSERT_TRUE(m_engine->link_path_to_virtual_folder(*shared.id, file(QStringLiteral("a.txt"))).has_value());
    ASSERT_TRUE(m_engine->link_path_to_virtual_folder(*other.id, file(QStringLiteral("b.txt"))).has_value());

    m_canvas->fences().refresh_if_open(*shared.id);

    EXPECT_EQ(first->entry_names(), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(second->entry_names(), QStringList{QStringLiteral("a.txt")});
    // The other folder does have b.txt in the database by now, so an empty fence shows that it was
    // left alone and not that there was nothing to load.
    EXPECT_TRUE(elsewhere->entry_names().isEmpty());
    EXPECT_FALSE(reloaded());
}

TEST_F(FencesOnCanvas, AMovedIconIsStoredWithoutAReloadWhileSortingIsOff)
{
    // Copied before the move, so that the later lookup does not depend on the icon widget still
    // being there.
    const qint64 id = *m_marker->item().id;

    m_canvas->fence_events()._on_item_moved(id, 500, 600);

    const auto stored = m_engine->get_desktop_item_by_id(id);
    ASSERT_TRUE(stored.has_value());
    // The position is stored exactly as given, without being moved to a grid slot.
    EXPECT_EQ(QPoint(int(stored->pos_x), int(stored->pos_y)), QPoint(500, 600));
    EXPECT_FALSE(reloaded());
}

TEST_F(FencesOnCanvas, AMovedLoneFenceResyncsItsOrderButtons)
{
    DesktopFenceWidget *only = fence_of(folder(QStringLiteral("Only")), {400, 100});
    // Puts both buttons into a state that is wrong for a single fence, so that finding them
    // disabled afterwards proves the move handler updated them.
    only->set_move_order_enabled(true, true);
    // The widget is moved first, as in a real drag, and the handler is then told the same
    // position.
    only->move(700, 300);

    m_canvas->fence_events()._on_item_moved(*only->desktop_item().id, 700, 300);

    EXPECT_FALSE(only->btn_move_up()->isEnabled());
    EXPECT_FALSE(only->btn_move_down()->isEnabled());
    const auto stored = m_engine->get_desktop_item_by_id(*only->desktop_item().id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QPoint(int(stored->pos_x), int(stored->pos_y)), QPoint(700, 300));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

// Drags over the dock and drops onto its workspace buttons: which drags it
// takes on entry, where it accepts them and with which action, the one ring
// that follows the pointer, the stored order after a workspace drop, and
// that a drop which did nothing is not reported as done.

#include "dock_stage.h"
#include "support/worlds/canvas_items_fixture.h"
#include "support/event_wait.h"
#include "ui/desktop/dock/shared/dock_mime.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/desktop/fence/fence.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <optional>
#include <ostream>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::DockWorkspaceButton;
using ui::KestruneDock;

// All three actions are offered so that the dock can answer with move, copy or link as the kind of
// drag demands. Qt does not let an event take on an action that was not offered, so a smaller set
// here would change the actions the tests read back.
constexpr Qt::DropActions kOffered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// What a drag carries; files are named by index into the stage's files.
struct DragData
{
    // The optional keeps a format that is absent apart from one that is present with an empty
    // payload. The row empty_workspace_payload rests on that difference.
    std::optional<QByteArray> workspace;
    std::optional<QByteArray> tile;
    std::vector<QUrl> urls;
};

// The formats are set independently, so one drag can carry several kinds and a test can see which
// the dock prefers. The events hold a bare pointer to the result, so the caller has to keep it
// alive for as long as it sends them.
std::unique_ptr<QMimeData> mime_of(const DragData &data)
{
    auto mime = std::make_unique<QMimeData>();
    if (data.workspace)
        mime->setData(QString::fromLatin1(ui::DOCK_WS_MIME), *data.workspace);
    if (data.tile)
        mime->setData(QString::fromLatin1(ui::desktop::FENCE_TILE_MIME), *data.tile);
    // With no addresses the url format is left out altogether, so Files::none leaves no trace of
    // files in the drag.
    if (!data.urls.empty())
        mime->setUrls(QList<QUrl>(data.urls.begin(), data.urls.end()));
    return mime;
}

// The outcome of one event: accepted or not, and the action it carries.
struct Outcome
{
    bool accepted;
    Qt::DropAction action;
};

// sendEvent delivers before it returns, so the event can live on the caller's stack and be read
// straight afterwards.
template<class Event>
Outcome send(KestruneDock &dock, Event &event)
{
    QCoreApplication::sendEvent(&dock, &event);
    // An event that was refused can still hold a default action from Qt. It is reported as
    // IgnoreAction here, so a test never mistakes that default for the dock's choice.
    return {event.isAccepted(), event.isAccepted() ? event.dropAction() : Qt::IgnoreAction};
}

// A new event is built for each call, so an answer from an earlier step cannot carry over into
// this one.
Outcome enter(KestruneDock &dock, const QMimeData &mime, QPoint at)
{
    QDragEnterEvent event(at, kOffered, &mime, Qt::LeftButton, Qt::NoModifier);
    return send(dock, event);
}

Outcome move(KestruneDock &dock, const QMimeData &mime, QPoint at)
{
    QDragMoveEvent event(at, kOffered, &mime, Qt::LeftButton, Qt::NoModifier);
    return send(dock, event);
}

// Qt hands moves and the drop only to the widget that accepted the enter,
// as in a real drag; leaving or dropping ends that.
Outcome drop_here(KestruneDock &dock, const QMimeData &mime, QPoint at)
{
    // Nothing here checks that an enter was accepted before, so the caller has to send one first.
    // drop() does both.
    QDropEvent event(QPointF(at), kOffered, &mime, Qt::LeftButton, Qt::NoModifier);
    return send(dock, event);
}

// A whole drag: it enters the dock at the drop point and is dropped there.
Outcome drop(KestruneDock &dock, const QMimeData &mime, QPoint at)
{
    QDragEnterEvent event(at, kOffered, &mime, Qt::LeftButton, Qt::NoModifier);
    // A refused enter ends the drag, and the result looks the same as that of a refused drop. No
    // move is sent in between, so an accepted drop does not lean on a ring that an earlier move
    // set.
    if (!send(dock, event).accepted)
        return {false, Qt::IgnoreAction};
    return drop_here(dock, mime, at);
}

// Ends a drag without a drop. DragEnter calls it after refused enters too, so the dock has to cope
// with a leave when it took no drag.
void leave(KestruneDock &dock)
{
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(&dock, &event);
}

// Returns null when no shown button has the id. centre_of dereferences its widget, so at() may be
// used only for workspaces that have a button.
DockWorkspaceButton *button_of(KestruneDock &dock, qint64 workspace_id)
{
    for (DockWorkspaceButton *button : dock.findChildren<DockWorkspaceButton *>()) {
        // findChildren also returns hidden buttons. One of those with the same id would give a
        // position where nothing can be hit.
        if (!button->isHidden() && button->workspace().id == workspace_id)
            return button;
    }
    return nullptr;
}

// The events are sent to the dock itself, so positions must be in the dock's coordinates. mapTo
// needs the widget to be a descendant of the dock.
QPoint centre_of(KestruneDock &dock, const QWidget *widget)
{
    return widget->mapTo(&dock, widget->rect().center());
}

// Counts over every button, hidden ones included. _drop_target names a single button, so this
// count is what reveals a ring left behind on another.
int ringed(KestruneDock &dock)
{
    int count = 0;
    for (DockWorkspaceButton *button : dock.findChildren<DockWorkspaceButton *>())
        count += button->drop_hovered() ? 1 : 0;
    return count;
}

// Four workspaces and two real files beside a dock that has no canvas: enough to judge entering,
// moving and reordering, while drops of files have nowhere to go.
class DockDrops : public test::DockStage
{
protected:
    void SetUp() override
    {
        test::DockStage::SetUp();
        // The order of creation matters: Reorder asserts that the stored order is m_work, m_home,
        // m_third, m_fourth and indexes into it.
        m_third = *m_engine->create_workspace(QStringLiteral("Third")).id;
        m_fourth = *m_engine->create_workspace(QStringLiteral("Fourth")).id;
        // The files have to exist on disk, since the dock refuses a file drag in which one path is
        // missing.
        ASSERT_TRUE(test::writeFile(file(0), "a"));
        ASSERT_TRUE(test::writeFile(file(1), "b"));
        dock().show();
        // The positions come from the real layout of the buttons, so the tests wait until the
        // window is on screen.
        ASSERT_TRUE(test::run_events_until([&] { return dock().isVisible(); }));
    }

    // SetUp writes the files for index 0 and 1; for a higher index this is just a path.
    QString file(int index) const { return m_dir + QStringLiteral("/file%1.txt").arg(index); }
    QUrl file_url(int index) const { return QUrl::fromLocalFile(file(index)); }
    QPoint at(qint64 workspace_id) { return centre_of(dock(), button_of(dock(), workspace_id)); }
    QPoint at_toggle() { return centre_of(dock(), dock().btn_native()); }
    static QByteArray id_text(qint64 id) { return QByteArray::number(id); }

    // Read from the engine and not from the order of the buttons, so the reorder tests check what
    // was stored.
    QList<qint64> stored_order() const
    {
        QList<qint64> ids;
        for (const core::Workspace &ws : m_engine->list_workspaces())
            ids << *ws.id;
        return ids;
    }

    qint64 m_third = 0;
    qint64 m_fourth = 0;
};

// ---- entering --------------------------------------------------------------

enum class Files { none, two, folder, one_deleted, with_web, share };

// One drag and the answer expected on entry. An action without a value means that the dock must
// refuse the drag.
struct EnterRow
{
    const char *name;
    std::optional<QByteArray> workspace;
    std::optional<QByteArray> tile;
    Files files;
    std::optional<Qt::DropAction> action;
};

// GoogleTest finds this overload by the type of the argument and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const EnterRow &row, std::ostream *os)
{
    *os << row.name;
}

class DragEnter : public DockDrops, public ::testing::WithParamInterface<EnterRow>
{
protected:
    std::vector<QUrl> urls(Files files) const
    {
        switch (files) {
        case Files::none:
            return {};
        case Files::two:
            return {file_url(0), file_url(1)};
        case Files::folder:
            // The test directory itself serves as the folder; it exists, so the drag is taken like
            // one of files.
            return {QUrl::fromLocalFile(m_dir)};
        case Files::one_deleted:
            // The second path is never written. A good file stands beside it to show that one
            // missing path spoils the whole drag.
            return {file_url(0), QUrl::fromLocalFile(m_dir + QStringLiteral("/gone.txt"))};
        case Files::with_web:
            return {file_url(0), QUrl(QStringLiteral("http://example.com/a"))};
        case Files::share:
            // Qt counts a file address with a host as local and turns it into a path that begins
            // with two slashes, so a check of the scheme alone would let this one through.
            return {file_url(0), QUrl(QStringLiteral("file://nas/share/a.txt"))};
        }
        // The switch returns for every named value; this line covers a value outside the enum.
        return {};
    }
};

TEST_P(DragEnter, TakesTheFirstKindThatReadsOrIgnoresTheDrag)
{
    const EnterRow &row = GetParam();
    const auto mime = mime_of({row.workspace, row.tile, urls(row.files)});
    // Entering never looks at the position: a point off every button.
    const Outcome outcome = enter(dock(), *mime, QPoint(2, 2));
    // A refused row has no action to compare, because send() has already turned it into
    // IgnoreAction.
    EXPECT_EQ(outcome.accepted, row.action.has_value());
    if (row.action) {
        EXPECT_EQ(outcome.action, *row.action);
    }
    // Entering takes the drag but picks no button; the ring is left to the moves that follow.
    EXPECT_EQ(dock()._drop_target(), nullptr);
    leave(dock());
}

// A payload that does not read is passed over for the next kind. With "abc" and two files the
// workspace text is no number, so the files answer with a link; an empty workspace payload with
// nothing beside it is refused. A tile reads as folder id, colon, entry id: "3:12" passes, while
// "3:x" and "0:5" do not.
INSTANTIATE_TEST_SUITE_P(
    Rows, DragEnter,
    ::testing::Values(EnterRow{"workspace", QByteArray("7"), std::nullopt, Files::none, Qt::MoveAction},
                      EnterRow{"workspace_with_white_space", QByteArray(" 7\n"), std::nullopt, Files::none, Qt::MoveAction},
                      EnterRow{"workspace_wins_over_files", QByteArray("7"), std::nullopt, Files::two, Qt::MoveAction},
                      EnterRow{"empty_workspace_payload", QByteArray(""), std::nullopt, Files::none, std::nullopt},
                      EnterRow{"letters_then_files", QByteArray("abc"), std::nullopt, Files::two, Qt::LinkAction},
                      EnterRow{"not_utf8_then_files", QByteArray("\xff\xfe", 2), std::nullopt, Files::two, Qt::LinkAction},
                      EnterRow{"fence_tile", std::nullopt, QByteArray("3:12"), Files::none, Qt::CopyAction},
                      EnterRow{"bad_tile_then_files", std::nullopt, QByteArray("3:x"), Files::two, Qt::LinkAction},
                      EnterRow{"tile_of_folder_zero", std::nullopt, QByteArray("0:5"), Files::none, std::nullopt},
                      EnterRow{"two_files", std::nullopt, std::nullopt, Files::two, Qt::LinkAction},
                      EnterRow{"a_folder", std::nullopt, std::nullopt, Files::folder, Qt::LinkAction},
                      EnterRow{"one_deleted_file", std::nullopt, std::nullopt, Files::one_deleted, std::nullopt},
                      EnterRow{"a_web_address", std::nullopt, std::nullopt, Files::with_web, std::nullopt},
                      EnterRow{"a_network_path", std::nullopt, std::nullopt, Files::share, std::nullopt},
                      EnterRow{"nothing_known", std::nullopt, std::nullopt, Files::none, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- moving ----------------------------------------------------------------

enum class Kind { workspace_from_work, tile, files };
// Two workspace buttons, and the toggle as a place on the dock that takes no drop of any kind.
enum class Spot { home, work, toggle };

struct MoveRow
{
    const char *name;
    Kind kind;
    Spot spot;
    std::optional<Qt::DropAction> action;
    // In these rows a ring goes with an accepted move. The two are still checked apart, because
    // they can differ: a file deleted during the drag is refused while its button keeps the ring.
    bool ring;
};

void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

class DragMove : public DockDrops, public ::testing::WithParamInterface<MoveRow>
{
protected:
    DragData data(Kind kind) const
    {
        switch (kind) {
        case Kind::workspace_from_work:
            // The dragged workspace is m_work in every such row, which makes Spot::work its own
            // button and Spot::home another one.
            return {id_text(m_work), std::nullopt, {}};
        case Kind::tile:
            // This class creates no such folder or entry. A move needs only a payload that reads
            // as two ids; the entry matters at the drop.
            return {std::nullopt, QByteArray("3:12"), {}};
        case Kind::files:
            return {std::nullopt, std::nullopt, {file_url(0), file_url(1)}};
        }
        return {};
    }

    QPoint point(Spot spot)
    {
        return spot == Spot::home ? at(m_home) : spot == Spot::work ? at(m_work) : at_toggle();
    }
};

TEST_P(DragMove, AcceptsOnlyOverAFittingButtonAndRingsIt)
{
    const MoveRow &row = GetParam();
    const auto mime = mime_of(data(row.kind));
    // The enter happens away from the buttons, so a ring seen later can come only from the move
    // under test.
    ASSERT_TRUE(enter(dock(), *mime, QPoint(2, 2)).accepted);
    const Outcome outcome = move(dock(), *mime, point(row.spot));
    EXPECT_EQ(outcome.accepted, row.action.has_value());
    if (row.action) {
        EXPECT_EQ(outcome.action, *row.action);
    }
    // The toggle rows expect no ring and so give null here; the inner choice is made just for the
    // two buttons.
    DockWorkspaceButton *expected =
        row.ring ? (row.spot == Spot::home ? button_of(dock(), m_home) : button_of(dock(), m_work)) : nullptr;
    EXPECT_EQ(dock()._drop_target(), expected);
    EXPECT_EQ(ringed(dock()), row.ring ? 1 : 0);

    leave(dock());
    EXPECT_EQ(dock()._drop_target(), nullptr);
    EXPECT_EQ(ringed(dock()), 0);
}

// A workspace over its own button is refused, as that drop would change nothing. A tile over the
// same button is taken, because copying into the shown workspace is allowed.
INSTANTIATE_TEST_SUITE_P(
    Rows, DragMove,
    ::testing::Values(MoveRow{"workspace_over_another", Kind::workspace_from_work, Spot::home, Qt::MoveAction, true},
                      MoveRow{"workspace_over_its_own_button", Kind::workspace_from_work, Spot::work, std::nullopt, false},
                      MoveRow{"workspace_over_the_toggle", Kind::workspace_from_work, Spot::toggle, std::nullopt, false},
                      MoveRow{"tile_over_a_button", Kind::tile, Spot::home, Qt::CopyAction, true},
                      MoveRow{"tile_over_the_shown_workspace", Kind::tile, Spot::work, Qt::CopyAction, true},
                      MoveRow{"tile_over_the_toggle", Kind::tile, Spot::toggle, std::nullopt, false},
                      MoveRow{"files_over_a_button", Kind::files, Spot::home, Qt::LinkAction, true},
                      MoveRow{"files_over_the_toggle", Kind::files, Spot::toggle, std::nullopt, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockDrops, TheRingFollowsThePointerOneButtonAtATime)
{
    const auto mime = mime_of({std::nullopt, QByteArray("3:12"), {}});
    ASSERT_TRUE(enter(dock(), *mime, QPoint(2, 2)).accepted);
    // The pointer jumps from button to button with no leave in between, so each move has to clear
    // the old ring as well as set the new one.
    for (qint64 id : {m_work, m_home, m_third, m_fourth}) {
        move(dock(), *mime, at(id));
        EXPECT_EQ(dock()._drop_target(), button_of(dock(), id));
        EXPECT_EQ(ringed(dock()), 1);
    }
    // Leaving the buttons for another part of the dock clears the ring too, without any leave
    // event.
    move(dock(), *mime, at_toggle());
    EXPECT_EQ(ringed(dock()), 0);
    leave(dock());
}

TEST_F(DockDrops, AFileGoneDuringTheDragIsRefusedWhileTheButtonStaysRinged)
{
    const auto mime = mime_of({std::nullopt, std::nullopt, {file_url(0), file_url(1)}});
    ASSERT_TRUE(enter(dock(), *mime, QPoint(2, 2)).accepted);
    ASSERT_TRUE(move(dock(), *mime, at(m_home)).accepted);
    // The file vanishes after a move was accepted. The next move goes to the same point with the
    // same data, so its refusal shows that the paths are checked on disk at every move and not
    // just on entry.
    ASSERT_TRUE(QFile::remove(file(1)));
    EXPECT_FALSE(move(dock(), *mime, at(m_home)).accepted);
    // The ring follows the position alone, while acceptance also depends on what is carried.
    EXPECT_EQ(dock()._drop_target(), button_of(dock(), m_home));
    leave(dock());
}

// ---- dropping --------------------------------------------------------------

TEST_F(DockDrops, EveryDropClearsTheRingAcceptedOrNot)
{
    const std::vector<DragData> drags{{id_text(m_work), std::nullopt, {}},
                                      {std::nullopt, QByteArray("3:12"), {}},
                                      {std::nullopt, std::nullopt, {file_url(0)}}};
    for (const DragData &data : drags) {
        const auto mime = mime_of(data);
        ASSERT_TRUE(enter(dock(), *mime, QPoint(2, 2)).accepted);
        move(dock(), *mime, at(m_home));
        // Without a ring at this point the checks after the drop would pass while proving nothing.
        ASSERT_EQ(ringed(dock()), 1);
        // No canvas: the tile and the files are refused; the workspace one
        // lands on its own button.
        drop_here(dock(), *mime, at(data.workspace ? m_work : m_home));
        EXPECT_EQ(dock()._drop_target(), nullptr);
        EXPECT_EQ(ringed(dock()), 0);
    }
}

TEST_F(DockDrops, AFileDropThatAddsNothingIsNotReportedDone)
{
    const auto mime = mime_of({std::nullopt, std::nullopt, {file_url(0)}});
    // The refusal below rests on this: with no canvas the dock has nothing that could add the
    // file.
    ASSERT_EQ(dock().canvas(), nullptr);
    const Outcome outcome = drop(dock(), *mime, at(m_home));
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.action, Qt::IgnoreAction);
    // The same request made directly counts zero items added, which matches the refused drop.
    EXPECT_EQ(dock().add_desktop_items_to_workspace(m_home, {file(0)}), 0);
}

struct ReorderRow
{
    const char *name;
    // A negative index stands for a workspace id that is not in the stored order.
    int source; // index into the stored order A, B, C, D
    int target;
    // Holds indices into the order before the drop, so {1, 2, 0, 3} reads B, C, A, D.
    std::vector<int> order; // empty: nothing stored
};

void PrintTo(const ReorderRow &row, std::ostream *os)
{
    *os << row.name;
}

class Reorder : public DockDrops, public ::testing::WithParamInterface<ReorderRow>
{
};

TEST_P(Reorder, TheDraggedWorkspaceTakesTheTargetsPlace)
{
    const ReorderRow &row = GetParam();
    const QList<qint64> before = stored_order();
    // The indices of the rows have a meaning only for this starting order, so the test stops here
    // if it differs.
    ASSERT_EQ(before, (QList<qint64>{m_work, m_home, m_third, m_fourth}));
    QSignalSpy changed(&dock(), &KestruneDock::workspaces_changed);
    const qint64 source = row.source < 0 ? 999 : before[row.source];
    // Called directly, without drag events, so these rows judge the new order apart from finding
    // the button under the pointer.
    const bool stored = dock()._reorder_dock_workspace(source, before[row.target]);
    EXPECT_EQ(stored, !row.order.empty());
    QList<qint64> expected = before;
    if (!row.order.empty()) {
        expected.clear();
        for (int index : row.order)
            expected << before[index];
    }
    EXPECT_EQ(stored_order(), expected);
    // The signal has to be sent once for a stored change and not at all otherwise.
    EXPECT_EQ(changed.count(), stored ? 1 : 0);
}

// The source is taken out and put in at the index the target had before. A onto C: B, C, D remain
// and A goes to index 2, giving B, C, A, D. D onto B: A, B, C remain and D goes to index 1, giving
// A, D, B, C. So a drag to the right lands behind its target and one to the left lands before it.
INSTANTIATE_TEST_SUITE_P(Rows, Reorder,
                         ::testing::Values(ReorderRow{"a_onto_c", 0, 2, {1, 2, 0, 3}},
                                           ReorderRow{"d_onto_b", 3, 1, {0, 3, 1, 2}},
                                           ReorderRow{"b_onto_a", 1, 0, {1, 0, 2, 3}},
                                           ReorderRow{"c_onto_d", 2, 3, {0, 1, 3, 2}},
                                           ReorderRow{"onto_itself", 2, 2, {}},
                                           ReorderRow{"unknown_source", -1, 1, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockDrops, AWorkspaceDropReordersAndIsAcceptedAsAMove)
{
    QSignalSpy changed(&dock(), &KestruneDock::workspaces_changed);
    // The same case as the row a_onto_c, this time through the enter and drop events, so the order
    // and the reported action are checked together.
    const auto mime = mime_of({id_text(m_work), std::nullopt, {}});
    const Outcome outcome = drop(dock(), *mime, at(m_third));
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.action, Qt::MoveAction);
    EXPECT_EQ(stored_order(), (QList<qint64>{m_home, m_third, m_work, m_fourth}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DockDrops, AWorkspaceDropThatStoresNothingIsRefused)
{
    QSignalSpy changed(&dock(), &KestruneDock::workspaces_changed);
    const QList<qint64> before = stored_order();
    // An id unknown to the engine, then a workspace dropped onto its own button. Neither changes
    // the order, so neither may be reported as a finished move.
    for (const auto &[source, onto] : {std::pair<qint64, qint64>{999, m_home}, {m_home, m_home}}) {
        const auto mime = mime_of({id_text(source), std::nullopt, {}});
        const Outcome outcome = drop(dock(), *mime, at(onto));
        EXPECT_FALSE(outcome.accepted) << source;
        EXPECT_EQ(outcome.action, Qt::IgnoreAction);
    }
    // The source is valid here, but the toggle is no workspace button, so there is no target to
    // take a place from.
    const auto mime = mime_of({id_text(m_work), std::nullopt, {}});
    EXPECT_FALSE(drop(dock(), *mime, at_toggle()).accepted);
    // Checked after all three drops, so a change stored by one of them would show here.
    EXPECT_EQ(stored_order(), before);
    EXPECT_EQ(changed.count(), 0);
}

// ---- with the canvas -------------------------------------------------------

class CanvasDockDrops : public test::CanvasItemsFixture
{
protected:
    void SetUp() override
    {
        test::CanvasItemsFixture::SetUp();
        m_dock = m_canvas->dock();
        ASSERT_NE(m_dock, nullptr);
        // This link is the difference from DockDrops: through the canvas a drop can add items,
        // copy tiles and show a toast.
        ASSERT_EQ(m_dock->canvas(), m_canvas.get());
        m_dock->show();
        ASSERT_TRUE(test::run_events_until([&] { return m_dock->isVisible(); }));
        // Takes the first workspace other than the one the fixture works in. Its name is kept
        // because the toast quotes it.
        for (const core::Workspace &ws : engine().list_workspaces()) {
            if (*ws.id != m_workspace) {
                m_other = *ws.id;
                m_other_name = ws.name;
                break;
            }
        }
        // Zero still means none was found; the drops below need a second workspace.
        ASSERT_NE(m_other, 0);
    }

    QPoint at(qint64 workspace_id) { return centre_of(*m_dock, button_of(*m_dock, workspace_id)); }

    // The canvas hands out this pointer, and the fixture does not delete it.
    KestruneDock *m_dock = nullptr;
    qint64 m_other = 0;
    QString m_other_name;
};

TEST_F(CanvasDockDrops, FilesDroppedOnAButtonGoToThatWorkspaceOnce)
{
    const QString a = QDir(m_dir).filePath(QStringLiteral("a.txt"));
    const QString b = QDir(m_dir).filePath(QStringLiteral("b.txt"));
    ASSERT_TRUE(test::writeFile(a, "a"));
    ASSERT_TRUE(test::writeFile(b, "b"));
    // The workspace may hold items already, so the tests compare with this count and not with
    // fixed numbers.
    const int before = int(engine().get_desktop_items(m_other).size());
    const auto mime = mime_of({std::nullopt, std::nullopt, {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}});

    const Outcome first = drop(*m_dock, *mime, at(m_other));
    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(first.action, Qt::LinkAction);
    EXPECT_EQ(int(engine().get_desktop_items(m_other).size()), before + 2);

    // Both are there already: nothing added, nothing reported done.
    const Outcome again = drop(*m_dock, *mime, at(m_other));
    EXPECT_FALSE(again.accepted);
    EXPECT_EQ(again.action, Qt::IgnoreAction);
    // The same two paths were dropped twice, yet the count has risen by two and not by four.
    EXPECT_EQ(int(engine().get_desktop_items(m_other).size()), before + 2);
}

TEST_F(CanvasDockDrops, AFenceTileIsCopiedWithAToastAndAcceptedAsACopy)
{
    const QString report = QDir(m_dir).filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(test::writeFile(report, "%PDF"));
    const qint64 folder = *engine().create_virtual_folder(m_workspace, QStringLiteral("Docs")).id;
    ASSERT_TRUE(engine().link_path_to_virtual_folder(folder, report).has_value());
    const QList<core::FileRecord> entries = engine().get_files_in_virtual_folder(folder);
    // With exactly one entry in the folder, first() is sure to be the linked report.
    ASSERT_EQ(entries.size(), 1);
    // Folder 4 with entry 9 would give "4:9", the form that the dock reads back from a tile drag.
    const QByteArray payload = QByteArray::number(folder) + ':' + QByteArray::number(*entries.first().id);
    const auto mime = mime_of({std::nullopt, payload, {}});

    const Outcome first = drop(*m_dock, *mime, at(m_other));
    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(first.action, Qt::CopyAction);
    // The toast's title and message are compared as one text joined by a line break, with the
    // file's full name and the target workspace's name filled in.
    EXPECT_EQ(m_canvas->toasts().text(),
              QStringLiteral("Copied to Workspace\nCopied 'report.pdf' to '%1'.").arg(m_other_name));

    // A removed entry: accepted as a copy, nothing changes.
    const int items = int(engine().get_desktop_items(m_other).size());
    // The folder is real and the payload reads well, so the enter is accepted; just the entry
    // cannot be found.
    const auto gone = mime_of({std::nullopt, QByteArray::number(folder) + ":999999", {}});
    const Outcome missing = drop(*m_dock, *gone, at(m_other));
    EXPECT_TRUE(missing.accepted);
    EXPECT_EQ(int(engine().get_desktop_items(m_other).size()), items);
}

} // namespace
} // namespace kestrune

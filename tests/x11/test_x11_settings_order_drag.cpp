// The settings window's workspace order on a real X server with a window
// manager: a row dragged by a real mouse goes through Qt's own drag and
// drop inside the list, and the order handler runs once for it.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/windows.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "x11/step_pacer.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;

class QuietLogin final : public platform::WindowsIntegration
{
public:
    bool is_autostart_enabled() override { return false; }
    void set_autostart_async(bool) override {}
};

class X11SettingsOrderDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("x11-settings-order"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        core::VirtualEngine engine(m_db);
        // Clears whatever rows exist once the engine is built, so the list holds just the four
        // created below; the row count and row indexes in the test rely on that.
        m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
        for (const char *name : {"Alpha", "Beta", "Gamma", "Delta"})
            m_ids << *engine.create_workspace(QString::fromLatin1(name)).id;
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    // The dialog gets this by address; as a fixture member it outlives the dialog, which is local
    // to the test body.
    QuietLogin m_login;
    QList<qint64> m_ids;
};

TEST_F(X11SettingsOrderDrag, ARowDraggedToTheTopRunsTheOrderHandlerOnce)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ui::dialogs::DockSettingsDialog dialog(m_db, nullptr, m_dir + QStringLiteral("/backups"), &m_login);
    dialog.setModal(false);
    dialog.resize(980, 680);
    dialog.show();
    dialog._select_category(QStringLiteral("workspaces"));
    ASSERT_TRUE(wait_until([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
    QListWidget *list = dialog.ws_order_list;
    ASSERT_EQ(list->count(), 4);
    ASSERT_TRUE(wait_until([&] { return list->isVisible() && list->viewport()->height() > 0; }));

    dialog.rad_startup_specific->setChecked(true);
    // Index 2 is Gamma, the row dragged later. It is chosen before the counters are connected, so
    // this setup cannot add to them.
    dialog.combo_startup_ws->setCurrentIndex(2);
    int moves = 0;
    int rebuilds = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsMoved, list, [&] { ++moves; });
    // Each rebuild of the start-up list starts by clearing it.
    QAbstractItemModel *startup_model = dialog.combo_startup_ws->model();
    QObject::connect(startup_model, &QAbstractItemModel::rowsRemoved, list, [&] { ++rebuilds; });
    QObject::connect(startup_model, &QAbstractItemModel::modelReset, list, [&] { ++rebuilds; });

    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    // Places are read when each step runs: the window manager may still
    // move the window after it shows.
    const auto row_point = [&](int row, int dy) {
        const QRect rect = list->visualItemRect(list->item(row));
        return list->viewport()->mapToGlobal(QPoint(rect.center().x(), rect.top() + dy));
    };
    // Filled in by the first step, so both are still null points while the step list is being
    // built.
    QPoint from;
    QPoint to;
    // Qt starts a drag only after the pressed mouse has travelled its start distance; with a
    // distance of 10 this first move covers 14 pixels.
    const int drag_distance = QApplication::startDragDistance() + 4;
    std::vector<std::function<void()>> steps{[&] {
                                                 from = row_point(2, 14);
                                                 // Four pixels below the top edge of row 0, near
                                                 // enough to the edge for the drop to land above that
                                                 // row instead of on it.
                                                 to = row_point(0, 4);
                                                 mouse.move_to(from);
                                             },
                                             [&] { mouse.button(true); },
                                             [&] { mouse.move_to(from - QPoint(0, drag_distance)); }};
    // Multiplying before dividing makes step 6 land exactly on the target: for a height difference
    // of -60 the offsets are -10, -20 and so on to -60.
    for (int step = 1; step <= 6; ++step)
        steps.push_back([&, step] { mouse.move_to(from + (to - from) * step / 6); });
    steps.push_back([&] { mouse.move_to(to); });
    steps.push_back([&] { mouse.button(false); });
    test::StepPacer pacer(mouse, std::move(steps));
    ASSERT_TRUE(wait_until([&] { return pacer.done() && moves > 0; }))
        << "no move arrived; from " << from.x() << "," << from.y() << " to " << to.x() << "," << to.y();
    // The drop ran inside the drag; let the drag's end be delivered too.
    ASSERT_TRUE(wait_until([&] { return QApplication::mouseButtons() == Qt::NoButton; }));

    // The wait above ends at the first move, so the exact count is what catches a second one.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(rebuilds, 1);
    QList<qint64> order;
    for (int row = 0; row < list->count(); ++row)
        order << list->item(row)->data(Qt::UserRole).toLongLong();
    EXPECT_EQ(order, (QList<qint64>{m_ids[2], m_ids[0], m_ids[1], m_ids[3]}));
    // The selection follows the workspace, not the position: Gamma stays chosen while its index
    // goes from 2 to 0.
    EXPECT_EQ(dialog.combo_startup_ws->currentData().toLongLong(), m_ids[2]);
    EXPECT_EQ(dialog.combo_startup_ws->currentIndex(), 0);
    EXPECT_EQ(dialog.lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));
    EXPECT_EQ(list->count(), 4);
}

} // namespace
} // namespace kestrune

// The canvas's construction on a real database file: what it builds, the
// state it leaves, its shortcuts, its deferred work, the Save-As hand-over
// across threads and the wallpaper picture decoded off the GUI thread.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "support/event_wait.h"
#include "support/logs/category_log.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/glass_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRubberBand>
#include <QShortcut>
#include <QThread>
#include <QTimer>

#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::VirtualEngine;

// Runs the event loop until `done` or five seconds have passed.
bool wait_until(const std::function<bool()> &done)
{
    return test::run_events_until(done, 5000);
}

class CanvasConstruction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-construction"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
    }

    KestruneCanvas &build()
    {
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        return *m_canvas;
    }

    void sql(const QString &statement)
    {
        m_db->transaction([&](core::Connection &conn) { conn.execute(statement); });
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

TEST_F(CanvasConstruction, TheQtClassNameIsExactlyKestruneCanvas)
{
    KestruneCanvas &canvas = build();
    EXPECT_STREQ(canvas.metaObject()->className(), "KestruneCanvas");
    EXPECT_NE(dynamic_cast<ui::CanvasGlassSource *>(&canvas), nullptr);
    ASSERT_NE(canvas.glass_active_workspace(), nullptr);
    EXPECT_EQ(*canvas.glass_active_workspace(), canvas.active_workspace());
}

TEST_F(CanvasConstruction, AnEmptyWorkspacesTableGivesTheAdminWorkspace)
{
    sql(QStringLiteral("DELETE FROM workspace_desktop_items"));
    sql(QStringLiteral("DELETE FROM workspaces"));
    KestruneCanvas &canvas = build();
    EXPECT_EQ(canvas.active_workspace().name, QStringLiteral("Admin"));
    EXPECT_TRUE(canvas.active_workspace().id.has_value());
}

TEST_F(CanvasConstruction, LeavesTheStateTheProgramStartsFrom)
{
    VirtualEngine engine(m_db);
    engine.record_file_change_event(QStringLiteral("missing"), QStringLiteral("/tmp/a"), QString(), QString(),
                                    QString(), {}, {}, nullptr, false);
    engine.record_file_change_event(QStringLiteral("missing"), QStringLiteral("/tmp/b"), QString(), QString(),
                                    QString(), {}, {}, nullptr, false);
    const qint64 stored = engine.get_unread_or_unresolved_count();
    ASSERT_EQ(stored, 2);

    KestruneCanvas &canvas = build();

    ASSERT_NE(canvas.dock(), nullptr);
    EXPECT_EQ(canvas.dock()->canvas(), &canvas);
    EXPECT_TRUE(canvas.dock()->isVisible());
    EXPECT_EQ(canvas.dock()->parent(), nullptr);
    EXPECT_FALSE(canvas.isVisible());
    ASSERT_NE(canvas.toasts().widget(), nullptr);
    EXPECT_TRUE(canvas.toasts().widget()->isHidden());
    EXPECT_EQ(canvas.toasts().widget()->parent(), &canvas);
    EXPECT_EQ(canvas.changes()._history_popover(), nullptr);
    EXPECT_EQ(canvas.dock()->changes_badge_count(), stored);
    EXPECT_TRUE(canvas.desktop_states().virtual_desktop_active());
    EXPECT_FALSE(canvas.desktop_states().minimized_to_tray());
    EXPECT_FALSE(canvas.changes()._watcher_started());
    EXPECT_TRUE(canvas.changes()._watcher_init_timer()->isActive());
    EXPECT_TRUE(canvas.changes()._watcher_init_timer()->isSingleShot());
    EXPECT_EQ(canvas.changes()._watcher_init_timer()->interval(), 1200);
    EXPECT_FALSE(canvas.changes()._watcher_sync_timer()->isActive());
    EXPECT_TRUE(canvas.changes()._watcher_sync_timer()->isSingleShot());
    EXPECT_TRUE(canvas.painter().cached_pixmap().isNull());
    EXPECT_TRUE(canvas.painter().cached_pixmap_path().isEmpty());
    EXPECT_EQ(canvas.painter().wallpaper().retry_cooldown_sec(), 30.0);
    EXPECT_FALSE(canvas.changes().save_as_monitor()->watching());
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), 0);
    EXPECT_EQ(canvas.changes().target_sync()->reload_debounce_ms(), 300);
    EXPECT_EQ(canvas.changes().target_sync()->delete_pair_window_sec(), 2.5);
    EXPECT_EQ(canvas.changes().target_sync()->parent(), &canvas);
    EXPECT_TRUE(canvas._rubber_band()->isHidden());
    EXPECT_TRUE(canvas.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(canvas.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(canvas.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(canvas.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(canvas.acceptDrops());
    EXPECT_EQ(canvas.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(canvas.contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(canvas.hasMouseTracking());
    const QList<core::DesktopItem> items = VirtualEngine(m_db).get_desktop_items(*canvas.active_workspace().id);
    EXPECT_EQ(canvas._icon_widgets().size(), items.size());
}

TEST_F(CanvasConstruction, EditingShortcutsWorkOnlyWithTheFocusInside)
{
    KestruneCanvas &canvas = build();
    struct Row
    {
        const char *name;
        QShortcut *shortcut;
        QKeySequence key;
        Qt::ShortcutContext context;
    };
    const Row rows[] = {
        {"esc", canvas.shortcuts().shortcut_esc(), QKeySequence(Qt::Key_Escape), Qt::WindowShortcut},
        {"delete", canvas.shortcuts().shortcut_delete(), QKeySequence(Qt::Key_Delete), Qt::WidgetWithChildrenShortcut},
        {"backspace", canvas.shortcuts().shortcut_backspace(), QKeySequence(Qt::Key_Backspace), Qt::WidgetWithChildrenShortcut},
        {"f2", canvas.shortcuts().shortcut_f2(), QKeySequence(Qt::Key_F2), Qt::WidgetWithChildrenShortcut},
        {"select_all", canvas.shortcuts().shortcut_select_all(), QKeySequence(QStringLiteral("Ctrl+A")),
         Qt::WidgetWithChildrenShortcut},
        {"undo", canvas.shortcuts().shortcut_undo(), QKeySequence(QKeySequence::Undo), Qt::WidgetWithChildrenShortcut},
    };
    for (const Row &row : rows) {
        ASSERT_NE(row.shortcut, nullptr) << row.name;
        EXPECT_EQ(row.shortcut->key(), row.key) << row.name;
        EXPECT_EQ(row.shortcut->context(), row.context) << row.name;
        EXPECT_EQ(row.shortcut->parent(), &canvas) << row.name;
    }
}

TEST_F(CanvasConstruction, TwentyTwoNavigationShortcutsDigitByDigit)
{
    KestruneCanvas &canvas = build();
    QStringList expected;
    for (int digit = 1; digit <= 9; ++digit)
        expected << QStringLiteral("Ctrl+Shift+%1").arg(digit) << QStringLiteral("Ctrl+%1").arg(digit);
    expected << QStringLiteral("Ctrl+Shift+Left") << QStringLiteral("Ctrl+Shift+Right")
             << QStringLiteral("Ctrl+Shift+T") << QStringLiteral("Ctrl+Shift+F5");

    const QList<QShortcut *> &shortcuts = canvas.shortcuts()._workspace_shortcuts();
    ASSERT_EQ(shortcuts.size(), 22);
    QStringList keys;
    for (QShortcut *shortcut : shortcuts) {
        keys << shortcut->key().toString(QKeySequence::PortableText);
        EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
    }
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(shortcuts[20], canvas.shortcuts().shortcut_on_top());
    EXPECT_EQ(shortcuts[21], canvas.shortcuts().shortcut_restart());
}

TEST_F(CanvasConstruction, ControlTwoAndControlShiftTwoBothSelectTheSecondWorkspace)
{
    KestruneCanvas &canvas = build();
    const QList<core::Workspace> workspaces = VirtualEngine(m_db).list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const QList<QShortcut *> &shortcuts = canvas.shortcuts()._workspace_shortcuts();
    ASSERT_EQ(shortcuts.size(), 22);
    for (const int position : {2, 3}) { // Ctrl+Shift+2, then Ctrl+2
        canvas.navigator()._switch_to_workspace(*workspaces[0].id);
        Q_EMIT shortcuts[position]->activated();
        EXPECT_EQ(canvas.active_workspace().id, workspaces[1].id)
            << shortcuts[position]->key().toString().toStdString();
    }
}

TEST_F(CanvasConstruction, DigitShortcutsDoNothingBeyondTheWorkspaceList)
{
    const QList<core::Workspace> workspaces = VirtualEngine(m_db).list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    for (qsizetype index = 1; index < workspaces.size(); ++index)
        VirtualEngine(m_db).delete_workspace(*workspaces[index].id);
    KestruneCanvas &canvas = build();
    const auto before = canvas.active_workspace();
    Q_EMIT canvas.shortcuts()._workspace_shortcuts()[3]->activated();
    EXPECT_EQ(canvas.active_workspace(), before);
    EXPECT_FALSE(canvas.isVisible());
}

struct PlatformRow
{
    const char *name;
    std::optional<QByteArray> value;
    bool prewarm;
};

void PrintTo(const PlatformRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasDeferredWork : public CanvasConstruction, public ::testing::WithParamInterface<PlatformRow>
{
};

TEST_P(CanvasDeferredWork, PrewarmIsSkippedOnlyUnderExactlyOffscreen)
{
    const PlatformRow &row = GetParam();
    test::ScopedEnv platform("QT_QPA_PLATFORM", row.value);
    KestruneCanvas &canvas = build();
    const auto &shots = canvas._scheduled_single_shots();
    ASSERT_TRUE(shots.count(QStringLiteral("_sync_explorer_menu")));
    EXPECT_EQ(shots.at(QStringLiteral("_sync_explorer_menu")), 1500);
    EXPECT_EQ(canvas.changes()._watcher_init_timer()->interval(), 1200);
    const auto prewarm = shots.find(QStringLiteral("_prewarm_workspace_wallpapers_async"));
    EXPECT_EQ(prewarm != shots.end(), row.prewarm);
    if (prewarm != shots.end()) {
        EXPECT_EQ(prewarm->second, 900);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasDeferredWork,
                         ::testing::Values(PlatformRow{"offscreen", QByteArray("offscreen"), false},
                                           PlatformRow{"capitalised", QByteArray("Offscreen"), true},
                                           PlatformRow{"xcb", QByteArray("xcb"), true},
                                           PlatformRow{"empty", QByteArray(""), true},
                                           PlatformRow{"unset", std::nullopt, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasConstruction, AReloadSynchronisesTheWatcherOnlyOnceItHasStarted)
{
    KestruneCanvas &canvas = build();
    const qint64 ws = *canvas.active_workspace().id;
    const qsizetype before = canvas._icon_widgets().size();
    VirtualEngine(m_db).add_desktop_item(ws, QStringLiteral("FILE"), QStringLiteral("new.txt"), m_dir + "/new.txt");

    Q_EMIT canvas.changes().target_sync()->reload_needed();
    EXPECT_EQ(canvas._icon_widgets().size(), before + 1) << "reloaded";
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), 0) << "the watcher has not started";

    // The 1200 ms start, without waiting for it.
    canvas.changes()._start_target_watcher();
    EXPECT_TRUE(canvas.changes()._watcher_started());
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), 1);
    EXPECT_TRUE(canvas.changes().target_sync()->reconcile_started());

    Q_EMIT canvas.changes().target_sync()->reload_needed();
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), 2);

    // A workspace switch reloads without it.
    const QList<core::Workspace> workspaces = VirtualEngine(m_db).list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    canvas.navigator()._switch_to_workspace(*workspaces[1].id);
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), 2);
}

TEST_F(CanvasConstruction, WatcherFailuresAreLoggedAndSwallowed)
{
    KestruneCanvas &canvas = build();
    canvas.changes().target_sync()->_set_fault([](const char *step) { throw std::runtime_error(step); });
    test::CategoryLog log("kestrune.ui.desktop.canvas");
    canvas.changes()._start_target_watcher();
    EXPECT_TRUE(canvas.changes()._watcher_started());
    EXPECT_FALSE(canvas.changes().target_sync()->reconcile_started());
    // The error's kind, then (for the reconcile) its message.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("debug: Could not sync target watcher: std::runtime_error"),
                                        QStringLiteral("warning: Startup reconcile skipped: std::runtime_error: reconcile")}));
}

TEST_F(CanvasConstruction, WatcherSyncIsScheduledOnlyOnceStartedAndStopsWithTheCanvas)
{
    KestruneCanvas &canvas = build();
    canvas.outside_items()._schedule_watcher_sync();
    EXPECT_FALSE(canvas.changes()._watcher_sync_timer()->isActive()) << "before the start it does nothing";
    canvas.changes()._start_target_watcher();
    canvas.outside_items()._schedule_watcher_sync(60);
    EXPECT_TRUE(canvas.changes()._watcher_sync_timer()->isActive());
    EXPECT_EQ(canvas.changes()._watcher_sync_timer()->interval(), 60);

    canvas.close();
    EXPECT_FALSE(canvas.changes()._watcher_sync_timer()->isActive());
    const int syncs = canvas.changes().target_sync()->sync_count();
    // A reload after close must not start watching again.
    Q_EMIT canvas.changes().target_sync()->reload_needed();
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), syncs);
    EXPECT_FALSE(canvas.dock()->isVisible());
}

TEST_F(CanvasConstruction, SaveAsReportsArriveQueuedOnTheGuiThread)
{
    KestruneCanvas &canvas = build();
    struct Received
    {
        QString path;
        qint64 workspace;
        qint64 folder;
        QThread *thread;
    };
    QList<Received> received;
    QObject::connect(&canvas, &KestruneCanvas::sig_new_file_saved, &canvas,
                     [&](const QString &path, qint64 ws, qint64 vf) {
                         received << Received{path, ws, vf, QThread::currentThread()};
                     });
    const auto callback = canvas.changes()._save_as_callback();
    ASSERT_TRUE(callback);
    std::unique_ptr<QThread> watcher(QThread::create([&] {
        callback(QStringLiteral("/docs/none.txt"), 3, std::nullopt);
        callback(QStringLiteral("/docs/zero.txt"), 3, 0);
        callback(QStringLiteral("/docs/seven.txt"), 4, 7);
    }));
    watcher->start();
    ASSERT_TRUE(watcher->wait(5000));
    EXPECT_TRUE(received.isEmpty()) << "delivered through the event loop";

    ASSERT_TRUE(wait_until([&] { return received.size() == 3; }));
    const QList<std::tuple<QString, qint64, qint64>> expected{
        {QStringLiteral("/docs/none.txt"), 3, 0}, {QStringLiteral("/docs/zero.txt"), 3, 0},
        {QStringLiteral("/docs/seven.txt"), 4, 7}};
    for (qsizetype index = 0; index < 3; ++index) {
        EXPECT_EQ(std::tuple(received[index].path, received[index].workspace, received[index].folder),
                  expected[index]);
        EXPECT_EQ(received[index].thread, QCoreApplication::instance()->thread());
    }
}

TEST_F(CanvasConstruction, AnImageWallpaperIsCoverFittedOffTheGuiThread)
{
    // Three bands; the cover fit of a 3:1 picture to the (square) offscreen
    // screen keeps the middle one.
    QImage picture(300, 100, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::green);
    painter.fillRect(200, 0, 100, 100, Qt::blue);
    painter.end();
    const QString path = m_dir + QStringLiteral("/bands.png");
    ASSERT_TRUE(picture.save(path));
    const qint64 ws = *VirtualEngine(m_db).get_active_workspace().id;
    VirtualEngine(m_db).update_workspace_wallpaper(ws, QStringLiteral("IMAGE"), path);

    KestruneCanvas &canvas = build();
    canvas.show();
    ASSERT_EQ(canvas.width(), canvas.height()) << "the offscreen screen is square";
    EXPECT_TRUE(canvas.painter().cached_pixmap().isNull()) << "the picture is not decoded on the GUI thread";
    ASSERT_TRUE(wait_until([&] {
        canvas.repaint();
        return !canvas.painter().cached_pixmap().isNull();
    }));
    EXPECT_EQ(canvas.painter().cached_pixmap_path(), path);
    EXPECT_EQ(canvas.painter().cached_pixmap().size(), canvas.size());
    const QImage shown = canvas.painter().cached_pixmap().toImage();
    EXPECT_EQ(QColor(shown.pixel(canvas.width() / 2, canvas.height() / 2)), QColor(Qt::green));
    EXPECT_EQ(QColor(shown.pixel(canvas.width() / 10, 2)), QColor(Qt::green));
    EXPECT_EQ(canvas.glass_cached_pixmap_path(), path);
}

TEST_F(CanvasConstruction, AFetchedWallpaperArrivesQueuedAndAFailedOneWaitsForTheCooldown)
{
    KestruneCanvas &canvas = build();
    const qint64 ws = *canvas.active_workspace().id;
    // A result is applied only while the workspace still names that picture.
    VirtualEngine(m_db).update_workspace_wallpaper(ws, QStringLiteral("IMAGE"),
                                                   QStringLiteral("builtin://kestrune_fetched.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = m_dir + QStringLiteral("/kestrune_fetched.png");
    ASSERT_TRUE(picture.save(path));

    std::unique_ptr<QThread> worker(QThread::create([&] {
        Q_EMIT canvas._wallpaper_resolved(ws, QStringLiteral("missing.jpg"), QString());
        Q_EMIT canvas._wallpaper_resolved(ws, QStringLiteral("kestrune_fetched.png"), path);
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(canvas.painter().wallpaper().failed_retry_after().isEmpty()) << "delivered through the event loop";

    ASSERT_TRUE(wait_until([&] { return canvas.active_workspace().wallpaper_value == path; }));
    EXPECT_EQ(canvas.active_workspace().wallpaper_type, QStringLiteral("IMAGE"));
    EXPECT_EQ(VirtualEngine(m_db).get_workspace(ws)->wallpaper_value, path);
    EXPECT_EQ(canvas.painter().wallpaper().resolved_paths().value(path), path);
    ASSERT_TRUE(canvas.painter().wallpaper().failed_retry_after().contains(QStringLiteral("missing.jpg")));
    EXPECT_FALSE(canvas.painter().wallpaper().failed_retry_after().contains(QStringLiteral("kestrune_fetched.png")));
    EXPECT_GE(canvas.painter().wallpaper().failed_retry_after().value(QStringLiteral("missing.jpg")), 30.0)
        << "now plus the 30 s cooldown on a monotonic clock";
}

TEST(CanvasWallpaperLoaders, NeedNoCanvas)
{
    const QString dir = test::makeTempDir(QStringLiteral("canvas-loaders"));
    QImage picture(40, 80, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    const QString path = dir + QStringLiteral("/tall.png");
    ASSERT_TRUE(picture.save(path));

    const std::optional<QImage> image = kestrune::ui::desktop::WallpaperPainter::_load_scaled_wallpaper_image(path, 120, 60);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(120, 60));
    const std::optional<QPixmap> pixmap = kestrune::ui::desktop::WallpaperPainter::_load_scaled_wallpaper_pixmap(path, 30, 30);
    ASSERT_TRUE(pixmap.has_value());
    EXPECT_EQ(pixmap->size(), QSize(30, 30));

    EXPECT_FALSE(kestrune::ui::desktop::WallpaperPainter::_load_scaled_wallpaper_image(dir + QStringLiteral("/absent.png"), 10, 10));
    EXPECT_FALSE(kestrune::ui::desktop::WallpaperPainter::_load_scaled_wallpaper_image(path, 0, 10));
    EXPECT_FALSE(kestrune::ui::desktop::WallpaperPainter::_load_scaled_wallpaper_image(QStringLiteral("//server/share/x.png"), 10, 10));
}

TEST(CanvasModule, InvalidNameCharacters)
{
    using ui::desktop::INVALID_NAME_CHARS;
    EXPECT_EQ(INVALID_NAME_CHARS.size(), 9);
    EXPECT_EQ(INVALID_NAME_CHARS, QStringView(u"\\/:*?\"<>|"));
    for (const QChar allowed : {QChar('.'), QChar('-'), QChar(' ')})
        EXPECT_FALSE(INVALID_NAME_CHARS.contains(allowed)) << allowed.toLatin1();
    EXPECT_EQ(ui::desktop::KestruneToast::_SHADOW_MARGIN, 6);
}

TEST_F(CanvasConstruction, ToggleDesktopIsOneOperationUnderBothNames)
{
    KestruneCanvas &canvas = build();
    canvas.show();
    canvas.desktop_states().toggle_desktop();
    EXPECT_FALSE(canvas.isVisible());
    EXPECT_FALSE(canvas.dock()->is_virtual_desktop_visible());
    canvas.desktop_states().toggle_desktop();
    EXPECT_TRUE(canvas.isVisible());
    EXPECT_TRUE(canvas.dock()->is_virtual_desktop_visible());
}

TEST_F(CanvasConstruction, TrayHidesCanvasDockAndToastTogether)
{
    KestruneCanvas &canvas = build();
    canvas.show();
    canvas.show_toast(QStringLiteral("Hello"), QStringLiteral("there"));
    canvas.desktop_states().minimize_to_tray();
    EXPECT_FALSE(canvas.isVisible());
    EXPECT_FALSE(canvas.dock()->isVisible());
    EXPECT_TRUE(canvas.toasts().widget()->isHidden());
    EXPECT_TRUE(canvas.desktop_states().minimized_to_tray());
    EXPECT_TRUE(canvas.dock()->_is_minimized_to_tray());
    EXPECT_FALSE(canvas.desktop_states().virtual_desktop_active());
    Q_EMIT canvas.dock()->toggle_virtual_desktop();
    EXPECT_TRUE(canvas.isVisible());
    EXPECT_FALSE(canvas.desktop_states().minimized_to_tray());
}

TEST_F(CanvasConstruction, AConstructorThatFailsAfterTheDockTakesTheDockWithIt)
{
    QPointer<QWidget> dock;
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook([&](KestruneCanvas &canvas) {
        dock = canvas.dock();
        throw std::runtime_error("the first load failed");
    });
    EXPECT_THROW(build(), std::runtime_error);
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook(nullptr);
    EXPECT_TRUE(dock.isNull()) << "the dock of a failed canvas stays on screen";
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
}

// The glass finds the shown canvas by its class name and cuts its backdrop
// out of the wallpaper the canvas shows; a hidden canvas is never used.
TEST_F(CanvasConstruction, TheGlassTakesItsBackdropFromTheShownCanvas)
{
    VirtualEngine engine(m_db);
    const qint64 workspace = *engine.get_active_workspace().id;
    engine.update_workspace_wallpaper(workspace, QStringLiteral("COLOR"), QStringLiteral("#3366CC"));
    KestruneCanvas &canvas = build();
    EXPECT_EQ(ui::_find_canvas(), nullptr) << "built hidden";

    canvas.show();
    ASSERT_EQ(ui::_find_canvas(), &canvas);
    const QRect area(canvas.mapToGlobal(QPoint(0, 0)), canvas.size());
    const std::shared_ptr<ui::Backdrop> backdrop =
        ui::desktop_backdrop(QRect(area.topLeft() + QPoint(100, 40), QSize(300, 200)));
    const auto *cropped = dynamic_cast<const ui::CroppedBackdrop *>(backdrop.get());
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->origin(), QPoint(100, 40));
    ASSERT_EQ(cropped->sheet()->raw_small.size(), QSize(16, 16));
    EXPECT_EQ(cropped->sheet()->raw_small.pixelColor(8, 8), QColor(0x33, 0x66, 0xCC));

    canvas.hide();
    EXPECT_EQ(ui::_find_canvas(), nullptr);
}

} // namespace
} // namespace kestrune

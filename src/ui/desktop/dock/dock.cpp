// The dock window: its fields and settings at start, the window set-up, the
// two-page widget tree (the bar or the collapsed tab) and the close.

#include "ui/desktop/dock/dock.h"

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/sharing/import_reader.h"
#include "core/web/web_icons.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/desktop/dock/shared/dock_host.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

namespace kestrune::ui {

// Builds the dock's hidden window and tears it down again. The constructor reads the stored
// settings into fields first, because the window set-up and the widget tree are made from them. It
// then fills the bar through refresh_dock and creates the timers that drive stacking and update
// checks. Entry points from timers, animations and the context menu go through core::guard_entry
// under this logging category. closeEvent and the destructor both detach the application-wide
// event filter, since a closed dock can live on before it is deleted.
Q_LOGGING_CATEGORY(lcDock, "kestrune.ui.desktop.dock")

namespace {

constexpr int kGlassFadeMs = 260;
constexpr int kZorderIntervalMs = 200;
// Twelve hours: 12 * 60 * 60 * 1000 = 43,200,000 ms, which fits the int that QTimer::setInterval
// takes.
constexpr int kUpdateCheckIntervalMs = 12 * 60 * 60 * 1000;
constexpr int kStartupUpdateDelayMs = 8000;
constexpr int kThumbnailPrewarmDelayMs = 600;

const QString kTrue = QStringLiteral("true");
const QString kTransparentSheet = QStringLiteral("background: transparent; border: none;");

} // namespace

// Members are initialised in the order the header declares them, so m_db has taken over the
// pointer before the engine and the backup manager copy it. db_manager is empty from then on; use
// m_db in the body.
KestruneDock::KestruneDock(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent)
    : QWidget(parent)
    , m_db(std::move(db_manager))
    , m_engine(std::make_unique<core::VirtualEngine>(m_db))
    , m_backup_mgr(std::make_unique<core::BackupManager>(m_db))
    , m_import_reader(std::make_unique<core::ImportFileReader>())
    , m_win(platform::create_platform_integration())
    , m_screens(desktop::canvas_screens())
{
    setObjectName(QStringLiteral("KestruneDock"));
    m_active_workspace = m_engine->get_active_workspace();
    setAcceptDrops(true);

    m_dock_theme = m_db->get_setting(QStringLiteral("dock_theme"), QStringLiteral("liquid_glass")).value_or(QString());
    // Runs before any widget of the dock exists, so the capsule and buttons built below start
    // under the stored theme.
    if (styles::set_active_theme(m_dock_theme))
        retheme_all();

    m_glass_anim = new QVariantAnimation(this);
    m_glass_anim->setStartValue(0.0);
    m_glass_anim->setEndValue(1.0);
    m_glass_anim->setDuration(kGlassFadeMs);
    // OutCubic starts fast and settles slowly: halfway through, at 130 ms, the value is already 1
    // - 0.5^3 = 0.875.
    m_glass_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_glass_anim, &QVariantAnimation::valueChanged, this,
            core::guard_entry(lcDock(), "dock glass fade", [this](const QVariant &value) { _on_glass_fade(value.toDouble()); }));
    connect(m_glass_anim, &QVariantAnimation::finished, this,
            core::guard_entry(lcDock(), "dock glass fade end", [this] { _end_glass_fade(); }));

    // Only the exact stored text switches a behaviour on.
    m_dock_density = m_db->get_setting(QStringLiteral("dock_density"), QStringLiteral("standard")).value_or(QString());
    m_is_icon_only = m_dock_density == QStringLiteral("icon_only");
    // The getter returns an optional, and an empty one never equals a string, so a missing value
    // reads as off. So does a stored "True" or "1".
    m_is_auto_hide_enabled = m_db->get_setting(QStringLiteral("dock_autohide"), QStringLiteral("false")) == kTrue;
    m_is_always_on_top = m_db->get_setting(QStringLiteral("dock_always_on_top"), QStringLiteral("false")) == kTrue;
    // The one switch here that defaults to on: without a stored value the dock is locked in the
    // centre.
    m_is_lock_center_enabled = m_db->get_setting(QStringLiteral("dock_lock_center"), kTrue) == kTrue;

    // Comes before refresh_dock, which builds the workspace buttons from the stored workspaces and
    // so picks up the repaired icons.
    repair_workspace_icons();
    // These calls depend on their order: the window flags need m_is_always_on_top, and
    // refresh_dock needs the capsule row that _init_ui creates.
    _configure_window();
    _init_ui();
    _setup_auto_hide_timers();
    refresh_dock();

    // Created and connected here but not started, unlike the update timers below. refresh_dock has
    // already run by now, so code it reaches can meet this pointer while it is still null.
    m_zorder_timer = new QTimer(this);
    m_zorder_timer->setInterval(kZorderIntervalMs);
    connect(m_zorder_timer, &QTimer::timeout, this,
            core::guard_entry(lcDock(), "dock native z-order", [this] { _update_native_desktop_zorder(); }));
    _setup_native_foreground_hook();
    _sync_autohide_event_filter();
    _listen_for_unheard_restores();

    // Not bound to the dock: the thumbnails are wanted even when the dock
    // has gone by then.
    QTimer::singleShot(kThumbnailPrewarmDelayMs, qApp,
                       core::guard_entry(lcDock(), "wallpaper thumbnail prewarm", [] { prewarm_wallpaper_thumbnails_async(); }));
    core::set_favicon_fetching_enabled(m_db->get_setting(QStringLiteral("fetch_web_icons_online"), kTrue) == kTrue);

    m_update_check_timer = new QTimer(this);
    m_update_check_timer->setInterval(kUpdateCheckIntervalMs);
    connect(m_update_check_timer, &QTimer::timeout, this,
            core::guard_entry(lcDock(), "dock update check", [this] { _check_updates_silently(); }));
    // Both update timers start together, so checks fall due 8 s after the start and then at 12 h,
    // 24 h and so on, counted from the start and not from the first check.
    m_startup_update_timer = new QTimer(this);
    m_startup_update_timer->setSingleShot(true);
    m_startup_update_timer->setInterval(kStartupUpdateDelayMs);
    connect(m_startup_update_timer, &QTimer::timeout, this,
            core::guard_entry(lcDock(), "dock first update check", [this] { _check_updates_silently(); }));
    m_update_check_timer->start();
    m_startup_update_timer->start();
}

KestruneDock::~KestruneDock()
{
    // Done while the members still exist; they are destroyed after this body.
    release_update_check();
    // The application keeps no filter pointing at a dock that is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

DockHost *KestruneDock::canvas() const
{
    // m_canvas is a plain pointer that nothing clears when the canvas goes, so the guarded QObject
    // side decides whether it may still be handed out. Read the host through this method, not the
    // field.
    return m_canvas_object ? m_canvas : nullptr;
}

void KestruneDock::set_canvas(DockHost *canvas)
{
    // The host is a widget (the canvas); one that is no QObject counts as
    // none, since the dock could not tell when it goes.
    m_canvas = canvas;
    // A cast across to a sibling base class, resolved at run time; a null canvas gives null here
    // too.
    m_canvas_object = dynamic_cast<QObject *>(canvas);
}

void KestruneDock::repair_workspace_icons()
{
    try {
        // Called from the constructor, where an escaping exception would leave no dock at all; old
        // icons are the smaller loss.
        m_engine->repair_workspace_icons();
    } catch (const std::exception &) {
        // The write block has rolled back and logged it; the old icons stay.
    }
}

void KestruneDock::_configure_window()
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool;
    if (m_is_always_on_top)
        flags |= Qt::WindowStaysOnTopHint;
    // The window is not shown yet, so setting the flags maps nothing.
    setWindowFlags(flags);
    // Set before the native window exists: on X11 the visual that carries the alpha channel is
    // chosen when the window is created.
    setAttribute(Qt::WA_TranslucentBackground);
    keep_window_shaped(this);
    // macOS hides tool windows when the application loses activation; this keeps the dock on show.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setAttribute(Qt::WA_NoSystemBackground);
    setStyleSheet(kTransparentSheet);
    setFixedHeight(DOCK_BAR_HEIGHT);
    // With this policy Qt emits the signal below instead of calling contextMenuEvent, with the
    // position in dock coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcDock(), "dock context menu", [this](const QPoint &pos) { _show_dock_context_menu(pos); }));
}

void KestruneDock::_init_ui()
{
    setStyleSheet(FLUENT_TOOLTIP_STYLESHEET + QLatin1Char('\n') + kTransparentSheet);
    install_smooth_corners(this);

    m_root_layout = new QStackedLayout(this);
    m_root_layout->setContentsMargins(0, 0, 0, 0);
    // One page shows at a time, so the bar and the tab replace each other in the same window.
    m_root_layout->setStackingMode(QStackedLayout::StackOne);

    m_capsule = new DockCapsuleFrame(m_dock_theme, this, true);
    // The bar keeps its order in every language: the workspaces in their
    // order from the left, the program's buttons after them. The dock's
    // windows (its menus and dialogs) follow the application's direction.
    m_capsule->setLayoutDirection(Qt::LeftToRight);
    m_capsule_layout = new QHBoxLayout(m_capsule);
    m_capsule_layout->setContentsMargins(14, 0, 14, 0);
    m_capsule_layout->setSpacing(6);
    m_capsule_layout->setAlignment(Qt::AlignVCenter);
    m_root_layout->addWidget(m_capsule);

    m_collapsed_tab = new DockCollapsedTab(this);
    m_collapsed_tab->setLayoutDirection(Qt::LeftToRight);
    m_collapsed_tab->setCursor(Qt::PointingHandCursor);
    m_collapsed_tab->setToolTip(QStringLiteral("Click or move cursor to top edge to expand Kestrune Dock (Ctrl+Alt+D)"));
    m_collapsed_tab->setStyleSheet(QStringLiteral(
        "DockCollapsedTab { background: transparent; border: none; }\n"
        "QLabel { color: #FFFFFF; font-size: 11px; font-weight: 700; background: transparent; border: none; }"));
    auto *tab_row = new QHBoxLayout(m_collapsed_tab);
    // The 2 px margins leave 18 px of the tab's 22 px height, enough for the 16 px monogram.
    tab_row->setContentsMargins(14, 2, 14, 2);
    tab_row->setSpacing(6);
    tab_row->setAlignment(Qt::AlignCenter);
    m_tab_chevron = new QLabel(m_collapsed_tab);
    m_tab_chevron->setPixmap(
        render_svg_pixmap(QStringLiteral("chevron_down"), QStringLiteral("#9CA3AF"), 11, m_tab_chevron->devicePixelRatioF()));
    m_tab_chevron->setStyleSheet(kTransparentSheet);
    m_tab_icon = new QLabel(m_collapsed_tab);
    m_tab_icon->setPixmap(get_kestrune_monogram_pixmap(16));
    m_tab_icon->setStyleSheet(kTransparentSheet);
    m_tab_label = new QLabel(QStringLiteral("KESTRUNE"), m_collapsed_tab);
    m_tab_label->setStyleSheet(QStringLiteral("color: #E5E7EB; font-size: 11px; font-weight: 700; background: transparent;"
                                              " border: none; letter-spacing: 0.5px;"));
    tab_row->addWidget(m_tab_chevron);
    tab_row->addWidget(m_tab_icon);
    tab_row->addWidget(m_tab_label);
    // Capturing the dock is sound because the tab is its child and is deleted with it.
    m_collapsed_tab->set_press_handler([this] { expand_dock(); });
    m_collapsed_tab->hide();
    m_root_layout->addWidget(m_collapsed_tab);

    // The dock starts with the bar showing, even when auto-hide is on.
    m_root_layout->setCurrentWidget(m_capsule);
}

void KestruneDock::closeEvent(QCloseEvent *event)
{
    core::guarded(lcDock(), "KestruneDock::closeEvent", [this] {
        // Marked first: the close hides the dock, and that hide must stay.
        m_is_closing = true;
        for (QTimer *timer : {m_zorder_timer, m_update_check_timer, m_startup_update_timer})
            if (timer && timer->isActive())
                timer->stop();
        // Blocks the GUI thread for at most half a second. A check that takes longer keeps
        // running, and the destructor releases it.
        wait_for_update_check(500);
        if (qApp)
            qApp->removeEventFilter(this);
    });
    // The base handler accepts the event, which lets the close go through.
    QWidget::closeEvent(event);
}

} // namespace kestrune::ui

// The dock's bar. It is never edited in place: whatever it must show anew
// (the workspace list, a name, icon or colour, the density, a found update)
// throws every control away and builds the row again. A switch of workspace
// or of desktop only restyles the buttons that are there.

#include "ui/desktop/dock/dock.h"

#include "base/blackbox.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "base/models.h"
#include "ui/desktop/dock/shared/dock_bar_looks.h"
#include "ui/desktop/dock/shared/dock_button_looks.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/desktop/dock/shared/dock_plain_text.h"
#include "ui/desktop/dock/shared/dock_width_fit.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_button.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QTimer>

namespace kestrune::ui {

namespace {

constexpr int kBarButtonHeight = 32;
constexpr int kToggleWidth = 136;
constexpr int kIconToggleWidth = 38;
constexpr int kSquareButton = 32;
constexpr int kCloseWidth = 28;

const QString kNoPadding = QStringLiteral("padding: 0;");

QIcon toggle_icon()
{
    return render_svg_icon(QStringLiteral("desktop_switch"), QStringLiteral("#60A5FA"), 18);
}

// A button of the bar with the pointing hand and an icon of its own. Made
// inside the capsule, so showing it before it is laid out opens no window.
SmoothButton *bar_button(QWidget *capsule, const QString &object_name, const QIcon &icon, int icon_px)
{
    auto *button = new SmoothButton(capsule);
    if (!object_name.isEmpty())
        button->setObjectName(object_name);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icon);
    button->setIconSize(QSize(icon_px, icon_px));
    return button;
}

QFrame *make_separator(QWidget *capsule)
{
    auto *separator = new QFrame(capsule);
    separator->setObjectName(QStringLiteral("dockSeparator"));
    separator->setFixedSize(1, 20);
    separator->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0.15); border: none;"));
    return separator;
}

// A narrowed workspace button shows its icon only; the name moves to the
// tooltip.
void make_compact(DockWorkspaceButton *button, int width)
{
    button->set_icon_only(true);
    button->setText(QString());
    button->setToolTip(plain_tooltip(button->workspace().name));
    button->setFixedSize(width, kBarButtonHeight);
    button->update_style();
}

// The flight log says which workspaces a rebuilt bar holds, by id only: the
// names are the user's.
void log_bar_workspaces(const QList<core::Workspace> &workspaces)
{
    QStringList ids;
    ids.reserve(workspaces.size());
    for (const core::Workspace &workspace : workspaces)
        ids << QString::number(workspace.id.value_or(0));
    core::bb_log(core::BB_DOCK, QStringLiteral("refresh_dock"), {{"workspace_ids", ids.join(QLatin1Char(','))}});
}

} // namespace

DockDragHandle *KestruneDock::brand_handle() const
{
    return m_brand_handle.data();
}

SmoothButton *KestruneDock::btn_native() const
{
    return m_toggle.data();
}

SmoothButton *KestruneDock::btn_close() const
{
    return m_btn_close.data();
}

SmoothButton *KestruneDock::_btn_backup() const
{
    return m_btn_backup.data();
}

void KestruneDock::refresh_dock()
{
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    m_active_workspace = m_engine->get_active_workspace();
    tear_down_bar();

    m_brand_handle = new DockDragHandle(m_capsule);
    m_brand_handle->setFixedHeight(DockDragHandle::HEIGHT);
    m_brand_handle->set_locked(m_is_lock_center_enabled);
    m_capsule_layout->addWidget(m_brand_handle);

    std::vector<DockWorkspaceButton *> ws_buttons;
    ws_buttons.reserve(std::size_t(workspaces.size()));
    for (const core::Workspace &workspace : workspaces) {
        DockWorkspaceButton *button = make_workspace_button(workspace);
        m_capsule_layout->addWidget(button);
        ws_buttons.push_back(button);
    }
    m_capsule_layout->addWidget(make_add_button());
    m_capsule_layout->addWidget(make_separator(m_capsule));
    m_toggle = make_native_toggle();
    m_capsule_layout->addWidget(m_toggle);
    m_btn_backup = make_backup_button();
    m_capsule_layout->addWidget(m_btn_backup);
    m_bell = make_changes_bell();
    _apply_changes_bell_state();
    m_capsule_layout->addWidget(m_bell);
    m_btn_update_badge = nullptr;
    if (!m_available_update_version.value_or(QString()).isEmpty()) {
        m_btn_update_badge = make_update_badge();
        _apply_update_badge_state();
        m_capsule_layout->addWidget(m_btn_update_badge);
    }
    m_btn_close = make_close_button();
    m_capsule_layout->addWidget(m_btn_close);

    // Widgets added to the layout of a shown capsule stay hidden until shown.
    for (int i = 0; i < m_capsule_layout->count(); ++i) {
        if (QWidget *widget = m_capsule_layout->itemAt(i)->widget())
            widget->show();
    }
    m_capsule_layout->activate();

    const int dock_w = fit_bar_width(ws_buttons);
    setFixedWidth(dock_w);
    m_capsule->setFixedWidth(dock_w);
    if (!m_is_collapsed) {
        m_collapsed_tab->hide();
        m_capsule->show();
        m_root_layout->setCurrentWidget(m_capsule);
        _apply_shadow_space();
    }
    reshape_window(this);
    _update_glass_mode();
    reposition_in_parent(dock_w);
    log_bar_workspaces(workspaces);
}

void KestruneDock::tear_down_bar()
{
    // The rebuild often runs inside a handler of one of these controls (its
    // menu, its drag), so each is only detached and hidden here; the buttons
    // are looked up among the dock's children, which they leave at once.
    while (QLayoutItem *item = m_capsule_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Parked while a menu or drag runs; should the dock go first,
            // the widget goes with it.
            connect(this, &QObject::destroyed, widget, &QObject::deleteLater);
            _retire_bar_widget(widget);
        }
        delete item;
    }
}

DockWorkspaceButton *KestruneDock::make_workspace_button(const core::Workspace &workspace)
{
    const bool is_active = workspace.id && workspace.id == m_active_workspace.id && m_is_virtual_desktop_visible;
    auto *button = new DockWorkspaceButton(workspace, is_active, m_is_icon_only);
    button->setObjectName(QStringLiteral("dockWorkspaceButton"));
    button->setProperty("workspace_id", workspace.id.value_or(0));
    // The record as it was at this rebuild; a later rebuild makes new buttons.
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "dock workspace button", [this, workspace] { _on_select_workspace(workspace); }));
    connect(button, &DockWorkspaceButton::rename_requested, this,
            core::guard_entry(lcDock(), "dock edit workspace", [this](qint64 id) { _on_rename_workspace(id); }));
    connect(button, &DockWorkspaceButton::delete_requested, this,
            core::guard_entry(lcDock(), "dock delete workspace", [this](qint64 id) { _on_delete_workspace(id); }));
    return button;
}

SmoothButton *KestruneDock::make_add_button()
{
    SmoothButton *button =
        bar_button(m_capsule, QStringLiteral("dockAddButton"), render_svg_icon(QStringLiteral("add"), QStringLiteral("#10B981"), 16), 16);
    button->setFixedSize(kSquareButton, kSquareButton);
    button->setToolTip(core::t(QStringLiteral("dock.create_workspace_tooltip"), QStringLiteral("Create new virtual workspace")));
    button->set_look(ADD_WORKSPACE_BUTTON_LOOK, 7.0, kNoPadding);
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "dock add workspace", [this] { _on_add_workspace(); }));
    return button;
}

SmoothButton *KestruneDock::make_native_toggle()
{
    SmoothButton *button = bar_button(m_capsule, QStringLiteral("dockNativeToggle"), toggle_icon(), 18);
    button->setToolTip(core::t(QStringLiteral("dock.toggle_native_tooltip"),
                               QStringLiteral("Toggle between Native Windows Desktop and Virtual Workspace Desktop (Esc)")));
    m_toggle = button;
    // The look's sheet sets the label's font and padding, so it goes first:
    // the width is measured in what the button will draw.
    _apply_native_button_look();
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "dock native toggle", [this] { _on_toggle_native(); }));
    return button;
}

SmoothButton *KestruneDock::make_backup_button()
{
    SmoothButton *button = bar_button(m_capsule, QStringLiteral("dockBackupButton"),
                                      render_svg_icon(QStringLiteral("cloud_sync"), QStringLiteral("#FBBF24"), 18), 18);
    button->setFixedSize(kSquareButton, kSquareButton);
    button->setToolTip(core::t(QStringLiteral("dock.backup_tooltip"), QStringLiteral("Backup & Restore Designs / Workspaces")));
    button->set_look(BACKUP_BUTTON_LOOK, 7.0, kNoPadding);
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "dock backup button", [this] { _open_backup_menu(); }));
    return button;
}

SmoothButton *KestruneDock::make_changes_bell()
{
    // Icon, look, text and size follow the count (_apply_changes_bell_state).
    auto *button = new SmoothButton(m_capsule);
    button->setObjectName(QStringLiteral("dockChangesBell"));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(core::t(QStringLiteral("sync.bell_tooltip"), QStringLiteral("File & Folder Changes")));
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "dock changes bell", [this] { Q_EMIT changes_bell_clicked(); }));
    return button;
}

SmoothButton *KestruneDock::make_update_badge()
{
    // Text, tooltip and size follow the known update (_apply_update_badge_state).
    SmoothButton *button = bar_button(m_capsule, QStringLiteral("dockUpdateBadge"),
                                      render_svg_icon(QStringLiteral("cloud_sync"), QStringLiteral("#34D399"), 16), 16);
    button->set_look(UPDATE_BADGE_LOOK, 7.0,
                     QStringLiteral("color: #A7F3D0; font-size: 11px; font-weight: 700; padding: 0 8px;"));
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "dock update badge", [this] { _open_update_dialog(); }));
    return button;
}

SmoothButton *KestruneDock::make_close_button()
{
    SmoothButton *button = bar_button(m_capsule, QStringLiteral("dockCloseButton"),
                                      render_svg_icon(QStringLiteral("close"), QStringLiteral("#9CA3AF"), 12), 12);
    button->setFixedSize(kCloseWidth, kBarButtonHeight);
    button->setToolTip(core::t(QStringLiteral("dock.close_tooltip"), QStringLiteral("Close to System Tray (Right-click to Exit)")));
    button->set_look(DOCK_CLOSE_BUTTON_LOOK, 6.0, kNoPadding);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "dock close button", [this] { _on_close_clicked(); }));
    connect(button, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcDock(), "dock close menu", [this](const QPoint &pos) { _show_close_menu(pos); }));
    return button;
}

void KestruneDock::apply_native_toggle_state()
{
    if (!m_toggle)
        return;
    if (m_is_icon_only) {
        m_toggle->setText(QString());
        m_toggle->setFixedSize(kIconToggleWidth, kBarButtonHeight);
    } else {
        // Names where a click takes the user; fixed English. Wide enough for
        // the longer name in the font in use (a Linux desktop's is wider
        // than the one the width was made for), so neither is cut and the
        // bar does not change width as the state flips.
        const QString native = QStringLiteral(" Native Desktop");
        const QString virtual_desktop = QStringLiteral(" Virtual Desktop");
        int width = kToggleWidth;
        for (const QString &text : {native, virtual_desktop}) {
            m_toggle->setText(text);
            width = std::max(width, m_toggle->sizeHint().width());
        }
        m_toggle->setText(m_is_virtual_desktop_visible ? native : virtual_desktop);
        m_toggle->setFixedSize(width, kBarButtonHeight);
    }
}

int KestruneDock::fit_bar_width(const std::vector<DockWorkspaceButton *> &ws_buttons)
{
    dock_fit::FitInput input;
    input.screen_width = usable_area().width();
    input.icon_only = m_is_icon_only;
    int buttons_w = 0;
    for (DockWorkspaceButton *button : ws_buttons) {
        const dock_fit::ButtonSize size{button->sizeHint().width(), button->minimumWidth(), button->maximumWidth()};
        input.buttons.push_back(size);
        buttons_w += size.effective();
    }
    input.rest_width = m_capsule_layout->sizeHint().width() - buttons_w;

    const dock_fit::FitResult fit = dock_fit::fit_dock(input);
    for (std::size_t i = 0; i < fit.buttons.size(); ++i) {
        DockWorkspaceButton *button = ws_buttons[i];
        const dock_fit::ButtonFit &to = fit.buttons[i];
        if (to.compact) {
            make_compact(button, to.width);
        } else {
            button->setMinimumWidth(to.width);
            button->setMaximumWidth(to.width);
            button->setFixedWidth(to.width);
        }
    }
    m_capsule_layout->activate();
    return fit.dock_w;
}

void KestruneDock::_sync_drag_handle_lock_state()
{
    if (m_brand_handle)
        m_brand_handle->set_locked(m_is_lock_center_enabled);
}

void KestruneDock::set_virtual_desktop_visibility(bool visible)
{
    core::bb_log(core::BB_DOCK, QStringLiteral("set_virtual_desktop_visibility -> %1")
                                    .arg(visible ? QStringLiteral("True") : QStringLiteral("False")));
    const bool was_visible = m_is_virtual_desktop_visible;
    m_is_virtual_desktop_visible = visible;
    if (was_visible != visible)
        refresh_backdrop();
    if (m_toggle) {
        apply_native_toggle_state();
        m_toggle->setIcon(toggle_icon());
    }
    // The native desktop in front: its level is watched while it stays.
    if (m_zorder_timer) {
        if (!visible && !m_zorder_timer->isActive())
            m_zorder_timer->start();
        else if (visible && m_zorder_timer->isActive())
            m_zorder_timer->stop();
    }
    _sync_win32_zorder();
    _update_workspace_button_states();
}

void KestruneDock::_update_workspace_button_states()
{
    setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { setUpdatesEnabled(true); });
    for (DockWorkspaceButton *button : findChildren<DockWorkspaceButton *>()) {
        button->set_active(button->workspace().id && button->workspace().id == m_active_workspace.id
                           && m_is_virtual_desktop_visible);
        button->update_style();
    }
}

} // namespace kestrune::ui

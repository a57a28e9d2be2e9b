// The bar of the dock: one button per workspace, the native-desktop toggle
// and the file-changes bell. The widgets are made once and reused; a
// refresh only changes what the database says has changed.

#include "ui/desktop/dock.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/models.h"
#include "ui/desktop/dock_capsule_frame.h"
#include "ui/desktop/dock_collapsed_tab.h"
#include "ui/desktop/dock_drag_handle.h"
#include "ui/desktop/dock_geometry.h"
#include "ui/desktop/dock_log.h"
#include "ui/desktop/dock_workspace_button.h"
#include "ui/icons.h"
#include "ui/smooth_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>

namespace kestrune::ui {

namespace {

// Dynamic properties kept on each workspace button. The id tells a click which workspace is meant;
// icon and colour record what was last drawn, so sync_workspace_buttons can skip drawing the same
// icon again.
const char kWorkspaceIdProperty[] = "workspace_id";
const char kCurrentProperty[] = "current";
const char kIconProperty[] = "workspace_icon";
const char kColorProperty[] = "workspace_color";

constexpr int kButtonHeight = 32;
constexpr int kToggleWidth = 136;

// A push button reads "&" as the mark of a shortcut letter; a name from the
// user shows every character it has.
QString button_text(const QString &name)
{
    // replace() works in place, so it needs a copy of the const name: "R&D" becomes "R&&D" and is
    // shown as "R&D".
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tool tip reads text that looks like markup as markup; a name is made
// markup that shows exactly its characters.
QString plain_tool_tip(const QString &name)
{
    return QStringLiteral("<p style='white-space:pre'>") + name.toHtmlEscaped() + QStringLiteral("</p>");
}

// A stored colour is used only in the forms the program writes.
QString safe_accent(const QString &color)
{
    // Anchored at both ends, with six or eight hex digits after the "#": "#60A5FA" passes, while
    // "#FFF" and "red" fall back to the default blue. The result is therefore never empty, which
    // sync_workspace_buttons relies on.
    static const QRegularExpression hex(QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    return hex.match(color).hasMatch() ? color : QStringLiteral("#60A5FA");
}

LookTable plain_look(bool current)
{
    if (current)
        return {{QStringLiteral("normal"), {QStringLiteral("rgba(59, 130, 246, 0.30)"), QStringLiteral("rgba(96, 165, 250, 0.70)")}},
                {QStringLiteral("hover"), {QStringLiteral("rgba(59, 130, 246, 0.40)"), QStringLiteral("rgba(96, 165, 250, 0.85)")}}};
    return {{QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.06)"), QStringLiteral("rgba(255, 255, 255, 0.10)")}},
            {QStringLiteral("hover"), {QStringLiteral("rgba(255, 255, 255, 0.12)"), QStringLiteral("rgba(255, 255, 255, 0.18)")}}};
}

const QString kWorkspaceFont = QStringLiteral("font-size: 12px; font-weight: 600; padding: 0 10px;");

QString with_color(const QString &color, const QString &font)
{
    return QStringLiteral("color: ") + color + QStringLiteral("; ") + font;
}

} // namespace

// Runs once, from the first refresh_dock. The order of the add calls is the order on screen:
// workspace buttons, separator, toggle, bell; refresh_dock later puts the grip in front of them at
// index 0.
void KestruneDock::build_bar()
{
    QHBoxLayout *row = m_capsule_layout;
    m_workspace_row = new QHBoxLayout;
    m_workspace_row->setContentsMargins(0, 0, 0, 0);
    m_workspace_row->setSpacing(6);
    row->addLayout(m_workspace_row);

    auto *separator = new QFrame(m_capsule);
    separator->setObjectName(QStringLiteral("dockSeparator"));
    separator->setFixedSize(1, 20);
    separator->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0.15); border: none;"));
    row->addWidget(separator);

    m_toggle = new SmoothButton(m_capsule);
    m_toggle->setObjectName(QStringLiteral("dockNativeToggle"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setFixedSize(kToggleWidth, kButtonHeight);
    m_toggle->setIcon(render_svg_icon(QStringLiteral("desktop_switch"), QStringLiteral("#60A5FA"), 18));
    m_toggle->setIconSize(QSize(18, 18));
    m_toggle->setToolTip(QStringLiteral("Switch between the native desktop and the workspace desktop (Esc)"));
    connect(m_toggle, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "KestruneDock toggle", [this] { _on_toggle_native(); }));
    row->addWidget(m_toggle);
    _apply_native_button_look();

    m_bell = new SmoothButton(m_capsule);
    m_bell->setObjectName(QStringLiteral("dockChangesBell"));
    m_bell->setCursor(Qt::PointingHandCursor);
    m_bell->setIconSize(QSize(16, 16));
    m_bell->setToolTip(QStringLiteral("File & Folder Changes"));
    connect(m_bell, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "KestruneDock bell", [this] { Q_EMIT changes_bell_clicked(); }));
    row->addWidget(m_bell);

    // Both calls use m_toggle and m_bell without a null check, so they come after both buttons
    // exist.
    apply_toggle_state();
    apply_bell_state();
}

void KestruneDock::refresh_dock()
{
    // The workspace row doubles as the mark that the bar has been built.
    if (!m_workspace_row)
        build_bar();
    // A new grip on every rebuild, first in the bar; the old one goes once
    // any event it is part of has returned.
    if (m_brand_handle) {
        m_capsule_layout->removeWidget(m_brand_handle);
        m_brand_handle->hide();
        // Once detached, the old grip finds no dock when it climbs its parents, even while it
        // waits for its deletion.
        m_brand_handle->setParent(nullptr);
        m_brand_handle->deleteLater();
    }
    m_brand_handle = new DockDragHandle(m_capsule);
    m_brand_handle->setFixedHeight(32);
    m_brand_handle->set_locked(m_is_lock_center_enabled);
    m_capsule_layout->insertWidget(0, m_brand_handle);

    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    // Read before the buttons are synced, because sync_workspace_buttons ends in apply_looks,
    // which compares each button's id with this workspace.
    m_active_workspace = m_engine->get_active_workspace();
    sync_workspace_buttons(workspaces);
    apply_toggle_state();
    apply_bell_state();
    if (!m_is_collapsed) {
        m_collapsed_tab->hide();
        m_capsule->show();
        m_root_layout->setCurrentWidget(m_capsule);
    }
    // Measured only now, since the width hint depends on the grip, the button captions and the
    // bell's size set above. A collapsed dock gets its new width too, ready for when it expands.
    const int width = fitted_width();
    setFixedWidth(width);
    m_capsule->setFixedWidth(width);
    if (!m_is_collapsed)
        _apply_shadow_space();
    _update_glass_mode();
    // The looks were already applied during the button sync, but before the glass mode was
    // updated, so they are applied again here.
    apply_looks();
    reposition_in_parent(width);
}

void KestruneDock::_sync_drag_handle_lock_state()
{
    // Before the first refresh_dock there is no grip; the one made there is given the lock state
    // at once.
    if (m_brand_handle)
        m_brand_handle->set_locked(m_is_lock_center_enabled);
}

// Shared by the toggle button and the Esc shortcut. It only emits the signal; the dock's own state
// changes when set_virtual_desktop_visibility is called.
void KestruneDock::_on_toggle_native()
{
    Q_EMIT toggle_virtual_desktop();
}

void KestruneDock::set_virtual_desktop_visibility(bool visible)
{
    // Compared before the member is overwritten; afterwards the two would always be equal and the
    // backdrop would never be refreshed.
    const bool changed = visible != m_is_virtual_desktop_visible;
    m_is_virtual_desktop_visible = visible;
    apply_toggle_state();
    // The native desktop in front: its level is watched while it stays.
    if (m_zorder_timer) {
        // The isActive tests matter: start() on a running QTimer begins its interval anew, so
        // repeated calls could keep pushing the next tick away.
        if (!visible && !m_zorder_timer->isActive())
            m_zorder_timer->start();
        else if (visible && m_zorder_timer->isActive())
            m_zorder_timer->stop();
    }
    _sync_win32_zorder();
    apply_looks();
    // The backdrop switches between the canvas's and the system's picture.
    if (changed)
        refresh_backdrop();
}

void KestruneDock::select_workspace_by_id(qint64 workspace_id)
{
    // An unknown id, such as that of a workspace deleted meanwhile, is dropped before any state
    // changes.
    if (!m_engine->get_workspace(workspace_id))
        return;
    m_engine->set_active_workspace(workspace_id);
    // Must precede the next call, whose apply_looks marks the button of m_active_workspace as
    // current.
    m_active_workspace = m_engine->get_active_workspace();
    set_virtual_desktop_visibility(true);
    // Emitted last, so receivers find the dock already switched. It is also sent when the
    // workspace was active before.
    Q_EMIT workspace_switched(workspace_id);
}

void KestruneDock::set_changes_badge_count(int count)
{
    // Negative counts are held at 0, which apply_bell_state shows as the plain bell.
    m_changes_badge_count = std::max(0, count);
    apply_bell_state();
    // The bell grows and shrinks with its text, so the whole bar is measured and placed again.
    const int width = fitted_width();
    setFixedWidth(width);
    m_capsule->setFixedWidth(width);
    reposition_in_parent();
}

// Leaves the capsule without a fixed width, so both callers set one again right after.
int KestruneDock::fitted_width()
{
    const QRect area = usable_area();
    // The capsule's own fixed width must not hold back its natural width.
    m_capsule->setMinimumWidth(0);
    m_capsule->setMaximumWidth(dock_geometry::UNBOUNDED_WIDTH);
    // Makes the layout take in pending changes now; otherwise the hint below could still be the
    // one from before them.
    m_capsule_layout->activate();
    const int wanted = m_capsule->sizeHint().width();
    // The hint is cut to the usable width less a margin on both sides, and never falls below 1,
    // even when the area is narrower than the margins.
    return std::max(1, std::min(wanted, area.width() - 2 * dock_geometry::SIDE_MARGIN));
}

SmoothButton *KestruneDock::make_workspace_button()
{
    auto *button = new DockWorkspaceButton(m_capsule);
    button->setObjectName(QStringLiteral("dockWorkspaceButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(kButtonHeight);
    // The caption may stretch a button only between 64 and 140 px, so a long name cannot take over
    // the bar.
    button->setMinimumWidth(64);
    button->setMaximumWidth(140);
    button->setIconSize(QSize(18, 18));
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "KestruneDock workspace button",
                              [this, button] { on_workspace_clicked(button); }));
    return button;
}

// Buttons are matched to workspaces by position, not by id: after a reorder the same button serves
// another workspace, so its id, text and tool tip are written every time. With three buttons and
// two workspaces, the first two are reused and the third is removed.
void KestruneDock::sync_workspace_buttons(const QList<core::Workspace> &workspaces)
{
    std::size_t index = 0;
    for (const core::Workspace &workspace : workspaces) {
        // A workspace without an id could not be selected by a click; it gets no button and uses
        // up no position.
        if (!workspace.id)
            continue;
        if (index == m_workspace_buttons.size()) {
            m_workspace_buttons.push_back(make_workspace_button());
            m_workspace_row->addWidget(m_workspace_buttons.back());
        }
        SmoothButton *button = m_workspace_buttons[index++];
        button->setProperty(kWorkspaceIdProperty, *workspace.id);
        // Every workspace button is made by make_workspace_button.
        static_cast<DockWorkspaceButton *>(button)->set_workspace(workspace);
        button->setText(button_text(workspace.name));
        button->setToolTip(plain_tool_tip(workspace.name));
        const QString accent = safe_accent(workspace.color);
        // A new button has neither property and so reads as empty text; the accent never is, so
        // its first icon is always drawn.
        if (button->property(kIconProperty).toString() != workspace.icon
            || button->property(kColorProperty).toString() != accent) {
            button->setProperty(kIconProperty, workspace.icon);
            button->setProperty(kColorProperty, accent);
            button->setIcon(render_svg_icon(workspace.icon, accent, 18));
        }
        button->show();
    }
    // Buttons of workspaces that are gone leave the bar.
    while (m_workspace_buttons.size() > index) {
        SmoothButton *button = m_workspace_buttons.back();
        // Taken out of the list first, so apply_looks below no longer touches it. Deletion is
        // deferred because the refresh may have begun in this button's own click.
        m_workspace_buttons.pop_back();
        m_workspace_row->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    apply_looks();
}

void KestruneDock::on_workspace_clicked(SmoothButton *button)
{
    // The id is read at the click, not captured when the button was made, because a reused button
    // may have changed its workspace.
    select_workspace_by_id(button->property(kWorkspaceIdProperty).toLongLong());
}

void KestruneDock::apply_looks()
{
    const bool glass = glass_theme();
    // Dark text is used only on light glass; the plain look always takes the light text.
    const QString text = QString::fromLatin1(glass && glass_is_light() ? TEXT_ON_LIGHT : TEXT_ON_DARK);
    for (SmoothButton *button : m_workspace_buttons) {
        // No button is current while the native desktop is in front, even though a workspace is
        // still active in the engine.
        const bool current =
            m_is_virtual_desktop_visible && button->property(kWorkspaceIdProperty).toLongLong() == m_active_workspace.id.value_or(0);
        button->setProperty(kCurrentProperty, current);
        if (glass)
            button->set_glass(current ? QStringLiteral("active") : QStringLiteral("normal"), text,
                              button->property(kColorProperty).toString(), kWorkspaceFont);
        else
            button->set_look(plain_look(current), 7.0, with_color(text, kWorkspaceFont));
    }
}

void KestruneDock::apply_toggle_state()
{
    // The toggle names where a click takes the user.
    m_toggle->setText(m_is_virtual_desktop_visible ? QStringLiteral(" Native Desktop") : QStringLiteral(" Virtual Desktop"));
}

void KestruneDock::apply_bell_state()
{
    const bool unread = m_changes_badge_count > 0;
    m_bell->setIcon(render_svg_icon(QStringLiteral("bell"), unread ? QStringLiteral("#EF4444") : QStringLiteral("#9CA3AF"), 16));
    if (unread) {
        m_bell->set_look({{QStringLiteral("normal"), {QStringLiteral("rgba(220, 38, 38, 0.30)"), QStringLiteral("rgba(248, 113, 113, 0.78)")}},
                          {QStringLiteral("hover"), {QStringLiteral("rgba(220, 38, 38, 0.46)"), QStringLiteral("rgba(252, 165, 165, 0.92)")}}},
                         7.0, QStringLiteral("color: #FFFFFF; font-size: 11.5px; font-weight: 700; padding: 0 7px;"));
        // A count of 99 is shown as it is; from 100 on the text stays "99+", which bounds the
        // bell's width.
        m_bell->setText(m_changes_badge_count > 99 ? QStringLiteral(" 99+") : QStringLiteral(" %1").arg(m_changes_badge_count));
        // Comes after the look and text, which the hint depends on. A hint of 30 gives 36, raised
        // to 44; a hint of 50 gives 56.
        m_bell->setFixedSize(std::max(44, m_bell->sizeHint().width() + 6), kButtonHeight);
    } else {
        m_bell->set_look({{QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.06)"), QStringLiteral("rgba(255, 255, 255, 0.14)")}},
                          {QStringLiteral("hover"), {QStringLiteral("rgba(59, 130, 246, 0.22)"), QStringLiteral("rgba(96, 165, 250, 0.45)")}}},
                         7.0, QStringLiteral("padding: 0;"));
        m_bell->setText(QString());
        // Without unread changes the bell shrinks back to a 32 px square holding just the icon.
        m_bell->setFixedSize(kButtonHeight, kButtonHeight);
    }
}

} // namespace kestrune::ui

// The bar of the dock: one button per workspace, the native-desktop toggle
// and the file-changes bell. The widgets are made once and reused; a
// refresh only changes what the database says has changed.

#include "ui/desktop/dock.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/models.h"
#include "ui/desktop/dock_log.h"
#include "ui/desktop/dock_workspace_button.h"
#include "ui/icons.h"
#include "ui/smooth_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QRegularExpression>

namespace kestrune::ui {

namespace {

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
const QString kToggleFont = QStringLiteral("font-size: 12px; font-weight: 600; padding: 0;");

QString with_color(const QString &color, const QString &font)
{
    return QStringLiteral("color: ") + color + QStringLiteral("; ") + font;
}

} // namespace

void KestruneDock::build_bar()
{
    m_capsule = new QWidget(this);
    m_capsule->setObjectName(QStringLiteral("dockCapsule"));
    m_capsule->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(6);
    row->setAlignment(Qt::AlignVCenter);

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
            core::guard_entry(lcDock(), "KestruneDock toggle", [this] { Q_EMIT toggle_virtual_desktop(); }));
    row->addWidget(m_toggle);

    m_bell = new SmoothButton(m_capsule);
    m_bell->setObjectName(QStringLiteral("dockChangesBell"));
    m_bell->setCursor(Qt::PointingHandCursor);
    m_bell->setIconSize(QSize(16, 16));
    m_bell->setToolTip(QStringLiteral("File & Folder Changes"));
    connect(m_bell, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "KestruneDock bell", [this] { Q_EMIT changes_bell_clicked(); }));
    row->addWidget(m_bell);

    m_capsule->move(0, 0);
    apply_toggle_state();
    apply_bell_state();
}

void KestruneDock::refresh_dock()
{
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    if (const auto id = m_engine->get_active_workspace().id)
        m_current_workspace_id = *id;
    sync_workspace_buttons(workspaces);
    apply_toggle_state();
    apply_bell_state();
    fit_and_place();
    refresh_backdrop();
}

SmoothButton *KestruneDock::make_workspace_button()
{
    auto *button = new DockWorkspaceButton(m_capsule);
    button->setObjectName(QStringLiteral("dockWorkspaceButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(kButtonHeight);
    button->setMinimumWidth(64);
    button->setMaximumWidth(140);
    button->setIconSize(QSize(18, 18));
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcDock(), "KestruneDock workspace button",
                              [this, button] { on_workspace_clicked(button); }));
    return button;
}

void KestruneDock::sync_workspace_buttons(const QList<core::Workspace> &workspaces)
{
    std::size_t index = 0;
    for (const core::Workspace &workspace : workspaces) {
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
        m_workspace_buttons.pop_back();
        m_workspace_row->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    apply_looks();
}

void KestruneDock::on_workspace_clicked(SmoothButton *button)
{
    select_workspace_by_id(button->property(kWorkspaceIdProperty).toLongLong());
}

void KestruneDock::apply_looks()
{
    const bool glass = glass_theme();
    const QString text = text_color();
    for (SmoothButton *button : m_workspace_buttons) {
        const bool current =
            m_virtual_visible && button->property(kWorkspaceIdProperty).toLongLong() == m_current_workspace_id;
        button->setProperty(kCurrentProperty, current);
        if (glass)
            button->set_glass(current ? QStringLiteral("active") : QStringLiteral("normal"), text,
                              button->property(kColorProperty).toString(), kWorkspaceFont);
        else
            button->set_look(plain_look(current), 7.0, with_color(text, kWorkspaceFont));
    }
    if (glass)
        m_toggle->set_glass(QStringLiteral("normal"), text, std::nullopt, kToggleFont);
    else
        m_toggle->set_look(plain_look(false), 7.0, with_color(text, kToggleFont));
}

void KestruneDock::apply_toggle_state()
{
    // The toggle names where a click takes the user.
    m_toggle->setText(m_virtual_visible ? QStringLiteral(" Native Desktop") : QStringLiteral(" Virtual Desktop"));
}

void KestruneDock::apply_bell_state()
{
    const bool unread = m_badge_count > 0;
    m_bell->setIcon(render_svg_icon(QStringLiteral("bell"), unread ? QStringLiteral("#EF4444") : QStringLiteral("#9CA3AF"), 16));
    if (unread) {
        m_bell->set_look({{QStringLiteral("normal"), {QStringLiteral("rgba(220, 38, 38, 0.30)"), QStringLiteral("rgba(248, 113, 113, 0.78)")}},
                          {QStringLiteral("hover"), {QStringLiteral("rgba(220, 38, 38, 0.46)"), QStringLiteral("rgba(252, 165, 165, 0.92)")}}},
                         7.0, QStringLiteral("color: #FFFFFF; font-size: 11.5px; font-weight: 700; padding: 0 7px;"));
        m_bell->setText(m_badge_count > 99 ? QStringLiteral(" 99+") : QStringLiteral(" %1").arg(m_badge_count));
        m_bell->setFixedSize(std::max(44, m_bell->sizeHint().width() + 6), kButtonHeight);
    } else {
        m_bell->set_look({{QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.06)"), QStringLiteral("rgba(255, 255, 255, 0.14)")}},
                          {QStringLiteral("hover"), {QStringLiteral("rgba(59, 130, 246, 0.22)"), QStringLiteral("rgba(96, 165, 250, 0.45)")}}},
                         7.0, QStringLiteral("padding: 0;"));
        m_bell->setText(QString());
        m_bell->setFixedSize(kButtonHeight, kButtonHeight);
    }
}

} // namespace kestrune::ui

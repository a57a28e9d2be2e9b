#include "ui/desktop/dock/dock_workspace_button.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/desktop/dock/shared/dock_mime.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/icons/icons.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <utility>

namespace kestrune::ui {

namespace {

constexpr int kButtonHeight = 32;
constexpr int kCompactWidth = 38;
constexpr int kMinWidth = 64;
constexpr int kMaxWidth = 140;
// A press becomes a drag only past this Manhattan distance.
constexpr int kDragDistance = 10;
constexpr double kDragImageOpacity = 0.82;
constexpr int kRingFillAlpha = 60;
constexpr double kRingWidth = 2.0;
constexpr double kRingRadius = 8.0;

DockWorkspaceButton::DragRunner &drag_runner()
{
    static DockWorkspaceButton::DragRunner runner;
    return runner;
}

// A tool tip that looks like markup would be read as markup; a name shows
// exactly its characters.
QString plain_tool_tip(const QString &name)
{
    if (!Qt::mightBeRichText(name))
        return name;
    return QStringLiteral("<p style='white-space:pre'>") + name.toHtmlEscaped() + QStringLiteral("</p>");
}

// The button's rendering, faded, on a transparent pixmap of its pixel size.
QPixmap drag_image(QWidget &button)
{
    return desktop::dim_pixmap(button.grab(), kDragImageOpacity);
}

} // namespace

void DockWorkspaceButton::set_drag_runner(DragRunner runner)
{
    drag_runner() = std::move(runner);
}

DockWorkspaceButton::DockWorkspaceButton(const core::Workspace &workspace, bool is_active, bool icon_only,
                                         QWidget *parent)
    : SmoothButton(parent)
    , m_workspace(workspace)
    , m_is_active(is_active)
    , m_icon_only(icon_only)
{
    const int size = workspace_icon_size();
    setIcon(render_svg_icon(m_workspace.icon, m_is_active ? QStringLiteral("#FFFFFF") : workspace_color(), size));
    setIconSize(QSize(size, size));
    apply_form();
    init_common();
    update_style();
}

void DockWorkspaceButton::apply_form()
{
    if (m_icon_only) {
        setText(QString());
        setFixedSize(kCompactWidth, kButtonHeight);
        setToolTip(plain_tool_tip(m_workspace.name));
        return;
    }
    // Every "&" shows as itself: a name never makes a mnemonic.
    QString name = m_workspace.name;
    setText(QLatin1Char(' ') + name.replace(QLatin1Char('&'), QStringLiteral("&&")));
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kButtonHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(QString());
}

void DockWorkspaceButton::init_common()
{
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcDock(), "DockWorkspaceButton menu",
                              [this](const QPoint &pos) { _show_context_menu(pos); }));
}

QString DockWorkspaceButton::workspace_color() const
{
    // Stored colours may come from an imported file: only the forms the
    // program writes reach a painter or an icon.
    static const QRegularExpression hex(QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    const QString &color = m_workspace.color;
    return hex.match(color).hasMatch() ? color : QStringLiteral("#60A5FA");
}

KestruneDock *DockWorkspaceButton::_find_top_dock() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *dock = qobject_cast<KestruneDock *>(widget))
            return dock;
    }
    return nullptr;
}

void DockWorkspaceButton::set_drop_hovered(bool hovered)
{
    if (hovered == m_drop_hovered)
        return;
    m_drop_hovered = hovered;
    update();
}

void DockWorkspaceButton::paintEvent(QPaintEvent *event)
{
    SmoothButton::paintEvent(event);
    if (m_drop_hovered)
        paint_drop_ring();
}

void DockWorkspaceButton::paint_drop_ring()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromString(workspace_color());
    QColor fill = color;
    fill.setAlpha(kRingFillAlpha);
    QPen pen(color);
    pen.setWidthF(kRingWidth);
    painter.setPen(pen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect().adjusted(1, 1, -1, -1)), kRingRadius, kRingRadius);
}

void DockWorkspaceButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_workspace.id)
        m_ws_drag_origin = event->position().toPoint();
    SmoothButton::mousePressEvent(event);
}

void DockWorkspaceButton::mouseMoveEvent(QMouseEvent *event)
{
    const bool far_enough = m_ws_drag_origin
                            && (event->position().toPoint() - *m_ws_drag_origin).manhattanLength() >= kDragDistance;
    KestruneDock *dock = far_enough && (event->buttons() & Qt::LeftButton) && m_workspace.id ? _find_top_dock()
                                                                                               : nullptr;
    if (!dock) {
        SmoothButton::mouseMoveEvent(event);
        return;
    }
    start_workspace_drag(dock);
}

void DockWorkspaceButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_ws_drag_origin.reset();
    SmoothButton::mouseReleaseEvent(event);
}

void DockWorkspaceButton::start_workspace_drag(KestruneDock *dock)
{
    m_ws_drag_origin.reset();
    // The release that ends the drag must not count as a click.
    setDown(false);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(DOCK_WS_MIME), dock_ws_payload(*m_workspace.id));
    drag->setMimeData(mime);
    const QPixmap image = drag_image(*this);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));

    // A drop on another button reorders and rebuilds the bar inside this
    // loop; the dock keeps the buttons it lets go of until the loop is over.
    // Nothing here touches the button or the drag once the loop has ended:
    // Qt disposes of a drag it ran, the button of one a test ran.
    const DockNestedLoop nested(dock);
    if (drag_runner())
        drag_runner()(*drag, Qt::MoveAction);
    else
        drag->exec(Qt::MoveAction);
}

} // namespace kestrune::ui

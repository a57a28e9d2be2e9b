// The widget tree of a fence: the header band above the scrolling tile grid.
// The fence paints its own box and band, so every widget here is
// transparent.

#include "ui/desktop/fence/fence.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/icons/icons.h"

#include <QBoxLayout>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace kestrune::ui::desktop {

namespace {

// The actions' box and its buttons, in one sheet on the box: parsed once
// for all its buttons instead of once for each.
const QString kActionsSheet = QStringLiteral(
    "* { background: transparent; }"
    "QPushButton { background: transparent; border: none; border-radius: 6px; padding: 0px; }"
    "QPushButton:hover { background-color: rgba(255, 255, 255, 0.13); }"
    "QPushButton:pressed { background-color: rgba(255, 255, 255, 0.20); }"
    "QPushButton:disabled { background: transparent; }");

const QString kBadgeSheet = QStringLiteral(
    "QLabel { color: #93C5FD; background-color: rgba(59, 130, 246, 0.20);"
    " border: 1px solid rgba(96, 165, 250, 0.30); border-radius: 9px; padding: 0px 5px;"
    " font-size: 10.5px; font-weight: 600; }");

constexpr int kHeaderButtonSide = 22;

} // namespace

QPushButton *DesktopFenceWidget::make_header_button(const QString &icon_key, const QString &color, int glyph,
                                                    const QString &tip)
{
    // Made where it stays: a widget with a style sheet of its own that a
    // layout moves under another parent is polished all over again.
    auto *button = new QPushButton(m_actions_container);
    button->setFixedSize(kHeaderButtonSide, kHeaderButtonSide);
    button->setIcon(render_svg_icon(icon_key, color, glyph));
    button->setIconSize(QSize(glyph, glyph));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    // The keyboard stays with the canvas, whose keys act on the desktop.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void DesktopFenceWidget::build_header_actions()
{
    if (m_btn_move_up || !m_actions_container)
        return;
    auto *actions = static_cast<QHBoxLayout *>(m_actions_container->layout());
    // The box takes its sheet with its first buttons: until then it holds
    // nothing a sheet could style.
    m_actions_container->setStyleSheet(kActionsSheet);

    // Each click reads the fence's id and name as they are then.
    m_btn_move_up = make_header_button(QStringLiteral("chevron_up"), QStringLiteral("#CBD5E1"), 13,
                                       core::t(QStringLiteral("fence.move_up"), QStringLiteral("Move Fence Up")));
    connect(m_btn_move_up, &QPushButton::clicked, this, core::guard_entry(lcFence(), "fence move up", [this] {
                Q_EMIT move_order_requested(m_folder_id, -1);
            }));
    actions->addWidget(m_btn_move_up, 0, Qt::AlignVCenter);

    m_btn_move_down = make_header_button(QStringLiteral("chevron_down"), QStringLiteral("#CBD5E1"), 13,
                                         core::t(QStringLiteral("fence.move_down"), QStringLiteral("Move Fence Down")));
    connect(m_btn_move_down, &QPushButton::clicked, this, core::guard_entry(lcFence(), "fence move down", [this] {
                Q_EMIT move_order_requested(m_folder_id, 1);
            }));
    actions->addWidget(m_btn_move_down, 0, Qt::AlignVCenter);

    m_hdr_sep = new QFrame(m_actions_container);
    m_hdr_sep->setFixedSize(1, 14);
    m_hdr_sep->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0.14); border: none;"));
    actions->addWidget(m_hdr_sep, 0, Qt::AlignVCenter);

    m_btn_opacity = make_header_button(
        QStringLiteral("contrast"), QStringLiteral("#93C5FD"), 13,
        core::t(QStringLiteral("fence.opacity_tooltip"), QStringLiteral("Fence Transparency (All Fences)")));
    connect(m_btn_opacity, &QPushButton::clicked, this,
            core::guard_entry(lcFence(), "fence opacity", [this] { _show_opacity_popover(); }));
    actions->addWidget(m_btn_opacity, 0, Qt::AlignVCenter);

    m_btn_add = make_header_button(QStringLiteral("add"), QStringLiteral("#E2E8F0"), 13,
                                   QStringLiteral("Add item to Fence"));
    connect(m_btn_add, &QPushButton::clicked, this,
            core::guard_entry(lcFence(), "fence add menu", [this] { _show_add_menu(); }));
    actions->addWidget(m_btn_add, 0, Qt::AlignVCenter);

    m_btn_send_right = make_header_button(
        QStringLiteral("dock_right"), QStringLiteral("#93C5FD"), 13,
        core::t(QStringLiteral("fence.send_to_right"), QStringLiteral("Send to Right Edge")));
    connect(m_btn_send_right, &QPushButton::clicked, this, core::guard_entry(lcFence(), "fence send right", [this] {
                Q_EMIT send_to_right_requested(m_folder_id);
            }));
    actions->addWidget(m_btn_send_right, 0, Qt::AlignVCenter);

    m_btn_open_window = make_header_button(QStringLiteral("external_window"), QStringLiteral("#E2E8F0"), 12,
                                           QStringLiteral("Open in Full Window"));
    connect(m_btn_open_window, &QPushButton::clicked, this, core::guard_entry(lcFence(), "fence open", [this] {
                Q_EMIT open_window_requested(m_folder_id, m_folder_name);
            }));
    actions->addWidget(m_btn_open_window, 0, Qt::AlignVCenter);

    m_btn_collapse = make_header_button(QStringLiteral("collapse_folder"), QStringLiteral("#FBBF24"), 13,
                                        QStringLiteral("Collapse back to Folder"));
    connect(m_btn_collapse, &QPushButton::clicked, this, core::guard_entry(lcFence(), "fence collapse", [this] {
                Q_EMIT collapse_requested(m_folder_id);
            }));
    actions->addWidget(m_btn_collapse, 0, Qt::AlignVCenter);

    apply_move_order();
}

QPushButton *DesktopFenceWidget::btn_move_up() const
{
    return header_action(&DesktopFenceWidget::m_btn_move_up);
}

QPushButton *DesktopFenceWidget::btn_move_down() const
{
    return header_action(&DesktopFenceWidget::m_btn_move_down);
}

QFrame *DesktopFenceWidget::hdr_sep() const
{
    return header_action(&DesktopFenceWidget::m_hdr_sep);
}

QPushButton *DesktopFenceWidget::btn_opacity() const
{
    return header_action(&DesktopFenceWidget::m_btn_opacity);
}

QPushButton *DesktopFenceWidget::btn_add() const
{
    return header_action(&DesktopFenceWidget::m_btn_add);
}

QPushButton *DesktopFenceWidget::btn_send_right() const
{
    return header_action(&DesktopFenceWidget::m_btn_send_right);
}

QPushButton *DesktopFenceWidget::btn_open_window() const
{
    return header_action(&DesktopFenceWidget::m_btn_open_window);
}

QPushButton *DesktopFenceWidget::btn_collapse() const
{
    return header_action(&DesktopFenceWidget::m_btn_collapse);
}

void DesktopFenceWidget::_init_ui()
{
    // No style sheet on the fence, its scroll area or the tile grid: the
    // fence paints its own box, and under a style sheet every tile that
    // comes into the grid would be polished by it again. A frame without a
    // shape and a widget that fills no background paint nothing.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    // Shown on its own (a test, a grab) the fence is a window, and a window
    // fills itself with this brush first.
    QPalette clear = palette();
    clear.setBrush(QPalette::Window, Qt::transparent);
    setPalette(clear);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->setSpacing(0);

    // ---- header: glyph, title, count, then the hover actions ----------------
    m_header_widget = new QWidget(this);
    // With the fence's 2 px top margin the band ends HEADER_HEIGHT down.
    m_header_widget->setFixedHeight(HEADER_HEIGHT - 2);
    m_header_widget->setMouseTracking(true);
    auto *header = new QHBoxLayout(m_header_widget);
    header->setContentsMargins(6, 0, 4, 0);
    header->setSpacing(2);
    header->setAlignment(Qt::AlignVCenter);

    auto *glyph = new QLabel(m_header_widget);
    glyph->setPixmap(render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 15));
    glyph->setFixedSize(16, 16);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(glyph, 0, Qt::AlignVCenter);

    m_title_label = new QLabel(m_folder_name, m_header_widget);
    // A folder's name is the user's text, never markup.
    m_title_label->setTextFormat(Qt::PlainText);
    m_title_label->setMinimumWidth(0);
    m_title_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Bold in the fence's own size and near white, set directly: a style
    // sheet here would cost each fence built a style of its own and a
    // polish of the whole header.
    QFont title_font = m_title_label->font();
    title_font.setWeight(QFont::Bold);
    m_title_label->setFont(title_font);
    QPalette title_palette = m_title_label->palette();
    title_palette.setColor(QPalette::WindowText, QColor(0xF8, 0xFA, 0xFC));
    m_title_label->setPalette(title_palette);
    m_title_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(m_title_label, 1, Qt::AlignVCenter);

    m_count_badge = new QLabel(QStringLiteral("0"), m_header_widget);
    m_count_badge->setTextFormat(Qt::PlainText);
    m_count_badge->setAlignment(Qt::AlignCenter);
    m_count_badge->setFixedHeight(18);
    m_count_badge->setMinimumWidth(18);
    m_count_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count_badge->setStyleSheet(kBadgeSheet);
    header->addWidget(m_count_badge, 0, Qt::AlignVCenter);
    header->addSpacing(2);

    // The actions' box; its buttons are made when it is first shown or a
    // caller asks for one (build_header_actions): a fence is built far more
    // often than its header is hovered.
    m_actions_container = new QWidget(m_header_widget);
    auto *actions = new QHBoxLayout(m_actions_container);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(2);
    actions->setAlignment(Qt::AlignVCenter);

    m_actions_container->setVisible(false);
    header->addWidget(m_actions_container, 0, Qt::AlignVCenter);
    layout->addWidget(m_header_widget, 0);

    // ---- the tile area ---------------------------------------------------------
    auto *scroll = new QScrollArea(this);
    m_scroll_area = scroll;
    m_scroll_area_built = true;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    // A scroll area's viewport fills itself with the palette's base colour.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setMouseTracking(true);
    scroll->viewport()->setMouseTracking(true);
    scroll->viewport()->installEventFilter(this);
    scroll->verticalScrollBar()->setStyleSheet(FLUENT_SCROLLBAR_STYLESHEET);
    // The keyboard stays with the canvas.
    scroll->setFocusPolicy(Qt::NoFocus);

    m_grid_container = new QWidget;
    m_grid_container->setMouseTracking(true);
    m_grid_container->installEventFilter(this);
    m_header_widget->installEventFilter(this);

    m_grid_layout = new QGridLayout(m_grid_container);
    m_grid_layout->setContentsMargins(8, 6, 8, 6);
    m_grid_layout->setHorizontalSpacing(6);
    m_grid_layout->setVerticalSpacing(2);
    m_grid_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_grid_container);
    // The scroll area turns the background of the widget it is given on.
    m_grid_container->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    // Resting state: no move known until the canvas says otherwise, and the
    // title fitted once the layout has given it its width.
    set_move_order_enabled(false, false);
    QTimer::singleShot(0, this, core::guard_entry(lcFence(), "fence title", [this] { _update_title_elision(); }));
}

} // namespace kestrune::ui::desktop

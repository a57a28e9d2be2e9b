#include "ui/dialogs/folder_window/folder_item_card.h"

#include "base/entry_guard.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/widgets/smooth_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcFolderCard, "kestrune.ui.dialogs.folder_window")

constexpr int kCaptionWidth = 76;
// The card's inner margin, the icon's box and the gap under it: the caption
// starts below them.
constexpr int kMargin = 4;
constexpr int kIconBox = 48;
constexpr int kGap = 4;
constexpr qreal kMissingOpacity = 0.45;
const QRectF kBadgeRect(72.0, 6.0, 16.0, 16.0);

const char kSelectedProperty[] = "selected";

} // namespace

// Set once on the grid that holds the cards rather than on every card: a
// style sheet of its own makes each card's polish cost as much as a window's.
const QString &VirtualFolderItemCard::grid_style_sheet()
{
    static const QString sheet = QStringLiteral(
        "VirtualFolderItemCard { background-color: rgba(255, 255, 255, 0.05);"
        " border: 1px solid rgba(255, 255, 255, 0.12); border-radius: 8px; }"
        " VirtualFolderItemCard:hover { background-color: rgba(255, 255, 255, 0.15);"
        " border: 1px solid #60A5FA; border-radius: 8px; }"
        " VirtualFolderItemCard[selected=\"true\"], VirtualFolderItemCard[selected=\"true\"]:hover {"
        " background-color: rgba(37, 99, 235, 0.4); border: 2px solid #3B82F6; border-radius: 8px; }");
    return sheet;
}

namespace {

QFont caption_font()
{
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

VirtualFolderItemCard::VirtualFolderItemCard(const QString &target_path, const QString &name, qint64 file_id,
                                             kestrune::platform::WindowsIntegration *win, QWidget *parent,
                                             bool missing)
    : QFrame(parent)
    , m_win(win)
{
    setFixedSize(CARD_WIDTH, CARD_HEIGHT);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            kestrune::core::guard_entry(lcFolderCard(), "card menu",
                                        [this](const QPoint &pos) { show_context_menu(pos); }));
    show_entry(target_path, name, file_id, missing);
    update_style();
}

VirtualFolderItemCard::~VirtualFolderItemCard() = default;

void VirtualFolderItemCard::show_entry(const QString &target_path, const QString &name, qint64 file_id, bool missing)
{
    m_target_path = target_path;
    m_name = name;
    m_file_id = file_id;
    m_is_web = kestrune::ui::dialogs::_is_web_url(target_path);
    m_is_missing = !m_is_web && missing;
    refresh_icon();
    const QFontMetrics metrics(caption_font());
    m_caption = kestrune::ui::format_desktop_label(m_name, metrics, kCaptionWidth, 2);
    // Measured with the alignment left out, as a label measures its text:
    // centring halves the width and would round it.
    m_caption_size = metrics.boundingRect(QRect(0, 0, 2000, 2000), 0, m_caption).size();
    setAccessibleName(m_caption);
    show_tooltip();
    update();
}

void VirtualFolderItemCard::set_missing(bool missing)
{
    if (m_is_missing == (!m_is_web && missing))
        return;
    m_is_missing = !m_is_web && missing;
    refresh_icon();
    show_tooltip();
}

void VirtualFolderItemCard::show_tooltip()
{
    const QString tip = m_is_missing ? QStringLiteral("\u26A0 Not found on disk:\n") + m_target_path
                                     : m_name + QLatin1Char('\n') + m_target_path;
    setToolTip(Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
}

void VirtualFolderItemCard::refresh_icon()
{
    QPixmap pixmap;
    if (m_is_web) {
        pixmap = kestrune::ui::dialogs::_get_item_icon(m_win, m_target_path, ICON_SIZE).pixmap(ICON_SIZE, ICON_SIZE);
    } else if (m_win) {
        pixmap = m_win->get_icon_for_file(m_target_path).pixmap(ICON_SIZE, ICON_SIZE);
        if (m_is_missing)
            pixmap = kestrune::ui::desktop::dim_pixmap(pixmap, kMissingOpacity);
    }
    m_icon = pixmap;
    update();
}

void VirtualFolderItemCard::set_selected(bool selected)
{
    if (m_is_selected == selected)
        return;
    m_is_selected = selected;
    update_style();
}

void VirtualFolderItemCard::update_style()
{
    // The grid's sheet picks the look by this property; a change of it takes
    // effect on the next polish.
    if (property(kSelectedProperty).toBool() == m_is_selected && property(kSelectedProperty).isValid())
        return;
    setProperty(kSelectedProperty, m_is_selected);
    if (!isVisible() && !testAttribute(Qt::WA_WState_Polished))
        return;
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void VirtualFolderItemCard::paintEvent(QPaintEvent *event)
{
    // The sheet's background and border, then the badge, which the icon's
    // corner overlaps, then the icon and the caption over both.
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (m_is_missing)
        paint_badge(painter);
    const auto [icon_box, caption_box] = content_boxes();
    paint_icon(painter, icon_box);
    paint_caption(painter, caption_box);
}

std::pair<QRect, QRect> VirtualFolderItemCard::content_boxes() const
{
    // The icon over the caption, the two as one block at the top of the
    // card, centred across it, and each centred in the block: the block is
    // as wide as the wider of the two, so where the icon sits depends on the
    // caption's width, to the pixel.
    const QRect inner = contentsRect();
    const int block_width = std::min(std::max(kIconBox, m_caption_size.width()) + 2 * kMargin, inner.width());
    const int block_height =
        std::min(kIconBox + kGap + m_caption_size.height() + 2 * kMargin, inner.height());
    const QRect block = QRect(inner.x() + (inner.width() - block_width) / 2, inner.y(), block_width, block_height)
                            .adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QRect icon_box(block.x() + (block.width() - kIconBox) / 2, block.y(), kIconBox, kIconBox);
    const int caption_top = block.y() + kIconBox + kGap;
    const int width = std::min(m_caption_size.width(), block.width());
    const int height = std::max(0, std::min(m_caption_size.height(), block.bottom() + 1 - caption_top));
    return {icon_box, QRect(block.x() + (block.width() - width) / 2, caption_top, width, height)};
}

void VirtualFolderItemCard::paint_badge(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#0F172A")), 1.4));
    painter.setBrush(QColor(QStringLiteral("#64748B")));
    painter.drawEllipse(kBadgeRect);
    painter.setPen(QPen(QColor(QStringLiteral("#F8FAFC")), 1.0));
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(kBadgeRect, Qt::AlignCenter, QStringLiteral("!"));
    painter.restore();
}

void VirtualFolderItemCard::paint_icon(QPainter &painter, const QRect &box) const
{
    if (m_icon.isNull())
        return;
    QPixmap pixmap = m_icon;
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    style()->drawItemPixmap(&painter, box, Qt::AlignCenter, pixmap);
}

void VirtualFolderItemCard::paint_caption(QPainter &painter, const QRect &box) const
{
    if (m_caption.isEmpty())
        return;
    painter.save();
    painter.setFont(caption_font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#FFFFFF")));
    const int direction = m_caption.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    style()->drawItemText(&painter, box, Qt::AlignCenter | direction, palette, isEnabled(), m_caption,
                          QPalette::WindowText);
    painter.restore();
}

void VirtualFolderItemCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPointer<VirtualFolderItemCard> self(this);
        Q_EMIT clicked(this, event);
        if (!self)
            return;
    }
    QFrame::mousePressEvent(event);
}

void VirtualFolderItemCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    Q_EMIT double_clicked(m_target_path);
}

void VirtualFolderItemCard::show_context_menu(const QPoint &pos)
{
    using kestrune::ui::dialogs::ItemMenuOptions;
    ItemMenuOptions options;
    options.is_web = m_is_web;
    // Each action reads the card through a guard: a reload started by an
    // earlier action may have retired it.
    const QPointer<VirtualFolderItemCard> self(this);
    const QString target = m_target_path;
    const QString name = m_name;
    const qint64 id = m_file_id;
    kestrune::platform::WindowsIntegration *win = m_win;
    options.on_open = [self, target] {
        if (self)
            Q_EMIT self->double_clicked(target);
    };
    options.on_reveal = [self, win, target] {
        if (self && win)
            win->reveal_in_explorer(target);
    };
    options.on_copy = [self] {
        if (self)
            self->copy_path();
    };
    options.on_rename = [self, id, name] {
        if (self)
            Q_EMIT self->rename_requested(id, name);
    };
    options.on_remove = [self, target] {
        if (self)
            Q_EMIT self->remove_requested(target);
    };
    options.remove_label = QStringLiteral("\u274C Remove from this Virtual Folder");
    if (m_is_missing)
        options.extra_actions.append({QStringLiteral("\U0001F4C2 Locate / Relink..."), [self, target] {
                                          if (self)
                                              Q_EMIT self->relink_requested(target);
                                      }});
    options.can_reveal = kestrune::ui::dialogs::_can_reveal_entry(m_target_path);
    const QPointer<kestrune::ui::SmoothMenu> menu = kestrune::ui::dialogs::_build_item_context_menu(this, options);
    m_in_menu = true;
    menu->exec(mapToGlobal(pos));
    if (self)
        m_in_menu = false;
    // The chosen action may have scheduled this card for deletion; the menu
    // goes the same deferred way.
    if (menu)
        menu->deleteLater();
}

void VirtualFolderItemCard::copy_path() const
{
    QGuiApplication::clipboard()->setText(m_target_path);
}

#include "ui/dialogs/sharing/import_review_delegate.h"

#include "core/wallpaper/assets.h"
#include "ui/dialogs/sharing/import_review_model.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace kestrune::ui::dialogs {

namespace {

using Row = ImportReviewModel::ReviewRow;

// The list's content margins and the space between cards.
constexpr int kListSide = 12;
constexpr int kListEnd = 10;
constexpr int kCardGap = 12;
// A card: its border, its margins and the space between its rows.
constexpr int kCardBorder = 1;
constexpr int kCardSide = 14;
constexpr int kCardEnd = 12;
constexpr int kRowGap = 6;
constexpr qreal kCardCorner = 8;
// Where a card goes on past a row, far enough for its rounded end to fall
// outside the row.
constexpr int kCardOverhang = 16;
// A check box: 3 px above and below, 4 px at the right; its indicator 16 px
// inside a 2 px border, 8 px before the text.
constexpr int kBoxPadV = 3;
constexpr int kBoxPadRight = 4;
constexpr int kIndicator = 16 + 2 * 2;
constexpr int kIndicatorBorder = 2;
constexpr qreal kIndicatorRadius = 4;
constexpr int kBoxSpacing = 8;
// The focus ring stands this far around the box's text.
constexpr int kFocusAround = 3;

const QColor kCardFill(0x1E, 0x22, 0x35);
const QColor kCardLine(0x33, 0x41, 0x55);
const QColor kBoxLine(0x4B, 0x55, 0x63);
const QColor kBoxFill(0x1A, 0x1C, 0x2A);
const QColor kBoxHoverFill(0x24, 0x27, 0x38);
const QColor kBoxAccent(0x60, 0xA5, 0xFA);
const QColor kBoxChecked(0x25, 0x63, 0xEB);

int face_of(const Row &row)
{
    if (row.font_px >= 13)
        return 0;
    if (row.font_px == 12)
        return 1;
    return row.bold ? 3 : 2;
}

bool is_box(const Row &row)
{
    return row.kind == ImportReviewModel::Kind::Workspace || row.kind == ImportReviewModel::Kind::Entry;
}

// Right to left a row is laid out as its mirror image in the row: the box
// at the right end, the text left of it, the indent from the right.
ImportReviewDelegate::Places laid_out(ImportReviewDelegate::Places places, const QRect &row, const QObject *view)
{
    const auto *widget = qobject_cast<const QWidget *>(view);
    if (!widget || !widget->isRightToLeft())
        return places;
    for (QRect *part : {&places.card, &places.content, &places.indicator, &places.text, &places.focus}) {
        if (!part->isNull())
            *part = QStyle::visualRect(Qt::RightToLeft, row, *part);
    }
    return places;
}

} // namespace

ImportReviewDelegate::ImportReviewDelegate(const ImportReviewModel *model, QWidget *view)
    : QAbstractItemDelegate(view)
    , m_model(model)
    , m_tick(core::get_checkmark_svg_path())
{
    const struct
    {
        int px;
        bool bold;
    } faces[4] = {{13, true}, {12, false}, {11, false}, {11, true}};
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = view->font();
        m_fonts[i].setPixelSize(faces[i].px);
        m_fonts[i].setBold(faces[i].bold);
        m_heights[i] = QFontMetrics(m_fonts[i]).height();
    }
}

const QFont &ImportReviewDelegate::font_of(int row) const
{
    return m_fonts[face_of(m_model->review_row(row))];
}

int ImportReviewDelegate::content_height(int row) const
{
    const Row shown = m_model->review_row(row);
    const int line = m_heights[face_of(shown)];
    return is_box(shown) ? std::max(kIndicator, line) + 2 * kBoxPadV : line;
}

QSize ImportReviewDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const Row row = m_model->review_row(index.row());
    const bool first_card = row.diff == 0;
    const bool last_card = row.diff == m_model->card_count() - 1;
    int height = content_height(index.row());
    if (row.first_in_card)
        height += (first_card ? kListEnd : 0) + kCardBorder + kCardEnd;
    height += row.last_in_card ? kCardBorder + kCardEnd + (last_card ? kListEnd : kCardGap) : kRowGap;
    // The width is the view's: a long text is cut, never scrolled to.
    return QSize(0, height);
}

ImportReviewDelegate::Places ImportReviewDelegate::places(const QRect &rect, int row) const
{
    const Row shown = m_model->review_row(row);
    const int top = rect.top();
    const int bottom = rect.bottom() + 1;
    const int card_top = shown.first_in_card ? top + (shown.diff == 0 ? kListEnd : 0) : top - kCardOverhang;
    const bool last_card = shown.diff == m_model->card_count() - 1;
    const int card_bottom =
        shown.last_in_card ? bottom - (last_card ? kListEnd : kCardGap) : bottom + kCardOverhang;

    Places places;
    places.card = QRect(rect.left() + kListSide, card_top, rect.width() - 2 * kListSide, card_bottom - card_top);
    const int inset = kCardBorder + kCardSide;
    const int content_top = shown.first_in_card ? card_top + kCardBorder + kCardEnd : top;
    places.content = QRect(places.card.left() + inset, content_top, places.card.width() - 2 * inset, content_height(row));
    if (!is_box(shown)) {
        places.text = places.content.adjusted(shown.indent, 0, 0, 0);
        return laid_out(places, rect, parent());
    }
    const QRect inner = places.content.adjusted(shown.indent, kBoxPadV, -kBoxPadRight, -kBoxPadV);
    places.indicator = QRect(inner.left(), inner.top() + (inner.height() - kIndicator) / 2, kIndicator, kIndicator);
    places.text = QRect(places.indicator.right() + 1 + kBoxSpacing, inner.top(),
                        std::max(0, inner.right() - places.indicator.right() - kBoxSpacing), inner.height());
    const int text_width = QFontMetrics(font_of(row)).horizontalAdvance(m_model->row_text(row));
    places.focus = QRect(places.text.left() - kFocusAround, inner.top(),
                         std::min(text_width, places.text.width()) + 2 * kFocusAround, inner.height());
    return laid_out(places, rect, parent());
}

QString ImportReviewDelegate::shown_text(int row, const Places &places) const
{
    return QFontMetrics(font_of(row)).elidedText(m_model->row_text(row), Qt::ElideRight,
                                                 places.text.width());
}

void ImportReviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const Row shown = m_model->review_row(row);
    const Places where = places(option.rect, row);
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setRenderHint(QPainter::Antialiasing);
    paint_card(painter, where.card);
    if (is_box(shown)) {
        paint_indicator(painter, where.indicator, shown.checked, option.state & QStyle::State_MouseOver);
        // The ring of the current box, once the keyboard is in use.
        if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
            painter->setPen(QPen(kBoxAccent, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(where.focus).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
    }
    painter->setFont(font_of(row));
    painter->setPen(shown.colour);
    // The row's side follows the layout; its text reads in its own
    // direction, so an English row stays in order in a right-to-left window.
    const QString text = shown_text(row, where);
    const int reading = text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter->drawText(where.text,
                      QStyle::visualAlignment(option.direction, Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine
                          | reading,
                      text);
    painter->restore();
}

void ImportReviewDelegate::paint_card(QPainter *painter, const QRect &card) const
{
    // The border lies on the card's outermost pixels, as a frame's sheet
    // draws it.
    painter->setPen(QPen(kCardLine, kCardBorder));
    painter->setBrush(kCardFill);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kCardCorner - 0.5, kCardCorner - 0.5);
}

void ImportReviewDelegate::paint_indicator(QPainter *painter, const QRect &indicator, bool checked,
                                           bool hovered) const
{
    // Checked wins over hovered, as the later rule of the sheet does.
    const QColor &line = checked || hovered ? kBoxAccent : kBoxLine;
    const QColor &fill = checked ? kBoxChecked : hovered ? kBoxHoverFill : kBoxFill;
    const QRectF outer(indicator);
    const QRectF inner = outer.adjusted(kIndicatorBorder, kIndicatorBorder, -kIndicatorBorder, -kIndicatorBorder);
    painter->setPen(Qt::NoPen);
    painter->setBrush(line);
    painter->drawRoundedRect(outer, kIndicatorRadius, kIndicatorRadius);
    painter->setBrush(fill);
    painter->drawRoundedRect(inner, kIndicatorRadius - kIndicatorBorder, kIndicatorRadius - kIndicatorBorder);
    if (checked)
        m_tick.paint(painter, inner.toRect());
}

bool ImportReviewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (!m_model->is_box(index.row()))
        return false;
    const auto toggle = [&] {
        const bool checked = m_model->review_row(index.row()).checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        // As a check box: the press and the release both on its indicator
        // or its text.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Places where = places(option.rect, index.row());
        const QPoint at = mouse->position().toPoint();
        const bool on_box = where.indicator.contains(at) || where.focus.contains(at);
        if (mouse->button() != Qt::LeftButton || !on_box)
            return false;
        if (event->type() != QEvent::MouseButtonRelease) {
            m_pressed = index;
            return true;
        }
        if (m_pressed == index)
            toggle();
        m_pressed = QPersistentModelIndex();
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        toggle();
        return true;
    }
    default:
        return false;
    }
}

bool ImportReviewDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const Places where = places(option.rect, index.row());
    const QString text = m_model->row_text(index.row());
    if (shown_text(index.row(), where) == text) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}

} // namespace kestrune::ui::dialogs

#include "ui/dialogs/sharing/import_review_delegate.h"

#include "core/wallpaper/assets.h"
#include "ui/dialogs/sharing/import_review_lines.h"
#include "ui/dialogs/sharing/import_review_model.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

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

bool review_reads_right_to_left(const QObject *view)
{
    const auto *widget = qobject_cast<const QWidget *>(view);
    return widget && widget->isRightToLeft();
}

// Right to left a row is laid out as its mirror image in the row: the box
// at the right end, the text left of it, the indent from the right.
ImportReviewDelegate::Places laid_out(ImportReviewDelegate::Places places, const QRect &row, const QObject *view)
{
    if (!review_reads_right_to_left(view))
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
        const QFontMetrics metrics(m_fonts[i]);
        m_heights[i] = metrics.height();
        m_line_steps[i] = metrics.lineSpacing();
        m_line_counts[i] = ReviewLineCount(m_fonts[i]);
    }
}

const QFont &ImportReviewDelegate::font_of(int row) const
{
    return m_fonts[face_of(m_model->review_row(row))];
}

int ImportReviewDelegate::text_width(int row, int row_width) const
{
    const Row shown = m_model->review_row(row);
    const int content = row_width - 2 * kListSide - 2 * (kCardBorder + kCardSide) - shown.indent;
    return std::max(0, is_box(shown) ? content - kBoxPadRight - kIndicator - kBoxSpacing : content);
}

int ImportReviewDelegate::natural_width(int row) const
{
    if (m_natural_widths.size() != size_t(m_model->rowCount()))
        m_natural_widths.assign(size_t(m_model->rowCount()), -1);
    int &width = m_natural_widths[size_t(row)];
    if (width < 0)
        width = int(std::ceil(QFontMetricsF(font_of(row)).horizontalAdvance(m_model->shown_text(row))));
    return width;
}

void ImportReviewDelegate::lay_out_text(QTextLayout &layout, int row, int width) const
{
    // The row's side follows the list; its text reads in its own direction,
    // so an English row stays in order in a right-to-left window.
    const QString &text = layout.text();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(QStyle::visualAlignment(review_reads_right_to_left(parent()) ? Qt::RightToLeft : Qt::LeftToRight,
                                                Qt::AlignLeft)
                        | Qt::AlignAbsolute);
    layout.setFont(font_of(row));
    layout.setTextOption(option);
    const int step = m_line_steps[face_of(m_model->review_row(row))];
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, (layout.lineCount() - 1) * step));
    }
    layout.endLayout();
}

int ImportReviewDelegate::text_height(int row, int width) const
{
    const int face = face_of(m_model->review_row(row));
    const int lines = width < 0 ? 1 : m_line_counts[face].lines(m_model->shown_text(row), width);
    return m_heights[face] + (lines - 1) * m_line_steps[face];
}

int ImportReviewDelegate::content_height(int row, int row_width) const
{
    const int text = text_height(row, row_width < 0 ? -1 : text_width(row, row_width));
    return is_box(m_model->review_row(row)) ? std::max(kIndicator, text) + 2 * kBoxPadV : text;
}

QSize ImportReviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Row row = m_model->review_row(index.row());
    const bool first_card = row.diff == 0;
    const bool last_card = row.diff == m_model->card_count() - 1;
    // The rows are as wide as the list shows them: a long text takes more
    // lines, it is never scrolled to. Before the list is shown its width is
    // no width a row will have (the window asks its size first), and every
    // row counts one line; the list's first width lays them out again.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    const int row_width = !view ? option.rect.width() : view->isVisible() ? view->viewport()->width() : -1;
    int height = content_height(index.row(), row_width);
    if (row.first_in_card)
        height += (first_card ? kListEnd : 0) + kCardBorder + kCardEnd;
    height += row.last_in_card ? kCardBorder + kCardEnd + (last_card ? kListEnd : kCardGap) : kRowGap;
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
    places.content = QRect(places.card.left() + inset, content_top, places.card.width() - 2 * inset,
                           content_height(row, rect.width()));
    if (!is_box(shown)) {
        places.text = places.content.adjusted(shown.indent, 0, 0, 0);
        return laid_out(places, rect, parent());
    }
    const QRect inner = places.content.adjusted(shown.indent, kBoxPadV, -kBoxPadRight, -kBoxPadV);
    // The box stands level with the text's first line.
    const int first_line = std::min(inner.height(), std::max(kIndicator, m_heights[face_of(shown)]));
    places.indicator = QRect(inner.left(), inner.top() + (first_line - kIndicator) / 2, kIndicator, kIndicator);
    places.text = QRect(places.indicator.right() + 1 + kBoxSpacing, inner.top(),
                        std::max(0, inner.right() - places.indicator.right() - kBoxSpacing), inner.height());
    places.focus = QRect(places.text.left() - kFocusAround, inner.top(),
                         std::min(natural_width(row), places.text.width()) + 2 * kFocusAround, inner.height());
    return laid_out(places, rect, parent());
}

QStringList ImportReviewDelegate::shown_lines(int row, const Places &places) const
{
    QTextLayout layout(m_model->shown_text(row));
    lay_out_text(layout, row, places.text.width());
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << layout.text().mid(line.textStart(), line.textLength());
    }
    return lines;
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
    painter->setPen(shown.colour);
    QTextLayout text(m_model->shown_text(row));
    lay_out_text(text, row, where.text.width());
    // Centred in its place, as a label's one line is; lines from the top
    // of it, beside the box.
    const int height = text_height(row, where.text.width());
    text.draw(painter, QPointF(where.text.left(), where.text.top() + (where.text.height() - height) / 2));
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

} // namespace kestrune::ui::dialogs

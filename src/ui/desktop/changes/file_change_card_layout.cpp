// Where a history card's parts go at a given width: the icon chip at the
// top left, then a column of the title row (title, unread dot, tag, the
// age at the right), the wrapped message, the path row with the place
// chips at its right, and the button row. The places and gaps are those
// the card's rows of labels always had, so its picture stays the same.

#include "ui/desktop/changes/file_change_card_looks.h"
#include "ui/desktop/changes/file_change_ui.h"

#include <QFontMetrics>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

using namespace card_looks;

QSize text_size(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::TextExpandTabs, text).size();
}

// A wrapped text's height at `width`.
int wrapped_height(const QFont &font, const QString &text, int width)
{
    return QFontMetrics(font).boundingRect(0, 0, width, 2000, Qt::TextExpandTabs | Qt::TextWordWrap, text).height();
}

// A wrapped text's preferred width, found as a word-wrapping label finds
// its preferred size: at 80 average characters, then narrower while that
// keeps it short.
int preferred_wrapped_width(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    const int flags = Qt::TextExpandTabs | Qt::TextWordWrap;
    const int width = metrics.averageCharWidth() * 80;
    QRect box = metrics.boundingRect(0, 0, width, 2000, flags, text);
    if (box.height() < 4 * metrics.lineSpacing() && box.width() > width / 2)
        box = metrics.boundingRect(0, 0, width / 2, 2000, flags, text);
    if (box.height() < 2 * metrics.lineSpacing() && box.width() > width / 4)
        box = metrics.boundingRect(0, 0, width / 4, 2000, flags, text);
    return box.width();
}

// The wrapped message's heights kept, at as many widths.
constexpr qsizetype KEPT_MESSAGE_HEIGHTS = 4;

// The width of items in a row with gaps between them.
int row_width(const QList<int> &widths)
{
    int total = 0;
    for (int width : widths)
        total += width;
    return widths.isEmpty() ? 0 : total + ITEM_GAP * int(widths.size() - 1);
}

} // namespace

const EventCard::Measures &EventCard::_measures() const
{
    const QFont base = font();
    // Kept by the font itself rather than dropped at each font change
    // event: whichever way the font changes the measures follow, and an
    // event that brings the same font keeps them.
    if (m_measures && m_measures->font == base)
        return *m_measures;
    Measures measures;
    measures.font = base;
    measures.title = text_size(title_font(base), m_content.title);
    if (!m_content.resolved_tag.isEmpty())
        measures.tag = box_size(resolved_tag(), chip_font(base), m_content.resolved_tag);
    if (!m_content.age.isEmpty())
        measures.age = text_size(age_font(base), m_content.age);
    if (!m_content.path_line.isEmpty())
        measures.path = text_size(base, m_content.path_line);
    const QFont chip = chip_font(base);
    for (const QString &name : m_content.locations.mid(0, 2))
        measures.chips << box_size(location_chip(), chip, name);
    measures.message_preferred_width = preferred_wrapped_width(message_font(base), m_content.message);
    m_measures = std::move(measures);
    return *m_measures;
}

int EventCard::_message_height(int column) const
{
    const Measures &measures = _measures();
    for (const auto &[width, height] : measures.message_heights) {
        if (width == column)
            return height;
    }
    const int height = wrapped_height(message_font(font()), m_content.message, column);
    // A layout asks at a few widths only; a card dragged wider asks at many.
    if (m_measures->message_heights.size() >= KEPT_MESSAGE_HEIGHTS)
        m_measures->message_heights.removeFirst();
    m_measures->message_heights.append({column, height});
    return height;
}

void EventCard::_forget_measures()
{
    m_measures.reset();
    m_parts.reset();
}

EventCard::Parts EventCard::_parts(int width) const
{
    Parts parts;
    parts.width = width;
    const QMargins &margins = CARD_MARGINS;
    parts.icon = QRect(margins.left(), margins.top(), ICON_SIDE, ICON_SIDE);
    const int left = margins.left() + ICON_SIDE + ICON_GAP;
    const int column = std::max(0, width - left - margins.right());
    const int right = left + column;

    const Measures &measures = _measures();
    // The title row: as tall as its tallest part, each part centred in it.
    const QSize title = measures.title;
    const QSize tag = measures.tag;
    const QSize age = measures.age;
    const int row = std::max({title.height(), tag.height(), age.height(), m_content.unread_dot ? DOT_SIDE : 0});
    int y = margins.top();
    int x = left;
    parts.title = QRect(x, y, title.width(), row);
    x += title.width() + ITEM_GAP;
    if (m_content.unread_dot) {
        parts.dot = QRect(x, y + (row - DOT_SIDE) / 2, DOT_SIDE, DOT_SIDE);
        x += DOT_SIDE + ITEM_GAP;
    }
    if (tag.isValid())
        parts.tag = QRect(x, y, tag.width(), row);
    if (age.isValid())
        parts.age = QRect(right - age.width(), y, age.width(), row);
    y += row + ROW_GAP;

    const int message_height = _message_height(column);
    parts.message = QRect(left, y, column, message_height);
    y += message_height;

    const QStringList chips = m_content.locations.mid(0, 2);
    if (!m_content.path_line.isEmpty() || !chips.isEmpty()) {
        y += ROW_GAP + META_TOP;
        int meta = m_content.path_line.isEmpty() ? 0 : measures.path.height();
        const QList<QSize> &sizes = measures.chips;
        for (const QSize &size : sizes)
            meta = std::max(meta, size.height());
        // The chips sit at the right edge, the path takes what is left.
        int chip_left = right;
        for (int i = int(sizes.size()) - 1; i >= 0; --i) {
            chip_left -= sizes.at(i).width();
            parts.chips.prepend(QRect(chip_left, y, sizes.at(i).width(), meta));
            chip_left -= ITEM_GAP;
        }
        if (!m_content.path_line.isEmpty())
            parts.path = QRect(left, y, std::max(0, (sizes.isEmpty() ? right : chip_left) - left), meta);
        y += meta;
    }

    if (!m_buttons.isEmpty()) {
        y += ROW_GAP + BUTTONS_TOP;
        int button_x = left;
        int tallest = 0;
        for (const CardActionButton *button : m_buttons) {
            const QSize size = button->sizeHint();
            parts.buttons << QRect(button_x, y, size.width(), size.height());
            button_x += size.width() + ITEM_GAP;
            tallest = std::max(tallest, size.height());
        }
        y += tallest;
    }
    parts.height = std::max(y, margins.top() + ICON_SIDE) + margins.bottom();
    return parts;
}

int EventCard::_hint_width() const
{
    // The widest row at its parts' own widths decides; the card then asks
    // the height at that width, as a layout of labels does.
    const Measures &measures = _measures();
    QList<int> title{measures.title.width()};
    if (m_content.unread_dot)
        title << DOT_SIDE;
    if (!m_content.resolved_tag.isEmpty())
        title << measures.tag.width();
    if (!m_content.age.isEmpty())
        title << measures.age.width();
    QList<int> meta;
    if (!m_content.path_line.isEmpty())
        meta << measures.path.width();
    for (const QSize &chip : measures.chips)
        meta << chip.width();
    QList<int> buttons;
    for (const CardActionButton *button : m_buttons)
        buttons << button->sizeHint().width();
    const int column = std::max({row_width(title), measures.message_preferred_width, row_width(meta),
                                 row_width(buttons)});
    return CARD_MARGINS.left() + ICON_SIDE + ICON_GAP + column + CARD_MARGINS.right();
}

const EventCard::Parts &EventCard::parts() const
{
    // Each paint asks; measuring the wrapped message is the dear part.
    if (!m_parts || m_parts->width != width())
        m_parts = _parts(width());
    return *m_parts;
}

QSize EventCard::sizeHint() const
{
    const int width = _hint_width();
    return QSize(width, heightForWidth(width));
}

int EventCard::heightForWidth(int width) const
{
    return _parts(width).height;
}

} // namespace kestrune::ui::desktop

#include "ui/widgets/one_line_label.h"

#include <QFontMetrics>
#include <QPicture>
#include <QPixmap>
#include <QStyle>

#include <algorithm>

namespace kestrune::ui {

QSize OneLineLabel::sizeHint() const
{
    return measures_itself() ? measured() : QLabel::sizeHint();
}

QSize OneLineLabel::minimumSizeHint() const
{
    // QLabel's minimum is its width laid out at no width and its height at
    // the widest, neither above the natural size; a text that does not wrap
    // lays out the same at every width, so the minimum is the natural size.
    return measures_itself() ? measured() : QLabel::minimumSizeHint();
}

bool OneLineLabel::measures_itself() const
{
    // The sheet sets the font, the margins and the frame the size comes
    // from, as QLabel polishes before it measures.
    ensurePolished();
    // An empty label measures as one average character, not as a text.
    if (text().isEmpty() || textFormat() != Qt::PlainText || wordWrap() || buddy())
        return false;
    // A selectable text is laid out by a text control, not measured.
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        return false;
    if (!pixmap().isNull() || !picture().isNull() || movie())
        return false;
    // An indent, or the x-wide indent QLabel gives a framed label, widens it.
    return !(indent() > 0 || (indent() < 0 && frameWidth() != 0));
}

QSize OneLineLabel::measured() const
{
    const QFont shown = font();
    const QMargins margins = contentsMargins();
    const int alignment = int(this->alignment()) | Qt::TextExpandTabs;
    if (m_size.isValid() && m_text == text() && m_font == shown && m_font.resolveMask() == shown.resolveMask()
        && m_margins == margins && m_minimum == minimumSize() && m_margin == margin() && m_alignment == alignment)
        return m_size;

    // As QLabel measures its natural size: against a width of 2000 (or its
    // minimum width), centring turned off, since only the size counts.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = int(QStyle::visualAlignment(direction, Qt::Alignment(alignment)))
                      & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const int extra = 2 * margin();
    const int room = (minimumWidth() > 0 ? minimumWidth() : 2000) - extra - (margins.left() + margins.right());
    const QRect bounds = QFontMetrics(shown).boundingRect(0, 0, room, 2000, flags, text());
    const QSize size = QSize(bounds.width() + extra + margins.left() + margins.right(),
                             bounds.height() + extra + margins.top() + margins.bottom())
                           .expandedTo(minimumSize());

    m_text = text();
    m_font = shown;
    m_margins = margins;
    m_minimum = minimumSize();
    m_margin = margin();
    m_alignment = alignment;
    m_size = size;
    return size;
}

} // namespace kestrune::ui

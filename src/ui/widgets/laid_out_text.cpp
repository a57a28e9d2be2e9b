/*
 * Paints a text from a shaped layout kept between calls and hands what it does not reproduce to
 * QPainter::drawText. draw() asks lays_out() first, then has prepare() find the layout: the
 * object's own if its inputs are unchanged, else one from a process-wide cache, else a new one
 * from lay_out(). A layout places its lines from its own top left corner; draw() adds centring and
 * vertical alignment, so a layout depends on the rectangle's size but not on its position.
 */
#include "ui/widgets/laid_out_text.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace kestrune::ui {

// Several LaidOutText objects may hold the same one, so it must not change once lay_out() has
// returned it.
struct LaidOutText::Layout
{
    Layout(const QString &text, const QFont &font)
        : text(text, font)
    {
    }

    QTextLayout text;
    // Natural width of the widest line; draw() uses it only to tell whether the text overflows its
    // rectangle.
    double width = 0;
    double height = 0;
};

namespace {

// Larger than any line: an unwrapped text is never broken.
constexpr double kUnwrappedLineWidth = 0x01000000;
// Enough for the captions of a few windows; a layout costs a few kB.
constexpr int kSharedLayouts = 512;

bool text_needs_qt_formatting(const QString &text)
{
    // Emptiness is tested first because back() needs at least one character.
    if (text.isEmpty() || text.back().isSpace() || text.isRightToLeft())
        return true;
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'&' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x9c) || c == QChar::LineSeparator;
    });
}

bool flags_need_qt_formatting(int flags)
{
    // TextExpandTabs and TextHideMnemonic may pass: they change nothing in a text already known to
    // hold no tab and no ampersand.
    constexpr int kOwnFlags = Qt::AlignRight | Qt::AlignJustify | Qt::AlignAbsolute | Qt::TextWrapAnywhere
                              | Qt::TextJustificationForced | Qt::TextDontPrint | Qt::TextForceRightToLeft
                              | Qt::TextShowMnemonic | Qt::TextIncludeTrailingSpaces | Qt::TextLongestVariant;
    return (flags & kOwnFlags) != 0;
}

// The lines placed as QPainter::drawText places them: on whole pixels, one
// leading apart, and no further once the rectangle is full unless the text
// may run out of it.
std::shared_ptr<const LaidOutText::Layout> lay_out(const QFont &font, const QSize &size, int flags,
                                                   const QString &text)
{
    auto layout = std::make_shared<LaidOutText::Layout>(text, font);
    QTextLayout &lines = layout->text;
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    // The lines are placed by draw(), as a whole.
    option.setAlignment(Qt::AlignLeft);
    lines.setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), so that drawing does not shape the text again.
    lines.setCacheEnabled(true);

    const bool wrap = (flags & Qt::TextWordWrap) != 0;
    const bool clip = (flags & Qt::TextDontClip) == 0;
    const double line_width = wrap ? std::max(0, size.width()) : kUnwrappedLineWidth;
    const double leading = QFontMetricsF(font).leading();
    double height = -leading;
    double width = 0;
    lines.beginLayout();
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(line_width);
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        // Tested after the line is placed, so the line that crosses the bottom is kept and draw()
        // clips it. Text beyond it gets no line, so the layout depends on the height too.
        if (clip && height >= size.height())
            break;
    }
    lines.endLayout();
    layout->width = width;
    layout->height = height;
    return layout;
}

void drop_shared_layouts();

// GUI thread only, as painting is. Emptied while the application still
// exists: the layouts hold font engines, which must not outlive the fonts.
QCache<QString, std::shared_ptr<const LaidOutText::Layout>> &shared_layouts()
{
    static QCache<QString, std::shared_ptr<const LaidOutText::Layout>> cache(kSharedLayouts);
    // A static's initialiser runs once, so the routine is registered once however often the cache
    // is fetched.
    static const bool dropped_at_exit = [] {
        qAddPostRoutine(drop_shared_layouts);
        return true;
    }();
    Q_UNUSED(dropped_at_exit);
    return cache;
}

void drop_shared_layouts()
{
    shared_layouts().clear();
}

std::shared_ptr<const LaidOutText::Layout> shared_layout(const QFont &font, int dpi, const QSize &size, int flags,
                                                         const QString &text)
{
    const QString key = QStringLiteral("%1|%2|%3x%4|%5|").arg(font.key()).arg(dpi).arg(size.width()).arg(size.height()).arg(flags)
                        + text;
    auto &cache = shared_layouts();
    if (const auto *found = cache.object(key))
        return *found;
    auto layout = lay_out(font, size, flags, text);
    // The cache owns this heap-made pointer and deletes it on eviction; objects holding their own
    // copy keep the layout alive.
    cache.insert(key, new std::shared_ptr<const LaidOutText::Layout>(layout));
    return layout;
}

} // namespace

LaidOutText::LaidOutText() = default;
LaidOutText::~LaidOutText() = default;

// LaidOutLabel also asks this to choose between itself and QLabel, so a changed condition affects
// both.
bool LaidOutText::lays_out(const QFont &font, Qt::LayoutDirection direction, int flags, const QString &text)
{
    return direction == Qt::LeftToRight && !flags_need_qt_formatting(flags)
           && !text_needs_qt_formatting(text) && !font.underline() && !font.overline() && !font.strikeOut();
}

void LaidOutText::prepare(const QFont &font, int dpi, const QSize &size, int flags, const QString &text)
{
    // Comparing fonts with == ignores which properties were set explicitly, so the resolve masks
    // are compared as well.
    if (m_layout && text == m_text && size == m_size && flags == m_flags && dpi == m_dpi && font == m_font
        && font.resolveMask() == m_font.resolveMask())
        return;
    m_layout = shared_layout(font, dpi, size, flags, text);
    m_text = text;
    m_font = font;
    m_size = size;
    m_flags = flags;
    m_dpi = dpi;
}

void LaidOutText::draw(QPainter &painter, const QRect &rect, int flags, const QString &text)
{
    if (!lays_out(painter.font(), painter.layoutDirection(), flags, text)) {
        painter.drawText(rect, flags, text);
        return;
    }
    // The font sizes points by the device's resolution.
    prepare(painter.font(), painter.device() ? painter.device()->logicalDpiY() : 0, rect.size(), flags, text);

    const QRectF r(rect);
    double yoff = 0;
    // The offset goes negative for a text taller than the rectangle: 31.5 centred in 20 gives
    // -5.75, overflowing equally above and below.
    if (flags & Qt::AlignBottom)
        yoff = r.height() - m_layout->height;
    else if (flags & Qt::AlignVCenter)
        yoff = (r.height() - m_layout->height) / 2;
    double xoff = 0;
    if (flags & Qt::AlignHCenter)
        xoff = (r.width() - m_layout->width) / 2;
    const QRectF bounds(r.x() + xoff, r.y() + yoff, m_layout->width, m_layout->height);
    const bool clip = (flags & Qt::TextDontClip) == 0 && !r.contains(bounds);
    if (clip) {
        painter.save();
        // Intersecting keeps the caller's own clip in force; the restore after the loop brings it
        // back.
        painter.setClipRect(r, Qt::IntersectClip);
    }
    const QTextLayout &lines = m_layout->text;
    for (int i = 0; i < lines.lineCount(); ++i) {
        const QTextLine line = lines.lineAt(i);
        const double line_xoff = (flags & Qt::AlignHCenter) ? (r.width() - line.horizontalAdvance()) / 2 : 0.0;
        line.draw(&painter, QPointF(r.x() + line_xoff, r.y() + yoff));
    }
    if (clip)
        painter.restore();
}

} // namespace kestrune::ui

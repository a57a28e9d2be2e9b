#pragma once

// A word-wrapped label whose plain text is set once, and the sizing it
// shares with texts a widget paints in place of such a label
// (WrappedTextSizer). Qt works out a wrapped label's size hints and every
// height-for-width answer by laying its text out anew, shaping it each
// time, and a window's first layout asks each label several widths (the hints, the scroll area's hint, the grid's
// columns, the cards' own layouts). This label gives the same answers as
// QLabel from fewer layouts: a layout at one width holds at every narrower
// width down to the widest line it made, since greedy line breaking keeps
// the same lines while each still fits and never fits more into less
// room. So once the text is laid out on its widest lines, each width at
// least that wide is answered without laying it out again.
//
// What it keeps is dropped when something that changes it arrives: the
// font (also set by the style sheet's polish), the style, the margins or
// the direction. Anything that is not plain text goes to QLabel.

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QMovie>
#include <QPicture>
#include <QPixmap>
#include <QStyle>

#include <tuple>
#include <utility>
#include <vector>

namespace kestrune::ui {

// How QLabel sizes a plain word-wrapped text, with the text's layouts kept.
// Whoever holds one calls forget() when anything below changes.
class WrappedTextSizer
{
public:
    // Everything QLabel's sizing of a plain text reads.
    struct Inputs
    {
        QString text;
        QFont font;
        int margin = 0;
        int indent = -1;
        int frame = 0;
        // QLabel's alignment with its text flags (TextExpandTabs, TextWordWrap).
        int align = int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextExpandTabs | Qt::TextWordWrap;
        QMargins contents;
        QSize minimum{0, 0};
        QSize maximum{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        bool operator==(const Inputs &) const = default;
    };

    // QLabel's size hint and minimum size hint, in that order.
    std::pair<QSize, QSize> hints(const Inputs &in) const
    {
        // Widest lines first: the narrower questions then find their answer.
        const int one_line = size_for_width(in, QWIDGETSIZE_MAX).height();
        const QSize hint = size_for_width(in, -1);
        return {hint, QSize(size_for_width(in, 0).width(), std::min(one_line, hint.height()))};
    }

    // QLabel's own sizing of a plain text for `w` (-1: its preferred shape).
    QSize size_for_width(const Inputs &in, int w) const
    {
        if (in.minimum.width() > 0)
            w = std::max(w, in.minimum.width());
        const QSize contents_margin(in.contents.left() + in.contents.right(), in.contents.top() + in.contents.bottom());
        int hextra = 2 * in.margin;
        int vextra = hextra;
        const QFontMetrics metrics(in.font);
        const int align = int(QStyle::visualAlignment(direction(in.text), QFlag(in.align)));
        int m = in.indent;
        if (m < 0 && in.frame)
            m = metrics.horizontalAdvance(QLatin1Char('x')) - in.margin * 2;
        if (m > 0) {
            if ((align & Qt::AlignLeft) || (align & Qt::AlignRight))
                hextra += m;
            if ((align & Qt::AlignTop) || (align & Qt::AlignBottom))
                vextra += m;
        }
        const int flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
        const bool try_width = w < 0 && (align & Qt::TextWordWrap);
        if (try_width)
            w = std::min(metrics.averageCharWidth() * 80, in.maximum.width());
        else if (w < 0)
            w = 2000;
        w -= hextra + contents_margin.width();
        QRect bounds = text_bounds(in.text, metrics, w, flags);
        if (try_width && bounds.height() < 4 * metrics.lineSpacing() && bounds.width() > w / 2)
            bounds = text_bounds(in.text, metrics, w / 2, flags);
        if (try_width && bounds.height() < 2 * metrics.lineSpacing() && bounds.width() > w / 4)
            bounds = text_bounds(in.text, metrics, w / 4, flags);
        const QSize contents(bounds.width() + hextra, bounds.height() + vextra);
        return (contents + contents_margin).expandedTo(in.minimum);
    }

    static Qt::LayoutDirection direction(const QString &text)
    {
        return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    }

    void forget() const { m_laid.clear(); }

private:
    // One text layout: the width it was given and the lines' bounds.
    struct Laid
    {
        int width;
        int flags;
        QRect bounds;
    };

    // The text's bounds laid out in `width`, as QFontMetrics gives them.
    QRect text_bounds(const QString &text, const QFontMetrics &metrics, int width, int flags) const
    {
        for (const Laid &laid : m_laid) {
            if (laid.flags == flags
                && (laid.width == width || (width <= laid.width && width >= laid.bounds.width())))
                return laid.bounds;
        }
        const QRect bounds = metrics.boundingRect(0, 0, width, 2000, flags, text);
        m_laid.push_back({width, flags, bounds});
        return bounds;
    }

    mutable std::vector<Laid> m_laid;
};

class WrappedTextLabel : public QLabel
{
public:
    explicit WrappedTextLabel(const QString &text, QWidget *parent = nullptr)
        : QLabel(text, parent)
    {
        setWordWrap(true);
    }

    QSize sizeHint() const override
    {
        check_inputs();
        if (!plain_text())
            return QLabel::sizeHint();
        if (!m_hints_valid)
            (void)WrappedTextLabel::minimumSizeHint();
        return m_size_hint;
    }

    QSize minimumSizeHint() const override
    {
        check_inputs();
        if (!plain_text())
            return QLabel::minimumSizeHint();
        if (m_hints_valid && m_hints_policy == sizePolicy())
            return m_minimum_hint;
        ensurePolished();
        check_inputs();
        std::tie(m_size_hint, m_minimum_hint) = m_sizer.hints(m_inputs);
        m_hints_policy = sizePolicy();
        m_hints_valid = true;
        return m_minimum_hint;
    }

    int heightForWidth(int width) const override
    {
        check_inputs();
        const auto known = m_heights.constFind(width);
        if (known != m_heights.constEnd())
            return *known;
        const int height = plain_text() ? size_for_width(width).height() : QLabel::heightForWidth(width);
        m_heights.insert(width, height);
        return height;
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::PolishRequest:
        case QEvent::Polish:
            forget();
            break;
        default:
            break;
        }
        return QLabel::event(event);
    }

private:
    using Inputs = WrappedTextSizer::Inputs;

    Inputs inputs() const
    {
        return {text(), font(), margin(), indent(), frameWidth(), label_align(), contentsMargins(), minimumSize(),
                maximumSize()};
    }

    // A setter that changes what the sizing reads sends the label itself
    // no event.
    void check_inputs() const
    {
        Inputs now = inputs();
        if (now == m_inputs)
            return;
        forget();
        m_inputs = std::move(now);
    }

    int label_align() const
    {
        return int(alignment()) | Qt::TextExpandTabs | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    }

    // Text that QLabel lays out with the font metrics alone (no document,
    // no mnemonic, no picture): only that is answered here.
    bool plain_text() const
    {
        // An empty label is no text label to QLabel.
        if (text().isEmpty() || !pixmap().isNull() || !picture().isNull() || movie())
            return false;
        if (buddy() || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
            return false;
        const Qt::TextFormat format = textFormat();
        if (format == Qt::RichText || format == Qt::MarkdownText)
            return false;
        return format == Qt::PlainText || !Qt::mightBeRichText(text());
    }

    void forget() const
    {
        m_heights.clear();
        m_sizer.forget();
        m_hints_valid = false;
    }

    QSize size_for_width(int w) const { return m_sizer.size_for_width(m_inputs, w); }

    mutable Inputs m_inputs;
    mutable QHash<int, int> m_heights;
    WrappedTextSizer m_sizer;
    mutable bool m_hints_valid = false;
    mutable QSize m_size_hint;
    mutable QSize m_minimum_hint;
    mutable QSizePolicy m_hints_policy;
};

} // namespace kestrune::ui

#pragma once

// A word-wrapped label whose text is set once. Qt lays out a wrapped
// label's text again for every height-for-width question, and a window's
// first layout asks each label the same widths several times over (the
// scroll area's hint, the grid's columns, the cards' own layouts). The
// height per width is kept until something that changes it arrives: the
// font (also set by the style sheet's polish), the style, the margins or
// the direction.

#include <QEvent>
#include <QHash>
#include <QLabel>

namespace kestrune::ui {

class WrappedTextLabel : public QLabel
{
public:
    explicit WrappedTextLabel(const QString &text, QWidget *parent = nullptr)
        : QLabel(text, parent)
    {
        setWordWrap(true);
    }

    int heightForWidth(int width) const override
    {
        const auto known = m_heights.constFind(width);
        if (known != m_heights.constEnd())
            return *known;
        const int height = QLabel::heightForWidth(width);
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
            m_heights.clear();
            break;
        default:
            break;
        }
        return QLabel::event(event);
    }

private:
    mutable QHash<int, int> m_heights;
};

} // namespace kestrune::ui

#pragma once

// A one-line plain-text label whose text never sets how narrow its window
// may be. A status line that counts what a window holds would otherwise
// widen the window once the count gets longer, a visible jump after the
// content arrived. The line asks for the width of one fixed text (the one it
// shows first, say) whatever it shows; where it has room it paints as a
// QLabel does, where it has not its text is cut short with an ellipsis.
// text() stays the whole text.

#include <QLabel>

namespace kestrune::ui {

class StatusLineLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // The text whose width the line asks for as its narrowest.
    void set_reserved_text(const QString &text);

    QSize minimumSizeHint() const override;
    // Whether the whole text fits the label's current width.
    bool shows_whole_text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_reserved_text;
};

} // namespace kestrune::ui

#pragma once

// A push button whose size hint is worked out once per process for each
// text and everything that shapes it: most of the program's buttons start
// with a colour emoji, whose bitmap Qt decodes again at every measure of
// the text. What the button paints is QPushButton's own.

#include <QPushButton>

namespace kestrune::ui {

class MeasuredButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override;
};

} // namespace kestrune::ui

#pragma once

// A label whose size hints are worked out once per process for each text
// and everything that shapes them. Laying out a colour emoji makes Qt decode
// the glyph's bitmap again, and a label asks three layouts of its text for
// its two hints: a window opened over and over with the same emoji heading
// would pay for all of them every time. It paints as a LaidOutLabel, from
// a layout shared by text, so such a window's first frame shapes nothing
// either. Meant for labels that show text.

#include "ui/widgets/laid_out_label.h"

namespace kestrune::ui {

class MeasuredLabel : public LaidOutLabel
{
public:
    using LaidOutLabel::LaidOutLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    struct Hints;
    Hints hints() const;
};

} // namespace kestrune::ui

#pragma once

// A LaidOutLabel for a caption that does not wrap, measured with one layout
// of its text. QLabel works its hints out by laying the text out three times
// (at its natural width, at no width and at the widest), shaping it anew
// each time; FreeType keeps a colour emoji as a colour bitmap but looks its
// advance up as an alpha one, never finds it and decodes the emoji's PNG
// again on every shaping. A text that does not wrap measures the same at
// every width, so this label lays it out once and answers both hints, equal
// to QLabel's, from that. What it does not measure the way QLabel does
// (rich or selectable text, word wrap, pictures, indents, mnemonics of a
// buddy) QLabel measures.
//
// No Q_OBJECT on purpose, as for LaidOutLabel: style sheets and tests see a
// QLabel.

#include "ui/widgets/laid_out_label.h"

#include <QFont>
#include <QMargins>
#include <QSize>
#include <QString>

namespace kestrune::ui {

class OneLineLabel : public LaidOutLabel
{
public:
    using LaidOutLabel::LaidOutLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool measures_itself() const;
    QSize measured() const;

    // What the kept size was measured from.
    mutable QString m_text;
    mutable QFont m_font;
    mutable QMargins m_margins;
    mutable QSize m_minimum;
    mutable int m_margin = 0;
    mutable int m_alignment = 0;
    mutable QSize m_size;
};

} // namespace kestrune::ui

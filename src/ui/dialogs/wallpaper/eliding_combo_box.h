#pragma once

// A combo box that may be made narrower than its longest entry: the current
// entry is then shown cut short with an ellipsis instead of clipped mid
// letter. At its preferred width it looks as a plain combo box does.

#include <QComboBox>
#include <QString>

namespace kestrune::ui::dialogs {

class ElidingComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    // The current entry's text as it is painted at the present width.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect text_rect(const QStyleOptionComboBox &option) const;
};

} // namespace kestrune::ui::dialogs

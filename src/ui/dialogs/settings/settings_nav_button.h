#pragma once

// A category button of the settings sidebar. The sidebar has a fixed width
// and the current category's label is drawn semi-bold; where the desktop
// has no semi-bold face a bold one stands in (Debian's DejaVu Sans), which
// can be wider than the button's room. Such a label is drawn in the regular
// face of the other categories instead, on the current category's
// highlight, and only a label too long for that as well is cut short with
// an ellipsis; a label is never clipped mid letter. A label that fits in
// its look's face is drawn exactly as a plain push button draws it.

#include <QFont>
#include <QPushButton>
#include <QString>

class QStyleOptionButton;

namespace kestrune::ui::dialogs {

class SettingsNavButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    // The label as it is drawn at the present width and look, with its
    // ampersands shown as such, and the font it is drawn in.
    QString shown_text() const;
    QFont shown_font() const;
    // The width the label has beside the icon, inside the padding.
    int label_room() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Fit
    {
        QString text; // written for a button: an ampersand doubled
        bool regular_face = false;
    };
    Fit fitted(const QStyleOptionButton &option) const;
    QFont regular_face() const;
    QRect label_rect(const QStyleOptionButton &option) const;
};

} // namespace kestrune::ui::dialogs

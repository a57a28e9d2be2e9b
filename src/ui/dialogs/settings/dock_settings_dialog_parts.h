#pragma once

// Small pieces the settings window's cards share: the text column of a
// card (a title above a description) and a card's inner layout.

#include <QString>

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace kestrune::ui::dialogs {

struct CardTexts
{
    QVBoxLayout *column = nullptr;
    QLabel *title = nullptr;
    QLabel *desc = nullptr;
};

struct CardTextsOptions
{
    int spacing = 2;
    bool wrap_title = false;
    bool wrap_desc = true;
};

// The title labelled `stCardTitle` above the description labelled
// `stCardDesc`, both children of `parent`, in a new column.
CardTexts card_texts(QWidget *parent, const QString &title, const QString &desc, const CardTextsOptions &options = {});

// The card's padding: 16 px at the sides, 12 px above and below.
void pad_card_layout(QBoxLayout *layout, int spacing);

} // namespace kestrune::ui::dialogs

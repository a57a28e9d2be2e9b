#pragma once

// A small, round, checkable button that shows one colour; the checked swatch
// of a row marks the chosen colour. It paints itself completely: no text, no
// icon, no button face, no focus frame.

#include <QPushButton>
#include <QString>

namespace kestrune::ui {

class ColorSwatchButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorSwatchButton(const QString &color_hex, int size = 22, QWidget *parent = nullptr);

    // The colour the swatch stands for, as the caller gave it.
    const QString &color_hex() const { return m_color_hex; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_color_hex;
};

} // namespace kestrune::ui

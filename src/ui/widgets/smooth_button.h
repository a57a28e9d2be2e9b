#pragma once

// A push button that paints its own background: an anti-aliased rounded
// rectangle whose fill and border follow the button's state, or, in glass
// mode, a glass pill. The standard push-button painting then draws the text
// and icon over a transparent style-sheet background. Look colours go
// through the active theme at every paint, so a theme switch shows at the
// next repaint.

#include <QMap>
#include <QPushButton>
#include <QString>

#include <optional>

class QIcon;

namespace kestrune::ui {

// Fill and border of one state, each a CSS colour text; absent, or a text
// that names no colour, paints nothing.
struct ButtonLook
{
    std::optional<QString> fill;
    std::optional<QString> border;

    friend bool operator==(const ButtonLook &, const ButtonLook &) = default;
};

// State name ("normal", "hover", "pressed", "checked") to look. "normal" is
// the resting look and the last fallback of every state.
using LookTable = QMap<QString, ButtonLook>;

class SmoothButton : public QPushButton
{
    Q_OBJECT

public:
    explicit SmoothButton(QWidget *parent = nullptr);
    explicit SmoothButton(const QString &text, QWidget *parent = nullptr);
    SmoothButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    // Look mode: paints `looks` with corner `radius`; `text_qss` adds the
    // label's declarations (colour, font, padding) and a non-empty
    // `hover_text_color` recolours the label under the pointer.
    void set_look(const LookTable &looks, double radius = 7.0, const QString &text_qss = {},
                  const QString &hover_text_color = {});

    // Glass mode: "active" paints a strong pill at all times; any other mode
    // is a resting glass button with a pill only under the pointer or while
    // pressed. The look table and radius are kept for a later set_look.
    void set_glass(const QString &mode, const QString &text_color, const std::optional<QString> &accent = std::nullopt,
                   const QString &text_qss = {});

    // The look for the present state (checked, down, under the pointer,
    // enabled).
    ButtonLook _current_look() const;

    const LookTable &looks() const { return m_looks; }
    double radius() const { return m_radius; }
    const std::optional<QString> &glass() const { return m_glass; }
    const std::optional<QString> &glass_accent() const { return m_glass_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paint_look();
    void paint_glass_mode();

    LookTable m_looks;
    double m_radius = 7.0;
    std::optional<QString> m_glass;
    std::optional<QString> m_glass_accent;
};

} // namespace kestrune::ui

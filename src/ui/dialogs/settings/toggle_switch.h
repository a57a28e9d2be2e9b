#pragma once

// ToggleSwitch: the painted on/off pill of the settings window's yes/no
// options. It is a plain checkable button to the rest of the window; it
// only shows its state and slides the knob when the state changes.

#include <QAbstractButton>

class QPropertyAnimation;

namespace kestrune::ui::dialogs {

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
    // Written by name by the knob animation; nothing listens to it.
    Q_PROPERTY(double knobPos READ _get_knob_pos WRITE _set_knob_pos)

public:
    explicit ToggleSwitch(bool checked = false, const QString &text = QString(), QWidget *parent = nullptr);

    double _get_knob_pos() const { return m_knob_pos; }
    // Stored as given, also outside 0..1, and painted there.
    void _set_knob_pos(double val);

    // Hides the base's non-virtual setter for code that holds a switch:
    // the state changes first (emitting `toggled` when it really changes),
    // then the knob is put at its end, so a change nobody animates (the
    // same state, or blocked signals) still shows at once. Changes Qt makes
    // itself (a click, the keyboard, a base-class call) only animate.
    void setChecked(bool checked);

    QPropertyAnimation *_animation() const { return m_anim; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _animate_to(bool checked);

    double m_knob_pos = 0.0;
    QPropertyAnimation *m_anim = nullptr;
};

} // namespace kestrune::ui::dialogs

#pragma once

// The frame behind the dock's buttons, painted in the look of one dock
// theme. A frame whose owner paints live glass behind it (the dock window)
// paints nothing under the glass theme, so that glass shows through.
//
// Qt always paints the frame with a transparent sheet; the theme's capsule
// sheet is only handed to readers of styleSheet(): the smooth-corner pass
// reads it for the widgets inside through the property
// `smooth_prop::theme_sheet`.

#include <QFrame>
#include <QString>

namespace kestrune::ui {

class DockCapsuleFrame : public QFrame
{
    Q_OBJECT
    // The smooth-corner pass must not paint a second background under it.
    Q_CLASSINFO("kestrunePaintsItself", "true")

public:
    explicit DockCapsuleFrame(const QString &theme_key = QStringLiteral("liquid_glass"), QWidget *parent = nullptr,
                              bool live_backdrop = false);

    // The dock theme key exactly as given.
    QString theme_key() const { return m_theme_key; }
    bool live_backdrop() const { return m_live_backdrop; }

    // Another theme: the capsule sheet is looked up again and the frame
    // repainted; the sheet Qt paints with stays transparent.
    void set_theme(const QString &theme_key);

    // The theme's capsule sheet (the "ultra_glass" one for a key the theme
    // table does not hold, empty under the glass theme), not the sheet set
    // on the widget. Hides QWidget::styleSheet, which is not virtual.
    QString styleSheet() const { return m_qss; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void look_up_sheet();

    QString m_theme_key;
    bool m_live_backdrop = false;
    QString m_qss;
};

} // namespace kestrune::ui

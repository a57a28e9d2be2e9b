#pragma once

// The frame behind the dock's buttons. It knows the dock theme it is painted
// with; the dock paints the glass or the plain capsule behind it.

#include <QFrame>
#include <QString>

namespace kestrune::ui {

class DockCapsuleFrame : public QFrame
{
    Q_OBJECT

public:
    explicit DockCapsuleFrame(const QString &theme_key = QStringLiteral("liquid_glass"), QWidget *parent = nullptr,
                              bool live_backdrop = false);

    // The dock theme key exactly as stored.
    QString theme_key() const { return m_theme_key; }
    void set_theme_key(const QString &key) { m_theme_key = key; }
    bool live_backdrop() const { return m_live_backdrop; }

private:
    QString m_theme_key;
    bool m_live_backdrop = false;
};

} // namespace kestrune::ui

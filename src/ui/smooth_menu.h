#pragma once

// The program's popup menu: a frameless QMenu that paints its own rounded
// panel and lets Qt's style sheet draw only the items on top of it.
//
// Callers style it like any QMenu: one sheet with a `QMenu` rule and
// `QMenu::item` rules. The panel's fill, outline colour and corner radius are
// read from the `QMenu` rule; the panel background and border Qt would draw
// from that rule are switched off by a rule appended after the caller's.
//
// The look drawn here is the plain one. The glass look and the per-theme
// colour transform belong to the theme engine and join this class with it.

#include <QMenu>
#include <QString>

namespace kestrune::ui {

class SmoothMenu : public QMenu
{
    Q_OBJECT

public:
    // Appended after the caller's sheet so Qt paints no panel of its own.
    static constexpr auto PANEL_OFF = " QMenu { background: transparent; border: none; }";

    struct Look
    {
        QString fill = QStringLiteral("#1E1E28");
        QString border = QStringLiteral("#374151");
        double radius = 8.0;
    };

    explicit SmoothMenu(QWidget *parent = nullptr);
    explicit SmoothMenu(const QString &title, QWidget *parent = nullptr);
    SmoothMenu(const QString &title, QWidget *parent, Look look);

    // Reads fill, border and radius from the sheet's first `QMenu` rule,
    // then applies the sheet followed by PANEL_OFF. A radius written as
    // digits and points that is no number throws std::invalid_argument
    // after fill and border were taken; the applied sheet is then unchanged.
    void setStyleSheet(const QString &styleSheet);

    // Keeps the menu frameless, shadowless and translucent whatever flags
    // the caller asks for.
    void setWindowFlags(Qt::WindowFlags type);

    // An existing menu keeps its own class and look.
    QAction *addMenu(QMenu *menu);
    // A new SmoothMenu child with this menu's look.
    SmoothMenu *addMenu(const QString &title);
    SmoothMenu *addMenu(const QIcon &icon, const QString &title);

    const Look &look() const { return m_look; }
    // The caller's sheet followed by PANEL_OFF: what Qt holds.
    const QString &baseStyleSheet() const { return m_base_qss; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyWindowTraits();

    Look m_look;
    QString m_base_qss;
};

} // namespace kestrune::ui

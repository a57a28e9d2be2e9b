#pragma once

// The program's popup menu: a frameless QMenu that paints its own panel and
// lets Qt's style sheet draw only the items on top of it.
//
// Callers style it like any QMenu: one sheet with a `QMenu` rule and
// `QMenu::item` rules. The panel's fill, outline colour and corner radius are
// read from the `QMenu` rule; the panel background and border Qt would draw
// from that rule are switched off by a rule appended after the caller's.
//
// Under the liquid-glass theme the panel is glass over what lies behind the
// menu, with a shadow band below it and text colours chosen for a light or a
// dark backdrop. Under every other theme it is a rounded panel in the fill
// and outline colours, recoloured through the theme at every paint.
//
// setStyleSheet, setWindowFlags and addMenu hide QMenu's functions of the
// same names: callers hold the menu as a SmoothMenu to reach them.

#include "ui/widgets/window_shape.h"

#include <QMargins>
#include <QMenu>
#include <QPixmap>
#include <QString>

#include <memory>
#include <optional>
#include <tuple>

class QRect;
class QRectF;

namespace kestrune::ui {

// The side of the icon beside a menu entry.
inline constexpr int MENU_ICON_SIZE = 16;

class Backdrop;

class SmoothMenu : public QMenu, public ShapedWindow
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
    // then applies the themed sheet followed by PANEL_OFF. A radius written
    // as digits and points that is no number throws std::invalid_argument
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
    // The caller's sheet, themed, followed by PANEL_OFF.
    const QString &baseStyleSheet() const { return m_base_qss; }
    // The contents margins the current look asked for.
    QMargins glass_margins() const { return m_glass_margins; }
    // The menu's rectangle inside its margins, moved in by half a pixel.
    QRectF _glass_rect() const;

    // The text an entry is laid out with (the shortcut's after a tab).
    QString entry_text(const QAction *action) const;

    // The rounded panel, without the glass's shadow band.
    QPainterPath window_body() const override;
    // What lay behind the menu at its last show under the glass theme.
    const Backdrop *backdrop() const { return m_backdrop.get(); }
    // The glass painted for the current show; null before the first paint.
    QPixmap cached_glass_pixmap() const { return m_cached_glass_pm; }

protected:
    void showEvent(QShowEvent *event) override;
    // Right to left, an entry's text and its shortcut text each read in
    // their own direction: an English entry keeps its dots at its end.
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
    void paintEvent(QPaintEvent *event) override;

    // The wallpaper behind `global_rect`, else the screen under it.
    virtual std::shared_ptr<Backdrop> take_backdrop(const QRect &global_rect) const;

private:
    // Size, backdrop, radius, shadow and the pixel ratio the glass is drawn at.
    using GlassKey = std::tuple<int, int, quint64, double, bool, qreal>;

    void applyWindowTraits();
    void set_glass_margins(const QMargins &margins);
    // Brings margins and sheet in line with the active theme before Qt
    // sizes the popup, so a menu kept across a theme switch opens at the
    // right size and with readable text.
    void follow_theme();
    void apply_glass_colours();
    void paint_glass(QPainter &painter);
    void paint_plain(QPainter &painter) const;

    Look m_look;
    QString m_caller_qss;
    QString m_base_theme;
    QString m_base_qss;
    std::shared_ptr<Backdrop> m_backdrop;
    QMargins m_glass_margins;
    QPixmap m_cached_glass_pm;
    std::optional<GlassKey> m_cached_glass_key;
};

} // namespace kestrune::ui

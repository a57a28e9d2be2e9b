#pragma once

// The thin blue tab that stands in for the dock while auto-hide has
// collapsed it: square at the top, rounded at the two bottom corners,
// darker while the pointer is over it.

#include <QFrame>

#include <functional>

class QPainterPath;
class QRectF;

namespace kestrune::ui {

class DockCollapsedTab : public QFrame
{
    Q_OBJECT

public:
    using QFrame::QFrame;

    // Called on a press of any mouse button on the tab; the press is taken
    // and does not reach the dock.
    void set_press_handler(std::function<void()> handler) { m_on_press = std::move(handler); }

    // The outline painted for a tab covering `widget_rect`: square at the
    // top, the two bottom corners rounded by min(12, height).
    static QPainterPath shape_path(const QRectF &widget_rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_on_press;
};

} // namespace kestrune::ui

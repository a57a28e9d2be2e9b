#pragma once

// A primary screen of a chosen size, all of it free for windows, for tests
// that need the canvas at an exact size (the offscreen platform's screen
// cannot be resized). Install it before the canvas is made and take it away
// after the canvas is gone.

#include "ui/desktop/screens.h"

#include <QRect>

#include <memory>

namespace kestrune::test {

class FixedCanvasScreen : public ui::desktop::CanvasScreens
{
public:
    explicit FixedCanvasScreen(QSize size) : m_rect(QPoint(0, 0), size) {}
    QObject *primary() const override { return const_cast<FixedCanvasScreen *>(this); }
    QRect geometry(const QObject *) const override { return m_rect; }
    QRect available_geometry(const QObject *) const override { return m_rect; }

private:
    QRect m_rect;
};

// Installs the screen for its lifetime.
class ScopedCanvasScreen
{
public:
    explicit ScopedCanvasScreen(QSize size)
    {
        ui::desktop::set_canvas_screens(std::make_shared<FixedCanvasScreen>(size));
    }
    ~ScopedCanvasScreen() { ui::desktop::set_canvas_screens(nullptr); }
    ScopedCanvasScreen(const ScopedCanvasScreen &) = delete;
    ScopedCanvasScreen &operator=(const ScopedCanvasScreen &) = delete;
};

} // namespace kestrune::test

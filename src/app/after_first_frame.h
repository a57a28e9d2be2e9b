#pragma once

// Work the first screen does not show, held back until the canvas's first
// frame is on the screen: it runs from the event loop right after the
// paint that made that frame, once the frame has gone to the window system,
// or after FALLBACK_MS when the canvas is not painted by then (a start that
// keeps the canvas hidden). A paint into a picture (the dock's glass
// grabbing the canvas) is no frame on the screen and does not count.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace kestrune::app {

class AfterFirstFrame final : public QObject
{
public:
    static constexpr int FALLBACK_MS = 3000;

    // A child of `window`: the work goes with it.
    AfterFirstFrame(QWidget *window, std::function<void()> work);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run_once();

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_queued = false;
};

} // namespace kestrune::app

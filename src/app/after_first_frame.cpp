#include "app/after_first_frame.h"

#include "base/entry_guard.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

Q_LOGGING_CATEGORY(lcAfterFirstFrame, "kestrune.app.after_first_frame")

namespace kestrune::app {

AfterFirstFrame::AfterFirstFrame(QWidget *window, std::function<void()> work)
    : QObject(window)
    , m_window(window)
    , m_work(std::move(work))
{
    window->installEventFilter(this);
    QTimer::singleShot(FALLBACK_MS, this, [this] { run_once(); });
}

bool AfterFirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || watched != m_window || m_queued)
        return false;
    // Painted for the screen only once the window system has exposed it.
    const QWindow *handle = m_window->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    m_queued = true;
    // Queued behind this paint, which flushes the frame once it returns.
    QTimer::singleShot(0, this, [this] { run_once(); });
    return false;
}

void AfterFirstFrame::run_once()
{
    if (!m_work)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    const std::function<void()> work = std::exchange(m_work, nullptr);
    core::guarded(lcAfterFirstFrame(), "work after the first frame", work);
    deleteLater();
}

} // namespace kestrune::app

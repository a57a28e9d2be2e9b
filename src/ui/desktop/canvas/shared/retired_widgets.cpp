// The retirement of a reload's widgets: detached at once, deleted from the
// main loop only.

#include "ui/desktop/canvas/shared/retired_widgets.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

namespace {

// How often retired widgets are looked at again while a nested loop runs.
constexpr int kRetiredRetryMs = 50;

} // namespace

RetiredWidgets::RetiredWidgets(QWidget &canvas)
    : m_canvas(canvas)
{
}

void RetiredWidgets::retire(const QList<QWidget *> &widgets)
{
    if (widgets.isEmpty())
        return;
    // Taking a widget out of the window walks the window's whole focus
    // chain, so taking out hundreds one by one costs that walk each time.
    // They go into one holder inside the canvas first (the same window: no
    // walk), and the holder then leaves the canvas once.
    auto *holder = new QWidget(&m_canvas);
    holder->hide();
    for (QWidget *widget : widgets) {
        // Out of the lists already; its later deletion needs nothing of the
        // canvas, which may be going itself by then.
        QObject::disconnect(widget, &QObject::destroyed, &m_canvas, nullptr);
        widget->hide();
        widget->setParent(holder);
    }
    holder->setParent(nullptr);
    m_retired << holder;
    if (!m_flush_pending) {
        m_flush_pending = true;
        QTimer::singleShot(0, &m_canvas, core::guard_entry(lcCanvas(), "retired widgets", [this] { flush(); }));
    }
}

void RetiredWidgets::flush()
{
    m_flush_pending = false;
    // deleteLater is not enough: a deferred delete posted inside a nested
    // loop runs in that loop, while the method that opened it still holds
    // the widget. Only the main loop (level 1, or none in a test) is sure
    // to have no widget method below it.
    if (QThread::currentThread()->loopLevel() > 1) {
        m_flush_pending = true;
        QTimer::singleShot(kRetiredRetryMs, &m_canvas,
                           core::guard_entry(lcCanvas(), "retired widgets", [this] { flush(); }));
        return;
    }
    delete_all();
}

void RetiredWidgets::delete_all()
{
    const QList<QPointer<QWidget>> retired = std::exchange(m_retired, {});
    for (const QPointer<QWidget> &widget : retired)
        delete widget.data();
}

} // namespace kestrune::ui::desktop

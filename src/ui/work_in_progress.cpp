#include "ui/work_in_progress.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcWorkInProgress, "kestrune.ui.work_in_progress")

int &progress_delay_store()
{
    static int delay = 400;
    return delay;
}

} // namespace

int WorkInProgress::progress_delay_ms()
{
    return progress_delay_store();
}

void WorkInProgress::set_progress_delay_ms(int ms)
{
    progress_delay_store() = ms;
}

WorkInProgress::WorkInProgress(QWidget *owner, const QString &progress_text, BusyChanged busy_changed)
    : QObject(owner)
    , m_window(owner ? owner->window() : nullptr)
    , m_text(progress_text)
    , m_busy_changed(std::move(busy_changed))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(progress_delay_ms());
    // The timer is a member: it cannot fire once this object has gone.
    connect(&m_delay, &QTimer::timeout, this,
            core::guard_entry(lcWorkInProgress(), "showing a progress box", [this] { show_progress(); }));
    if (m_busy_changed)
        m_busy_changed(true);
    if (m_text.isEmpty() || !m_window)
        return;
    if (progress_delay_ms() <= 0)
        show_progress();
    else
        m_delay.start();
}

WorkInProgress::~WorkInProgress()
{
    take_progress_down();
}

QProgressDialog *WorkInProgress::progress_box() const
{
    return m_progress.data();
}

void WorkInProgress::end()
{
    if (!m_running)
        return;
    m_running = false;
    take_progress_down();
    deleteLater();
    if (m_busy_changed)
        m_busy_changed(false);
}

void WorkInProgress::allow_cancel(std::function<void()> cancelled)
{
    const bool offered = bool(m_cancelled);
    m_cancelled = std::move(cancelled);
    if (m_progress && !offered)
        offer_cancel(*m_progress);
}

void WorkInProgress::offer_cancel(QProgressDialog &box)
{
    box.setCancelButtonText(QStringLiteral("Cancel"));
    // The button, the window's close and Esc; taken down from outside the
    // box's own signal.
    const auto cancelling = core::guard_entry(lcWorkInProgress(), "cancelling a run", [this] { cancel(); });
    connect(&box, &QProgressDialog::canceled, this, cancelling, Qt::QueuedConnection);
    connect(&box, &QDialog::rejected, this, cancelling, Qt::QueuedConnection);
}

void WorkInProgress::set_percent(int percent)
{
    m_percent = percent;
    if (!m_bar)
        return;
    if (m_bar->maximum() != 100)
        m_bar->setRange(0, 100);
    m_bar->setValue(percent);
}

void WorkInProgress::cancel()
{
    if (!m_running)
        return;
    const std::function<void()> cancelled = m_cancelled;
    end();
    if (cancelled)
        cancelled();
}

void WorkInProgress::show_progress()
{
    if (!m_running || !m_window)
        return;
    auto *box = new QProgressDialog(m_text, QString(), 0, 0, m_window);
    box->setWindowTitle(QStringLiteral("Kestrune"));
    box->setWindowModality(Qt::WindowModal);
    // The bar is set through itself: the box's own setValue() turns the
    // event loop of a modal box, inside whatever reported the value.
    auto *bar = new QProgressBar(box);
    box->setBar(bar);
    m_bar = bar;
    if (m_percent >= 0) {
        bar->setRange(0, 100);
        bar->setValue(m_percent);
    } else {
        bar->setRange(0, 0);
    }
    if (m_cancelled)
        offer_cancel(*box);
    else
        box->setCancelButton(nullptr);
    box->setAutoClose(false);
    box->setAutoReset(false);
    // Shown now, by us: the box's own show timer is not what decides.
    box->setMinimumDuration(0);
    m_progress = box;
    box->show();
}

void WorkInProgress::take_progress_down()
{
    m_delay.stop();
    QProgressDialog *box = m_progress.data();
    m_progress = nullptr;
    if (!box)
        return;
    // reset() stops the box's own show timer; deleting it now, not later,
    // leaves nothing that a nested loop could still put up.
    box->reset();
    box->hide();
    delete box;
}

} // namespace kestrune::ui

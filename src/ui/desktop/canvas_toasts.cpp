// The canvas's toast: showing a card and taking one bound to a file-change
// event down.

#include "ui/desktop/canvas.h"

#include "ui/desktop/canvas_toast.h"

using namespace kestrune;

namespace {

constexpr int kToastBottomGap = 120;

} // namespace

void KestruneCanvas::show_toast(const QString &title, const QString &message,
                                const ui::desktop::ShowToastOptions &options)
{
    QList<ToastAction> actions;
    if (options.actions) {
        actions = *options.actions;
    } else if (options.on_action) {
        actions << ToastAction{options.action_text, options.on_action};
    }
    // Dismissing a toast by its file-change event arrives with the
    // file-change notices (event_id, event_path).
    m_toast->show_message(title, message, actions, options.timeout_ms, options.severity);
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - kToastBottomGap);
    m_toast->raise();
}

QString KestruneCanvas::toast_text() const
{
    if (m_toast->isHidden())
        return QString();
    const QString message = m_toast->message_text();
    return message.isEmpty() ? m_toast->title_text() : m_toast->title_text() + QLatin1Char('\n') + message;
}

bool KestruneCanvas::dismiss_toast_for_event(qint64, const QString &)
{
    // Toasts carry no file-change event yet.
    return false;
}

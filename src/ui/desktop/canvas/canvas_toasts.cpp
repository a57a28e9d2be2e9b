// The canvas's toast: showing a card above the canvas's other layers, and
// the text it shows. Taking a card bound to a file-change event down is the
// file changes' (canvas_file_changes.h).

#include "ui/desktop/canvas/canvas.h"

#include "ui/desktop/canvas/canvas_toast.h"

using namespace kestrune;

void KestruneCanvas::show_toast(const QString &title, const QString &message,
                                const ui::desktop::ShowToastOptions &options)
{
    if (!m_toast)
        return;
    m_toast->show_toast(title, message, options);
    // Above the fences and the rubber band.
    _restack_canvas_layers();
}

QString KestruneCanvas::toast_text() const
{
    if (!m_toast || m_toast->isHidden())
        return QString();
    const QString message = m_toast->message_text();
    return message.isEmpty() ? m_toast->title_text() : m_toast->title_text() + QLatin1Char('\n') + message;
}

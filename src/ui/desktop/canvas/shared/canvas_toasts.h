#pragma once

// The canvas's toast: the one card above the canvas's other layers, made
// hidden with the window, shown and raised on request, and the text it
// shows. Taking a card bound to a file-change event down is the file
// changes' (canvas_file_changes.h); putting the layers in order after a
// toast shows is the canvas's.

#include "ui/desktop/canvas/shared/canvas_toast.h"

#include <QString>

namespace kestrune::ui::desktop {

class CanvasToasts
{
public:
    CanvasToasts() = default;
    CanvasToasts(const CanvasToasts &) = delete;
    CanvasToasts &operator=(const CanvasToasts &) = delete;

    // Makes the toast, hidden, as a child of `canvas`.
    void make(QWidget &canvas)
    {
        m_toast = new KestruneToast(&canvas);
        m_toast->hide();
    }

    // Null until made.
    KestruneToast *widget() const { return m_toast; }
    // The pointer itself, for parts made before the toast.
    KestruneToast *const &held() const { return m_toast; }

    // Whether it showed: nothing shows before the toast is made.
    bool show(const QString &title, const QString &message, const ShowToastOptions &options)
    {
        if (!m_toast)
            return false;
        m_toast->show_toast(title, message, options);
        return true;
    }
    void raise_if_visible()
    {
        if (m_toast && m_toast->isVisible())
            m_toast->raise();
    }
    // The text of the toast on show, empty when none is showing.
    QString text() const
    {
        if (!m_toast || m_toast->isHidden())
            return QString();
        const QString message = m_toast->message_text();
        return message.isEmpty() ? m_toast->title_text() : m_toast->title_text() + QLatin1Char('\n') + message;
    }

private:
    KestruneToast *m_toast = nullptr;
};

} // namespace kestrune::ui::desktop

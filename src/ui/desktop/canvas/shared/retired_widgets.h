#pragma once

// The canvas's retired widgets: icons and fences a reload took off the
// canvas. Reloads run inside the handlers of the very widgets they change
// and inside the nested loops of modal windows, so a retired widget is
// hidden and detached at once but deleted only once control is back in the
// main loop.

#include <QList>
#include <QPointer>

class QWidget;

namespace kestrune::ui::desktop {

class RetiredWidgets
{
public:
    // `canvas` is the window the widgets leave; it also times the deletion.
    explicit RetiredWidgets(QWidget &canvas);
    RetiredWidgets(const RetiredWidgets &) = delete;
    RetiredWidgets &operator=(const RetiredWidgets &) = delete;

    // Hides and detaches the widgets now; they are deleted once control is
    // back in the main loop.
    void retire(const QList<QWidget *> &widgets);
    // Deletes every retired widget now (the canvas's own end).
    void delete_all();

private:
    void flush();

    QWidget &m_canvas;
    QList<QPointer<QWidget>> m_retired;
    bool m_flush_pending = false;
};

} // namespace kestrune::ui::desktop

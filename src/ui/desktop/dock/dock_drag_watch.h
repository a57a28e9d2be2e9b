#pragma once

// Watches the program while a dock drag is under way for signs that the
// release will never reach the dock: a button let go over another window
// (something else took the mouse) or the dock hidden by the system. Either
// ends the drag there, so the move cursor comes off and the dock does not
// stay in its dragging state, in which it neither collapses nor is put back
// below the menu bar. Installed on the application only during a drag.

#include <QObject>

namespace kestrune::ui {

class KestruneDock;

class DragReleaseWatch : public QObject
{
    Q_OBJECT

public:
    explicit DragReleaseWatch(KestruneDock *dock);

    void arm();
    void disarm();
    bool armed() const { return m_armed; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongs_to_dock(QObject *watched) const;

    KestruneDock *m_dock;
    bool m_armed = false;
};

} // namespace kestrune::ui

#pragma once

// The system's requests to open a file in the running program arrive as
// file-open events on the application object, not on the command line. This
// application-wide filter takes those for ".kestrune" workspace files. It
// exists from the first moments of start-up, long before anything can import
// a file, so it holds the paths until start-up gives it a handler and then
// forwards each new path at once.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QEvent;

namespace kestrune::app {

class MacFileOpenFilter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QString &path)>;

    MacFileOpenFilter();

    // Paths taken while no handler was set, oldest first; a path opened twice
    // is here twice. Start-up replays and empties it once it sets `handler`.
    QStringList pending;
    // Where taken paths go once set; set once by start-up, never unset. It
    // must not throw: it runs inside Qt's event delivery.
    Handler handler;

    // True (the event is taken) only for a file-open event naming a path
    // that ends in ".kestrune" in any letter case.
    bool eventFilter(QObject *obj, QEvent *event) override;
};

// The path a file-open event names: its file name, or when that is empty
// the local path of its address (empty for an address that is no local
// file).
QString file_open_path(const QEvent &event);

} // namespace kestrune::app

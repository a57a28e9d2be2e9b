#pragma once

// File-system change notification: an observer with its own delivery
// thread that carries non-recursive watches of single folders and reports
// creations, deletions and moves of the entries directly inside them to
// the handler each watch was made for.
//
// On Linux the observer reads inotify. A move is the kernel's cookie-paired
// IN_MOVED_FROM/IN_MOVED_TO; a move whose other end lies outside every
// watched folder arrives as a deletion (moved away) or a creation (moved
// in). One inotify watch serves a folder however many handlers watch it,
// and is reference-counted by watch descriptor, since the kernel gives two
// paths of one inode (a bind mount, a symbolic link) the same descriptor.
// When the kernel's queue overflowed, events were lost: every handler of
// the observer hears on_overflow() and must find out again what it cares
// about.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace kestrune::platform::fswatch {

struct FsEvent
{
    enum class Kind { Created, Deleted, Moved };

    Kind kind = Kind::Created;
    // Absolute paths as the watch's folder was given plus the entry's name.
    QString src_path{};
    // Only for a move: where the entry went; empty otherwise.
    QString dest_path{};
    bool is_directory = false;

    bool operator==(const FsEvent &) const = default;
};

// Called on the observer's delivery thread, one event at a time. The base
// callbacks do nothing. An error a callback throws is logged by the
// observer and the event is dropped; delivery goes on.
class FsEventHandler
{
public:
    virtual ~FsEventHandler();
    virtual void on_created(const FsEvent &event);
    virtual void on_deleted(const FsEvent &event);
    virtual void on_moved(const FsEvent &event);
    // Events of this handler's watches were lost.
    virtual void on_overflow();
};

// A watch as the observer handed it out; 0 is no watch.
using WatchHandle = quint64;

class FsObserver
{
public:
    virtual ~FsObserver();

    // Starts the delivery thread. Throws std::system_error when the
    // observer cannot be had (out of inotify instances).
    virtual void start() = 0;
    // Whether the delivery thread runs (false before start and once it
    // ended, asked to or by itself).
    virtual bool is_alive() const = 0;
    // Asks the delivery thread to end and waits for it at most
    // `timeout_ms`; true when it ended. A thread that does not end in time
    // is let go of: it delivers nothing more and ends by itself.
    virtual bool stop(int timeout_ms) = 0;

    // Watches `folder` (not its subfolders) for `handler`, which the
    // observer keeps alive while the watch exists. Throws std::system_error
    // when the kernel refuses (ENOSPC when the user's watch limit is
    // reached, ENOENT for a folder that is gone). Never waits for a
    // delivery in progress. Any thread.
    virtual WatchHandle schedule(std::shared_ptr<FsEventHandler> handler, const QString &folder) = 0;
    // Ends one watch; an unknown handle is ignored. Never waits for a
    // delivery in progress. Any thread.
    virtual void unschedule(WatchHandle handle) = 0;
};

// The inotify observer; not started.
std::unique_ptr<FsObserver> make_inotify_observer();

using ObserverFactory = std::function<std::unique_ptr<FsObserver>()>;

// Whether an event lies outside a non-recursive watch of `root` and is to
// be dropped: false when the event's source or, for a move, its
// destination is `root` itself or an entry directly inside it. Exact text
// comparison; an empty candidate is passed over. Watches whose back end
// reports whole subtrees (FSEvents) put every event through it; inotify
// reports only the folder's own entries, and its observer checks anyway.
bool is_recursive_event(const QString &root, const FsEvent &event);

// ---- inotify observer: test seam
// One record as the kernel would queue it; `handle` stands for the watch's
// descriptor (0: none, as for IN_Q_OVERFLOW).
struct RawInotifyRecord
{
    WatchHandle handle = 0;
    quint32 mask = 0;
    quint32 cookie = 0;
    QByteArray name{};
};
// Hands the records, as one read, to a started inotify observer's reader.
// False for another observer, an unknown handle or too many records.
bool _feed_inotify_records(FsObserver &observer, const QList<RawInotifyRecord> &records);

} // namespace kestrune::platform::fswatch

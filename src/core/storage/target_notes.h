#pragma once

// The stored target paths that writes changed, kept for the readers that
// hold a copy of what is stored at them (target sync's index), so a reader
// reads again only those paths instead of every row. A writer notes each
// target whose rows it added, removed, moved from or to, or linked and
// unlinked, once its write block has committed; a change too wide to list
// notes everything. A note says only "read this path again": noting a path
// that did not change costs a read, never a wrong answer.
//
// Any thread. Nothing is kept while no reader is open.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

namespace kestrune::core {

class TargetNotes
{
public:
    using Reader = quint64;

    // Past this many paths waiting for one reader, it is told everything
    // changed: reading every row once is then cheaper than one per path.
    static constexpr qsizetype kMostPaths = 20000;

    // A reader that hears of every note from now on.
    Reader open();
    void close(Reader reader);

    void note(const QString &path);
    void note(const QStringList &paths);
    void note_everything();

    struct Taken
    {
        bool everything = false;
        QStringList paths{};
    };
    // What was noted for the reader since it opened or last took, which
    // starts over empty.
    Taken take(Reader reader);

private:
    struct Pending
    {
        bool everything = false;
        QSet<QString> paths{};
    };
    void add_locked(Pending &pending, const QString &path);

    std::mutex m_mutex;
    QHash<Reader, Pending> m_readers;
    Reader m_last = 0;
};

} // namespace kestrune::core

/*
 * Each open reader has its own pending set, and one mutex guards them all. A note goes into every
 * set, while take() empties only the caller's, so readers drain at their own pace.
 */
#include "core/storage/target_notes.h"

namespace kestrune::core {

TargetNotes::Reader TargetNotes::open()
{
    const std::lock_guard lock(m_mutex);
    // Ids start at 1 and are not reused after close().
    m_readers.insert(++m_last, Pending{});
    return m_last;
}

void TargetNotes::close(Reader reader)
{
    const std::lock_guard lock(m_mutex);
    m_readers.remove(reader);
}

void TargetNotes::add_locked(Pending &pending, const QString &path)
{
    if (pending.everything || path.isEmpty())
        return;
    pending.paths.insert(path);
    // Checked after the insert, so duplicates don't count: 20000 distinct paths stay listed, and
    // the 20001st drops the list for the flag.
    if (pending.paths.size() > kMostPaths) {
        pending.everything = true;
        pending.paths = {};
    }
}

void TargetNotes::note(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    for (Pending &pending : m_readers)
        add_locked(pending, path);
}

void TargetNotes::note(const QStringList &paths)
{
    const std::lock_guard lock(m_mutex);
    for (Pending &pending : m_readers) {
        for (const QString &path : paths)
            add_locked(pending, path);
    }
}

void TargetNotes::note_everything()
{
    const std::lock_guard lock(m_mutex);
    for (Pending &pending : m_readers) {
        pending.everything = true;
        pending.paths = {};
    }
}

TargetNotes::Taken TargetNotes::take(Reader reader)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_readers.find(reader);
    // A closed or unknown reader gets the same answer as one with no news.
    if (found == m_readers.end())
        return {};
    // Copy and reset share one lock, so no note falls between them.
    Taken taken{found->everything, QStringList(found->paths.cbegin(), found->paths.cend())};
    *found = Pending{};
    return taken;
}

} // namespace kestrune::core

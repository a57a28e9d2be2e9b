#pragma once

// What a target sync service posts, recorded as it is posted: the raw
// watcher reports and the pending deletions that ran out. The posts come
// from the observer's thread (or the caller's), so they are kept under a
// lock and handed out as copies.

#include "core/sync/target_sync.h"

#include "support/event_wait.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <mutex>
#include <ostream>
#include <vector>

namespace kestrune::test {

struct RawEvent
{
    QString kind;
    QString src;
    QString dest;
    QVariantMap extra;

    bool operator==(const RawEvent &) const = default;
};

struct Expiry
{
    QString path;
    bool is_dir = false;

    bool operator==(const Expiry &) const = default;
};

inline void PrintTo(const RawEvent &event, std::ostream *os)
{
    *os << event.kind.toStdString() << "(" << event.src.toStdString() << " -> " << event.dest.toStdString()
        << ", paired=" << (event.extra.contains(QStringLiteral("paired"))
                               ? (event.extra.value(QStringLiteral("paired")).toBool() ? "true" : "false")
                               : "-")
        << ", " << event.extra.size() << " keys)";
}

inline void PrintTo(const Expiry &expiry, std::ostream *os)
{
    *os << "expired(" << expiry.path.toStdString() << (expiry.is_dir ? ", folder)" : ", file)");
}

inline RawEvent moved(const QString &src, const QString &dest, bool paired)
{
    return {QStringLiteral("moved"), src, dest, QVariantMap{{QStringLiteral("paired"), paired}}};
}

inline RawEvent candidate(const QString &path)
{
    return {QStringLiteral("created_candidate"), path, QString(), QVariantMap{}};
}

class PostRecorder
{
public:
    PostRecorder() = default;
    PostRecorder(const PostRecorder &) = delete;
    PostRecorder &operator=(const PostRecorder &) = delete;

    // Direct connections: a post is recorded on the thread that makes it,
    // before any queued delivery could reorder it. The service is the
    // connections' context, so they end with it; the recorder must outlive
    // every service it is attached to.
    void attach(core::TargetSyncService &sync)
    {
        QObject::connect(
            &sync, &core::TargetSyncService::_sig_raw_event, &sync,
            [this](const QString &kind, const QString &src, const QString &dest, const QVariantMap &extra) {
                const std::lock_guard lock(m_mutex);
                m_raw.push_back({kind, src, dest, extra});
            },
            Qt::DirectConnection);
        QObject::connect(
            &sync, &core::TargetSyncService::_sig_delete_expired, &sync,
            [this](const QString &path, bool is_dir) {
                const std::lock_guard lock(m_mutex);
                m_expired.push_back({path, is_dir});
            },
            Qt::DirectConnection);
    }

    std::vector<RawEvent> raw() const
    {
        const std::lock_guard lock(m_mutex);
        return m_raw;
    }

    std::vector<Expiry> expired() const
    {
        const std::lock_guard lock(m_mutex);
        return m_expired;
    }

    bool wait_for_expiries(std::size_t count) const
    {
        return run_events_until([&] { return expired().size() >= count; }, 20000);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<RawEvent> m_raw;
    std::vector<Expiry> m_expired;
};

} // namespace kestrune::test

#pragma once

// Starts a program that must not inherit this process's open files: the
// restart's new instance, and the update's swap script, which outlives
// this process. A descriptor left open in it (a database file, the
// single-instance socket, a pipe of a worker) would keep a lock or a
// listening channel of the old instance alive after the old instance has
// gone. Only standard input, output and error pass on.
//
// The child is not waited for and no handle to it is kept; it is reaped by
// the system once this process ends. Tests put a recording stand-in in its
// place, or wrap the real one to reap their own children.

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrune::platform::native {

// What a spawn gives back: the child's id, or an error text that names the
// program and the system's reason.
struct SpawnResult
{
    pid_t pid = 0;
    QString error;
    bool ok() const { return pid > 0 && error.isEmpty(); }
};

// posix_spawn of `program` (an absolute path, never looked up in PATH) with
// `arguments` after it and this process's environment; every descriptor
// from 3 up is closed in the child before the program starts; the child
// starts with no signal blocked and SIGPIPE at its default.
SpawnResult spawn_without_inherited_descriptors(const QString &program, const QStringList &arguments);

// The same for a program that carries on once this process has gone: it
// also leaves this process's session, process group and terminal (setsid),
// and its standard input, output and error are /dev/null.
SpawnResult spawn_detached_without_inherited_descriptors(const QString &program, const QStringList &arguments);

class ProcessSpawnApi
{
public:
    virtual ~ProcessSpawnApi() = default;
    virtual SpawnResult spawn(const QString &program, const QStringList &arguments) = 0;
    virtual SpawnResult spawn_detached(const QString &program, const QStringList &arguments)
    {
        return spawn_detached_without_inherited_descriptors(program, arguments);
    }
};

// The implementation in use (the function above); nullptr restores it.
std::shared_ptr<ProcessSpawnApi> process_spawn_api();
void set_process_spawn_api(std::shared_ptr<ProcessSpawnApi> api);

// Stand-in for tests: records each spawn and answers a scripted result.
class StandInProcessSpawner final : public ProcessSpawnApi
{
public:
    struct Spawn
    {
        QString program;
        QStringList arguments;
        bool detached = false;
        bool operator==(const Spawn &) const = default;
    };

    void set_failure(std::optional<QString> error)
    {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(error);
    }
    QList<Spawn> spawns() const
    {
        const std::lock_guard lock(m_mutex);
        return m_spawns;
    }
    SpawnResult spawn(const QString &program, const QStringList &arguments) override
    {
        return record({program, arguments, false});
    }
    SpawnResult spawn_detached(const QString &program, const QStringList &arguments) override
    {
        return record({program, arguments, true});
    }

private:
    SpawnResult record(Spawn spawn)
    {
        const std::lock_guard lock(m_mutex);
        m_spawns.append(std::move(spawn));
        if (m_failure)
            return {0, *m_failure};
        // An id no process has: nothing may wait on or signal it.
        return {pid_t(0x7ffffff0), QString()};
    }

    mutable std::mutex m_mutex;
    std::optional<QString> m_failure;
    QList<Spawn> m_spawns;
};

} // namespace kestrune::platform::native

#include "platform/native/process_spawn.h"

#include "platform/native/api_slot.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <vector>

extern char **environ;

namespace kestrune::platform::native {

namespace {

QString system_error(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString failure(const QString &program, const char *what, int code)
{
    return QStringLiteral("cannot start %1: %2 (%3)").arg(program, QString::fromLatin1(what), system_error(code));
}

// Owns the spawn attributes and file actions so every early return frees them.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        m_actions_ok = posix_spawn_file_actions_init(&m_actions) == 0;
        m_attr_ok = posix_spawnattr_init(&m_attr) == 0;
    }
    ~SpawnSetup()
    {
        if (m_actions_ok)
            posix_spawn_file_actions_destroy(&m_actions);
        if (m_attr_ok)
            posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    bool ready() const { return m_actions_ok && m_attr_ok; }
    posix_spawn_file_actions_t *actions() { return &m_actions; }
    posix_spawnattr_t *attr() { return &m_attr; }

private:
    posix_spawn_file_actions_t m_actions{};
    posix_spawnattr_t m_attr{};
    bool m_actions_ok = false;
    bool m_attr_ok = false;
};

// The child starts with no signal blocked: the mask of the thread that asks
// for the restart is no business of a new instance. Our caught handlers
// fall back to their defaults through exec anyway; an ignored signal stays
// ignored (a program started under nohup keeps ignoring SIGHUP), except
// SIGPIPE, which a network library may have set aside for this process only.
// A child that must outlive this process also gets a session of its own.
int reset_signals(posix_spawnattr_t *attr, bool new_session)
{
    sigset_t none;
    sigset_t pipe_only;
    sigemptyset(&none);
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    if (const int rc = posix_spawnattr_setsigmask(attr, &none))
        return rc;
    if (const int rc = posix_spawnattr_setsigdefault(attr, &pipe_only))
        return rc;
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (new_session)
        flags |= POSIX_SPAWN_SETSID;
    return posix_spawnattr_setflags(attr, flags);
}

// Standard input, output and error on /dev/null: a child that outlives
// this process writes to no terminal or pipe of it.
int null_standard_streams(posix_spawn_file_actions_t *actions)
{
    if (const int rc = posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0))
        return rc;
    if (const int rc = posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0))
        return rc;
    return posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0);
}

enum class Detach { no, yes };

SpawnResult spawn_now(const QString &program, const QStringList &arguments, Detach detach)
{
    if (program.isEmpty())
        return {0, QStringLiteral("cannot start an empty program path")};
    SpawnSetup setup;
    if (!setup.ready())
        return {0, failure(program, "spawn set-up", ENOMEM)};
    if (const int rc = posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3))
        return {0, failure(program, "closing inherited descriptors", rc)};
    if (detach == Detach::yes) {
        if (const int rc = null_standard_streams(setup.actions()))
            return {0, failure(program, "standard streams", rc)};
    }
    if (const int rc = reset_signals(setup.attr(), detach == Detach::yes))
        return {0, failure(program, "signal set-up", rc)};

    // The texts live until posix_spawn has returned; argv points into them.
    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(arguments.size()) + 1);
    texts.push_back(program.toLocal8Bit());
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    argv.reserve(texts.size() + 1);
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: the path is used as given. glibc
    // reports a failed exec (a missing or non-executable file) here.
    if (const int rc = posix_spawn(&pid, argv.front(), setup.actions(), setup.attr(), argv.data(), environ))
        return {0, failure(program, "spawn", rc)};
    return {pid, QString()};
}

class PosixSpawner final : public ProcessSpawnApi
{
public:
    SpawnResult spawn(const QString &program, const QStringList &arguments) override
    {
        return spawn_without_inherited_descriptors(program, arguments);
    }
};

ApiSlot<ProcessSpawnApi> &process_spawn_slot()
{
    static ApiSlot<ProcessSpawnApi> instance(
        []() -> std::shared_ptr<ProcessSpawnApi> { return std::make_shared<PosixSpawner>(); });
    return instance;
}

} // namespace

SpawnResult spawn_without_inherited_descriptors(const QString &program, const QStringList &arguments)
{
    return spawn_now(program, arguments, Detach::no);
}

SpawnResult spawn_detached_without_inherited_descriptors(const QString &program, const QStringList &arguments)
{
    return spawn_now(program, arguments, Detach::yes);
}

std::shared_ptr<ProcessSpawnApi> process_spawn_api()
{
    return process_spawn_slot().get();
}

void set_process_spawn_api(std::shared_ptr<ProcessSpawnApi> api)
{
    process_spawn_slot().set(std::move(api));
}

} // namespace kestrune::platform::native

#include "core/storage/kept_connections.h"

#include "core/storage/sqlite.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace kestrune::core {

namespace {

// Which file a path names: a file removed and made anew under the same name
// is another file, and a connection to the old one must not serve it.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> identityOf(const QByteArray &fileName)
{
    struct stat info;
    if (::stat(fileName.constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

} // namespace

struct KeptConnections::State
{
    struct Slot
    {
        std::unique_ptr<Connection> connection;
        std::optional<FileIdentity> identity;
        quint64 generation = 0;
        bool leased = false;
    };

    State(QByteArray name, Opener opener)
        : fileName(std::move(name))
        , open(std::move(opener))
    {
    }

    bool inMemory() const { return fileName.isEmpty(); }

    // Whether a kept connection may serve a block: not closed by close_all()
    // meanwhile, and its file still the one at the path.
    bool stillGood(const Slot &slot, const std::optional<FileIdentity> &current) const
    {
        if (!slot.connection || slot.generation != generation)
            return false;
        return inMemory() || (current && slot.identity == current);
    }

    // The slot of a thread that ends; its connection is closed by the caller.
    std::unique_ptr<Connection> takeThread(std::thread::id thread)
    {
        std::lock_guard guard(lock);
        const auto found = slots.find(thread);
        if (found == slots.end() || found->second.leased)
            return nullptr;
        std::unique_ptr<Connection> connection = std::move(found->second.connection);
        slots.erase(found);
        return connection;
    }

    const QByteArray fileName;
    const Opener open;
    mutable std::mutex lock;
    std::unordered_map<std::thread::id, Slot> slots;
    quint64 generation = 0;
};

namespace {

// Closes a thread's kept connections, on that thread, as it ends: a pool
// or worker thread that goes away leaves no open handle behind.
class ThreadEnd
{
public:
    ~ThreadEnd()
    {
        const std::thread::id self = std::this_thread::get_id();
        for (const auto &weak : m_states) {
            if (const auto state = weak.lock())
                state->takeThread(self).reset();
        }
    }

    void watch(const std::shared_ptr<KeptConnections::State> &state)
    {
        // Managers come and go (every test has its own); forget the gone ones.
        std::erase_if(m_states, [](const auto &weak) { return weak.expired(); });
        m_states.push_back(state);
    }

private:
    std::vector<std::weak_ptr<KeptConnections::State>> m_states;
};

thread_local ThreadEnd t_threadEnd;

} // namespace

KeptConnections::KeptConnections(QByteArray fileName, Opener open)
    : m_state(std::make_shared<State>(std::move(fileName), std::move(open)))
{
}

KeptConnections::~KeptConnections()
{
    close_all();
}

KeptConnections::Lease KeptConnections::acquire()
{
    const std::thread::id self = std::this_thread::get_id();
    const std::optional<FileIdentity> current =
        m_state->inMemory() ? std::nullopt : identityOf(m_state->fileName);
    std::unique_ptr<Connection> stale;
    bool nested = false;
    quint64 generation = 0;
    {
        std::lock_guard guard(m_state->lock);
        generation = m_state->generation;
        const auto found = m_state->slots.find(self);
        if (found != m_state->slots.end()) {
            State::Slot &slot = found->second;
            if (slot.leased) {
                nested = true;
            } else if (m_state->stillGood(slot, current)) {
                slot.leased = true;
                return Lease(m_state, slot.connection.get(), nullptr);
            } else {
                stale = std::move(slot.connection);
            }
        }
    }
    // A block inside a block: the outer one's transaction is not this one's
    // to commit or roll back.
    if (nested)
        return Lease(m_state, nullptr, std::make_unique<Connection>(m_state->open()));
    // Closed before the new one opens, so a removed file's log is not
    // mistaken for the new file's.
    stale.reset();

    auto fresh = std::make_unique<Connection>(m_state->open());
    const std::optional<FileIdentity> identity =
        m_state->inMemory() ? std::nullopt : identityOf(m_state->fileName);

    std::lock_guard guard(m_state->lock);
    const auto [slot, added] = m_state->slots.try_emplace(self);
    slot->second.connection = std::move(fresh);
    slot->second.identity = identity;
    // Stamped with the generation it was opened under: a close_all() that
    // ran meanwhile closes it again when this block ends.
    slot->second.generation = generation;
    slot->second.leased = true;
    if (added)
        t_threadEnd.watch(m_state);
    return Lease(m_state, slot->second.connection.get(), nullptr);
}

void KeptConnections::close_all()
{
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::lock_guard guard(m_state->lock);
        ++m_state->generation;
        for (auto &[thread, slot] : m_state->slots) {
            // A connection in use closes when its block ends (the generation
            // no longer matches); an idle one belongs to no running code, so
            // it may be closed from here.
            if (!slot.leased && slot.connection)
                closing.push_back(std::move(slot.connection));
        }
    }
}

std::size_t KeptConnections::open_count() const
{
    std::lock_guard guard(m_state->lock);
    return std::size_t(std::count_if(m_state->slots.begin(), m_state->slots.end(),
                                     [](const auto &entry) { return entry.second.connection != nullptr; }));
}

KeptConnections::Lease::Lease(std::shared_ptr<State> state, Connection *kept, std::unique_ptr<Connection> own)
    : m_state(std::move(state))
    , m_own(std::move(own))
    , m_connection(m_own ? m_own.get() : kept)
{
}

KeptConnections::Lease::~Lease()
{
    if (m_own)
        return; // a nested block's connection closes with the lease, uncommitted
    if (!m_discard) {
        // What a block did not commit is discarded, as a closing connection
        // would; a connection that cannot even roll back is not kept.
        try {
            m_connection->rollback();
        } catch (...) {
            m_discard = true;
        }
    }
    std::unique_ptr<Connection> closing;
    std::lock_guard guard(m_state->lock);
    const auto found = m_state->slots.find(std::this_thread::get_id());
    if (found == m_state->slots.end())
        return;
    found->second.leased = false;
    if (m_discard || found->second.generation != m_state->generation)
        closing = std::move(found->second.connection);
}

} // namespace kestrune::core

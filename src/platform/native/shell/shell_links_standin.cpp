/*
 * Imitates shell links with small JSON files and finds moved targets again by device and inode
 * number. A link captures that pair when its path is set, save and load carry it through the file,
 * and resolve uses it once the old path is gone. The API object holds the scripted results, search
 * roots, call log and live count under one mutex. Links hold a shared reference to it and ask it
 * at each call, so changed settings also affect links that already exist.
 */
#include "platform/native/shell/shell_links_standin.h"

#include "platform/native/inode_search.h"

#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace kestrune::platform::native {

namespace {

struct LinkData
{
    QString target;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    // When false, dev and ino are just zeros and must not be searched for.
    bool tracked = false; // dev/ino were captured
};

// Follows symbolic links, so a dangling one counts as absent. So does a path that cannot be
// examined, for example for lack of permission.
std::optional<struct stat> statPath(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

class StandInShellLink final : public ShellLink
{
public:
    explicit StandInShellLink(std::shared_ptr<StandInShellLinkApi> api)
        : m_api(std::move(api))
    {
    }

    // Logs the releases in the reverse order of acquisition, the file interface only if it was
    // obtained, and then lowers the live count that co_create_instance raised.
    ~StandInShellLink() override
    {
        if (m_hasPersistFile)
            m_api->call_log()->append(QStringLiteral("Release(IPersistFile)"));
        m_api->call_log()->append(QStringLiteral("Release(IShellLinkW)"));
        m_api->object_released();
    }

    HResult query_persist_file(bool *obtained) override
    {
        m_api->call_log()->append(QStringLiteral("QueryInterface(IPersistFile)"));
        const std::optional<HResult> failure = m_api->query_failure();
        // Any scripted value withholds the interface, even a success code. Scripting kS_OK
        // therefore imitates a query that reports success but gives no pointer.
        m_hasPersistFile = !failure;
        *obtained = m_hasPersistFile;
        return failure.value_or(kS_OK);
    }

    HResult load(const QString &lnk_path) override
    {
        QFile file(lnk_path);
        if (!file.open(QIODevice::ReadOnly))
            return kE_FILE_NOT_FOUND;
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object and so ends in kE_FAIL below.
        const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!json.is_object())
            return kE_FAIL;
        LinkData data;
        if (const auto it = json.find("target"); it != json.end() && it->is_string())
            data.target = QString::fromStdString(it->get<std::string>());
        const auto dev = json.find("dev");
        const auto ino = json.find("ino");
        // The pair counts only when both numbers are present and unsigned; otherwise the link
        // still loads, but a moved target cannot be traced.
        if (dev != json.end() && ino != json.end() && dev->is_number_unsigned()
            && ino->is_number_unsigned()) {
            data.dev = dev->get<std::uint64_t>();
            data.ino = ino->get<std::uint64_t>();
            data.tracked = true;
        }
        // Assigned only after parsing has succeeded, so a failed load keeps the link's earlier
        // data.
        m_data = data;
        return kS_OK;
    }

    HResult resolve(std::uint32_t flags) override
    {
        // Recorded before the forced result is applied, so a test can check the flags of a failing
        // resolve too.
        m_api->record_resolve_flags(flags);
        if (const auto forced = m_api->forced_resolve_result())
            return *forced;
        // No search is made when there is no target, when something still exists at the old path,
        // or when no inode was captured. Existence alone is checked, so another file now at that
        // path is accepted as the target.
        if (m_data.target.isEmpty() || statPath(m_data.target) || !m_data.tracked)
            return kS_OK;
        // If /a/x.txt was moved to /b/x.txt and the search finds its inode there, get_path then
        // gives /b/x.txt. The new path stays in memory until save. A target that is not found
        // keeps its old path, and the result is still kS_OK.
        if (const auto found = find_by_inode(m_api->search_roots(), m_data.dev, m_data.ino))
            m_data.target = found->path;
        return kS_OK;
    }

    HResult get_path(QString &path, int buffer_chars, std::uint32_t) override
    {
        path.clear();
        if (m_data.target.isEmpty())
            return kS_FALSE; // a shortcut to something that is no file-system object
        // One character is reserved for the NUL, so a buffer of 260 gives at most 259 characters,
        // and a longer path is cut without an error. The lower bound of 0 matters because left()
        // returns the whole string for a negative length.
        path = m_data.target.left(qMax(0, buffer_chars - 1));
        return kS_OK;
    }

    HResult set_path(const QString &target_path) override
    {
        // Starts from empty data so that the inode of an earlier target cannot stay attached to
        // the new path.
        m_data = LinkData{};
        m_data.target = target_path;
        // A target that does not exist is still accepted; it is merely left untracked.
        if (const auto info = statPath(target_path)) {
            m_data.dev = static_cast<std::uint64_t>(info->st_dev);
            m_data.ino = static_cast<std::uint64_t>(info->st_ino);
            m_data.tracked = true;
        }
        return kS_OK;
    }

    HResult save(const QString &lnk_path) override
    {
        nlohmann::ordered_json json;
        json["target"] = m_data.target.toStdString();
        if (m_data.tracked) {
            json["dev"] = m_data.dev;
            json["ino"] = m_data.ino;
        }
        // QSaveFile writes to a temporary file and replaces the shortcut on commit, so a failed
        // save leaves the old one intact. commit() also reports earlier write errors, which is why
        // the write itself is not checked.
        QSaveFile file(lnk_path);
        if (!file.open(QIODevice::WriteOnly))
            return kE_FAIL;
        file.write(QByteArray::fromStdString(json.dump()));
        return file.commit() ? kS_OK : kE_FAIL;
    }

private:
    std::shared_ptr<StandInShellLinkApi> m_api;
    LinkData m_data;
    bool m_hasPersistFile = false;
};

} // namespace

void StandInShellLinkApi::set_search_roots(const QStringList &roots)
{
    std::lock_guard lock(m_mutex);
    m_searchRoots = roots;
}

// Returns a copy, so resolve can search the disk without holding the lock.
QStringList StandInShellLinkApi::search_roots() const
{
    std::lock_guard lock(m_mutex);
    return m_searchRoots;
}

void StandInShellLinkApi::set_forced_resolve_result(std::optional<HResult> hr)
{
    std::lock_guard lock(m_mutex);
    m_forcedResolve = hr;
}

std::optional<HResult> StandInShellLinkApi::forced_resolve_result() const
{
    std::lock_guard lock(m_mutex);
    return m_forcedResolve;
}

void StandInShellLinkApi::set_creation_failure(std::optional<HResult> hr)
{
    std::lock_guard lock(m_mutex);
    m_creationFailure = hr;
}

std::uint32_t StandInShellLinkApi::last_resolve_flags() const
{
    std::lock_guard lock(m_mutex);
    return m_lastFlags;
}

void StandInShellLinkApi::record_resolve_flags(std::uint32_t flags)
{
    std::lock_guard lock(m_mutex);
    m_lastFlags = flags;
}

void StandInShellLinkApi::set_creation_gives_null(bool null_object)
{
    std::lock_guard lock(m_mutex);
    m_creationGivesNull = null_object;
}

void StandInShellLinkApi::set_query_failure(std::optional<HResult> hr)
{
    std::lock_guard lock(m_mutex);
    m_queryFailure = hr;
}

std::optional<HResult> StandInShellLinkApi::query_failure() const
{
    std::lock_guard lock(m_mutex);
    return m_queryFailure;
}

// Links fetch the log for each entry, so those already alive write to the new one from here on,
// including their release entries.
void StandInShellLinkApi::set_call_log(std::shared_ptr<CallLog> log)
{
    std::lock_guard lock(m_mutex);
    m_log = std::move(log);
}

std::shared_ptr<CallLog> StandInShellLinkApi::call_log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

int StandInShellLinkApi::live_objects() const
{
    std::lock_guard lock(m_mutex);
    return m_liveObjects;
}

void StandInShellLinkApi::object_released()
{
    std::lock_guard lock(m_mutex);
    --m_liveObjects;
}

HResult StandInShellLinkApi::co_create_instance(std::unique_ptr<ShellLink> *link)
{
    // call_log() locks m_mutex itself, so this has to come before the lock below; the mutex is not
    // recursive.
    call_log()->append(QStringLiteral("CoCreateInstance"));
    std::lock_guard lock(m_mutex);
    // A scripted failure wins over the null result. Both return before the live count is raised
    // and leave `link` as it was.
    if (m_creationFailure)
        return *m_creationFailure;
    if (m_creationGivesNull)
        return kS_OK;
    // Balanced by object_released in the link's destructor. shared_from_this needs this object to
    // be owned by a shared_ptr already.
    ++m_liveObjects;
    *link = std::make_unique<StandInShellLink>(shared_from_this());
    return kS_OK;
}

} // namespace kestrune::platform::native

#pragma once

// In-process stand-in for shell shortcuts. A shortcut is a small JSON file
// {"target": <path>, "dev": <st_dev>, "ino": <st_ino>}: the device and inode
// are taken when the target is set, the way the real shortcut keeps link
// tracking data. Resolving keeps the target when it still exists, else looks
// the device and inode up under the search roots (bounded) and takes the
// path found there, the way the link-tracking service follows a move.

#include "platform/native/call_log.h"
#include "platform/native/shell/shell_links.h"

#include <QStringList>

#include <mutex>
#include <optional>

namespace kestrune::platform::native {

class StandInShellLinkApi final : public ShellLinkApi,
                                  public std::enable_shared_from_this<StandInShellLinkApi>
{
public:
    void set_search_roots(const QStringList &roots);
    QStringList search_roots() const;

    // Makes every Resolve answer `hr` (absent: behave normally).
    void set_forced_resolve_result(std::optional<HResult> hr);
    std::optional<HResult> forced_resolve_result() const;

    // Makes co_create_instance fail as the COM factory would.
    void set_creation_failure(std::optional<HResult> hr);
    // Makes co_create_instance report success without an object.
    void set_creation_gives_null(bool null_object);
    // Makes query_persist_file fail with `hr`; with kS_OK it reports success
    // without an interface.
    void set_query_failure(std::optional<HResult> hr);
    std::optional<HResult> query_failure() const;

    // Where the objects record "CoCreateInstance", "QueryInterface(IPersistFile)",
    // "Release(IPersistFile)" and "Release(IShellLinkW)".
    void set_call_log(std::shared_ptr<CallLog> log);
    std::shared_ptr<CallLog> call_log() const;
    // Shell-link objects made and not yet released.
    int live_objects() const;
    void object_released();

    // The flags of the last Resolve, for tests.
    std::uint32_t last_resolve_flags() const;
    void record_resolve_flags(std::uint32_t flags);

    HResult co_create_instance(std::unique_ptr<ShellLink> *link) override;

private:
    mutable std::mutex m_mutex;
    QStringList m_searchRoots;
    std::optional<HResult> m_forcedResolve;
    std::optional<HResult> m_creationFailure;
    bool m_creationGivesNull = false;
    std::optional<HResult> m_queryFailure;
    std::shared_ptr<CallLog> m_log = std::make_shared<CallLog>();
    int m_liveObjects = 0;
    std::uint32_t m_lastFlags = 0;
};

} // namespace kestrune::platform::native

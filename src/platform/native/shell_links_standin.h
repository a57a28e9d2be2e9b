#pragma once

// In-process stand-in for shell shortcuts. A shortcut is a small JSON file
// {"target": <path>, "dev": <st_dev>, "ino": <st_ino>}: the device and inode
// are taken when the target is set, the way the real shortcut keeps link
// tracking data. Resolving keeps the target when it still exists, else looks
// the device and inode up under the search roots (bounded) and takes the
// path found there, the way the link-tracking service follows a move.

#include "platform/native/shell_links.h"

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

    // Makes create_shell_link fail as the COM factory would.
    void set_creation_failure(std::optional<HResult> hr);

    // The flags of the last Resolve, for tests.
    std::uint32_t last_resolve_flags() const;
    void record_resolve_flags(std::uint32_t flags);

    std::unique_ptr<ShellLink> create_shell_link() override;

private:
    mutable std::mutex m_mutex;
    QStringList m_searchRoots;
    std::optional<HResult> m_forcedResolve;
    std::optional<HResult> m_creationFailure;
    std::uint32_t m_lastFlags = 0;
};

} // namespace kestrune::platform::native

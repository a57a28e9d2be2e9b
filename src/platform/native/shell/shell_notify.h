#pragma once

// The shell's change notification (SHChangeNotify), through which the file
// manager learns that file types changed. This desktop has no such shell:
// the default implementation does nothing, and a stand-in records the calls.

#include <QList>

#include <memory>
#include <mutex>
#include <utility>

namespace kestrune::platform::native {

inline constexpr long kSHCNE_ASSOCCHANGED = 0x08000000;
inline constexpr unsigned kSHCNF_IDLIST = 0;

class ShellNotifyApi
{
public:
    virtual ~ShellNotifyApi() = default;
    // SHChangeNotify(`event_id`, `flags`, no item, no item).
    virtual void change_notify(long event_id, unsigned flags) = 0;
};

// The implementation in use; nullptr restores the default.
std::shared_ptr<ShellNotifyApi> shell_notify_api();
void set_shell_notify_api(std::shared_ptr<ShellNotifyApi> api);

// Stand-in for tests: keeps each (event, flags) pair in order.
class StandInShellNotify final : public ShellNotifyApi
{
public:
    void change_notify(long event_id, unsigned flags) override
    {
        const std::lock_guard lock(m_mutex);
        m_calls.append({event_id, flags});
    }
    QList<std::pair<long, unsigned>> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<long, unsigned>> m_calls;
};

} // namespace kestrune::platform::native

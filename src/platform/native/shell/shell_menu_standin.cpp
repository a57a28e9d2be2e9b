#include "platform/native/shell/shell_menu_standin.h"

namespace kestrune::platform::native {

namespace {

class StandInContextMenu final : public ShellContextMenu
{
public:
    explicit StandInContextMenu(std::shared_ptr<StandInShellMenu> api)
        : m_api(std::move(api))
    {
    }
    ~StandInContextMenu() override
    {
        m_api->log()->append(QStringLiteral("ReleaseContextMenu"));
        m_api->context_menu_released();
    }

    HResult query_context_menu(MenuHandle, unsigned index, unsigned first_id, unsigned last_id, unsigned flags) override
    {
        m_api->log()->append(QStringLiteral("QueryContextMenu(%1, %2, %3, 0x%4)")
                                 .arg(index)
                                 .arg(first_id)
                                 .arg(last_id)
                                 .arg(flags, 0, 16));
        return m_api->query_result();
    }
    std::optional<QByteArray> command_verb(unsigned offset) override
    {
        m_api->log()->append(QStringLiteral("GetCommandString(%1)").arg(offset));
        return m_api->verb(offset);
    }
    HResult invoke_command(const InvokeCommandInfo &info) override
    {
        m_api->log()->append(
            QStringLiteral("InvokeCommand(%1, %2, %3)").arg(info.verb_offset).arg(info.hwnd).arg(info.show));
        return m_api->invoke_result();
    }

private:
    std::shared_ptr<StandInShellMenu> m_api;
};

} // namespace

StandInShellMenu::StandInShellMenu(std::shared_ptr<CallLog> log)
    : m_log(std::move(log))
{
}

void StandInShellMenu::set_choice(int command_id)
{
    const std::lock_guard lock(m_mutex);
    m_choice = command_id;
}

void StandInShellMenu::set_verb(unsigned offset, const QByteArray &verb)
{
    const std::lock_guard lock(m_mutex);
    m_verbs.insert(offset, verb);
}

void StandInShellMenu::set_invoke_result(HResult hr)
{
    const std::lock_guard lock(m_mutex);
    m_invokeResult = hr;
}

void StandInShellMenu::set_build_failure(bool fails)
{
    const std::lock_guard lock(m_mutex);
    m_buildFails = fails;
}

void StandInShellMenu::set_query_result(HResult hr)
{
    const std::lock_guard lock(m_mutex);
    m_queryResult = hr;
}

int StandInShellMenu::live_context_menus() const
{
    const std::lock_guard lock(m_mutex);
    return m_liveContextMenus;
}

int StandInShellMenu::live_menus() const
{
    const std::lock_guard lock(m_mutex);
    return m_liveMenus;
}

std::unique_ptr<ShellContextMenu> StandInShellMenu::context_menu_for(const QString &parent_folder,
                                                                     const QString &item_name, std::intptr_t owner)
{
    m_log->append(QStringLiteral("ContextMenuFor(%1, %2, %3)").arg(parent_folder, item_name).arg(owner));
    const std::lock_guard lock(m_mutex);
    if (m_buildFails)
        throw NativeError("IShellFolder::GetUIObjectOf failed: hr=" + format_hresult(kE_FAIL));
    ++m_liveContextMenus;
    return std::make_unique<StandInContextMenu>(shared_from_this());
}

MenuHandle StandInShellMenu::create_popup_menu()
{
    m_log->append(QStringLiteral("CreatePopupMenu"));
    const std::lock_guard lock(m_mutex);
    ++m_liveMenus;
    return m_nextMenu++;
}

int StandInShellMenu::track_popup_menu(MenuHandle, unsigned flags, int x, int y, std::intptr_t owner)
{
    m_log->append(QStringLiteral("TrackPopupMenu(0x%1, %2, %3, %4)").arg(flags, 0, 16).arg(x).arg(y).arg(owner));
    const std::lock_guard lock(m_mutex);
    return m_choice;
}

bool StandInShellMenu::destroy_menu(MenuHandle)
{
    m_log->append(QStringLiteral("DestroyMenu"));
    const std::lock_guard lock(m_mutex);
    --m_liveMenus;
    return true;
}

std::optional<QByteArray> StandInShellMenu::verb(unsigned offset) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_verbs.constFind(offset);
    if (it == m_verbs.constEnd())
        return std::nullopt;
    return *it;
}

HResult StandInShellMenu::invoke_result() const
{
    const std::lock_guard lock(m_mutex);
    return m_invokeResult;
}

HResult StandInShellMenu::query_result() const
{
    const std::lock_guard lock(m_mutex);
    return m_queryResult;
}

void StandInShellMenu::context_menu_released()
{
    const std::lock_guard lock(m_mutex);
    --m_liveContextMenus;
}

} // namespace kestrune::platform::native

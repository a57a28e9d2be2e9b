#pragma once

// In-process stand-in for the shell's context menu: the user's choice, the
// verbs of the commands and the result of invoking one are scripted, and
// every call is recorded in a call log: "ContextMenuFor(<parent>, <name>,
// <owner>)", "CreatePopupMenu", "QueryContextMenu(<index>, <first>, <last>,
// <flags>)", "TrackPopupMenu(<flags>, <x>, <y>, <owner>)",
// "GetCommandString(<offset>)", "InvokeCommand(<offset>, <owner>, <show>)",
// "DestroyMenu", "ReleaseContextMenu".

#include "platform/native/call_log.h"
#include "platform/native/shell/shell_menu.h"

#include <QHash>

#include <mutex>

namespace kestrune::platform::native {

class StandInShellMenu final : public ShellMenuApi, public std::enable_shared_from_this<StandInShellMenu>
{
public:
    explicit StandInShellMenu(std::shared_ptr<CallLog> log = std::make_shared<CallLog>());

    std::shared_ptr<CallLog> log() const { return m_log; }

    // The identifier TrackPopupMenu answers (0: dismissed).
    void set_choice(int command_id);
    // The verb of a command offset; offsets without one cannot be read.
    void set_verb(unsigned offset, const QByteArray &verb);
    void set_invoke_result(HResult hr);
    // Makes building the context-menu object fail.
    void set_build_failure(bool fails);
    void set_query_result(HResult hr);

    // Context-menu objects and popup menus made and not yet released.
    int live_context_menus() const;
    int live_menus() const;

    std::unique_ptr<ShellContextMenu> context_menu_for(const QString &parent_folder, const QString &item_name,
                                                       std::intptr_t owner) override;
    MenuHandle create_popup_menu() override;
    int track_popup_menu(MenuHandle menu, unsigned flags, int x, int y, std::intptr_t owner) override;
    bool destroy_menu(MenuHandle menu) override;

    // Used by the context-menu objects.
    std::optional<QByteArray> verb(unsigned offset) const;
    HResult invoke_result() const;
    HResult query_result() const;
    void context_menu_released();

private:
    std::shared_ptr<CallLog> m_log;
    mutable std::mutex m_mutex;
    int m_choice = 0;
    QHash<unsigned, QByteArray> m_verbs;
    HResult m_invokeResult = kS_OK;
    HResult m_queryResult = kS_OK;
    bool m_buildFails = false;
    int m_liveContextMenus = 0;
    int m_liveMenus = 0;
    MenuHandle m_nextMenu = 0x100;
};

} // namespace kestrune::platform::native

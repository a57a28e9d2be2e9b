#pragma once

// In-process stand-in for the Windows shell's launch calls. Every call is
// recorded in a call log: "ShellExecuteW(<file>, <show>)",
// "CreateProcessW(<command line>)", "OpenBrowser(<url>)",
// "ILCreateFromPathW(<path>)", "SHOpenFolderAndSelectItems(<list>, <count>,
// <flags>)", "ILFree(<list>)". Results are scripted.

#include "platform/native/call_log.h"
#include "platform/native/shell/shell_execute.h"

#include <mutex>
#include <optional>

namespace kestrune::platform::native {

class StandInShellExecute final : public ShellExecuteApi
{
public:
    explicit StandInShellExecute(std::shared_ptr<CallLog> log = std::make_shared<CallLog>());

    std::shared_ptr<CallLog> log() const { return m_log; }

    void set_shell_execute_result(std::intptr_t instance);
    // Absent: processes start; else they fail with this error text.
    void set_process_failure(std::optional<QString> error);
    void set_browser_failure(std::optional<QString> error);
    // 0 makes ILCreateFromPathW answer null; `throws` makes it raise.
    void set_item_id_list(ItemIdList list);
    void set_item_id_list_throws(bool throws);
    void set_select_result(HResult hr);

    std::intptr_t shell_execute(const QString &file, int show_cmd) override;
    bool create_process(const QString &command_line, QString *error) override;
    bool open_in_browser(const QString &url, QString *error) override;
    ItemIdList il_create_from_path(const QString &path) override;
    HResult sh_open_folder_and_select_items(ItemIdList list, unsigned count, unsigned flags) override;
    void il_free(ItemIdList list) override;

private:
    std::shared_ptr<CallLog> m_log;
    mutable std::mutex m_mutex;
    std::intptr_t m_shellResult = 42;
    std::optional<QString> m_processFailure;
    std::optional<QString> m_browserFailure;
    ItemIdList m_list = 0x1000;
    bool m_listThrows = false;
    HResult m_selectResult = kS_OK;
};

} // namespace kestrune::platform::native

/*
 * Writes each shell call to the log and then answers with the result a test has scripted. The
 * entry is made before the outcome is chosen, so calls that fail or throw are logged too. The
 * mutex guards the scripted results; log entries are appended before it is taken. A scripted
 * result stays in force until it is set again.
 */
#include "platform/native/shell/shell_execute_standin.h"

namespace kestrune::platform::native {

StandInShellExecute::StandInShellExecute(std::shared_ptr<CallLog> log)
    : m_log(std::move(log))
{
}

// The value is returned unchanged: the initial 42 reads as success, while 32 or less makes the
// caller see a failure.
void StandInShellExecute::set_shell_execute_result(std::intptr_t instance)
{
    const std::lock_guard lock(m_mutex);
    m_shellResult = instance;
}

void StandInShellExecute::set_process_failure(std::optional<QString> error)
{
    const std::lock_guard lock(m_mutex);
    m_processFailure = std::move(error);
}

void StandInShellExecute::set_browser_failure(std::optional<QString> error)
{
    const std::lock_guard lock(m_mutex);
    m_browserFailure = std::move(error);
}

void StandInShellExecute::set_item_id_list(ItemIdList list)
{
    const std::lock_guard lock(m_mutex);
    m_list = list;
}

void StandInShellExecute::set_item_id_list_throws(bool throws)
{
    const std::lock_guard lock(m_mutex);
    m_listThrows = throws;
}

void StandInShellExecute::set_select_result(HResult hr)
{
    const std::lock_guard lock(m_mutex);
    m_selectResult = hr;
}

std::intptr_t StandInShellExecute::shell_execute(const QString &file, int show_cmd)
{
    m_log->append(QStringLiteral("ShellExecuteW(%1, %2)").arg(file).arg(show_cmd));
    const std::lock_guard lock(m_mutex);
    return m_shellResult;
}

bool StandInShellExecute::create_process(const QString &command_line, QString *error)
{
    m_log->append(QStringLiteral("CreateProcessW(%1)").arg(command_line));
    const std::lock_guard lock(m_mutex);
    // On success `error` is left as the caller passed it, so it means something only after false.
    if (m_processFailure) {
        *error = *m_processFailure;
        return false;
    }
    return true;
}

bool StandInShellExecute::open_in_browser(const QString &url, QString *error)
{
    m_log->append(QStringLiteral("OpenBrowser(%1)").arg(url));
    const std::lock_guard lock(m_mutex);
    if (m_browserFailure) {
        *error = *m_browserFailure;
        return false;
    }
    return true;
}

ItemIdList StandInShellExecute::il_create_from_path(const QString &path)
{
    m_log->append(QStringLiteral("ILCreateFromPathW(%1)").arg(path));
    const std::lock_guard lock(m_mutex);
    // The throw takes precedence over any list that was set, including 0.
    if (m_listThrows)
        throw NativeError("shell32 could not be reached");
    return m_list;
}

HResult StandInShellExecute::sh_open_folder_and_select_items(ItemIdList list, unsigned count, unsigned flags)
{
    // The list is logged in decimal: the initial 0x1000 with count 0 and flags 0 gives
    // "SHOpenFolderAndSelectItems(4096, 0, 0)".
    m_log->append(QStringLiteral("SHOpenFolderAndSelectItems(%1, %2, %3)").arg(list).arg(count).arg(flags));
    const std::lock_guard lock(m_mutex);
    return m_selectResult;
}

// The list is not compared with the one handed out, so a missing or repeated release shows only in
// the log.
void StandInShellExecute::il_free(ItemIdList list)
{
    m_log->append(QStringLiteral("ILFree(%1)").arg(list));
}

} // namespace kestrune::platform::native

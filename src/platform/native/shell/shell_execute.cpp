#include "platform/native/shell/shell_execute.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

// SE_ERR_NOASSOC: no program is associated; the nearest answer of a system
// without the Windows shell.
constexpr std::intptr_t kNoAssociation = 31;

class LinuxShellExecute final : public ShellExecuteApi
{
public:
    // 31 falls within the range of 32 or less that callers read as failure.
    std::intptr_t shell_execute(const QString &, int) override { return kNoAssociation; }
    bool create_process(const QString &, QString *error) override
    {
        *error = QStringLiteral("Windows processes cannot be started on this system");
        return false;
    }
    bool open_in_browser(const QString &, QString *error) override
    {
        *error = QStringLiteral("the Windows browser launcher does not exist on this system");
        return false;
    }
    // Throws instead of returning 0, because 0 would mean that shell32 was reached but the path
    // gave no list.
    ItemIdList il_create_from_path(const QString &) override
    {
        throw NativeError("shell32 does not exist on this system");
    }
    HResult sh_open_folder_and_select_items(ItemIdList, unsigned, unsigned) override { return kE_FAIL; }
    // No list is ever handed out here, so there is nothing to free.
    void il_free(ItemIdList) override {}
};

ApiSlot<ShellExecuteApi> &shell_execute_slot()
{
    static ApiSlot<ShellExecuteApi> instance(
        []() -> std::shared_ptr<ShellExecuteApi> { return std::make_shared<LinuxShellExecute>(); });
    return instance;
}

} // namespace

std::shared_ptr<ShellExecuteApi> shell_execute_api()
{
    return shell_execute_slot().get();
}

void set_shell_execute_api(std::shared_ptr<ShellExecuteApi> api)
{
    shell_execute_slot().set(std::move(api));
}

} // namespace kestrune::platform::native

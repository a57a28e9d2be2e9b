#include "platform/native/win32/win32_files.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

// Linux has no volume serials, file indexes or drive letters in the Windows
// sense, so every query answers "nothing there".
class LinuxWin32FileApi final : public Win32FileApi
{
public:
    std::optional<FileIdentity> file_identity(const QString &) override { return std::nullopt; }
    std::optional<OpenedObject> open_by_file_index(const QString &, std::uint64_t) override
    {
        return std::nullopt;
    }
    unsigned get_drive_type(const QString &) override { return drive_type::unknown; }
    std::optional<std::uint32_t> get_volume_serial(const QString &) override { return std::nullopt; }
    std::uint32_t get_logical_drives() override { return 0; }
};

ApiSlot<Win32FileApi> &win32_files_slot()
{
    static ApiSlot<Win32FileApi> instance(
        []() -> std::shared_ptr<Win32FileApi> { return std::make_shared<LinuxWin32FileApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<Win32FileApi> win32_file_api()
{
    return win32_files_slot().get();
}

void set_win32_file_api(std::shared_ptr<Win32FileApi> api)
{
    win32_files_slot().set(std::move(api));
}

} // namespace kestrune::platform::native

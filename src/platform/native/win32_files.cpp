#include "platform/native/win32_files.h"

#include <mutex>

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

struct Slot
{
    std::mutex mutex;
    std::shared_ptr<Win32FileApi> api;
};

Slot &slot()
{
    static Slot instance;
    return instance;
}

std::shared_ptr<Win32FileApi> defaultApi()
{
    static const auto api = std::make_shared<LinuxWin32FileApi>();
    return api;
}

} // namespace

std::shared_ptr<Win32FileApi> win32_file_api()
{
    Slot &s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.api)
        s.api = defaultApi();
    return s.api;
}

void set_win32_file_api(std::shared_ptr<Win32FileApi> api)
{
    Slot &s = slot();
    std::lock_guard lock(s.mutex);
    s.api = api ? std::move(api) : defaultApi();
}

} // namespace kestrune::platform::native

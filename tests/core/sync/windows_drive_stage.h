#pragma once

// Drive E of the windows profile played by a host folder: the file-identity
// stand-in answers for it (counting identity look-ups, each of which asks
// the drive type of E once) and the shell-link stand-in searches it, so
// moved files there are found again by identity or tracking shortcut.
// Everything installed is removed again when the stage goes.

#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "platform/native/win32/win32_files_standin.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrune::test {

class CountingFiles final : public platform::native::Win32FileApi
{
public:
    explicit CountingFiles(std::shared_ptr<platform::native::StandInWin32FileApi> inner)
        : m_inner(std::move(inner))
    {
    }
    std::optional<platform::native::FileIdentity> file_identity(const QString &path) override
    {
        return m_inner->file_identity(path);
    }
    std::optional<platform::native::OpenedObject> open_by_file_index(const QString &root,
                                                                      std::uint64_t index) override
    {
        return m_inner->open_by_file_index(root, index);
    }
    unsigned get_drive_type(const QString &root) override
    {
        ++lookups;
        if (on_lookup)
            on_lookup();
        return m_inner->get_drive_type(root);
    }
    std::optional<std::uint32_t> get_volume_serial(const QString &root) override
    {
        return m_inner->get_volume_serial(root);
    }
    std::uint32_t get_logical_drives() override { return m_inner->get_logical_drives(); }

    int lookups = 0;
    // Runs at each identity look-up (a test may stop a scan there).
    std::function<void()> on_lookup;

private:
    std::shared_ptr<platform::native::StandInWin32FileApi> m_inner;
};

class WindowsDriveStage
{
public:
    static constexpr std::uint32_t kSerial = 0xA1B2C3D4u;

    explicit WindowsDriveStage(const QString &host_folder)
    {
        namespace native = platform::native;
        auto stand_in = std::make_shared<native::StandInWin32FileApi>();
        stand_in->set_drive(u'E', {native::drive_type::fixed, kSerial, host_folder, true});
        files = std::make_shared<CountingFiles>(stand_in);
        native::set_win32_file_api(files);
        links->set_search_roots({host_folder});
        native::set_shell_link_api(links);
        native::set_com_runtime_api(std::make_shared<native::StandInComRuntime>());
    }
    ~WindowsDriveStage()
    {
        platform::native::set_win32_file_api(nullptr);
        platform::native::set_shell_link_api(nullptr);
        platform::native::set_com_runtime_api(nullptr);
    }
    WindowsDriveStage(const WindowsDriveStage &) = delete;
    WindowsDriveStage &operator=(const WindowsDriveStage &) = delete;

    std::shared_ptr<CountingFiles> files;
    std::shared_ptr<platform::native::StandInShellLinkApi> links =
        std::make_shared<platform::native::StandInShellLinkApi>();
};

} // namespace kestrune::test

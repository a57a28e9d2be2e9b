#pragma once

// A Windows desktop in a temporary folder for the program-list tests: the
// two Start Menus below the folders that ProgramData and APPDATA name, the
// shell-link, COM, registry and Applications-folder stand-ins, and a fake
// monotonic clock that stamps the class caches. Everything is put back when
// the world goes.

#include "platform/native/store/apps_folder_standin.h"
#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/win32/registry_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "base/profile.h"
#include "platform/windows.h"

#include "support/test_env.h"

#include <QDir>

#include <atomic>
#include <memory>

namespace kestrune::test {

class ProgramListsWorld
{
public:
    explicit ProgramListsWorld(platform::PlatformProfile profile = platform::PlatformProfile::windows)
        : scoped(profile)
        , log(std::make_shared<platform::native::CallLog>())
        , com(std::make_shared<platform::native::StandInComRuntime>(log))
        , links(std::make_shared<platform::native::StandInShellLinkApi>())
        , apps_folder(std::make_shared<platform::native::StandInAppsFolderApi>())
        , dir(makeTempDir(QStringLiteral("programs")))
        , registry(std::make_shared<platform::native::FileRegistryStandIn>(dir + QStringLiteral("/registry.json")))
    {
        platform::WindowsIntegration::reset_class_state();
        platform::WindowsIntegration::set_monotonic_clock([this] { return m_now.load(); });
        links->set_call_log(log);
        apps_folder->set_call_log(log);
        platform::native::set_com_runtime_api(com);
        platform::native::set_shell_link_api(links);
        platform::native::set_apps_folder_api(apps_folder);
        platform::native::set_registry_api(registry);
        qputenv("ProgramData", (dir + QStringLiteral("/ProgramData")).toUtf8());
        qputenv("APPDATA", (dir + QStringLiteral("/AppData")).toUtf8());
    }
    ~ProgramListsWorld()
    {
        qunsetenv("ProgramData");
        qunsetenv("APPDATA");
        platform::native::set_com_runtime_api(nullptr);
        platform::native::set_shell_link_api(nullptr);
        platform::native::set_apps_folder_api(nullptr);
        platform::native::set_registry_api(nullptr);
        platform::WindowsIntegration::reset_class_state();
    }
    ProgramListsWorld(const ProgramListsWorld &) = delete;
    ProgramListsWorld &operator=(const ProgramListsWorld &) = delete;

    void set_now(double now) { m_now = now; }
    double now() const { return m_now; }

    QString all_users() const { return dir + QStringLiteral("/ProgramData/Microsoft/Windows/Start Menu"); }
    QString current_user() const { return dir + QStringLiteral("/AppData/Microsoft/Windows/Start Menu"); }

    // An existing program file below the world.
    QString program(const QString &relative) const
    {
        const QString path = dir + QStringLiteral("/apps/") + relative;
        writeFile(path, "MZ");
        return path;
    }
    // A stand-in shortcut at `relative` below `root` pointing at `target`
    // (empty: a shortcut to something that is no file).
    QString shortcut(const QString &root, const QString &relative, const QString &target) const
    {
        const QString path = root + QLatin1Char('/') + relative;
        writeFile(path, "{\"target\": \"" + target.toUtf8() + "\"}");
        return path;
    }

    platform::ScopedProfile scoped;
    std::shared_ptr<platform::native::CallLog> log;
    std::shared_ptr<platform::native::StandInComRuntime> com;
    std::shared_ptr<platform::native::StandInShellLinkApi> links;
    std::shared_ptr<platform::native::StandInAppsFolderApi> apps_folder;
    QString dir;
    std::shared_ptr<platform::native::FileRegistryStandIn> registry;

private:
    std::atomic<double> m_now{1000.0};
};

} // namespace kestrune::test

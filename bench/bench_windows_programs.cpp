// The program lists under the windows rules against the stand-ins: a full
// Start Menu scan (1 500 shortcuts over both Start Menus plus 20 registered
// browsers), the cached answer every later caller gets, a Store walk of
// 400 items, and the merged list with both lists cached.

#include "platform/native/store/apps_folder_standin.h"
#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/win32/registry_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace kestrune::platform;

constexpr int kShortcuts = 1500;
constexpr int kBrowsers = 20;
constexpr int kStoreItems = 400;

void write(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create missing directories, so the parents are made
    // first; the vendor folders come into being this way.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

struct ProgramBenchEnv
{
    ProgramBenchEnv()
        : profile(PlatformProfile::windows)
        , com(std::make_shared<native::StandInComRuntime>())
        , links(std::make_shared<native::StandInShellLinkApi>())
        , apps(std::make_shared<native::StandInAppsFolderApi>())
        , registry(std::make_shared<native::FileRegistryStandIn>(folder.filePath(QStringLiteral("registry.json"))))
    {
        native::set_com_runtime_api(com);
        native::set_shell_link_api(links);
        native::set_apps_folder_api(apps);
        native::set_registry_api(registry);
        // Both Start Menu roots below lie under these two variables, which point into the
        // temporary folder.
        qputenv("ProgramData", folder.filePath(QStringLiteral("ProgramData")).toUtf8());
        qputenv("APPDATA", folder.filePath(QStringLiteral("AppData")).toUtf8());
        const QString roots[] = {folder.filePath(QStringLiteral("ProgramData/Microsoft/Windows/Start Menu")),
                                 folder.filePath(QStringLiteral("AppData/Microsoft/Windows/Start Menu"))};
        for (int i = 0; i < kShortcuts; ++i) {
            const QString program = folder.filePath(QStringLiteral("apps/program%1.exe").arg(i));
            write(program, "MZ");
            // Even numbers go to the ProgramData menu and odd ones to the AppData menu. As 50 is
            // even too, each vendor folder lies under one root only and holds 30 shortcuts. Number
            // 53 becomes AppData's Vendor 3/Program 53.lnk.
            const QString lnk = roots[i % 2] + QStringLiteral("/Programs/Vendor %1/Program %2.lnk").arg(i % 50).arg(i);
            // The shortcut is a small JSON text naming its target, not a binary link file.
            write(lnk, "{\"target\": \"" + program.toUtf8() + "\"}");
        }
        for (int i = 0; i < kBrowsers; ++i) {
            const QString exe = folder.filePath(QStringLiteral("browsers/browser%1.exe").arg(i));
            write(exe, "MZ");
            const QString key = QStringLiteral("SOFTWARE\\Clients\\StartMenuInternet\\Browser%1").arg(i);
            registry->write_string(native::RegistryHive::local_machine, key, QString(), QStringLiteral("Browser %1").arg(i));
            // The command is joined with + after the key's arg() call, so its "%1" stays in the
            // stored text as a literal placeholder. The executable path is quoted and followed by
            // arguments.
            registry->write_string(native::RegistryHive::local_machine, key + QStringLiteral("\\shell\\open\\command"),
                                   QString(), QLatin1Char('"') + exe + QStringLiteral("\" --url \"%1\""));
        }
        QList<native::StandInAppsFolderItem> items;
        for (int i = 0; i < kStoreItems; ++i)
            items.append({QStringLiteral("Vendor.App%1_8wekyb3d8bbwe!App").arg(i), QStringLiteral("Store App %1").arg(i)});
        apps->set_items(items);
    }
    ~ProgramBenchEnv()
    {
        native::set_com_runtime_api(nullptr);
        native::set_shell_link_api(nullptr);
        native::set_apps_folder_api(nullptr);
        native::set_registry_api(nullptr);
        // The state belongs to the class, not to an object, so without this reset it would outlive
        // the environment and its deleted folder.
        WindowsIntegration::reset_class_state();
    }

    ScopedProfile profile;
    // Must stay declared before registry, whose initialiser asks this folder for the path of its
    // JSON file.
    QTemporaryDir folder;
    std::shared_ptr<native::StandInComRuntime> com;
    std::shared_ptr<native::StandInShellLinkApi> links;
    std::shared_ptr<native::StandInAppsFolderApi> apps;
    std::shared_ptr<native::FileRegistryStandIn> registry;
};

void BM_StartMenuScan1500Shortcuts20Browsers(benchmark::State &state)
{
    ProgramBenchEnv env;
    WindowsIntegration object;
    for (auto _ : state) {
        const QList<ApplicationEntry> apps = object.get_start_menu_applications(false);
        // The expected total is 1500 + 20 = 1520, so a lost or doubled entry marks the run as
        // failed instead of giving a misleading time.
        if (apps.size() != kShortcuts + kBrowsers)
            state.SkipWithError("unexpected number of programs");
        benchmark::DoNotOptimize(apps);
    }
}
BENCHMARK(BM_StartMenuScan1500Shortcuts20Browsers)->Unit(benchmark::kMillisecond);

void BM_StartMenuCachedAnswer(benchmark::State &state)
{
    ProgramBenchEnv env;
    WindowsIntegration object;
    // This untimed scan fills the cache; the loop then calls without false and measures the cached
    // answer.
    object.get_start_menu_applications(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(object.get_start_menu_applications());
}
BENCHMARK(BM_StartMenuCachedAnswer)->Unit(benchmark::kMicrosecond);

void BM_StoreWalk400Items(benchmark::State &state)
{
    ProgramBenchEnv env;
    WindowsIntegration object;
    // False makes each iteration walk the 400 items again.
    for (auto _ : state)
        benchmark::DoNotOptimize(object.get_store_applications(false));
}
BENCHMARK(BM_StoreWalk400Items)->Unit(benchmark::kMicrosecond);

void BM_MergedListBothCached(benchmark::State &state)
{
    ProgramBenchEnv env;
    WindowsIntegration object;
    // Both lists are filled before timing starts, which leaves the merge as the measured work.
    object.get_start_menu_applications(false);
    object.get_store_applications(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(object.get_installed_applications({true, true}));
}
BENCHMARK(BM_MergedListBothCached)->Unit(benchmark::kMicrosecond);

} // namespace

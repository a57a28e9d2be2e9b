// The Windows shell entries against the stand-ins: a synchronisation of the
// file manager's send-to menu with 200 workspaces (three shell keys, each
// cleared of the previous 200 entries first), and 1 000 warm reads of an
// installed package's start-at-login state, which must start no process.

#include "base/models.h"
#include "base/profile.h"
#include "platform/native/command_runner.h"
#include "platform/native/win32/package_identity.h"
#include "platform/native/win32/registry_standin.h"
#include "platform/windows.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestrune;
using namespace kestrune::platform;

constexpr int kWorkspaces = 200;
constexpr int kReads = 1000;

void BM_SendToMenuSync200Workspaces(benchmark::State &state)
{
    ScopedProfile profile(PlatformProfile::windows);
    // In memory: the file form rewrites its whole file after every value.
    native::set_registry_api(std::make_shared<native::FileRegistryStandIn>(QString()));
    QList<core::Workspace> workspaces;
    for (int i = 1; i <= kWorkspaces; ++i) {
        core::Workspace workspace;
        workspace.id = i;
        workspace.name = QStringLiteral("Workspace number %1").arg(i);
        workspaces.append(workspace);
    }
    WindowsIntegration integration;
    integration.sync_explorer_context_menu(workspaces);
    for (auto _ : state) {
        if (!integration.sync_explorer_context_menu(workspaces))
            state.SkipWithError("synchronisation failed");
    }
    native::set_registry_api(nullptr);
}
BENCHMARK(BM_SendToMenuSync200Workspaces)->Unit(benchmark::kMillisecond);

void BM_WarmPackageStartAtLoginReads(benchmark::State &state)
{
    ScopedProfile profile(PlatformProfile::windows);
    auto powershell = std::make_shared<native::StandInCommandRunner>();
    powershell->script(QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
                       {true, 0, "Enabled", {}});
    native::set_command_runner_api(powershell);
    native::set_package_identity_api(std::make_shared<native::StandInPackageIdentity>(true));
    WindowsIntegration::reset_class_state();
    WindowsIntegration integration;
    integration.is_autostart_enabled();
    WindowsIntegration::_wait_for_class_tasks();
    const qsizetype runs = powershell->runs().size();
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(integration.is_autostart_enabled());
    }
    if (powershell->runs().size() != runs)
        state.SkipWithError("a warm read started PowerShell");
    native::set_package_identity_api(nullptr);
    native::set_command_runner_api(nullptr);
    WindowsIntegration::reset_class_state();
}
BENCHMARK(BM_WarmPackageStartAtLoginReads)->Unit(benchmark::kMicrosecond);

} // namespace

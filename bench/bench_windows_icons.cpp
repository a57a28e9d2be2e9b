// Icons for desktop items under the windows rules: the first pass over 2 000
// real files (each through the chain of sources, stand-in shell) and the
// cache hits that every later repaint costs.

#include "platform/native/shell/gdi_standin.h"
#include "platform/native/shell/shell_icons_standin.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/icon_passes.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace kestrune::platform;

constexpr int kItems = 2000;

struct IconBenchEnv
{
    IconBenchEnv()
        : profile(PlatformProfile::windows)
        , gdi(std::make_shared<native::StandInGdiApi>())
        , shell(std::make_shared<native::StandInShellIconApi>(gdi))
    {
        native::set_gdi_api(gdi);
        native::set_shell_icon_api(shell);
        const QString kinds[] = {QStringLiteral("notes%1.txt"), QStringLiteral("App%1.lnk"),
                                 QStringLiteral("folder%1"), QStringLiteral("missing%1.pdf")};
        for (int i = 0; i < kItems; ++i) {
            const QString path = folder.filePath(kinds[i % 4].arg(i));
            // The remainder picks the kind: 0 and 1 become empty files, 2 a directory, and 3 stays
            // a path with nothing behind it. That gives 500 of each.
            if (i % 4 == 2)
                QDir().mkpath(path);
            else if (i % 4 != 3) {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
            }
            targets.append(path);
        }
        // Four targets outside the folder bring the list to 2 004: two shell-style addresses, a
        // network path and a system path.
        targets.append({QStringLiteral("ms-settings:display"), QStringLiteral("shell:RecycleBinFolder"),
                        QStringLiteral("\\\\server\\share\\doc.txt"), QStringLiteral("C:\\Windows\\System32\\calc.exe")});
    }
    ~IconBenchEnv()
    {
        // This runs before the members are destroyed, so the globals are cleared while the profile
        // is still in force.
        native::set_shell_icon_api(nullptr);
        native::set_gdi_api(nullptr);
    }

    ScopedProfile profile;
    // Must stay declared before shell, whose initialiser takes it.
    std::shared_ptr<native::StandInGdiApi> gdi;
    std::shared_ptr<native::StandInShellIconApi> shell;
    QTemporaryDir folder;
    QStringList targets;
};

void BM_IconsFirstPass(benchmark::State &state)
{
    const IconBenchEnv env;
    kestrune::bench::icons_first_pass<WindowsIntegration>(state, env.targets);
}
BENCHMARK(BM_IconsFirstPass)->Unit(benchmark::kMillisecond);

void BM_IconsCacheHits(benchmark::State &state)
{
    const IconBenchEnv env;
    kestrune::bench::icons_cache_hits<WindowsIntegration>(state, env.targets);
}
BENCHMARK(BM_IconsCacheHits)->Unit(benchmark::kMillisecond);

} // namespace

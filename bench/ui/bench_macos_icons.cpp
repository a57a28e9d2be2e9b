// Icons of 1 000 item targets on the Linux desktop, with the real file icon
// provider and icon theme: the first look-up of each (a new platform
// object, so every target goes through the chain and the provider) and the
// cached look-ups that every later repaint costs. The targets mix files of
// several types, folders, application entries, missing files, special
// targets and network addresses.

#include "platform/macos.h"
#include "base/profile.h"
#include "support/icon_passes.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace kestrune::platform;

constexpr int kTargets = 1000;

struct IconTargets
{
    IconTargets()
        : profile(PlatformProfile::linux)
    {
        const QString kinds[] = {QStringLiteral("notes%1.txt"), QStringLiteral("photo%1.png"),
                                 QStringLiteral("folder%1"), QStringLiteral("tool%1.desktop"),
                                 QStringLiteral("report%1.pdf"), QStringLiteral("missing%1.doc")};
        const QString specials[] = {QStringLiteral("mac:computer"), QStringLiteral("mac:trash"),
                                    QStringLiteral("mac:network"), QStringLiteral("smb://server/share%1")};
        for (int i = 0; i < kTargets; ++i) {
            if (i % 25 == 24) {
                const QString special = specials[(i / 25) % 4];
                targets.append(special.contains(QLatin1Char('%')) ? special.arg(i) : special);
                continue;
            }
            const int kind = i % 6;
            const QString path = folder.filePath(kinds[kind].arg(i));
            if (kind == 2) {
                QDir().mkpath(path);
            } else if (kind != 5) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(kind == 3 ? QByteArray("[Desktop Entry]\nType=Application\nName=Tool\nIcon=utilities-terminal\n")
                                         : QByteArray("x"));
            }
            targets.append(path);
        }
    }

    ScopedProfile profile;
    QTemporaryDir folder;
    QStringList targets;
};

void BM_MacIconsCold(benchmark::State &state)
{
    const IconTargets env;
    kestrune::bench::icons_first_pass<MacIntegration>(state, env.targets);
}
BENCHMARK(BM_MacIconsCold)->Unit(benchmark::kMillisecond);

void BM_MacIconsWarm(benchmark::State &state)
{
    const IconTargets env;
    kestrune::bench::icons_cache_hits<MacIntegration>(state, env.targets);
}
BENCHMARK(BM_MacIconsWarm)->Unit(benchmark::kMillisecond);

} // namespace

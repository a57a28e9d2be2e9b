// Listing installed applications: 500 desktop entries spread over the
// user's and two system XDG application folders (the Linux desktop), and
// 500 application bundles in the five application folders (macOS), each
// listing read afresh as the picker does every time it opens.

#include "platform/macos.h"
#include "base/profile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace kestrune::platform;

constexpr int kApplications = 500;

void write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A typical entry: a few translated names and comments, actions after the
// main group.
QByteArray entry_text(int i)
{
    QByteArray text = "[Desktop Entry]\nType=Application\nName=Application " + QByteArray::number(i) + "\n";
    for (const char *locale : {"de", "fr", "es", "it", "ja"})
        text += QByteArray("Name[") + locale + "]=App " + QByteArray::number(i) + "\nComment[" + locale
            + "]=Does things\n";
    text += "Exec=/usr/bin/app" + QByteArray::number(i) + " %U\nIcon=app" + QByteArray::number(i)
        + "\nCategories=Utility;\nTerminal=false\n";
    if (i % 10 == 0)
        text += "NoDisplay=true\n";
    text += "\n[Desktop Action new]\nName=New Window\nExec=/usr/bin/app --new\n";
    return text;
}

void BM_DesktopEntryApplications(benchmark::State &state)
{
    const ScopedProfile profile(PlatformProfile::linux);
    QTemporaryDir first;
    QTemporaryDir second;
    qputenv("XDG_DATA_DIRS", (first.path() + QLatin1Char(':') + second.path()).toUtf8());
    const QString dirs[] = {qEnvironmentVariable("XDG_DATA_HOME"), first.path(), second.path()};
    for (int i = 0; i < kApplications; ++i)
        write_file(dirs[i % 3] + QStringLiteral("/applications/app%1.desktop").arg(i), entry_text(i));

    MacIntegration object;
    for (auto _ : state)
        benchmark::DoNotOptimize(object.get_installed_applications());
    state.SetItemsProcessed(state.iterations() * kApplications);
    qunsetenv("XDG_DATA_DIRS");
}
BENCHMARK(BM_DesktopEntryApplications)->Unit(benchmark::kMillisecond);

void BM_BundleApplications(benchmark::State &state)
{
    const ScopedProfile profile(PlatformProfile::mac);
    QTemporaryDir root;
    const macos::ScopedSystemRoot system_root(root.path());
    const QStringList roots = macos::application_roots();
    for (int i = 0; i < kApplications; ++i) {
        // Every fifth bundle sits in a group folder.
        const QString group = i % 5 == 0 ? QStringLiteral("/Group%1").arg(i % 25) : QString();
        QDir().mkpath(roots.at(i % 4) + group + QStringLiteral("/App %1.app/Contents").arg(i));
    }

    MacIntegration object;
    for (auto _ : state)
        benchmark::DoNotOptimize(object.get_installed_applications());
    state.SetItemsProcessed(state.iterations() * kApplications);
}
BENCHMARK(BM_BundleApplications)->Unit(benchmark::kMillisecond);

} // namespace

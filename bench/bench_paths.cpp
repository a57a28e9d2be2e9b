// Cost of judging targets: the path rules run for every item of a workspace
// at load and on every reconcile, the network test before anything touches
// a target.

#include "base/mount_table.h"
#include "base/netpath.h"
#include "platform/paths.h"
#include "base/profile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// A workspace-like mix: existing files and folders, missing files, bundles,
// shell targets, Store apps, web links and network paths.
QStringList makeTargets(int count)
{
    // Calls share this folder and its names. A later call truncates the same files and finds the
    // same folders, so the tree does not grow from one benchmark to the next.
    const QString root = QDir::homePath() + QStringLiteral("/bench-targets");
    QDir().mkpath(root);
    QStringList targets;
    targets.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The last digit of i picks the kind, so 5000 targets hold 500 of each. Only kinds 0 and 1
        // create anything on disk: i = 20 makes file20.txt, i = 21 makes folder21.
        switch (i % 10) {
        case 0: {
            const QString file = root + QStringLiteral("/file%1.txt").arg(i);
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write("x");
            targets.append(file);
            break;
        }
        case 1: {
            const QString folder = root + QStringLiteral("/folder%1").arg(i);
            QDir().mkpath(folder);
            targets.append(folder);
            break;
        }
        // Nothing creates this file, but its parent folder exists, unlike the default case, where
        // the parent folders are absent too.
        case 2:
            targets.append(root + QStringLiteral("/gone%1.pdf").arg(i));
            break;
        case 3:
            targets.append(QStringLiteral("/Applications/App%1.app").arg(i));
            break;
        case 4:
            targets.append(QStringLiteral("explorer.exe shell:Downloads /select,C:\\Users\\a\\f%1.txt").arg(i));
            break;
        case 5:
            targets.append(QStringLiteral("shell:AppsFolder\\Vendor.App%1_abc!App").arg(i));
            break;
        case 6:
            targets.append(QStringLiteral("https://example.com/page/%1").arg(i));
            break;
        case 7:
            targets.append(QStringLiteral("\\\\server\\share\\doc%1.docx").arg(i));
            break;
        case 8:
            targets.append(QStringLiteral("C:\\Program Files\\Vendor\\app%1.exe").arg(i));
            break;
        default:
            targets.append(root + QStringLiteral("/deep/a/b/c/d/missing%1").arg(i));
            break;
        }
    }
    return targets;
}

// Builds strings only and touches no disk. Each shape must hold a %1, because arg runs on all of
// them without a test; i = 5 gives the web link with its outer spaces kept.
QStringList makeTexts(int count)
{
    const QStringList shapes{
        QStringLiteral("/Users/someone/Documents/report-%1.pdf"),
        QStringLiteral("C:\\Users\\someone\\Desktop\\item-%1.lnk"),
        QStringLiteral("\\\\fileserver\\team\\share-%1"),
        QStringLiteral("file://server/share/%1.txt"),
        QStringLiteral("file:///Users/a/%1.txt"),
        QStringLiteral("  https://example.com/%1  "),
        QStringLiteral("\\??\\C:\\Windows\\%1"),
        QStringLiteral("shell:AppsFolder\\App%1!App"),
    };
    QStringList texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts.append(shapes.at(i % shapes.size()).arg(i));
    return texts;
}

// Both the profile and the targets are set up before the timed loop, so creating files is not
// measured. The profile object must live until the loop ends, as the judge is meant to run under
// it.
void runUnder(benchmark::State &state, kestrune::platform::PlatformProfile profile,
              bool (*judge)(const QString &))
{
    kestrune::platform::ScopedProfile scoped(profile);
    const QStringList targets = makeTargets(5000);
    for (auto _ : state) {
        int hits = 0;
        for (const QString &target : targets)
            hits += judge(target) ? 1 : 0;
        // Handing the count over keeps the compiler from dropping the judge calls as unused work.
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * targets.size());
}

bool classifiesAsApp(const QString &target)
{
    return kestrune::platform::paths::classify_path(target) == QLatin1String("APP");
}

// The type is FILE for every target, even for folders, web links and shell targets, so the check
// is never told the real kind.
bool isMissingFile(const QString &target)
{
    return kestrune::platform::paths::is_target_missing(QStringLiteral("FILE"), target);
}

void BM_ClassifyPath_Mac(benchmark::State &state)
{
    runUnder(state, kestrune::platform::PlatformProfile::mac, classifiesAsApp);
}
BENCHMARK(BM_ClassifyPath_Mac)->Unit(benchmark::kMillisecond);

void BM_ClassifyPath_Windows(benchmark::State &state)
{
    runUnder(state, kestrune::platform::PlatformProfile::windows, classifiesAsApp);
}
BENCHMARK(BM_ClassifyPath_Windows)->Unit(benchmark::kMillisecond);

void BM_IsTargetMissing_Mac(benchmark::State &state)
{
    runUnder(state, kestrune::platform::PlatformProfile::mac, isMissingFile);
}
BENCHMARK(BM_IsTargetMissing_Mac)->Unit(benchmark::kMillisecond);

void BM_IsTargetMissing_Windows(benchmark::State &state)
{
    runUnder(state, kestrune::platform::PlatformProfile::windows, isMissingFile);
}
BENCHMARK(BM_IsTargetMissing_Windows)->Unit(benchmark::kMillisecond);

// Sets no profile of its own, so it runs under whichever is in force. Each of the eight shapes
// appears 12500 times.
void BM_IsNetworkPath(benchmark::State &state)
{
    const QStringList texts = makeTexts(100000);
    for (auto _ : state) {
        int remote = 0;
        for (const QString &text : texts)
            remote += kestrune::core::is_network_path(text) ? 1 : 0;
        benchmark::DoNotOptimize(remote);
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_IsNetworkPath)->Unit(benchmark::kMillisecond);

// The same texts under the linux profile, with a mount table of a busy
// desktop: 80 local mounts (snaps, containers, the system's own) and six
// shares, two with local mounts inside them; a fifth of the texts lie
// below a share.
void BM_IsNetworkPath_LinuxShares(benchmark::State &state)
{
    // Declared before the mount table object, so it is destroyed after it and the table file
    // outlasts its user.
    QTemporaryDir dir;
    // Lines follow the mountinfo layout: mount id, parent id, device, root, mount point, options,
    // then after the dash the file system type, source and its options. The root mount has id 1
    // and is the parent of the snaps and shares.
    QByteArray table = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    // replace fills all four places with the same number. Numbering starts at 2 because the root
    // holds 1, and ends at 81, below the ids of the shares; i = 0 gives mount 2 at /snap/app2/1.
    for (int i = 0; i < 80; ++i)
        table += QByteArray("%1 1 7:%1 / /snap/app%1/1 ro - squashfs /dev/loop%1 ro\n").replace("%1", QByteArray::number(i + 2));
    const QStringList shares{QStringLiteral("/mnt/nfs"), QStringLiteral("/mnt/share"), QStringLiteral("/home/u/remote"),
                             QStringLiteral("/run/user/1000/gvfs"), QStringLiteral("/media/team"), QStringLiteral("/afs")};
    int id = 100;
    for (const QString &share : shares) {
        // Raised before use, so the shares get ids 101 to 106 in list order.
        ++id;
        table += QByteArray::number(id) + " 1 0:" + QByteArray::number(id) + " / " + share.toUtf8() + " rw - nfs4 s:/ rw\n";
    }
    // Parents 101 and 102 are /mnt/nfs and /mnt/share, so reordering the shares or changing the
    // first id means changing these lines too. No text below lies inside these two local mounts;
    // they only add to the table.
    table += "200 101 0:200 / /mnt/nfs/scratch rw - tmpfs tmpfs rw\n201 102 0:201 / /mnt/share/cache rw - tmpfs tmpfs rw\n";
    const QString file = dir.filePath(QStringLiteral("mountinfo"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(table) != table.size())
        state.SkipWithError("cannot write the mount table");
    // QFile buffers its writes, so the table must be closed, and thereby flushed, before anything
    // reads it by path.
    out.close();
    // Looked at for a change as the kernel's table is.
    const kestrune::core::ScopedMountInfo mounts(file, 200);
    const kestrune::platform::ScopedProfile linux(kestrune::platform::PlatformProfile::linux);
    QStringList texts = makeTexts(80000);
    // Adds 20000 texts to the 80000 general ones, which makes the fifth below a share. The shares
    // take turns: i = 8 gives /home/u/remote/docs/file8.txt.
    for (int i = 0; i < 20000; ++i)
        texts.append(shares.at(i % shares.size()) + QStringLiteral("/docs/file%1.txt").arg(i));
    for (auto _ : state) {
        int remote = 0;
        for (const QString &text : texts)
            remote += kestrune::core::is_network_path(text) ? 1 : 0;
        benchmark::DoNotOptimize(remote);
    }
    // The total is 100000 texts, as in BM_IsNetworkPath, so the two times can be compared
    // directly, though the mix differs.
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_IsNetworkPath_LinuxShares)->Unit(benchmark::kMillisecond);

} // namespace

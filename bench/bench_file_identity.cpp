// Costs of the identity and tracking-shortcut paths that target sync runs
// per missing item: the text rules, the drive search, and the look-ups by
// identity and by shortcut against the stand-ins over a real folder tree.

#include "platform/linux/file_identity.h"
#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;
namespace native = platform::native;
namespace win = platform::windows;

namespace {

// Drive E carries this serial while C gets 0x1, so a look-up by kSerial has just one drive to
// match.
constexpr std::uint32_t kSerial = 0xCAFE0001u;

// A drive E whose root is a tree of `files` files in folders of 100, with
// the last file created being the one looked for.
struct Tree
{
    explicit Tree(int files)
    {
        for (int i = 0; i < files; ++i) {
            const QString folder = dir.path() + QStringLiteral("/f%1").arg(i / 100);
            // The folder must exist before its first file is opened, as opening a file doesn't
            // create parents. File 250 goes into f2, which was made when i was 200.
            if (i % 100 == 0)
                QDir().mkpath(folder);
            last = folder + QStringLiteral("/file%1.txt").arg(i);
            QFile file(last);
            file.open(QIODevice::WriteOnly);
        }
        api->set_drive(u'E', {native::drive_type::fixed, kSerial, dir.path(), true});
        api->set_drive(u'C', {native::drive_type::fixed, 0x1u, {}, true});
        native::set_win32_file_api(api);
        links->set_search_roots({dir.path()});
        native::set_shell_link_api(links);
        native::set_com_runtime_api(std::make_shared<native::StandInComRuntime>());
    }

    // Removes the whole tree from disk when the Tree is destroyed, so the Tree has to outlive the
    // timed loop.
    QTemporaryDir dir;
    QString last;
    std::shared_ptr<native::StandInWin32FileApi> api = std::make_shared<native::StandInWin32FileApi>();
    std::shared_ptr<native::StandInShellLinkApi> links = std::make_shared<native::StandInShellLinkApi>();
};

void BM_StripExtendedPrefix(benchmark::State &state)
{
    const QString path = QStringLiteral("\\\\?\\UNC\\server\\share\\folder\\file.txt");
    for (auto _ : state)
        benchmark::DoNotOptimize(win::_strip_win32_extended_prefix(path));
}
BENCHMARK(BM_StripExtendedPrefix);

void BM_RemovableOrNetworkDrive(benchmark::State &state)
{
    platform::ScopedProfile windows(platform::PlatformProfile::windows);
    Tree tree(0);
    // The blanks around the path are deliberate input: the call gets untrimmed text. E is
    // registered as a fixed drive.
    const std::optional<QString> path = QStringLiteral("  E:\\Users\\someone\\Documents\\a.txt ");
    for (auto _ : state)
        benchmark::DoNotOptimize(win::is_removable_or_network_drive(path));
}
BENCHMARK(BM_RemovableOrNetworkDrive);

void BM_DriveRootsBySerial(benchmark::State &state)
{
    platform::ScopedProfile windows(platform::PlatformProfile::windows);
    Tree tree(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(win::_find_drive_roots_by_serial(kSerial, QStringLiteral("E:\\")));
}
BENCHMARK(BM_DriveRootsBySerial);

void BM_ResolveByFileId(benchmark::State &state)
{
    platform::ScopedProfile windows(platform::PlatformProfile::windows);
    Tree tree(static_cast<int>(state.range(0)));
    // Read once before the loop, so that only the search from identity back to path is timed.
    const auto id = win::get_file_id(tree.last);
    for (auto _ : state)
        benchmark::DoNotOptimize(win::resolve_by_file_id(id->vol_serial, static_cast<std::int64_t>(id->file_index),
                                                         QStringLiteral("E:"), false));
    // Counts files in the tree, not look-ups: 5 iterations over 1000 files give 5000 items, which
    // makes the rates of the different sizes comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveByFileId)->Arg(1000)->Arg(3000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ResolveTrackingLnkAfterMove(benchmark::State &state)
{
    platform::ScopedProfile windows(platform::PlatformProfile::windows);
    Tree tree(static_cast<int>(state.range(0)));
    const QString lnk = *win::tracking_lnk_path(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // Directly in the root of the tree, outside the numbered folders, so the move changes both
    // folder and name.
    const QString moved = tree.dir.path() + QStringLiteral("/moved.txt");
    for (auto _ : state) {
        state.PauseTiming();
        // On the first pass nothing is at `moved` yet and this rename simply fails. On later
        // passes it is needed twice over: the shortcut must be made from a present file, and
        // QFile::rename won't overwrite, so `moved` has to be free again.
        QFile::rename(moved, tree.last); // back to where the shortcut says
        win::create_tracking_lnk(tree.last, lnk);
        QFile::rename(tree.last, moved);
        state.ResumeTiming();
        benchmark::DoNotOptimize(win::resolve_tracking_lnk(lnk, false, 2000));
    }
}
BENCHMARK(BM_ResolveTrackingLnkAfterMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeleteTrackingLnk(benchmark::State &state)
{
    // No benchmark here creates a shortcut for this uuid, so what is timed is a deletion that
    // finds nothing of theirs to remove.
    const std::optional<QString> uuid = QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427");
    for (auto _ : state)
        win::delete_tracking_lnk(uuid);
}
BENCHMARK(BM_DeleteTrackingLnk);

} // namespace

// The native desktop import of a desktop of 500 entries (350 files, 100
// ".webloc" web shortcuts, 50 symbolic links): the scan alone, and the whole
// import on a real canvas and database (one write per item, one rebuild of
// the icons). The import runs on the GUI thread, so its whole time is a
// stall the user sees.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/workspace/native_desktop_import.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/desktop_files.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/prompts/silent_prompts.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/prompts.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kFiles = 350;
constexpr int kWeblocs = 100;
constexpr int kLinks = 50;

// Fills `desk` (and `elsewhere` for the links' targets).
void make_desktop(const QString &desk, const QString &elsewhere)
{
    // A run puts 350 + 100 + 50 = 500 entries in `desk` and 50 more plain files in `elsewhere`,
    // which must be a separate folder or the targets would add to the desktop's own entries.
    QDir().mkpath(desk);
    QDir().mkpath(elsewhere);
    for (int i = 0; i < kFiles; ++i)
        bench::write_file(desk + QStringLiteral("/Document %1.txt").arg(i), "x");
    for (int i = 0; i < kWeblocs; ++i) {
        // The number goes into both the file name and the URL, so no two shortcuts share a target.
        bench::write_file(desk + QStringLiteral("/Site %1.webloc").arg(i),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>URL</key>"
                          "<string>https://site"
                              + QByteArray::number(i) + ".example/</string></dict></plist>\n");
    }
    for (int i = 0; i < kLinks; ++i) {
        const QString target = elsewhere + QStringLiteral("/target %1.txt").arg(i);
        // The target is written before the link to it, so no link dangles when the folder is read.
        bench::write_file(target, "t");
        QFile::link(target, desk + QStringLiteral("/Link %1").arg(i));
    }
}

void BM_ScanDesktopFolder(benchmark::State &state)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    QTemporaryDir dir;
    make_desktop(dir.filePath(QStringLiteral("Desktop")), dir.filePath(QStringLiteral("elsewhere")));
    // Created while the profile above is in force; the lambda below copies the shared pointer, so
    // the scanner's resolver keeps the integration alive.
    std::shared_ptr<platform::WindowsIntegration> win = platform::create_platform_integration();
    qsizetype found = 0;
    for (auto _ : state) {
        // A new scanner each round carries no state over from the last one; its construction is
        // part of the measured time.
        core::NativeDesktopScanner scanner({}, [win](const QString &path) { return win->resolve_shortcut(path); });
        found = scanner.scan_folder(dir.filePath(QStringLiteral("Desktop"))).entries.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = double(found);
}
BENCHMARK(BM_ScanDesktopFolder)->Unit(benchmark::kMillisecond);

void BM_ImportIntoWorkspace(benchmark::State &state)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    qunsetenv("PUBLIC");
    QTemporaryDir dir;
    make_desktop(QDir::homePath() + QStringLiteral("/Desktop"), dir.filePath(QStringLiteral("elsewhere")));
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    test::mark_workspaces_seeded(db);
    auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
    const qint64 workspace = *canvas->active_workspace().id;
    // Declared before the scope object that receives it, so it is destroyed after it.
    test::SilentPrompts silent;
    const ui::ScopedPrompts prompts(silent);
    qsizetype stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the workspace off the clock, so each round stores its items afresh. The loop
        // walks a list already fetched, so the deletions do not disturb it.
        for (const core::DesktopItem &item : canvas->engine()->get_desktop_items(workspace))
            canvas->engine()->delete_desktop_item(*item.id);
        state.ResumeTiming();
        canvas->outside_items().import_native_desktop_icons();
        state.PauseTiming();
        stored = canvas->engine()->get_desktop_items(workspace).size();
        // No event loop runs between rounds, so objects handed to deleteLater would pile up; they
        // are freed here, outside the measured time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["stored"] = double(stored);
    // Ends the canvas by hand so that its deferred deletions run while the prompts, the database
    // and the temporary folder still exist.
    canvas.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ImportIntoWorkspace)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

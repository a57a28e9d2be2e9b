// The virtual folder window over a real database file: a reload of 500 and
// 2 000 entries (200 web links, 100 missing targets, the rest real files),
// a favicon notice over 2 000 rows of 22 domains, a drop of 1 000 files,
// and the icon page of 2 000 entries opened and scrolled.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/dialogs/folder_window/folder_item_card.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "support/resident_memory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace kestrune;

namespace {

constexpr int kWebLinks = 200;
constexpr int kMissing = 100;
constexpr int kDomains = 22;

struct FilledFolder
{
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<core::DatabaseManager> db;
    qint64 folder = 0;
};

void write_file(const QString &path)
{
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write("x");
}

// Runs the loop, napping between turns, until the window's worker has
// nothing left to answer: its first load, a drop or a reload. The GUI
// thread's share of that time, the naps left out, in nanoseconds.
qint64 settle(const ui::dialogs::VirtualFolderWindow &window)
{
    qint64 gui_ns = 0;
    QElapsedTimer gui;
    while (window.pending_drops() > 0) {
        gui.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        gui_ns += gui.nsecsElapsed();
        if (window.pending_drops() > 0)
            QThread::usleep(200);
    }
    return gui_ns;
}

// One folder per size, made once: linking thousands of entries is set-up.
FilledFolder &filled(int entries)
{
    static std::map<int, FilledFolder> made;
    FilledFolder &folder = made[entries];
    if (folder.db)
        return folder;
    folder.dir = std::make_unique<QTemporaryDir>();
    folder.db = std::make_shared<core::DatabaseManager>(folder.dir->filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine(folder.db);
    const qint64 workspace = *engine.create_workspace(QStringLiteral("Bench")).id;
    folder.folder = *engine.create_virtual_folder(workspace, QStringLiteral("Many")).id;
    QStringList gone;
    for (int index = 0; index < entries; ++index) {
        if (index < kWebLinks) {
            engine.link_url_to_virtual_folder(
                folder.folder, QStringLiteral("https://site%1.example.com/page%2").arg(index % kDomains).arg(index));
            continue;
        }
        const QString path = folder.dir->filePath(QStringLiteral("doc%1.txt").arg(index));
        write_file(path);
        engine.link_path_to_virtual_folder(folder.folder, path);
        if (index < kWebLinks + kMissing)
            gone << path;
    }
    for (const QString &path : std::as_const(gone))
        QFile::remove(path);
    return folder;
}

void BM_FolderWindowReload(benchmark::State &state)
{
    FilledFolder &folder = filled(int(state.range(0)));
    ui::dialogs::VirtualFolderWindow window(folder.db, folder.folder, QStringLiteral("Many"));
    settle(window);
    for (auto _ : state) {
        window.load_folder_items();
        // The retired cards go as the event loop would take them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["entries"] = double(window.cached_files().size());
}
BENCHMARK(BM_FolderWindowReload)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same reload on the window's worker: the figure is the GUI thread's
// share, the request and then the fill from the worker's answer, with the
// sleeps of the wait between them left out.
double gui_seconds_of_background_reload(ui::dialogs::VirtualFolderWindow &window)
{
    QElapsedTimer gui;
    gui.start();
    window.reload_in_background();
    const qint64 gui_ns = gui.nsecsElapsed() + settle(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return double(gui_ns) / 1e9;
}

void BM_FolderWindowReloadInBackground(benchmark::State &state)
{
    FilledFolder &folder = filled(int(state.range(0)));
    ui::dialogs::VirtualFolderWindow window(folder.db, folder.folder, QStringLiteral("Many"));
    settle(window);
    for (auto _ : state)
        state.SetIterationTime(gui_seconds_of_background_reload(window));
    state.counters["entries"] = double(window.cached_files().size());
}
BENCHMARK(BM_FolderWindowReloadInBackground)->Name("FolderWindowReload/background_gui")->Arg(500)->Arg(2000)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FolderWindowFaviconNotice(benchmark::State &state)
{
    FilledFolder &folder = filled(2000);
    ui::dialogs::VirtualFolderWindow window(folder.db, folder.folder, QStringLiteral("Many"));
    settle(window);
    int domain = 0;
    for (auto _ : state)
        window._on_favicon_ready(QStringLiteral("site%1.example.com").arg(domain++ % kDomains));
}
BENCHMARK(BM_FolderWindowFaviconNotice)->Unit(benchmark::kMillisecond);

// The figure is the drop's whole time, from the drop event until its links
// show in the views (linked on the window's drop worker); the longest
// single hold of the GUI thread meanwhile is a counter.
void BM_FolderWindowDropOfFiles(benchmark::State &state)
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    for (int index = 0; index < 1000; ++index) {
        const QString path = dir.filePath(QStringLiteral("dropped%1.txt").arg(index));
        write_file(path);
        urls << QUrl::fromLocalFile(path);
    }
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine(db);
    const qint64 workspace = *engine.create_workspace(QStringLiteral("Bench")).id;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 folder = *engine.create_virtual_folder(workspace, QStringLiteral("Drop %1").arg(state.iterations())).id;
        auto window = std::make_unique<ui::dialogs::VirtualFolderWindow>(db, folder, QStringLiteral("Drop"));
        settle(*window);
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        state.ResumeTiming();
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer held;
        held.start();
        QCoreApplication::sendEvent(window.get(), &drop);
        longest = std::max(longest, held.nsecsElapsed() / 1e6);
        while (window->pending_drops() > 0) {
            held.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, held.nsecsElapsed() / 1e6);
            if (window->pending_drops() > 0)
                QThread::usleep(200);
        }
        state.PauseTiming();
        state.counters["linked"] = double(window->cached_files().size());
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["longest_gui_ms"] = longest;
}
BENCHMARK(BM_FolderWindowDropOfFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the window on the icon page, as the user sees it: made, shown
// and painted, then filled from the worker's read with the cards of the
// rows in view, and painted again. The figure is the GUI thread's share of
// that, the naps while the worker reads left out; the time until the first
// frame is a counter.
void BM_FolderWindowOpenOnIcons(benchmark::State &state)
{
    FilledFolder &folder = filled(int(state.range(0)));
    folder.db->set_setting(QStringLiteral("vf_view_mode"), QStringLiteral("ICONS"));
    qsizetype cards = 0;
    std::vector<double> first_frames;
    for (auto _ : state) {
        QElapsedTimer gui;
        gui.start();
        auto window = std::make_unique<ui::dialogs::VirtualFolderWindow>(folder.db, folder.folder, QStringLiteral("Many"));
        window->show();
        QCoreApplication::processEvents();
        const qint64 first_frame_ns = gui.nsecsElapsed();
        qint64 gui_ns = first_frame_ns + settle(*window);
        gui.restart();
        QCoreApplication::processEvents();
        gui_ns += gui.nsecsElapsed();
        state.SetIterationTime(double(gui_ns) / 1e9);
        first_frames.push_back(double(first_frame_ns) / 1e6);
        cards = window->cards().size();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    folder.db->delete_setting(QStringLiteral("vf_view_mode"));
    state.counters["cards"] = double(cards);
    std::sort(first_frames.begin(), first_frames.end());
    state.counters["first_frame_ms"] = first_frames.empty() ? 0.0 : first_frames[first_frames.size() / 2];
}
BENCHMARK(BM_FolderWindowOpenOnIcons)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame of scrolling the shown icon page: a row down, or a jump of a
// tenth of the folder, with the cards that come into view made and the
// view painted.
void BM_FolderWindowIconScroll(benchmark::State &state)
{
    FilledFolder &folder = filled(2000);
    folder.db->set_setting(QStringLiteral("vf_view_mode"), QStringLiteral("ICONS"));
    ui::dialogs::VirtualFolderWindow window(folder.db, folder.folder, QStringLiteral("Many"));
    folder.db->delete_setting(QStringLiteral("vf_view_mode"));
    window.show();
    settle(window);
    QCoreApplication::processEvents();
    QScrollBar *bar = window.icons_scroll()->verticalScrollBar();
    const int step = state.range(0) == 0 ? VirtualFolderItemCard::CARD_HEIGHT + 14 : bar->maximum() / 10;
    for (auto _ : state) {
        const int next = bar->value() + step;
        bar->setValue(next > bar->maximum() ? 0 : next);
        window.icons_scroll()->viewport()->repaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["cards"] = double(window.cards().size());
}
BENCHMARK(BM_FolderWindowIconScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 200 windows opened and closed over 1 000 entries, as the canvas does
// (exec, then delete): the memory left after them.
void BM_FolderWindowOpenCloseCycles(benchmark::State &state)
{
    FilledFolder &folder = filled(1000);
    const double before = kestrune::bench::resident_mib();
    for (auto _ : state) {
        for (int cycle = 0; cycle < 200; ++cycle) {
            auto window = std::make_unique<ui::dialogs::VirtualFolderWindow>(folder.db, folder.folder, QStringLiteral("Many"));
            window->show();
            settle(*window);
            window->accept();
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    state.counters["rss_mib"] = kestrune::bench::resident_mib();
    state.counters["rss_growth_mib"] = kestrune::bench::resident_mib() - before;
}
BENCHMARK(BM_FolderWindowOpenCloseCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

// 20 reloads in a row: the memory they leave behind.
void BM_FolderWindowTwentyReloads(benchmark::State &state)
{
    FilledFolder &folder = filled(2000);
    ui::dialogs::VirtualFolderWindow window(folder.db, folder.folder, QStringLiteral("Many"));
    settle(window);
    window.load_folder_items();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double before = kestrune::bench::resident_mib();
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            window.load_folder_items();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    state.counters["rss_growth_mib"] = kestrune::bench::resident_mib() - before;
}
BENCHMARK(BM_FolderWindowTwentyReloads)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

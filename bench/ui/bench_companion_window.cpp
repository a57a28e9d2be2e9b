// The companion window over a real database file: a workspace of 50 folders
// of 200 entries each plus a smart folder over 10 000 indexed files, and a
// workspace whose one folder holds 2 000 entries. The reads run on the
// window's worker; what is timed is the GUI thread: its longest stretch
// from construction until the cards are placed, one painted frame, one
// scrolled frame, and the first paint of the large folder; and one box
// built up to the size its row asks of it.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/index/smart_rules.h"
#include "platform/windows.h"
#include "ui/companion/companion_window.h"
#include "ui/companion/companion_window_cards.h"
#include "support/event_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

struct Filled
{
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<core::DatabaseManager> db;
    qint64 many = 0;
    qint64 large = 0;
};

void add_entries(core::Connection &conn, qint64 folder, qint64 first_id, int count, const QString &extension)
{
    for (int i = 0; i < count; ++i) {
        const qint64 id = first_id + i;
        conn.execute(QStringLiteral("INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, "
                                    "mtime, ctime, status) VALUES (?, ?, ?, ?, 1, 1.0, 1.0, 'ACTIVE')"),
                     {id, QStringLiteral("/bench/f%1.%2").arg(id).arg(extension),
                      QStringLiteral("f%1.%2").arg(id).arg(extension), extension});
        if (folder > 0)
            conn.execute(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id, manual_order) "
                                        "VALUES (?, ?, ?)"),
                         {folder, id, i});
    }
}

// Made once: ten thousand rows are set-up, not what is measured.
Filled &filled()
{
    static Filled made;
    if (made.db)
        return made;
    made.dir = std::make_unique<QTemporaryDir>();
    made.db = std::make_shared<core::DatabaseManager>(made.dir->filePath(QStringLiteral("kestrune.db")));
    const core::VirtualEngine engine(made.db);
    made.many = *engine.create_workspace(QStringLiteral("Many")).id;
    made.large = *engine.create_workspace(QStringLiteral("Large")).id;
    QList<qint64> folders;
    for (int f = 0; f < 50; ++f)
        folders << *engine.create_virtual_folder(made.many, QStringLiteral("Folder %1").arg(f)).id;
    const qint64 smart = *engine.create_virtual_folder(made.many, QStringLiteral("Smart"), std::nullopt,
                                                       core::FolderType::SMART).id;
    core::SmartViewRuleEngine(made.db).add_rule(smart, core::RuleField::EXTENSION, core::RuleOperator::EQUALS,
                                                QStringLiteral("txt"));
    const qint64 large = *engine.create_virtual_folder(made.large, QStringLiteral("Two thousand")).id;
    made.db->transaction([&](core::Connection &conn) {
        for (int f = 0; f < 50; ++f)
            add_entries(conn, folders[f], 1 + f * 200, 200, QStringLiteral("doc"));
        add_entries(conn, 0, 20001, 10000, QStringLiteral("txt"));
        add_entries(conn, large, 40001, 2000, QStringLiteral("pdf"));
        return 0;
    });
    return made;
}

bool cards_placed(const ui::VirtualDesktopCompanionWindow &window)
{
    const QList<ui::DesktopFolderFence *> fences = window.fences();
    return !window.placing_cards() && !fences.isEmpty() && fences[0]->card_grid() && fences[0]->card_grid()->card_at(0);
}

// Runs the event loop until the window's cards are placed (those of the
// first box too, unless scrolled away); the longest single pass, in
// milliseconds.
double longest_pass_until_placed(ui::VirtualDesktopCompanionWindow &window, bool first_box = true)
{
    double longest = 0;
    QElapsedTimer pass;
    const auto waiting = [&] {
        return window.loading() || window.placing_cards() || (first_box && !cards_placed(window));
    };
    while (waiting()) {
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, pass.nsecsElapsed() / 1e6);
        // Asleep between the timed passes, so the reader gets the CPU.
        if (waiting())
            QThread::usleep(200);
    }
    return longest;
}

void BM_CompanionLoadManyFolders(benchmark::State &state)
{
    Filled &data = filled();
    core::VirtualEngine(data.db).set_active_workspace(data.many);
    double opening = 0;
    double longest = 0;
    double frame = 0;
    double scrolled = 0;
    int cards = 0;
    for (auto _ : state) {
        QElapsedTimer gui;
        gui.start();
        ui::VirtualDesktopCompanionWindow window(data.db);
        window.show();
        opening = std::max(opening, gui.nsecsElapsed() / 1e6);
        longest = std::max(longest, longest_pass_until_placed(window));

        gui.start();
        window.repaint();
        frame = std::max(frame, gui.nsecsElapsed() / 1e6);

        QScrollBar *bar = window.findChild<QScrollArea *>()->horizontalScrollBar();
        gui.start();
        bar->setValue(bar->maximum() / 2);
        window.repaint();
        scrolled = std::max(scrolled, gui.nsecsElapsed() / 1e6);
        longest = std::max(longest, longest_pass_until_placed(window, false));
        gui.start();
        window.repaint();
        scrolled = std::max(scrolled, gui.nsecsElapsed() / 1e6);

        cards = 0;
        for (ui::DesktopFolderFence *fence : window.fences())
            cards += fence->card_grid() ? fence->card_grid()->cards_built() : 0;
        state.counters["boxes"] = double(window.fences().size());
    }
    state.counters["opening_ms"] = opening;
    state.counters["longest_gui_ms"] = longest;
    state.counters["frame_ms"] = frame;
    state.counters["scrolled_frame_ms"] = scrolled;
    state.counters["cards_built"] = cards;
}
BENCHMARK(BM_CompanionLoadManyFolders)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the read's result on the GUI thread to the first painted frame.
void BM_CompanionFirstPaintOfALargeFolder(benchmark::State &state)
{
    Filled &data = filled();
    core::VirtualEngine(data.db).set_active_workspace(data.large);
    for (auto _ : state) {
        ui::VirtualDesktopCompanionWindow window(data.db);
        test::run_events_until([&] { return !window.loading(); }, 60000);
        QElapsedTimer first;
        first.start();
        window.show();
        test::run_events_until([&] { return cards_placed(window); }, 60000);
        window.repaint();
        state.SetIterationTime(first.nsecsElapsed() / 1e9);
        state.counters["cards_built"] = window.fences()[0]->card_grid()->cards_built();
    }
}
BENCHMARK(BM_CompanionFirstPaintOfALargeFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One box of 200 entries built as the window's row builds it, up to the
// size the row asks of it; every box has a title of its own, as the
// folders of a window have.
void BM_CompanionBuildABox(benchmark::State &state)
{
    const std::shared_ptr<platform::WindowsIntegration> win(platform::create_platform_integration());
    QList<core::FileRecord> files;
    for (int i = 0; i < 200; ++i) {
        core::FileRecord file;
        file.id = i + 1;
        file.filename = QStringLiteral("f%1.doc").arg(i + 1);
        file.original_path = QStringLiteral("/bench/") + file.filename;
        files << file;
    }
    core::VirtualFolder folder;
    folder.id = 1;
    QWidget row;
    int made = 0;
    for (auto _ : state) {
        folder.name = QStringLiteral("Folder %1").arg(made++);
        ui::DesktopFolderFence fence(folder, files, win, &row);
        benchmark::DoNotOptimize(fence.layout()->totalSizeHint());
    }
}
BENCHMARK(BM_CompanionBuildABox)->Unit(benchmark::kMicrosecond);

} // namespace

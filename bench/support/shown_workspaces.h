#pragma once

// A shown canvas over two full workspaces, for the benchmarks that switch
// between them: each workspace holds grid icons and fences, and the canvas
// has painted the first one and finished its start-up work before any
// timing starts.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "support/desktop_files.h"
#include "support/event_wait.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kestrune::bench {

// Runs the event loop until the canvas has painted again (ten seconds at
// the most).
inline void wait_for_paint(const KestruneCanvas &canvas, int painted_before)
{
    test::run_events_until([&] { return canvas._paint_count() != painted_before; }, 10000);
}

// Runs the event loop until the canvas's start-up work is done: the target
// watcher started, the start-up reconcile run and its findings stored and
// shown (twenty seconds at the most). Until then a timed step of a
// benchmark would also time that work.
inline void wait_for_start_up_work(KestruneCanvas &canvas)
{
    const auto settled = [&canvas] {
        const core::TargetSyncService *sync = canvas.changes().target_sync();
        return !sync || (sync->reconcile_started() && !sync->reconcile_running());
    };
    test::run_events_until(settled, 20000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class ShownTwoWorkspaces
{
public:
    // Item n of a workspace targets `target(workspace, n)`; each fence
    // holds `entries` real files of its own.
    ShownTwoWorkspaces(int items, int fences, const std::function<QString(qint64, int)> &target, int entries = 0)
    {
        m_db = filled_database(m_dir.filePath(QStringLiteral("kestrune.db")), 2, 2, items, fences, target);
        core::VirtualEngine engine(m_db);
        const QList<core::Workspace> workspaces = engine.list_workspaces();
        m_first = *workspaces[0].id;
        m_second = *workspaces[1].id;
        for (const qint64 workspace : {m_first, m_second})
            fill_fences(engine, workspace, entries);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        wait_for_paint(*m_canvas, 0);
        wait_for_start_up_work(*m_canvas);
    }
    ~ShownTwoWorkspaces()
    {
        m_canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ShownTwoWorkspaces(const ShownTwoWorkspaces &) = delete;
    ShownTwoWorkspaces &operator=(const ShownTwoWorkspaces &) = delete;

    KestruneCanvas &canvas() { return *m_canvas; }
    qint64 shown() const { return *m_canvas->active_workspace().id; }
    qint64 other() const { return shown() == m_first ? m_second : m_first; }

private:
    // Files of a few kinds, so the tiles' pictures differ as on a desktop.
    void fill_fences(core::VirtualEngine &engine, qint64 workspace, int entries)
    {
        static const char *const kSuffixes[] = {".txt", ".pdf", ".png", ".sh", ".odt"};
        for (const core::VirtualFolder &folder : engine.get_virtual_folders(workspace)) {
            for (int index = 0; index < entries; ++index) {
                const QString name = QStringLiteral("entry %1-%2%3").arg(*folder.id).arg(index).arg(kSuffixes[index % 5]);
                const QString path = m_dir.filePath(name);
                write_file(path, "x");
                engine._link_indexed_entry(*folder.id, path, name, path.section(u'.', -1), 1, 0, 0);
            }
        }
    }

    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_first = 0;
    qint64 m_second = 0;
};

} // namespace kestrune::bench

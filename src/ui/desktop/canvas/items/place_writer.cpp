// The moved places of a load, stored on the canvas's own worker.

#include "ui/desktop/canvas/items/place_writer.h"

#include "core/engine/engine.h"
#include "core/storage/owned_worker.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"

#include "base/entry_guard.h"

#include <any>

namespace kestrune::ui::desktop {

PlaceWriter::PlaceWriter()
    : m_worker(std::make_unique<core::OwnedWorker>())
{
}

PlaceWriter::~PlaceWriter()
{
    // The worker drops a block that has not started when it goes.
    core::guarded(lcCanvas(), "storing moved places", [this] { wait(); });
}

void PlaceWriter::store(const std::shared_ptr<core::DatabaseManager> &db, QList<core::DesktopItemMove> moves,
                        QObject *context)
{
    if (moves.isEmpty() || !db)
        return;
    ++m_blocks;
    const qsizetype count = moves.size();
    m_worker->run(
        context,
        [db, moves = std::move(moves)]() -> std::any { return core::VirtualEngine(db).move_desktop_items(moves); },
        [count](const std::any &stored) {
            const int *moved = std::any_cast<int>(&stored);
            if (moved && *moved != count)
                qCInfo(lcCanvas).noquote() << QStringLiteral("Stored %1 of %2 moved places; the others had moved meanwhile")
                                                  .arg(*moved)
                                                  .arg(count);
        });
}

void PlaceWriter::wait() const
{
    if (m_worker->busy())
        m_worker->wait_for_started_jobs();
}

bool PlaceWriter::busy() const
{
    return m_worker->busy();
}

} // namespace kestrune::ui::desktop

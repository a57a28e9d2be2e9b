#include "ui/desktop/file_change_ui.h"

#include "core/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "ui/desktop/canvas.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

FileChangeNotifier::FileChangeNotifier(std::shared_ptr<core::DatabaseManager> db, core::VirtualEngine *engine,
                                       ::KestruneCanvas *canvas, QObject *parent)
    : QObject(parent)
    , m_db(std::move(db))
    , m_engine(engine)
    , m_canvas(canvas)
{
}

void FileChangeNotifier::handle_sync_event(const QString &, const QString &, const QString &, const QVariant &)
{
    // Notices and their toasts arrive with the file-change feature; the
    // bell follows the stored events already.
    ++m_handled_events;
    emit_badge_count();
}

void FileChangeNotifier::emit_badge_count()
{
    qint64 count = 0;
    try {
        if (!m_engine)
            return;
        count = m_engine->get_unread_or_unresolved_count();
    } catch (...) {
        // The bell keeps what it shows; the failure is the database's to report.
        return;
    }
    Q_EMIT history_changed(int(std::min<qint64>(count, std::numeric_limits<int>::max())));
}

bool FileChangeNotifier::dismiss_event_toast(qint64 event_id, const QString &target_path, const QString &via)
{
    const bool closed = m_canvas && m_canvas->dismiss_toast_for_event(event_id, target_path);
    core::bb_log(core::BB_EVENT, QStringLiteral("file change toast resolved"),
                 {{"event_id", event_id}, {"path", target_path}, {"via", via}, {"closed", closed}});
    return closed;
}

FileChangeHistoryPopover::FileChangeHistoryPopover(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FileChangeHistoryPopover"));
    setFixedWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_empty = new QLabel(QStringLiteral("No file changes yet."), this);
    m_empty->setTextFormat(Qt::PlainText);
    layout->addWidget(m_empty);
}

void FileChangeHistoryPopover::show_at(const QPoint &anchor)
{
    adjustSize();
    move(anchor.x() - width() / 2, anchor.y());
    show();
    raise();
}

} // namespace kestrune::ui::desktop

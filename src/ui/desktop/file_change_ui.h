#pragma once

// File-change notifications: the notifier turns target-sync events into
// notices and the dock's bell count; the history popover lists past
// changes under the bell. For now the notifier serves the bell count and
// the popover is an empty card; notices and the list arrive with the
// file-change feature.

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class KestruneCanvas;
class QLabel;

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class FileChangeNotifier : public QObject
{
    Q_OBJECT

public:
    // Keeps the three; emits nothing.
    FileChangeNotifier(std::shared_ptr<core::DatabaseManager> db, core::VirtualEngine *engine,
                       ::KestruneCanvas *canvas, QObject *parent);

    ::KestruneCanvas *canvas() const { return m_canvas; }
    int handled_events() const { return m_handled_events; }

public Q_SLOTS:
    // One event of target sync (kind, old path, new path, payload).
    void handle_sync_event(const QString &kind, const QString &old_path, const QString &new_path,
                           const QVariant &extra);
    // Emits history_changed with the count of unread or unresolved events.
    // A failing count is swallowed: the bell keeps what it shows.
    void emit_badge_count();
    // Closes the toast the canvas shows for the event or the path, if any,
    // and notes the resolution (and how it came) in the flight log. True
    // when a toast was closed.
    bool dismiss_event_toast(qint64 event_id = 0, const QString &target_path = QString(),
                             const QString &via = QStringLiteral("resolve"));

Q_SIGNALS:
    void history_changed(int count);

private:
    std::shared_ptr<core::DatabaseManager> m_db;
    core::VirtualEngine *m_engine;
    QPointer<::KestruneCanvas> m_canvas;
    int m_handled_events = 0;
};

class FileChangeHistoryPopover : public QFrame
{
    Q_OBJECT

public:
    explicit FileChangeHistoryPopover(QWidget *parent = nullptr);
    // Shows the card with its top centre at `anchor` (global coordinates).
    void show_at(const QPoint &anchor);

private:
    QLabel *m_empty = nullptr;
};

} // namespace kestrune::ui::desktop

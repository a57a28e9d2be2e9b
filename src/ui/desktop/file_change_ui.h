#pragma once

// File-change notifications: the notifier turns target-sync events into
// notices and the dock's bell count; the history popover lists past
// changes under the bell. For now the notifier serves the bell count and
// the popover a plain list of the entries; notices and the full list arrive
// with the file-change feature.

#include <QFrame>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class KestruneCanvas;
class QKeyEvent;
class QLabel;
class QSystemTrayIcon;
class QVBoxLayout;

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
    core::VirtualEngine *engine() const { return m_engine; }
    // The tray icon through which tray messages go (may be null).
    void set_tray_icon(QSystemTrayIcon *tray);
    QSystemTrayIcon *tray_icon() const;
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
    QPointer<QSystemTrayIcon> m_tray;
    int m_handled_events = 0;
};

// Seconds of a monotonic clock. The popover and the canvas's bell read the
// same one, so tests can inject a clock they advance by hand.
using MonotonicSeconds = std::function<double()>;
// Seconds of std::chrono::steady_clock.
double steady_seconds();

// Where the history popover of width `w` goes in `area` (global pixels):
// centred on `anchor` with its top at the anchor's y when there is one,
// else centred in the area 66 px below its top; x is kept 12 px inside
// both edges, the left one winning when the area is too narrow.
QPoint history_popover_position(const QRect &area, int w, const std::optional<QPoint> &anchor);

// The file-change history under the dock's bell: a frameless tool window
// that stays on top, of fixed width, listing the newest history entries.
// It closes itself on a press outside it and its anchor, and on losing
// activation; such a close records its time so that a bell click landing
// right after it does not open it again at once.
class FileChangeHistoryPopover : public QFrame
{
    Q_OBJECT

public:
    static constexpr int WIDTH = 380;
    // Entries listed at most.
    static constexpr int MAX_ENTRIES = 50;
    // Deactivations this soon after a show do not close it (the show itself
    // moves the activation around).
    static constexpr double DEACTIVATE_GRACE_SEC = 0.15;

    explicit FileChangeHistoryPopover(FileChangeNotifier *notifier, QWidget *parent = nullptr,
                                      MonotonicSeconds clock = steady_seconds);
    ~FileChangeHistoryPopover() override;

    // Rebuilds the list and fits the height; nothing while a rebuild runs.
    void refresh_events();
    // A press on the anchor is no press outside.
    void set_anchor_button(QWidget *button);
    QWidget *anchor_button() const { return m_anchor; }
    void set_clock(MonotonicSeconds clock);

    // 0.0 = no close since the last one that asked for none.
    double _last_hide_monotonic() const { return m_last_hide_monotonic; }
    QString _last_hide_reason() const { return m_last_hide_reason; }
    bool _suppress_hide_debounce() const { return m_suppress_hide_debounce; }
    bool _suppress_live_refresh() const { return m_suppress_live_refresh; }
    int _unresolved_count() const { return m_unresolved_count; }
    void set_last_hide_reason(const QString &reason) { m_last_hide_reason = reason; }
    void set_suppress_hide_debounce(bool suppress) { m_suppress_hide_debounce = suppress; }
    void set_suppress_live_refresh(bool suppress) { m_suppress_live_refresh = suppress; }

    // The texts of the listed entries, newest open ones first (tests).
    QStringList entry_texts() const;
    int refresh_count() const { return m_refresh_count; }

    // Closes as the close button and Escape do: records no time.
    void close_without_debounce(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void on_history_changed();
    void hide_for(const QString &reason);
    bool past_grace() const;

    QPointer<FileChangeNotifier> m_notifier;
    MonotonicSeconds m_clock;
    QPointer<QWidget> m_anchor;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_empty = nullptr;
    double m_last_hide_monotonic = 0.0;
    QString m_last_hide_reason;
    bool m_suppress_hide_debounce = false;
    bool m_suppress_live_refresh = false;
    int m_unresolved_count = 0;
    bool m_rebuilding = false;
    double m_shown_at = 0.0;
    int m_refresh_count = 0;
};

} // namespace kestrune::ui::desktop

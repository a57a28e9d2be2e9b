#pragma once

// File-change notifications: the notifier turns target-sync events into
// history entries, notices and the dock's bell count; the history popover
// lists the entries under the bell as cards with their actions.

#include "ui/desktop/toast_options.h"
#include "ui/desktop/changes/file_change_host.h"
#include "ui/desktop/changes/file_change_texts.h"
#include "ui/widgets/window_shape.h"

#include <nlohmann/json.hpp>

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QList>
#include <QLoggingCategory>
#include <QMargins>
#include <QObject>
#include <QRectF>
#include <QSystemTrayIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCloseEvent;
class QEnterEvent;
class QKeyEvent;
class QLabel;
class QPainter;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout; // popover frame

namespace kestrune::core {
class DatabaseManager;
class FileChangeJournal;
class VirtualEngine;
struct FileChangeEvent;
struct FileChangeNotice;
} // namespace kestrune::core

namespace kestrune::ui {
class Backdrop;
class OwnGlassLayer;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

Q_DECLARE_LOGGING_CATEGORY(lcFileChanges)

// Target-sync events as the notifier reads them: an object whose keys
// keep their order, so a stored payload reads as it was built.
using ChangePayload = nlohmann::ordered_json;

// Where a tray message goes: the tray icon, or a recording stand-in in
// tests (Xvfb has no tray host).
using TraySink = std::function<void(const QString &title, const QString &message,
                                    QSystemTrayIcon::MessageIcon icon, int timeout_ms)>;

// Seconds of a monotonic clock. The notifier's bursts, the popover and the
// canvas's bell read the same one, so tests can inject a clock they
// advance by hand.
using MonotonicSeconds = std::function<double()>;
// Seconds of std::chrono::steady_clock.
double steady_seconds();

// Shows the user's change history as the journal (core/sync/file_change_journal.h)
// keeps it: for each stored change the notice switches and whether the
// program is in front decide between a toast on the canvas, a tray message
// and nothing, and the journal's count goes on to the bell. Its actions
// settle an entry from a toast or a history card alike.
class FileChangeNotifier : public QObject
{
    Q_OBJECT

public:
    // A burst of renames and moves lasts while events come this close (the
    // journal's window, checked where the notifier is built).
    static constexpr double BURST_WINDOW_SEC = 2.0;
    static constexpr int INFO_TOAST_MS = 8000;
    static constexpr int APP_RETARGET_TOAST_MS = 6000;
    static constexpr int SUCCESS_TOAST_MS = 6000;
    static constexpr int TRAY_MESSAGE_MS = 8000;

    // `canvas` may be null: changes are then stored, logged and counted,
    // and nothing is shown. This one keeps a journal of its own.
    FileChangeNotifier(std::shared_ptr<core::DatabaseManager> db, core::VirtualEngine *engine,
                       FileChangeHost *canvas, QObject *parent = nullptr);
    // Shows what `journal` (which outlives the notifier) stores.
    FileChangeNotifier(core::FileChangeJournal *journal, std::shared_ptr<core::DatabaseManager> db,
                       FileChangeHost *canvas, QObject *parent = nullptr);

    // The host, or null when there is none or its widget is gone.
    FileChangeHost *canvas() const;
    core::VirtualEngine *engine() const { return m_engine; }
    const std::shared_ptr<core::DatabaseManager> &db() const { return m_db; }
    core::FileChangeJournal *journal() const { return m_journal; }

    // The tray icon through which tray messages go (may be null).
    void set_tray_icon(QSystemTrayIcon *tray);
    QSystemTrayIcon *tray_icon() const;

    // ---- switches and the visibility test ------------------------------
    bool is_master_enabled() const;
    bool is_updates_enabled() const;
    bool is_missing_enabled() const;
    bool is_auto_remove_apps_enabled() const;
    // True when a toast on the canvas would be seen; false means a notice
    // belongs in the tray.
    bool _is_kestrune_visible_to_user() const;

    // ---- the journal's entries of the event kinds, then their notices --
    void _handle_rename_or_move(const QString &kind, const QString &old_path, const QString &new_path,
                                const ChangePayload &payload);
    void _handle_app_retargeted(const QString &old_path, const QString &new_path, const ChangePayload &payload);
    void _handle_missing(const QString &old_path, const ChangePayload &payload);
    void _handle_app_uninstalled(const QString &old_path, const ChangePayload &payload);
    void _handle_restored(const QString &path_str, const ChangePayload &payload);
    void _handle_relink_offer(const QString &old_path, const QString &cand_path, const ChangePayload &payload);
    void _handle_reconcile_summary(const ChangePayload &payload);

    // ---- actions (file_change_actions.cpp) -----------------------------
    // The ordered actions of an event for a toast (`source` "toast") or a
    // history card ("bell"); at most three.
    QList<ToastAction> _build_actions_for_event(const QString &kind, const QString &old_path,
                                                const QString &new_path, const ChangePayload &payload,
                                                qint64 event_id = 0,
                                                const QString &source = QStringLiteral("toast"));
    void _apply_use_new_name(const QString &target_path, const QString &suggested_name, qint64 event_id,
                             const QString &via = QStringLiteral("toast"));
    void _trigger_locate(const QString &old_path, qint64 event_id, bool force_app = false,
                         const QString &via = QStringLiteral("toast"));
    void _trigger_remove(const QString &old_path, qint64 event_id, const QString &via = QStringLiteral("toast"));
    void _trigger_keep(const QString &old_path, qint64 event_id, const QString &via = QStringLiteral("toast"));
    void _trigger_undo_remove(const nlohmann::ordered_json &snapshots, qint64 event_id,
                              const QString &via = QStringLiteral("toast"),
                              const std::optional<nlohmann::ordered_json> &vf_links = std::nullopt);
    void _trigger_accept_relink(const QString &old_path, const QString &new_path, qint64 event_id,
                                const QString &via = QStringLiteral("toast"));
    void _trigger_add_as_new(const QString &new_path, qint64 event_id, const QString &old_path = QString(),
                             const QString &via = QStringLiteral("toast"));

    // Sync events the journal received so far (tests).
    int handled_events() const;

    // ---- the journal's burst state (read by tests) ---------------------
    double _burst_window_until() const;
    int _burst_count() const;
    qint64 _burst_last_event_id() const;

    // ---- seams ---------------------------------------------------------
    // Replaces the monotonic clock of the journal's bursts; empty restores it.
    void _set_clock(MonotonicSeconds clock);
    // Replaces QGuiApplication::applicationState for the visibility test.
    void _set_app_state(std::function<Qt::ApplicationState()> state);
    // Sends tray messages here instead of the tray icon; set, it counts
    // as a tray icon.
    void _set_tray_sink(TraySink sink);

public Q_SLOTS:
    // One event of target sync (kind, old path, new path, payload), handed
    // to the journal. A payload that is not a map is read as an empty one.
    void handle_sync_event(const QString &kind, const QString &old_path, const QString &new_path,
                           const QVariant &extra);
    // Has the journal recount: history_changed follows with the count of
    // unread or unresolved events. A failing count is swallowed: the bell
    // keeps what it shows.
    void emit_badge_count();
    // Closes the toast the canvas shows for the event or the path, if any,
    // and notes the resolution (and how it came) in the flight log. True
    // when a toast was closed.
    bool dismiss_event_toast(qint64 event_id = 0, const QString &target_path = QString(),
                             const QString &via = QStringLiteral("resolve"));

Q_SIGNALS:
    void history_changed(int count);

private:
    // A tray message, when there is a tray icon (or a sink).
    bool show_tray_warning(const QString &title, const QString &message);
    void _listen_to_journal();

    core::FileChangeJournal *m_journal;
    std::shared_ptr<core::DatabaseManager> m_db;
    core::VirtualEngine *m_engine;
    FileChangeHost *m_canvas = nullptr;
    // Guards m_canvas: once the host's widget is gone the notifier has none.
    QPointer<QObject> m_canvas_guard;
    QPointer<QSystemTrayIcon> m_tray;
    TraySink m_tray_sink;
    std::function<Qt::ApplicationState()> m_app_state;

    // notices: what one stored change shows, by its shape.
    void _show_notice(const core::FileChangeNotice &notice);
    void _show_open_notice(const QString &title, const QString &message, const QList<ToastAction> &actions,
                           qint64 event_id, const QString &event_path);
    void _show_summary(const core::FileChangeNotice &notice, const QList<ToastAction> &actions);
};

// Where the history popover of width `w` goes in `area` (global pixels):
// centred on `anchor` with its top at the anchor's y when there is one,
// else centred in the area 66 px below its top; x is kept 12 px inside
// both edges, the left one winning when the area is too narrow.
QPoint history_popover_position(const QRect &area, int w, const std::optional<QPoint> &anchor);

// What a history card shows. Every text is shown as written, never read as
// markup: titles, messages, paths and places hold names of files and
// people.
struct EventCardContent
{
    QString title;
    // The unread dot's colour; none once the entry has been read.
    std::optional<QColor> unread_dot;
    // "Resolved" on a settled entry of a kind that needs attention, else empty.
    QString resolved_tag;
    // The entry's age ("Just now"); empty hides it.
    QString age;
    QString message;
    // The shortened path line, empty when there is none, and the whole
    // path for its tool tip.
    QString path_line;
    QString full_path;
    // Up to two places that hold the item, as chips at the right.
    QStringList locations;
};

// An action button of a history card. A real button, so that it takes the
// keyboard focus, a click by Space, and tells assistive tools its name; it
// paints its own rounded body in the colours of its `btnRole` ("primary",
// "secondary", "danger"), brighter under the pointer and darker pressed.
class CardActionButton : public QPushButton
{
    Q_OBJECT

public:
    CardActionButton(const QString &text, const QString &role, QWidget *parent = nullptr);

    const QString &role() const { return m_role; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_role;
    // The size hint and the text and font it was measured for: each
    // rebuild of the list asks every button several times.
    mutable QSize m_hint;
    mutable QString m_hint_text;
    mutable QFont m_hint_font;
};

// One entry of the history list: a translucent frame that paints its own
// rounded, tinted body with a coloured strip on its left and a thin
// outline, brighter while the pointer is over it, and on it the kind's
// icon chip, the title with its unread dot and tag, the age, the message,
// the path and the place chips. Only the action buttons are child widgets.
class EventCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr double RADIUS = 10.0;
    static constexpr double STRIP_WIDTH = 3.2;

    // Where each part of the card goes at one width, in its coordinates;
    // empty rectangles for parts it does not show.
    struct Parts
    {
        QRect icon;
        QRect title;
        QRect dot;
        QRect tag;
        QRect age;
        QRect message;
        QRect path;
        QList<QRect> chips;
        QList<QRect> buttons;
        int height = 0;
        // The card width they were measured at.
        int width = 0;
    };

    explicit EventCard(const CardStyleSpec &spec, QWidget *parent = nullptr);

    const CardStyleSpec &spec() const { return m_spec; }
    bool hovered() const { return m_hovered; }

    void set_content(const EventCardContent &content);
    const EventCardContent &content() const { return m_content; }
    // A button after the others in the card's button row.
    CardActionButton *add_action(const QString &label, const QString &role);
    const QList<CardActionButton *> &action_buttons() const { return m_buttons; }
    // The parts at the card's width now (measured once per width and
    // content, not on every paint).
    const Parts &parts() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The card's texts measured in its fonts, which hold until its content
    // or its font changes: a rebuild of the list asks each card for its
    // parts at several widths, and measuring the texts was the dear part.
    struct Measures
    {
        // The card's font they were measured in.
        QFont font;
        QSize title;
        QSize tag; // invalid without a tag
        QSize age; // invalid without an age
        QSize path;
        QList<QSize> chips;
        int message_preferred_width = 0;
        // The wrapped message's height at the widths asked so far.
        QList<std::pair<int, int>> message_heights;
    };
    // Measured afresh when the card's font is no longer the one measured in.
    const Measures &_measures() const;
    int _message_height(int column) const;
    // Forgets everything worked out from the content and fonts.
    void _forget_measures();

    Parts _parts(int width) const;
    int _hint_width() const;
    void _paint_body(QPainter &painter) const;
    void _paint_parts(QPainter &painter, const Parts &parts) const;

    CardStyleSpec m_spec;
    EventCardContent m_content;
    QList<CardActionButton *> m_buttons;
    QPixmap m_icon;
    bool m_hovered = false;
    mutable std::optional<Parts> m_parts;
    mutable std::optional<Measures> m_measures;
    // The card as last painted, for the state it was painted in: a frame
    // of the popover draws it at once instead of laying out its texts.
    QPixmap m_picture;
    bool m_picture_hovered = false;
};

// The style sheet of the list's vertical scroll bar.
extern const QLatin1StringView _POPOVER_SCROLLBAR_QSS;

// Where the history popover of width `w` goes in `area` (global pixels):
// centred on `anchor` with its top at the anchor's y when there is one,
// else centred in the area 66 px below its top; x is kept 12 px inside
// both edges, the left one winning when the area is too narrow.
QPoint history_popover_position(const QRect &area, int w, const std::optional<QPoint> &anchor);

// The file-change history under the dock's bell: a frameless, translucent
// tool window that stays on top, of fixed width, listing up to 50 entries
// as cards with their actions, open ones first. It closes on its close
// button, Esc, a press outside it and its anchor, and on losing
// activation; a close of the last two kinds records its time so that a
// bell click landing right after it does not open it again at once.
class FileChangeHistoryPopover : public QFrame, public ShapedWindow
{
    Q_OBJECT

public:
    static constexpr int _POPOVER_WIDTH = 496;
    static constexpr QMargins _PANEL_MARGINS{6, 4, 6, 14};
    static constexpr double PANEL_RADIUS = 14.0;
    // Entries listed at most.
    static constexpr int MAX_ENTRIES = 50;
    // Deactivations this soon after a show do not close it (the show itself
    // moves the activation around).
    static constexpr double DEACTIVATE_GRACE_SEC = 0.15;

    explicit FileChangeHistoryPopover(FileChangeNotifier *notifier, QWidget *parent = nullptr,
                                      MonotonicSeconds clock = steady_seconds);
    ~FileChangeHistoryPopover() override;

    FileChangeNotifier *notifier() const { return m_notifier; }
    void set_anchor_button(QWidget *btn);
    QWidget *anchor_button() const { return m_anchor_button; }
    void set_clock(MonotonicSeconds clock);
    // Whether a global point lies on the shown anchor (edges included).
    bool _point_in_anchor(const QPoint &global_pos) const;

    // ---- list (file_change_popover_list.cpp) ---------------------------
    // Rebuilds the list, the count badge and the header buttons; nothing
    // while a rebuild runs.
    void refresh_events();
    // One card for the entry; the caller adds it to the list.
    QFrame *_build_event_card(const core::FileChangeEvent &ev);
    void _mark_all_read();
    void _clear_resolved();

    // ---- painting and sizing (file_change_popover_paint.cpp) -----------
    QRectF _panel_rect() const;

    // The rounded panel, without its shadow band.
    QPainterPath window_body() const override;
    void _fit_height();
    QWidget *_build_empty_state();
    void _apply_header_bell_badge(int unresolved_count);

    // ---- state the opener and tests read or write ----------------------
    // 0.0 = no close since the last one that asked for none.
    double _last_hide_monotonic() const { return m_last_hide_monotonic; }
    double _last_show_monotonic() const { return m_last_show_monotonic; }
    QString _last_hide_reason() const { return m_last_hide_reason; }
    bool _suppress_hide_debounce() const { return m_suppress_hide_debounce; }
    bool _suppress_live_refresh() const { return m_suppress_live_refresh; }
    bool _app_filter_installed() const { return m_app_filter_installed; }
    bool _refreshing() const { return m_refreshing; }
    int _unresolved_count() const { return m_unresolved_count; }
    const Backdrop *_backdrop() const { return m_backdrop.get(); }
    // Whether a picture of the panel is kept (tests).
    bool _panel_kept() const;
    void set_last_hide_reason(const QString &reason) { m_last_hide_reason = reason; }
    void set_suppress_hide_debounce(bool suppress) { m_suppress_hide_debounce = suppress; }
    void set_suppress_live_refresh(bool suppress) { m_suppress_live_refresh = suppress; }

    QLabel *hdr_icon_lbl() const { return m_hdr_icon_lbl; }
    QLabel *title_lbl() const { return m_title_lbl; }
    QLabel *count_badge() const { return m_count_badge; }
    QPushButton *btn_mark_read() const { return m_btn_mark_read; }
    QPushButton *btn_clear() const { return m_btn_clear; }
    QPushButton *btn_close() const { return m_btn_close; }
    QScrollArea *scroll() const { return m_scroll; }
    QWidget *list_container() const { return m_list_container; }
    QVBoxLayout *list_layout() const { return m_list_layout; }

    // Rebuilds so far (tests).
    int refresh_count() const { return m_refresh_count; }
    // The titles of the listed cards, in list order (tests).
    QStringList entry_texts() const;

    // Removes the application-wide filter when installed; safe to repeat.
    void _remove_app_filter();
    // list: a card button's click exactly as the button runs it (tests).
    void _run_card_action(const std::function<void()> &fn, bool close_after) { _clicked(fn, close_after); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // popover frame: Esc belongs to the popover before any window shortcut
    bool event(QEvent *event) override;

private:
    void _close_from_button();
    void _on_notifier_history_changed(int count);
    void _refresh_events_impl();
    // A card button: hide first and run, or run and rebuild.
    void _clicked(const std::function<void()> &fn, bool close_after);

    QPointer<FileChangeNotifier> m_notifier;
    MonotonicSeconds m_clock;
    std::shared_ptr<Backdrop> m_backdrop;
    // The panel (shadow and body) as it landed, kept while the popover is
    // shown: it follows only the size, the theme and the backdrop, and
    // painting it afresh was most of every frame.
    std::unique_ptr<OwnGlassLayer> m_panel_layer;
    int m_unresolved_count = 0;
    double m_last_hide_monotonic = 0.0;
    double m_last_show_monotonic = 0.0;
    QString m_last_hide_reason;
    bool m_suppress_hide_debounce = false;
    QPointer<QWidget> m_anchor_button;
    bool m_app_filter_installed = false;
    bool m_refreshing = false;
    bool m_suppress_live_refresh = false;
    int m_refresh_count = 0;

    QLabel *m_hdr_icon_lbl = nullptr;
    QLabel *m_title_lbl = nullptr;
    QLabel *m_count_badge = nullptr;
    QPushButton *m_btn_mark_read = nullptr;
    QPushButton *m_btn_clear = nullptr;
    QPushButton *m_btn_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list_container = nullptr;
    QVBoxLayout *m_list_layout = nullptr;

    // popover frame: the constructor's parts and the deactivation grace
    QHBoxLayout *_build_header();
    void _build_list();
    bool _shown_long_enough() const;
    bool _shown_and_staying() const;
};

} // namespace kestrune::ui::desktop

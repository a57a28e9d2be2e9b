#pragma once

// VirtualFolderWindow: the dialog in which one virtual folder opens, its
// entries shown as large icons, a list or a sortable details table. The
// user opens and relinks entries, renames web links, removes links (never
// files), adds entries by picker, dialog or drop, and turns the folder into
// a fence. Every change goes through the engine and is announced to the
// canvas, which runs the window modally and follows it while it is open.

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMetaObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/models.h"
#include "ui/dialogs/folder_window/folder_entry_checks.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QModelIndex;
class QMouseEvent;
class QPoint;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QVariant;
class VirtualFolderItemCard;

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui {
class SmoothMenu;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {
class DropPreparer;
} // namespace kestrune::ui::desktop

namespace kestrune::ui::dialogs {

class FolderEntryChecker;

// ---- helpers shared by every view of virtual-folder entries ------------------
// (the fence tiles and this window). GUI thread only.

// An http or https address: the text, trimmed and lower-cased, starts with
// "http://" or "https://". A bare domain or another scheme is not.
bool _is_web_url(const QString &path);
// The entry's icon: a web address's favicon tile when cached, else the
// globe tile while the favicon is fetched in the background; any other
// target's icon from the platform object.
QIcon _get_item_icon(platform::WindowsIntegration *win, const QString &target_path, int size = 44);
// Whether the target is missing: a Store application that is not installed,
// or a local path with nothing at it. Web addresses never are.
bool _is_entry_missing(const QString &target_path);
// False for Store-app and shell targets, which no file manager can show.
bool _can_reveal_entry(const QString &target_path);

// What one entry's context menu offers; each action runs when its entry is
// chosen.
struct ItemMenuOptions
{
    bool is_web = false;
    std::function<void()> on_open;
    std::function<void()> on_reveal;
    std::function<void()> on_copy;
    std::function<void()> on_rename;
    std::function<void()> on_remove;
    QString remove_label;
    // Entries of the caller's own, after the builder's, in list order.
    QList<std::pair<QString, std::function<void()>>> extra_actions;
    bool can_reveal = true;
};

// The one context menu every entry view shows, parented to `parent`, styled
// and not yet shown: open, reveal and copy (or, for a web entry, open,
// copy and rename), the caller's entries, a separator and the remove entry.
SmoothMenu *_build_item_context_menu(QWidget *parent, const ItemMenuOptions &options);

// launching: what the caller adds to a launch of one entry; every part may
// be left out.
struct LaunchItemOptions
{
    // The user located the missing target at this confirmed path.
    std::function<void(const QString &new_path)> on_relink;
    // The user chose to remove the missing entry.
    std::function<void()> on_remove;
    // The entry's stored fingerprint and display name, for the missing-target
    // dialog and the relink prompt.
    std::optional<QString> expected_dna;
    QString item_name;
    // A local document was opened: an existing regular file, not a program.
    std::function<void(const QString &opened_path)> on_launched;
    // Asked after every question: false when the view that launched was
    // retired meanwhile (a reload in the nested loop), and the answer is
    // then not acted on. Without it only the parent's deletion counts.
    std::function<bool()> still_current;
};

// Opens one entry of a virtual folder with the checks its kind needs: a web
// address is normalised first; a place on another machine is refused before
// anything looks at it; Store apps, shell locations and local paths pass
// the imported-target check; a local target has its stored fingerprint
// refreshed (when `db` is given) before it is opened; a missing target gets
// the Missing File box, or with a callback the missing-target dialog.
// Whether the system opener took the target. Every box is parented to
// `parent` and asked through ui::prompts().
bool launch_virtual_folder_item(QWidget *parent, platform::WindowsIntegration *win,
                                const std::shared_ptr<core::DatabaseManager> &db, const QString &path,
                                const LaunchItemOptions &options = {});


class ResultSizeDelegate;

struct DropOutcome;
struct WrittenDrops;

// The Name cell of a folder window's table row carries its entry as the
// pair (entry id, target); these write and read it, the only link from a
// row to its entry whatever the sort order.
QVariant entry_row_data(qint64 id, const QString &target);
std::optional<std::pair<qint64, QString>> read_entry_row_data(const QTableWidgetItem *item);

class VirtualFolderWindow : public QDialog
{
    Q_OBJECT

public:
    VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                        const QString &folder_name, QWidget *parent = nullptr);
    // With `win` as the platform object the window and its cards use.
    VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                        const QString &folder_name, QWidget *parent,
                        std::unique_ptr<platform::WindowsIntegration> win);
    ~VirtualFolderWindow() override;

    qint64 folder_id() const { return m_folder_id; }
    const QString &folder_name() const { return m_folder_name; }
    const QString &current_view_mode() const { return m_current_view_mode; }
    const QList<core::FileRecord> &cached_files() const { return m_cached_files; }
    // The icon page's cards, in entry order: made when that page is shown,
    // and then only for the grid rows in view and one row each side.
    const QList<VirtualFolderItemCard *> &cards() const { return m_cards; }
    const QSet<VirtualFolderItemCard *> &selected_cards() const { return m_selected_cards; }
    platform::WindowsIntegration *win() const { return m_win.get(); }

    // Re-reads the folder's entries and rebuilds the three views. A failed
    // read leaves the views as they were and says so above them, with a
    // retry. The window's first load is made in the background: it shows
    // at once, then fills.
    //
    // The entries' targets are checked (missing, a folder) on a worker
    // after every load: until an entry's new answer is in, the views show
    // its last one, or what its texts tell; entries_checked follows once
    // all are in.
    void load_folder_items();
    // The same on the window's worker: the entries are read there, and the
    // views fill from its answer, unless the window loaded again meanwhile
    // or was closed.
    void reload_in_background();
    // The checks of the latest load are still to come.
    bool checks_pending() const;
    void switch_view_mode(const QString &mode, bool save = true);

    // What the views, menus and buttons ask of the window.
    void _on_card_clicked(VirtualFolderItemCard *card, QMouseEvent *event = nullptr);
    void _on_table_selection_changed(QTableWidget *table);
    void _select_all();
    void _clear_selection();
    QList<qint64> get_selected_file_ids() const;
    void _update_selection_ui();
    void _prompt_relink(const QString &old_path, bool is_folder_hint = false);
    void _launch_item(const QString &path);
    void _sync_fence_toggle_button(std::optional<bool> is_expanded = std::nullopt);
    void _on_toggle_fence_clicked();
    void _rename_item(qint64 file_id, const QString &current_name);
    void _remove_item(qint64 file_id);
    void _remove_selected();
    void _on_table_double_clicked(const QModelIndex &index, QTableWidget *table);
    void _show_table_context_menu(const QPoint &pos, QTableWidget *table);
    std::pair<QSet<QString>, QSet<QString>> _collect_existing_targets_and_names() const;
    void _add_file_dialog();
    void _add_folder_dialog();
    void _add_app_dialog();
    void _on_apps_selected(const QList<std::pair<QString, QString>> &apps);
    void _add_website_dialog();
    void _search_add_dialog();
    void _on_search_items_added(const QList<std::tuple<QString, QString, QString>> &items_list);
    // Drops still being linked, and background reloads still being read, on
    // the window's worker.
    qsizetype pending_drops() const;

    // A close asked while drops are still linked waits for them: the window
    // shows that it is adding them, takes no more drops, and closes once
    // the last is written and announced.
    bool closing_after_drops() const { return m_close_result.has_value(); }

    // Where a drop stands on the worker when the drop gate is asked: before
    // it begins, at each target's turn while the targets are read, once its
    // links are written, and with its answer ready to be sent back.
    enum class DropStep { Begin, Target, Written, Answered };
    using DropGate = std::function<void(DropStep step, const std::function<bool()> &closing)>;
    // Asked on the worker at every step of the drops that follow; `closing`
    // says the window was asked to close, or is going (taken down while
    // it finishes its drops, or its worker stopping them). Tests hold a
    // drop at one step with it.
    void set_drop_gate(DropGate gate) { m_drop_gate = std::move(gate); }

    // A window taken down without its close (the program quitting) finishes
    // the drops it took for up to this long before it goes; those it could
    // not finish are left unwritten, and the next start says so
    // (unfinished_drops.h). A test sets a wait of its own.
    static constexpr std::chrono::milliseconds DROPS_AT_GOING_WAIT{2000};
    void set_drops_at_going_wait(std::chrono::milliseconds wait) { m_drops_at_going_wait = wait; }
    void done(int result) override;
    bool _link_file_to_folder(const QString &file_path_str, const std::optional<QString> &display_name = std::nullopt,
                              bool reload_ui = true);
    void _on_favicon_ready(const QString &domain);

    // Starts a favicon fetch for a web link the window just added; tests
    // put a recorder in its place.
    using FaviconFetcher = std::function<void(const QString &url)>;
    void set_favicon_fetcher(FaviconFetcher fetcher) { m_fetch_favicon = std::move(fetcher); }

    // The widgets a test drives and reads.
    QLabel *header_label() const { return m_header; }
    QLabel *status_label() const { return m_status_label; }
    QStackedWidget *view_stack() const { return m_view_stack; }
    QScrollArea *icons_scroll() const { return m_icons_scroll; }
    QWidget *grid_container() const { return m_grid_container; }
    QGridLayout *grid_layout() const { return m_grid_layout; }
    // The tables with the latest entries: one still being filled in parts
    // is filled whole when asked for.
    QTableWidget *list_table() const { return filled(TablePage::List); }
    QTableWidget *details_table() const { return filled(TablePage::Details); }
    QPushButton *btn_toggle_fence() const { return m_btn_toggle_fence; }
    QPushButton *btn_view_icons() const { return m_btn_view_icons; }
    QPushButton *btn_view_list() const { return m_btn_view_list; }
    QPushButton *btn_view_details() const { return m_btn_view_details; }
    QPushButton *btn_select_all() const { return m_btn_select_all; }
    QPushButton *btn_remove_selected() const { return m_btn_remove_selected; }
    // The bar that says the last read of the entries failed, why, and
    // offers to read again; hidden while the views show a good read.
    QFrame *read_failure_bar() const { return m_read_failure_bar; }
    QLabel *read_failure_label() const { return m_read_failure_label; }
    QPushButton *btn_retry_read() const { return m_btn_retry_read; }

Q_SIGNALS:
    // After the window added, removed, relinked or renamed entries.
    void folder_updated();
    // After the fence button flipped the folder's fence state.
    void fence_toggled(qint64 folder_id, bool expanded);
    // After the views took in a read of the entries: within
    // load_folder_items, and once the worker answered for the first load
    // and for reload_in_background.
    void loaded();
    // Every check of the latest load's entries is in and shown.
    void entries_checked();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _cleanup_signals();
    void _init_ui();
    void _setup_shortcuts();
    QWidget *build_header();
    QLayout *build_action_bar();
    void build_views();
    QLayout *build_footer();
    QFrame *build_read_failure_bar();
    void show_read_failure(const QString &reason);
    void _retry_read();
    void take_down_cards();
    void build_cards();
    int grid_rows() const;
    std::pair<int, int> rows_in_view() const;
    void show_cards_in_view();
    void build_card_row(int row);
    void retire_card_row(int row);
    int entry_index_of(const VirtualFolderItemCard *card) const;
    void select_entry(qsizetype index, bool selected);
    void show_entries(ReadEntries entries);
    void show_answer(const ReadEntries &entries);
    void show_checks(const QList<qsizetype> &entries);
    desktop::DropPreparer *worker();
    // The two table pages. A table is made when its page first shows or
    // someone asks for it: a window that opens on its icons never makes
    // either.
    enum class TablePage { List, Details };
    QTableWidget *table_of(TablePage page);
    QTableWidget *build_table(TablePage page);
    void fill_if_unfilled(TablePage page);
    QTableWidget *filled(TablePage page) const;
    // A table that was made is filled in parts after a load, a few hundred
    // rows per turn of the event loop, the shown page's first: a switch to
    // another finds it filled. One asked for before then is finished at once.
    void begin_fill(TablePage page);
    void fill_rows(TablePage page, int until);
    void end_fill(TablePage page);
    void fill_part_of(TablePage page, int rows);
    void fill_a_part();
    // The shown page's table is filled in parts too, from the rows in view.
    void start_filling(TablePage page);
    std::optional<TablePage> shown_table_page() const;
    // The row holds the latest load's entry: its table is filled, or its
    // fill has come to it.
    bool row_filled(TablePage page, int row) const;
    bool sorts_before(int column, qsizetype a, qsizetype b) const;
    // The entry's check as the views show it, by its target.
    const EntryCheck *shown_check_of(const QString &target) const;
    void connect_card(VirtualFolderItemCard *card, const core::FileRecord &record);
    void _after_relink(const QString &old_path, const QString &new_path);
    const core::FileRecord *find_record(const QString &target) const;
    void handle_drop(QDropEvent *event);
    void _after_drop(const DropOutcome &outcome);
    // A drop was carried out: the close waiting for the last one goes on.
    void _on_drop_carried_out(quint64 id);
    void show_closing_busy();
    // At the close: the drops still on the worker end there, and one whose
    // links were written is announced.
    void end_drops();
    // Taken down without a close: the open drops are finished within the
    // wait, and those that could not be are noted for the next start.
    void finish_drops_at_going();

    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    std::unique_ptr<platform::WindowsIntegration> m_win;
    qint64 m_folder_id = 0;
    QString m_folder_name;
    QList<VirtualFolderItemCard *> m_cards;
    QSet<VirtualFolderItemCard *> m_selected_cards;
    QList<core::FileRecord> m_cached_files;
    QString m_current_view_mode;
    // The cards are made when the icon page shows: a reload under another
    // page only marks them stale.
    bool m_cards_stale = false;
    // The same for a table under another page: the tables the latest load
    // has not filled yet, and those of them Select All reached.
    QList<TablePage> m_unfilled_tables;
    QSet<TablePage> m_select_all_on_fill;
    // The checks of the entries' targets, and per entry of cached_files the
    // answer the views show.
    FolderEntryChecker *m_checker = nullptr;
    std::vector<EntryCheck> m_checks;
    // Rows filled so far of each unfilled table (list, details); -1 until
    // its fill began. The icons of the latest load's sites.
    int m_rows_filled[2] = {-1, -1};
    // Per row of each unfilled table, its entry in the header's sort
    // order, and the row its fill began at.
    std::vector<qsizetype> m_fill_order[2];
    int m_fill_start[2] = {0, 0};
    QTimer *m_fill_timer = nullptr;
    QHash<QString, QIcon> m_site_icons;
    // Per entry of cached_files, each filled table's Type cell.
    std::vector<QTableWidgetItem *> m_list_types;
    std::vector<QTableWidgetItem *> m_details_types;
    // Set once the constructor themed and prepared the window's widgets.
    bool m_prepared = false;
    // Per entry of cached_files: its card while its row is built, and
    // whether the icon page has it selected, so a selection holds for
    // rows that have no cards.
    std::vector<VirtualFolderItemCard *> m_card_of;
    std::vector<bool> m_entry_selected;
    // Cards whose rows left the view, hidden, for the rows that come into
    // it: a scroll shows other entries in them instead of making widgets.
    std::vector<VirtualFolderItemCard *> m_spare_cards;
    // The grid rows whose cards are built, first to last (none when last
    // is below first).
    int m_built_first = 0;
    int m_built_last = -1;
    QMetaObject::Connection m_favicon_connection;
    FaviconFetcher m_fetch_favicon;
    // Made on the first drop or background reload; a child, so it joins its
    // worker when the window goes.
    desktop::DropPreparer *m_drop_worker = nullptr;
    // Loads shown so far, counted where the worker reads it: an answer read
    // before the latest load is out of date.
    std::shared_ptr<std::atomic<quint64>> m_loads = std::make_shared<std::atomic<quint64>>(0);
    // Closed: answers of background reloads are no longer shown.
    bool m_finished = false;
    // The drops whose links the worker wrote and whose answers the window
    // has not taken in yet, noted by the worker as it writes; made with the
    // first drop.
    std::shared_ptr<WrittenDrops> m_written_drops;
    DropGate m_drop_gate;
    // The drops handed to the worker and not yet carried out, by id, each
    // with what its worker says once the drop needs nothing more: its
    // links written, or nothing of it to write.
    QHash<quint64, std::shared_ptr<std::atomic_bool>> m_open_drops;
    // Set by the first close asked while drops were open: the result it
    // closes with once they are in. Seen by the workers' gate.
    std::optional<int> m_close_result;
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);
    // Set while a window taken down without its close finishes its drops:
    // they skip the read of the entries that nobody will see.
    std::shared_ptr<std::atomic_bool> m_going = std::make_shared<std::atomic_bool>(false);
    std::chrono::milliseconds m_drops_at_going_wait = DROPS_AT_GOING_WAIT;
    // Why the latest read failed, until a read succeeds.
    std::optional<QString> m_read_failure;

    QLabel *m_header = nullptr;
    QPushButton *m_btn_toggle_fence = nullptr;
    QPushButton *m_btn_view_icons = nullptr;
    QPushButton *m_btn_view_list = nullptr;
    QPushButton *m_btn_view_details = nullptr;
    QStackedWidget *m_view_stack = nullptr;
    QScrollArea *m_icons_scroll = nullptr;
    QWidget *m_grid_container = nullptr;
    QGridLayout *m_grid_layout = nullptr;
    // Null until made (see table_of); their pages hold stand-ins till then.
    QTableWidget *m_list_table = nullptr;
    QTableWidget *m_details_table = nullptr;
    // The sizes of the cells the tables fit their columns to, kept per text:
    // a fit asks for a thousand of them after every fill.
    ResultSizeDelegate *m_column_sizes = nullptr;
    QLabel *m_status_label = nullptr;
    QFrame *m_read_failure_bar = nullptr;
    QLabel *m_read_failure_label = nullptr;
    QPushButton *m_btn_retry_read = nullptr;
    QPushButton *m_btn_select_all = nullptr;
    QPushButton *m_btn_remove_selected = nullptr;
};

} // namespace kestrune::ui::dialogs

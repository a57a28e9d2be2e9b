#pragma once

// SearchAndAddDialog: the user finds files and folders in the file index
// and the home folders, or picks them with the system pickers, and adds
// them one batch after another while the window stays open. Each add
// action hands over the items not yet present through items_added; the
// opener stores them. What counts as present: a path (trimmed and
// lower-cased, or in resolved form) among the known targets, or a name
// among the known names.
//
// The search runs on the dialog's own worker: typing never waits for the
// disk or the database, and a newer query drops an older one's result. The
// keys of what the opener holds are made on a second worker, so the dialog
// opens at once however many there are: first the plain forms (text only;
// an add asked for before they are in makes them there and then), then the
// resolved ones, which ask the disk and may take long or hang. Until those
// are in, a target counts as present by its plain form; rows shown
// meanwhile are marked as the keys come in.

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableWidget;

namespace kestrune::core {
class DatabaseManager;
class FileIndexManager;
struct SearchAddResult;
} // namespace kestrune::core

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui::dialogs {

class ResultCell;
class ResultSizeDelegate;
enum class ResultLook;

// (name shown, absolute path, kind "FILE", "FOLDER", "APP" or "LINK").
using SearchResult = std::tuple<QString, QString, QString>;

class SearchAndAddDialog : public QDialog
{
    Q_OBJECT

public:
    // `db_manager` may be null: the search then lists the home folders only.
    SearchAndAddDialog(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent,
                       const QSet<QString> &existing_targets, const QSet<QString> &existing_names);
    ~SearchAndAddDialog() override;

    // Starts a search for the text; the table is refilled when it is done.
    void _perform_search(const QString &query);
    // Writes the rows of one search (GUI thread).
    void _populate_table(const QList<core::SearchAddResult> &results);

    bool _is_item_added(const QString &name, const QString &path_str) const;
    void _mark_row_added(int row);
    void _update_matching_table_rows(const QString &path_str);

    void _browse_folder();
    void _browse_files();
    void _on_table_double_clicked(const QModelIndex &index);
    void _on_add_selected();

    // One batch add of triples, as Add Selected reports it: the new ones
    // are emitted (never an empty list) and remembered. Returns how many.
    int add_results(const QList<SearchResult> &results);

    // The form in which this dialog remembers a text.
    static QString plain_key(const QString &target);

    // The folders the search reads; tests point them elsewhere.
    void set_home_folders(const QStringList &folders) { m_home_folders = folders; }

    // How a known target is resolved on the worker, for every dialog made
    // from now on (tests hold a resolution with it; an empty one puts the
    // usual one back).
    using TargetResolver = std::function<std::optional<QString>(const QString &target)>;
    static void set_target_resolver(TargetResolver resolver);

    const QSet<QString> &known_targets() const;
    // Whether the resolved forms of the known targets are in.
    bool targets_resolved() const { return m_targets_resolved; }
    const QSet<QString> &known_names() const;
    QLabel *feedback_label() const { return m_feedback; }
    QLineEdit *search_input() const { return m_search; }
    QTableWidget *table() const { return m_table; }
    // How many searches were started; a result is used only from the last.
    quint64 search_generation() const { return m_generation.load(); }
    // Waits until no search runs; false when the time ran out.
    bool wait_for_search_idle(int msecs) { return m_pool.waitForDone(msecs); }

Q_SIGNALS:
    void items_added(const QList<kestrune::ui::dialogs::SearchResult> &items);
    void item_added(const QString &name, const QString &path, const QString &kind);
    // The table holds the rows of the latest search.
    void search_finished();
    // The resolved forms of the known targets are in, and the rows they
    // match are marked.
    void known_targets_resolved();

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class Outcome { Added, Present, Hint };
    void _init_ui();
    void show_outcome(const QString &text, Outcome outcome);
    // Sends the new picks to the receivers and says what came of them;
    // `noun` names what was picked ("file(s)" or "item(s)").
    void hand_over(const QList<SearchResult> &fresh, int present, const QString &noun);
    void remember(const QString &name, const QString &path, std::optional<int> row);
    std::optional<SearchResult> row_triple(int row) const;
    void deliver(quint64 generation, const QList<core::SearchAddResult> &results);
    void make_known_keys(const QSet<QString> &targets, const QSet<QString> &names);
    void ensure_plain_keys() const;
    void take_plain_keys(const QSet<QString> &targets, const QSet<QString> &names);
    void take_resolved_targets(const QSet<QString> &keys);
    void mark_known_rows();
    ResultCell *fill_cell(int row, int column, ResultLook look, const QString &text);
    QIcon icon_for(const core::SearchAddResult &result);

    std::shared_ptr<core::DatabaseManager> m_db;
    std::shared_ptr<core::FileIndexManager> m_indexer;
    std::unique_ptr<platform::WindowsIntegration> m_win;
    // The opener's targets and names as given, until their plain keys are in.
    mutable QSet<QString> m_given_targets;
    mutable QSet<QString> m_given_names;
    mutable bool m_plain_keys_in = false;
    mutable QSet<QString> m_targets;
    mutable QSet<QString> m_names;
    QStringList m_home_folders;
    QHash<QString, QIcon> m_icons;
    QHash<QString, QIcon> m_type_icons;
    // The searches' icon keys per path; used by the worker only.
    QHash<QString, std::optional<QString>> m_worker_icon_keys;
    QLineEdit *m_search = nullptr;
    QTableWidget *m_table = nullptr;
    ResultSizeDelegate *m_sizes = nullptr;
    QLabel *m_feedback = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_add = nullptr;
    std::atomic<quint64> m_generation{0};
    // Each row's keys: its path's and name's plain forms and, as the
    // search found it, its resolved form.
    struct RowKeys
    {
        QString path;
        QString name;
        std::optional<QString> resolved;
    };
    QList<RowKeys> m_row_keys;
    bool m_targets_resolved = false;
    std::shared_ptr<std::atomic_bool> m_resolve_stop = std::make_shared<std::atomic_bool>(false);
    // Last members: destroyed first, so they join their work before
    // anything it reads goes.
    QThreadPool m_resolve_pool;
    QThreadPool m_pool;
};

} // namespace kestrune::ui::dialogs

// The search-and-add dialog: its window, the results table filled from the
// worker's search, and the four ways of adding.

#include "ui/dialogs/index/search_add_dialog.h"

#include "ui/dialogs/index/search_add_cells.h"

#include "base/entry_guard.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "core/workspace/canonical_path.h"
#include "core/index/file_index.h"
#include "core/index/search_add_query.h"
#include "platform/paths.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcSearchAdd, "kestrune.ui.dialogs.search_add")

const char *const kSearchAddSheet =
    "QDialog { background-color: #141622; color: #FFFFFF; }"
    "QLabel { color: #E2E8F0; font-size: 13px; }"
    "QLineEdit { background-color: #1E202E; color: #FFFFFF; border: 1px solid #374151; border-radius: 6px; "
    "padding: 8px 12px; font-size: 13px; }"
    "QLineEdit:focus { border: 2px solid #3B82F6; }"
    "QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 6px; padding: 6px 14px; "
    "font-size: 13px; border: 1px solid rgba(255, 255, 255, 0.15); }"
    "QPushButton:hover { background-color: #4A5568; }";

QString outcome_sheet(const char *colour)
{
    return QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(QLatin1String(colour));
}

// The kind is compared exactly, in upper case; "FILE" and any other text get the third look.
ResultLook kind_look(const QString &kind)
{
    if (kind == QLatin1String("FOLDER"))
        return ResultLook::Folder;
    if (kind == QLatin1String("APP"))
        return ResultLook::App;
    return ResultLook::OtherKind;
}

// A picked path in resolved form with its name; nothing for a path on
// another machine, which is never resolved or classified here.
std::optional<std::pair<QString, QString>> picked(const QString &chosen)
{
    if (chosen.isEmpty() || core::is_network_path(chosen))
        return std::nullopt;
    const std::optional<QString> path = core::canonical_path_or_none(chosen);
    if (!path)
        return std::nullopt;
    const QString name = QFileInfo(*path).fileName();
    // The root of a drive, such as C:/, has no file name, so its path serves as its name.
    return std::make_pair(name.isEmpty() ? *path : name, *path);
}

// The icon keys of the rows, as the platform gives them, kept per path in
// `known` (a type can take a read of the file); false when a newer search
// came first.
bool add_icon_keys(const platform::WindowsIntegration &win, QList<core::SearchAddResult> &results,
                   QHash<QString, std::optional<QString>> &known, const std::function<bool()> &superseded)
{
    constexpr int kRowsPerCheck = 256;
    constexpr qsizetype kKnownPaths = 50000;
    // Tested once per search, before the loop, so one long result may carry the map past the bound
    // until the next search empties it.
    if (known.size() > kKnownPaths)
        known.clear();
    for (int row = 0; row < int(results.size()); ++row) {
        // The check falls on rows 255, 511 and so on, so a result of fewer than 256 rows runs
        // through without asking.
        if (row % kRowsPerCheck == kRowsPerCheck - 1 && superseded())
            return false;
        const QString &path = results.at(row).path;
        auto found = known.constFind(path);
        // A path without a key is kept too, as an empty optional, so the platform is not asked
        // about it again.
        if (found == known.constEnd())
            found = known.insert(path, win.icon_type_key(path));
        results[row].icon_key = *found;
    }
    return true;
}

// One resolver for all dialogs, held in a function-local static. It is empty until
// set_target_resolver fills it, and empty means core::search_add_resolved_key.
SearchAndAddDialog::TargetResolver &target_resolver()
{
    static SearchAndAddDialog::TargetResolver resolver;
    return resolver;
}

} // namespace

// make_known_keys starts its worker before _init_ui has made the table. This works because the
// worker's steps are queued to the dialog's thread and run only when its event loop does, by which
// time the widgets exist. Without a database the indexer is null, and the search is handed that
// null pointer.
SearchAndAddDialog::SearchAndAddDialog(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent,
                                       const QSet<QString> &existing_targets, const QSet<QString> &existing_names)
    : QDialog(parent)
    , m_db(std::move(db_manager))
    , m_indexer(m_db ? std::make_shared<core::FileIndexManager>(m_db) : nullptr)
    , m_win(platform::create_platform_integration())
    , m_home_folders(core::search_add_home_folders())
{
    // One thread each: searches follow one another, so the worker's icon keys have one user at a
    // time, and a slow resolution of targets does not hold up the searching.
    m_pool.setMaxThreadCount(1);
    m_resolve_pool.setMaxThreadCount(1);
    make_known_keys(existing_targets, existing_names);
    setWindowTitle(QStringLiteral("Search & Add from PC"));
    resize(780, 540);
    setStyleSheet(QString::fromLatin1(kSearchAddSheet) + GLOBAL_TABLE_STYLESHEET);
    _init_ui();
    // The first search has an empty query, so the table is filled before anything is typed.
    _perform_search(QString());
    apply_window_theme(this);
    center_window_safely(this, parent, 140);
}

SearchAndAddDialog::~SearchAndAddDialog()
{
    // Tells a running search and the resolution to stop; the pools join
    // them.
    ++m_generation;
    // A running search takes the raised generation for a newer query, while the resolving worker
    // polls this flag, to which it holds its own pointer.
    m_resolve_stop->store(true);
}

// Concerns dialogs built afterwards: each one copies the resolver in its constructor, so a worker
// already running keeps the one it started with.
void SearchAndAddDialog::set_target_resolver(TargetResolver resolver)
{
    target_resolver() = std::move(resolver);
}

namespace {

// The plain keys of the texts that are not empty.
QSet<QString> plain_keys(const QSet<QString> &texts)
{
    // Spellings that differ only in case or outer blanks fall together into one key, so the result
    // can be smaller than the input.
    QSet<QString> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts) {
        if (!text.isEmpty())
            keys.insert(SearchAndAddDialog::plain_key(text));
    }
    return keys;
}

} // namespace

// Learns in two stages what the workspace already holds. The worker first posts the plain keys,
// which need no more than the text, and then resolves each target, which can take long, and posts
// those keys. The given texts are kept until the first stage lands, so that ensure_plain_keys can
// do that stage itself when an answer is needed sooner.
void SearchAndAddDialog::make_known_keys(const QSet<QString> &targets, const QSet<QString> &names)
{
    // With nothing to learn both stages count as done at once, no worker starts, and
    // known_targets_resolved is not emitted on this path.
    if (targets.isEmpty() && names.isEmpty()) {
        m_plain_keys_in = true;
        m_targets_resolved = true;
        return;
    }
    m_given_targets = targets;
    m_given_names = names;
    // Tested only inside the posted steps, which run on the dialog's own thread, where the dialog
    // cannot vanish between the test and the use.
    const QPointer<SearchAndAddDialog> self(this);
    // Copied on the dialog's thread, so the worker never reads the shared static.
    TargetResolver resolve = target_resolver() ? target_resolver() : TargetResolver(&core::search_add_resolved_key);
    m_resolve_pool.start([this, self, targets, names, resolve = std::move(resolve), stop = m_resolve_stop] {
        core::guarded(lcSearchAdd(), "known targets", [&] {
            // Carries a step over to the dialog's thread, together with the keys it owns, so the
            // key sets are changed there and not by the worker. The step needs its own guard
            // because it runs later, outside the guard around the worker.
            const auto post = [&](auto &&step) {
                QMetaObject::invokeMethod(
                    this, [self, step = std::move(step)] {
                        if (self)
                            core::guarded(lcSearchAdd(), "taking known keys", [&] { step(*self); });
                    },
                    Qt::QueuedConnection);
            };
            post([plain = plain_keys(targets), plain_names = plain_keys(names)](SearchAndAddDialog &dialog) {
                dialog.take_plain_keys(plain, plain_names);
            });
            constexpr int kTargetsPerCheck = 64;
            QSet<QString> resolved;
            int done = 0;
            for (const QString &target : targets) {
                // Asked before targets 0, 64, 128 and so on, so a closing dialog waits for at most
                // 64 resolutions.
                if (done++ % kTargetsPerCheck == 0 && stop->load())
                    return;
                if (!target.isEmpty()) {
                    // A target that cannot be resolved is left out here but remains known by its
                    // plain key.
                    if (const std::optional<QString> key = resolve(target))
                        resolved.insert(*key);
                }
            }
            post([resolved = std::move(resolved)](SearchAndAddDialog &dialog) { dialog.take_resolved_targets(resolved); });
        });
    });
}

void SearchAndAddDialog::ensure_plain_keys() const
{
    // Asked for before the worker's keys came: made here, from text alone.
    if (m_plain_keys_in)
        return;
    m_targets.unite(plain_keys(m_given_targets));
    m_names.unite(plain_keys(m_given_names));
    // From here on take_plain_keys drops the worker's copy of the same keys, and the given texts
    // are no longer needed.
    m_plain_keys_in = true;
    m_given_targets.clear();
    m_given_names.clear();
}

void SearchAndAddDialog::take_plain_keys(const QSet<QString> &targets, const QSet<QString> &names)
{
    // ensure_plain_keys came first and the same keys are in already. Rows shown in the meantime
    // are marked when take_resolved_targets runs.
    if (m_plain_keys_in)
        return;
    m_targets.unite(targets);
    m_names.unite(names);
    m_plain_keys_in = true;
    m_given_targets.clear();
    m_given_names.clear();
    mark_known_rows();
}

void SearchAndAddDialog::take_resolved_targets(const QSet<QString> &keys)
{
    // Completes the plain stage first, so that a listener to the signal below finds full sets
    // whichever way the keys came in.
    ensure_plain_keys();
    m_targets.unite(keys);
    m_targets_resolved = true;
    mark_known_rows();
    Q_EMIT known_targets_resolved();
}

void SearchAndAddDialog::mark_known_rows()
{
    // Rows shown before the keys came that name something already there.
    for (int row = 0; row < m_table->rowCount() && row < m_row_keys.size(); ++row) {
        const RowKeys &keys = m_row_keys.at(row);
        // The same three tests as in _populate_table. A match of the name alone is enough: with
        // "report.docx" known, a row of that name counts as added whatever folder it lies in.
        if (m_targets.contains(keys.path) || m_names.contains(keys.name)
            || (keys.resolved && m_targets.contains(*keys.resolved)))
            _mark_row_added(row);
    }
}

// Plain keys are made on demand, but resolved ones may be absent until known_targets_resolved. The
// reference is to the live set, which grows as items are added.
const QSet<QString> &SearchAndAddDialog::known_targets() const
{
    ensure_plain_keys();
    return m_targets;
}

const QSet<QString> &SearchAndAddDialog::known_names() const
{
    ensure_plain_keys();
    return m_names;
}

void SearchAndAddDialog::_init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("🔍 <b>Search & Add Files or Folders from Your PC:</b>"), this);
    title->setStyleSheet(QStringLiteral("font-size: 14px; color: #FFFFFF;"));
    auto *description = new QLabel(
        QStringLiteral("Double-click any item or click 'Add Selected' to place it immediately on this workspace. "
                       "This window stays open so you can add multiple files and folders."),
        this);
    description->setStyleSheet(QStringLiteral("font-size: 12px; color: #94A3B8;"));
    description->setWordWrap(true);
    header->addWidget(title);
    header->addWidget(description);
    layout->addLayout(header);

    auto *search_row = new QHBoxLayout;
    search_row->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(
        QStringLiteral("Type filename, folder name, or extension (e.g. report, tamrel, docx)..."));
    auto *browse_folder = new QPushButton(QStringLiteral("📁 Browse Folder..."), this);
    browse_folder->setToolTip(QStringLiteral("Browse and add any folder from your computer"));
    auto *browse_files = new QPushButton(QStringLiteral("📄 Browse File(s)..."), this);
    browse_files->setToolTip(QStringLiteral("Browse and add one or multiple files from your computer"));
    search_row->addWidget(m_search, 1);
    search_row->addWidget(browse_folder);
    search_row->addWidget(browse_files);
    layout->addLayout(search_row);

    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Status"), QStringLiteral("Path")});
    for (int column = 0; column < 3; ++column)
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalScrollBar()->setStyleSheet(FLUENT_SCROLLBAR_STYLESHEET);
    m_table->horizontalScrollBar()->setStyleSheet(FLUENT_SCROLLBAR_STYLESHEET);
    // m_row_keys is matched to the table by row number, so the rows must stay in the order in
    // which the results came.
    m_table->setSortingEnabled(false);
    // setItemDelegate does not take ownership; the table owns the delegate as its parent. The
    // pointer is kept so that changeEvent can empty the sizes.
    m_sizes = new ResultSizeDelegate(m_table);
    m_table->setItemDelegate(m_sizes);
    layout->addWidget(m_table, 1);

    m_feedback = new QLabel(this);
    // Outcomes name files and folders: never read as markup.
    m_feedback->setTextFormat(Qt::PlainText);
    m_feedback->setStyleSheet(outcome_sheet("#10B981"));
    layout->addWidget(m_feedback);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(
        new QLabel(QStringLiteral("<small style='color: #94A3B8;'>Hold Ctrl or Shift to select multiple items</small>"),
                   this));
    buttons->addStretch();
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setToolTip(QStringLiteral("Finish and close this dialog"));
    m_add = new QPushButton(QStringLiteral(" Add Selected"), this);
    m_add->setIcon(render_svg_icon(QStringLiteral("add"), QStringLiteral("#FFFFFF"), 16));
    m_add->setIconSize(QSize(16, 16));
    m_add->setStyleSheet(QStringLiteral("background-color: #2563EB; font-weight: 700; padding: 6px 18px;"));
    buttons->addWidget(m_done);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);

    // Each keystroke starts a search without delay; the generation counter is what keeps outdated
    // ones from piling up.
    connect(m_search, &QLineEdit::textChanged, this,
            core::guard_entry(lcSearchAdd(), "search", [this](const QString &text) { _perform_search(text); }));
    connect(browse_folder, &QPushButton::clicked, this,
            core::guard_entry(lcSearchAdd(), "browse folder", [this] { _browse_folder(); }));
    connect(browse_files, &QPushButton::clicked, this,
            core::guard_entry(lcSearchAdd(), "browse files", [this] { _browse_files(); }));
    connect(m_table, &QTableWidget::doubleClicked, this,
            core::guard_entry(lcSearchAdd(), "row double-clicked",
                              [this](const QModelIndex &index) { _on_table_double_clicked(index); }));
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_add, &QPushButton::clicked, this,
            core::guard_entry(lcSearchAdd(), "add selected", [this] { _on_add_selected(); }));
}

// The test of m_sizes matters during construction: setStyleSheet runs before _init_ui has made the
// delegate and can bring a style change here.
void SearchAndAddDialog::changeEvent(QEvent *event)
{
    // A new style or font lays the cells out anew.
    if (m_sizes && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange))
        m_sizes->forget_sizes();
    QDialog::changeEvent(event);
}

// Works on the text and never asks the disk: " C:/Docs/A.TXT " becomes "c:/docs/a.txt". Two
// different routes to one file keep different plain keys, which is why resolved keys are held
// beside them.
QString SearchAndAddDialog::plain_key(const QString &target)
{
    return kestrune::textnum::lower(kestrune::textnum::strip(target));
}

// ---- search ---------------------------------------------------------------------

void SearchAndAddDialog::_perform_search(const QString &query)
{
    // Raising the counter gives this search its number and in the same step makes all earlier ones
    // superseded.
    const quint64 generation = ++m_generation;
    const std::shared_ptr<core::FileIndexManager> index = m_indexer;
    const QStringList folders = m_home_folders;
    const QPointer<SearchAndAddDialog> self(this);
    // Joined before the object goes (the pool is the last member).
    const platform::WindowsIntegration *win = m_win.get();
    // The pool runs one search at a time; a newer query makes an older one
    // stop at its next look and its result is never shown.
    m_pool.start([this, self, generation, index, folders, query, win] {
        core::guarded(lcSearchAdd(), "search worker", [&] {
            const auto superseded = [this, generation] { return m_generation.load() != generation; };
            if (superseded())
                return;
            // The query is given the same test and may end early on it, so its result is used only
            // after the counter has been looked at again.
            QList<core::SearchAddResult> results = core::run_search_add_query(index.get(), query, folders, superseded);
            // Only the pool's one thread at a time reads and writes it.
            if (superseded() || !add_icon_keys(*win, results, m_worker_icon_keys, superseded))
                return;
            // Widgets may be touched only on the dialog's thread, so the results move into a
            // queued call.
            QMetaObject::invokeMethod(
                this, [self, generation, results = std::move(results)] {
                    if (self)
                        self->deliver(generation, results);
                },
                Qt::QueuedConnection);
        });
    });
}

void SearchAndAddDialog::deliver(quint64 generation, const QList<core::SearchAddResult> &results)
{
    // A newer query may have been typed while this call waited in the event queue. Its results are
    // then dropped, and no search_finished is sent for the older one.
    if (generation != m_generation.load())
        return;
    core::guarded(lcSearchAdd(), "fill results", [&] { _populate_table(results); });
    Q_EMIT search_finished();
}

void SearchAndAddDialog::_populate_table(const QList<core::SearchAddResult> &results)
{
    m_table->setUpdatesEnabled(false);
    // Rows within the new count keep their cells for fill_cell to rewrite: going from 500 results
    // to 300 makes no new cell. It stands before the blocking of signals so that the view learns
    // of added and removed rows.
    m_table->setRowCount(int(results.size()));
    // Rebuilt together with the rows, one entry per row in the same order, as mark_known_rows
    // relies on it.
    m_row_keys.clear();
    m_row_keys.reserve(results.size());
    // The view hears of the new cells once, not once per cell: a refill of
    // thousands of rows stays within a frame.
    QAbstractItemModel *model = m_table->model();
    const QSignalBlocker quiet(model);
    for (int row = 0; row < int(results.size()); ++row) {
        const core::SearchAddResult &result = results.at(row);
        RowKeys &keys = m_row_keys.emplace_back(RowKeys{plain_key(result.path), plain_key(result.name), result.resolved_key});
        // Judged by the keys known so far; when more arrive from the worker, mark_known_rows goes
        // over the rows again.
        const bool added = m_targets.contains(keys.path) || m_names.contains(keys.name)
                           || (keys.resolved && m_targets.contains(*keys.resolved));
        fill_cell(row, 0, ResultLook::Name, result.name)
            ->set_name_data(icon_for(result), QStringList{result.name, result.kind, result.path});
        fill_cell(row, 1, kind_look(result.kind), result.kind);
        fill_cell(row, 2, added ? ResultLook::Added : ResultLook::Available, QString());
        fill_cell(row, 3, ResultLook::Path, result.path);
    }
    // Lifted by hand because the blocker lives to the end of the function and would swallow the
    // dataChanged below. The blocker is still needed to lift the block if filling throws.
    model->blockSignals(false);
    // With no rows there is no last index to name, and the removal of the rows has already reached
    // the view.
    if (!results.isEmpty())
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(int(results.size()) - 1, 3));
    m_table->setUpdatesEnabled(true);
}

// Gives back the cell so that the caller can add name data to it. The table owns the cell in both
// cases, so the pointer must not be deleted or kept past the next refill.
ResultCell *SearchAndAddDialog::fill_cell(int row, int column, ResultLook look, const QString &text)
{
    // A row the table keeps is rewritten in place: no cell is made or
    // deleted for it.
    if (auto *cell = dynamic_cast<ResultCell *>(m_table->item(row, column))) {
        cell->reset(look, text);
        return cell;
    }
    auto *cell = new ResultCell(look, text);
    m_table->setItem(row, column, cell);
    return cell;
}

QIcon SearchAndAddDialog::icon_for(const core::SearchAddResult &result)
{
    // The platform reads the disk (a file's type) for every target it is
    // asked about: the worker has found each row's type, and one icon of a
    // type serves all its rows.
    if (result.icon_key) {
        // When two rows carry the same key, the first asks the platform and the second is served
        // from here, even in a later search.
        const auto typed = m_type_icons.constFind(*result.icon_key);
        if (typed != m_type_icons.constEnd())
            return *typed;
        const QIcon icon = m_win->get_icon_for_file(result.path);
        m_type_icons.insert(*result.icon_key, icon);
        return icon;
    }
    // A refill shows mostly the paths of the one before, so the dialog
    // keeps the icons of the others per path.
    const QString &path = result.path;
    // Used for rows to which the worker gave no key, so an icon kept here serves its own path and
    // no other.
    const auto found = m_icons.constFind(path);
    if (found != m_icons.constEnd())
        return *found;
    const QIcon icon = m_win->get_icon_for_file(path);
    m_icons.insert(path, icon);
    return icon;
}

// ---- added state -------------------------------------------------------------------

bool SearchAndAddDialog::_is_item_added(const QString &name, const QString &path_str) const
{
    ensure_plain_keys();
    // The name or the path is enough on its own, and both tests are mere look-ups.
    if (m_targets.contains(plain_key(path_str)) || m_names.contains(plain_key(name)))
        return true;
    // Resolving is the costlier step and so comes last. It catches a path spelled otherwise than
    // the known target. Until the worker has delivered, the set holds plain keys and what was
    // added in this dialog.
    const std::optional<QString> resolved = core::search_add_resolved_key(path_str);
    return resolved && m_targets.contains(*resolved);
}

void SearchAndAddDialog::_mark_row_added(int row)
{
    auto *status = dynamic_cast<ResultCell *>(m_table->item(row, 2));
    // No cell in that row, or one of another class, leaves nothing to mark.
    if (!status)
        return;
    status->reset(ResultLook::Added, QString());
    const QModelIndex index = m_table->model()->index(row, 2);
    // reset() writes to the cell without telling the model, so the view is told here which single
    // cell to repaint.
    Q_EMIT m_table->model()->dataChanged(index, index);
}

void SearchAndAddDialog::_update_matching_table_rows(const QString &path_str)
{
    const QString plain = plain_key(path_str);
    // A path that cannot be resolved falls back to the plain key, so the second comparison below
    // then repeats the first.
    const QString resolved = core::search_add_resolved_key(path_str).value_or(plain);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *path = m_table->item(row, 3);
        if (!path)
            continue;
        const QString key = plain_key(path->text());
        // Compares paths only, unlike mark_known_rows: a row that merely shares the added item's
        // name is not marked here.
        if (key == plain || key == resolved)
            _mark_row_added(row);
    }
}

// Records an item as present and marks it in the table. Callers do this before they send the
// signals, so a receiver that lets the user pick the same item again finds it already known. With
// a row given, just that row is marked; without one, the table is searched for the path.
void SearchAndAddDialog::remember(const QString &name, const QString &path, std::optional<int> row)
{
    ensure_plain_keys();
    m_targets.insert(plain_key(path));
    // A path from the table may be spelled otherwise than its resolved form, so both keys go in
    // and either spelling is recognised later.
    if (row) {
        if (const std::optional<QString> resolved = core::search_add_resolved_key(path))
            m_targets.insert(*resolved);
    }
    m_names.insert(plain_key(name));
    if (row)
        _mark_row_added(*row);
    else
        _update_matching_table_rows(path);
}

void SearchAndAddDialog::show_outcome(const QString &text, Outcome outcome)
{
    m_feedback->setText(text);
    m_feedback->setStyleSheet(outcome == Outcome::Added     ? outcome_sheet("#34D399")
                              : outcome == Outcome::Present ? outcome_sheet("#FBBF24")
                                                            : outcome_sheet("#94A3B8"));
}

// ---- adding ------------------------------------------------------------------------

void SearchAndAddDialog::hand_over(const QList<SearchResult> &fresh, int present, const QString &noun)
{
    const QPointer<SearchAndAddDialog> self(this);
    // Items go out one by one and then once more as a list, so a receiver connected to both
    // signals hears of each item twice. The callers have already remembered them.
    for (const auto &[name, path, kind] : fresh)
        Q_EMIT item_added(name, path, kind);
    if (!fresh.isEmpty())
        Q_EMIT items_added(fresh);
    // A receiver may have closed the dialog in a nested loop.
    if (!self)
        return;
    // Three picks of which one was known give "Added 2" with "(1 already present)". When nothing
    // is new and nothing was present, as when every path was refused, the previous text stays.
    if (!fresh.isEmpty() && present == 0)
        show_outcome(QStringLiteral("✓ Added %1 %2 to workspace").arg(fresh.size()).arg(noun), Outcome::Added);
    else if (!fresh.isEmpty())
        show_outcome(QStringLiteral("✓ Added %1 %2 (%3 already present)").arg(fresh.size()).arg(noun).arg(present),
                     Outcome::Added);
    else if (present > 0)
        show_outcome(QStringLiteral("ℹ All %1 selected %2 are already added.").arg(present).arg(noun),
                     Outcome::Present);
}

void SearchAndAddDialog::_browse_folder()
{
    const QString chosen = prompts().existing_folder(this, QStringLiteral("Select Folder to Add"), QDir::homePath());
    const auto folder = picked(chosen);
    // An empty choice, a path on another machine and one that cannot be resolved all end here
    // without a message.
    if (!folder)
        return;
    const auto &[name, path] = *folder;
    if (_is_item_added(name, path)) {
        show_outcome(QStringLiteral("ℹ Folder '%1' is already added to this workspace.").arg(name), Outcome::Present);
        return;
    }
    // Has to come before the signals, so that the folder is known and its row marked while the
    // receivers run.
    remember(name, path, std::nullopt);
    const QPointer<SearchAndAddDialog> self(this);
    Q_EMIT item_added(name, path, QStringLiteral("FOLDER"));
    Q_EMIT items_added({{name, path, QStringLiteral("FOLDER")}});
    // Name and path belong to a local, so the label is the one thing here that needs the dialog to
    // be still alive.
    if (self)
        show_outcome(QStringLiteral("✓ Added folder '%1' to workspace").arg(name), Outcome::Added);
}

void SearchAndAddDialog::_browse_files()
{
    const QStringList chosen =
        prompts().open_files(this, QStringLiteral("Select File(s) to Add"), QDir::homePath(), all_files_filter());
    if (chosen.isEmpty())
        return;
    QList<SearchResult> fresh;
    int present = 0;
    for (const QString &path_text : chosen) {
        const auto file = picked(path_text);
        // A refused path counts neither as added nor as present, so the totals in the message can
        // be lower than the number of files chosen.
        if (!file)
            continue;
        const auto &[name, path] = *file;
        if (_is_item_added(name, path)) {
            ++present;
            continue;
        }
        // Done inside the loop, so a file listed twice, or a second one of the same name, is
        // counted as present on its next turn.
        remember(name, path, std::nullopt);
        fresh.append({name, path, platform::paths::classify_path(path)});
    }
    hand_over(fresh, present, QStringLiteral("file(s)"));
}

std::optional<SearchResult> SearchAndAddDialog::row_triple(int row) const
{
    const QTableWidgetItem *name = m_table->item(row, 0);
    if (!name)
        return std::nullopt;
    const QStringList triple = name->data(Qt::UserRole).toStringList();
    // The cell stores name, kind and path, while SearchResult takes name, path and kind, hence the
    // order 0, 2, 1.
    if (triple.size() == 3)
        return SearchResult{triple[0], triple[2], triple[1]};
    // A first cell without a full triple is read from the visible texts instead; a missing type
    // counts as "FILE" and a missing path as empty.
    const QTableWidgetItem *kind = m_table->item(row, 1);
    const QTableWidgetItem *path = m_table->item(row, 3);
    return SearchResult{name->text(), path ? path->text() : QString(), kind ? kind->text() : QStringLiteral("FILE")};
}

void SearchAndAddDialog::_on_table_double_clicked(const QModelIndex &index)
{
    const std::optional<SearchResult> triple = row_triple(index.row());
    if (!triple)
        return;
    // These names refer to a local copy, so they stay valid even if a receiver refills the table
    // or closes the dialog.
    const auto &[name, path, kind] = *triple;
    if (_is_item_added(name, path)) {
        show_outcome(QStringLiteral("ℹ '%1' is already added to this workspace.").arg(name), Outcome::Present);
        return;
    }
    remember(name, path, index.row());
    const QPointer<SearchAndAddDialog> self(this);
    Q_EMIT item_added(name, path, kind);
    Q_EMIT items_added({*triple});
    if (self)
        show_outcome(QStringLiteral("✓ Added '%1' (%2) to workspace").arg(name, kind.toLower()), Outcome::Added);
}

void SearchAndAddDialog::_on_add_selected()
{
    // Gives one index per selected row and not one per cell, so no item is taken twice for its
    // four columns.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        show_outcome(QStringLiteral("Please select one or more items from the list first."), Outcome::Hint);
        return;
    }
    // Read every triple first: the receivers may run nested loops.
    QList<std::pair<int, SearchResult>> rows;
    for (const QModelIndex &index : selected) {
        if (const std::optional<SearchResult> triple = row_triple(index.row()))
            rows.append({index.row(), *triple});
    }
    QList<SearchResult> fresh;
    int present = 0;
    for (const auto &[row, triple] : rows) {
        const auto &[name, path, kind] = triple;
        if (_is_item_added(name, path)) {
            ++present;
            continue;
        }
        // The row number still holds here, since item_added and items_added go out only in
        // hand_over, after the loop.
        remember(name, path, row);
        fresh.append(triple);
    }
    hand_over(fresh, present, QStringLiteral("item(s)"));
}

// Adds results handed in by code, with the same test for known items as the picks and the table.
// It returns how many were new: an unknown item listed twice is added once, counted once as
// present, and gives 1.
int SearchAndAddDialog::add_results(const QList<SearchResult> &results)
{
    QList<SearchResult> fresh;
    int present = 0;
    for (const SearchResult &result : results) {
        const auto &[name, path, kind] = result;
        if (_is_item_added(name, path)) {
            ++present;
            continue;
        }
        // No row number is at hand, so any row showing the same path is looked up and marked.
        remember(name, path, std::nullopt);
        fresh.append(result);
    }
    const QPointer<SearchAndAddDialog> self(this);
    for (const auto &[name, path, kind] : fresh)
        Q_EMIT item_added(name, path, kind);
    if (!fresh.isEmpty())
        Q_EMIT items_added(fresh);
    if (self && !fresh.isEmpty())
        show_outcome(present == 0 ? QStringLiteral("✓ Added %1 item(s) to workspace").arg(fresh.size())
                                  : QStringLiteral("✓ Added %1 item(s) (%2 already present)").arg(fresh.size()).arg(present),
                     Outcome::Added);
    else if (self && present > 0)
        show_outcome(QStringLiteral("ℹ All %1 selected item(s) are already added.").arg(present), Outcome::Present);
    // Reads only a local, so the count is right even when a receiver has closed the dialog.
    return int(fresh.size());
}

} // namespace kestrune::ui::dialogs

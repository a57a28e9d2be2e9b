// The installed-programs picker: window, loading, list and adding.

#include "ui/dialogs/add/installed_apps_dialog.h"

#include "base/profile.h"
#include "base/textnum.h"
#include "core/text/platform_wording.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/dialogs/add/installed_apps_loading.h"
#include "ui/icons/icons.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace kestrune::ui::dialogs {

namespace {

// Two lists feed one table: m_all_apps holds what has been loaded, m_current_filtered_apps the
// part that matches the search box. Cached loads, loader batches and keystrokes end in
// _populate_table, which rebuilds the model and restarts the icon timer at row 0. Adding a program
// puts its folded target and name into the two existing sets, so its mark survives later rebuilds,
// which ask _is_app_added again. The closing flag in m_load_state is shared with the loader tasks;
// once it is set, late batches and icon ticks do nothing. _init_ui must run before _load_apps,
// since loading fills the model and writes to the feedback label.
QString folded(const QString &text)
{
    // Lookups in the existing sets use this form, so " Paint " and "paint" give the same key. The
    // sets handed to the constructor are stored as they come, so their entries must already be
    // trimmed and lower-cased.
    return textnum::lower(textnum::strip(text));
}

// Eight rows every 12 ms: 100 rows need 13 ticks, about 156 ms at the least, with the event loop
// free to run between ticks.
constexpr int kIconTickMs = 12;
constexpr int kIconsPerTick = 8;
constexpr int kSizingRows = 40;

// _on_apps_batch_loaded compares the label with these two texts to tell whether a loading notice
// is still showing, so no other feedback may use the same wording.
const QString kLoadingApps = QStringLiteral("Loading installed applications...");
const QString kLoadingStore = QStringLiteral("Loading Microsoft Store apps...");
const char *const kGreen = "#34D399";
const char *const kAmber = "#FBBF24";
const char *const kGrey = "#94A3B8";

const QString kDialogSheet = QStringLiteral(
    "QDialog { background-color: #141622; color: #FFFFFF; }"
    "QLabel { color: #E2E8F0; font-size: 13px; }"
    "QLineEdit { background-color: #1E202E; color: #FFFFFF; border: 1px solid #374151; border-radius: 6px;"
    " padding: 8px 12px; font-size: 13px; }"
    "QLineEdit:focus { border: 2px solid #3B82F6; }"
    "QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 6px; padding: 6px 14px;"
    " font-size: 13px; border: 1px solid rgba(255, 255, 255, 0.15); }"
    "QPushButton:hover { background-color: #4A5568; }");

// The last component of a target, as the filter reads it.
QString app_target_last_component(const QString &target)
{
    // Without a separator lastIndexOf gives -1, so the cut + 1 below starts at 0 and the whole
    // target is returned. Under the Windows profile the later of the two separators wins: in
    // "c:\tools/bin\app.exe" they are at 8 and 12, which leaves "app.exe".
    qsizetype cut = target.lastIndexOf(u'/');
    if (platform::is_windows_profile())
        cut = std::max(cut, target.lastIndexOf(u'\\'));
    return target.mid(cut + 1);
}

// Stable, by lower-cased name: equal names keep their order.
void sort_by_lower_name(QList<AppPick> &apps)
{
    std::vector<std::pair<QString, AppPick>> keyed;
    keyed.reserve(std::size_t(apps.size()));
    // std::move is only a cast here: the name is lowered before emplace_back runs and moves the
    // program out, so the key is built from the full name.
    for (AppPick &app : apps)
        keyed.emplace_back(textnum::lower(app.first), std::move(app));
    // Only the keys are compared. The pair's own ordering would settle equal names by the
    // program's remaining data and lose the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    apps.clear();
    for (auto &[key, app] : keyed)
        apps.append(std::move(app));
}

QString feedback_sheet(const char *colour, int weight)
{
    // Each arg call fills the lowest-numbered marker left, so the weight has to come before the
    // colour.
    return QStringLiteral("font-size: 12px; font-weight: %1; color: %2;").arg(weight).arg(QLatin1String(colour));
}

} // namespace

// Loading starts in the constructor, but loader batches come by queued calls, so they wait until
// control is back in the event loop.
InstalledAppsDialog::InstalledAppsDialog(QWidget *parent, const QSet<QString> &existing_targets,
                                         const QSet<QString> &existing_names,
                                         std::shared_ptr<platform::WindowsIntegration> win)
    : QDialog(parent)
    , m_win(win ? std::move(win) : std::shared_ptr<platform::WindowsIntegration>(platform::create_platform_integration()))
    , m_existing_targets(existing_targets)
    , m_existing_names(existing_names)
    , m_load_state(std::make_shared<AppsLoadState>())
{
    // Created before _init_ui and _load_apps, because _populate_table stops and starts the timer
    // without a null check.
    m_icon_timer = new QTimer(this);
    m_icon_timer->setInterval(kIconTickMs);
    connect(m_icon_timer, &QTimer::timeout, this, &InstalledAppsDialog::_load_next_icon_batch);
    connect(this, &InstalledAppsDialog::_apps_batch_loaded, this, &InstalledAppsDialog::_on_apps_batch_loaded);

    setWindowTitle(QStringLiteral("Installed Programs on This PC"));
    resize(780, 560);
    // Given with the tooltip rules before the children exist, the sheet is
    // set once: apply_window_theme would otherwise append them and style
    // every child, the filled table among them, a second time.
    setStyleSheet(kDialogSheet + GLOBAL_TABLE_STYLESHEET + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
    _init_ui();
    _load_apps();
    apply_window_theme(this);
    center_window_safely(this, parent, 140);
}

InstalledAppsDialog::~InstalledAppsDialog()
{
    // Tasks still listing drop their batches.
    m_load_state->closing.store(true);
}

// The dialog only ever turns this flag on, so one object serves one showing: after it has ended,
// it takes no further batches or icons.
bool InstalledAppsDialog::closing() const
{
    return m_load_state->closing.load();
}

void InstalledAppsDialog::_init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("\U0001F5A5\uFE0F <b>Select Installed Programs to Add to Your Desktop:</b>"), this);
    title->setTextFormat(Qt::RichText);
    title->setStyleSheet(QStringLiteral("font-size: 14px; color: #F8FAFC;"));
    auto *subtitle = new QLabel(QStringLiteral("Double-click any program to add it to your desktop immediately. This "
                                               "window stays open so you can add multiple applications."),
                                this);
    subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: #94A3B8;"));
    subtitle->setWordWrap(true);
    header->addWidget(title);
    header->addWidget(subtitle);
    layout->addLayout(header);

    search_input = new QLineEdit(this);
    // The wording pass leaves placeholders alone: the examples are named
    // in the platform's wording here.
    search_input->setPlaceholderText(
        core::platform_wording(QStringLiteral("Filter programs by name (e.g. Chrome, Code, Notepad, Word)...")));
    connect(search_input, &QLineEdit::textChanged, this, &InstalledAppsDialog::_filter_apps);
    layout->addWidget(search_input);

    model = new InstalledAppsModel(this);
    table = new QTableView(this);
    // The model is set before the resize modes below, since the header can only take a mode for a
    // section that exists.
    table->setModel(model);
    table->setWordWrap(false);
    // Eliding in the middle keeps both the start of a long path and its file name readable.
    table->setTextElideMode(Qt::ElideMiddle);
    table->horizontalHeader()->setSectionResizeMode(InstalledAppsModel::NameColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(InstalledAppsModel::StatusColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(InstalledAppsModel::TargetColumn, QHeaderView::Stretch);
    // Sizing a column to its contents lays out the text of each row it
    // considers, again on every rebuild (each keystroke) and every change
    // of style or geometry; by default that is a thousand rows, and every
    // row while the dialog is not shown yet. The rows in view and a few
    // around them are enough.
    table->horizontalHeader()->setResizeContentsPrecision(kSizingRows);
    table->verticalHeader()->setVisible(false);
    // selectedRows reports only rows that are selected in full, so whole-row selection is what
    // lets the add button see a click on any cell.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalScrollBar()->setStyleSheet(FLUENT_SCROLLBAR_STYLESHEET);
    table->horizontalScrollBar()->setStyleSheet(FLUENT_SCROLLBAR_STYLESHEET);
    connect(table, &QTableView::doubleClicked, this, &InstalledAppsDialog::_on_row_double_clicked);
    layout->addWidget(table);

    feedback_lbl = new QLabel(this);
    // Feedback repeats program names, which are whatever a program called
    // itself: never read as markup.
    feedback_lbl->setTextFormat(Qt::PlainText);
    feedback_lbl->setStyleSheet(feedback_sheet("#10B981", 600));
    layout->addWidget(feedback_lbl);

    auto *buttons = new QHBoxLayout;
    auto *hint = new QLabel(QStringLiteral("<small style='color: #94A3B8;'>Hold Ctrl or Shift to select multiple "
                                           "programs</small>"),
                            this);
    hint->setTextFormat(Qt::RichText);
    btn_done = new QPushButton(QStringLiteral("Done"), this);
    btn_add = new QPushButton(QStringLiteral(" Add to Desktop"), this);
    btn_add->setIcon(render_svg_icon(QStringLiteral("add"), QStringLiteral("#FFFFFF"), 16));
    btn_add->setIconSize(QSize(16, 16));
    btn_add->setStyleSheet(QStringLiteral("background-color: #2563EB; font-weight: 700; padding: 6px 18px;"));
    // accept() goes through the virtual done(), so this button also stops the icon timer and turns
    // late batches away.
    connect(btn_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_add, &QPushButton::clicked, this, &InstalledAppsDialog::_on_add_selected_clicked);
    buttons->addWidget(hint);
    buttons->addStretch();
    buttons->addWidget(btn_done);
    buttons->addWidget(btn_add);
    layout->addLayout(buttons);
}

// Either key is enough: a program whose name is known counts as added even if its target differs,
// and the other way round.
bool InstalledAppsDialog::_is_app_added(const QString &name, const QString &path_str) const
{
    return m_existing_targets.contains(folded(path_str)) || m_existing_names.contains(folded(name));
}

// ---- loading -------------------------------------------------------------------

void InstalledAppsDialog::_load_apps()
{
    // A listing that cannot say whether it takes options is asked with them.
    const bool takes_options = m_win->installed_applications_take_options().value_or(true);
    // One blocking call with default options. No loader starts, so m_pending_batches stays empty
    // rather than zero.
    if (!takes_options || !m_win->is_windows()) {
        load_synchronously(false);
        return;
    }
    const bool start_menu_cached = m_win->class_start_menu_apps_cache().has_value();
    const std::optional<QList<AppPick>> store_cache = m_win->class_store_apps_cache();
    // Presence decides, not content: a Store cache holding an empty list still counts as loaded
    // and starts no loader.
    if (start_menu_cached && store_cache) {
        load_synchronously(true);
        return;
    }
    // This is 1 or 2, since the case with both lists cached has returned above. It must equal the
    // number of loaders started below, because each delivered batch takes one off.
    m_pending_batches = int(!start_menu_cached) + int(!store_cache);
    if (start_menu_cached) {
        load_synchronously(true);
    } else if (store_cache && !store_cache->isEmpty()) {
        // The Store list is at hand while the Start Menu is being scanned:
        // it is shown at once rather than left out.
        m_all_apps = *store_cache;
        sort_by_lower_name(m_all_apps);
        m_current_filtered_apps = m_all_apps;
        _populate_table(m_all_apps);
    }
    feedback_lbl->setText(start_menu_cached ? kLoadingStore : kLoadingApps);
    feedback_lbl->setStyleSheet(feedback_sheet(kGrey, 500));
    if (!start_menu_cached)
        start_loader(true);
    if (!store_cache)
        start_loader(false);
}

// Called only from _load_apps while the dialog is being built. The search box is still empty then,
// so the full list can serve as the filtered one too.
void InstalledAppsDialog::load_synchronously(bool with_options)
{
    platform::InstalledApplicationsOptions options;
    if (with_options) {
        options.include_store_apps = true;
        options.cached_store_only = true;
    }
    m_all_apps = m_win->get_installed_applications(options);
    m_current_filtered_apps = m_all_apps;
    _populate_table(m_all_apps);
}

// The listing runs on a pool thread, so it captures nothing and uses only the platform object
// passed to it. The delivery captures the dialog, which is sound because it runs on the GUI thread
// after the loader has checked that the receiver still exists.
void InstalledAppsDialog::start_loader(bool start_menu)
{
    AppsListing listing;
    if (start_menu) {
        listing = [](platform::WindowsIntegration &win) {
            platform::InstalledApplicationsOptions options;
            options.include_store_apps = false;
            options.cached_store_only = true;
            return win.get_installed_applications(options);
        };
    } else {
        listing = [](platform::WindowsIntegration &win) { return win.get_store_applications(true); };
    }
    ++m_loaders_started;
    start_apps_loader(m_win, m_load_state, QPointer<QObject>(this), std::move(listing),
                      [this](const QList<AppPick> &batch) { Q_EMIT _apps_batch_loaded(batch, false); });
}

// Merges by lower-cased name alone: the first program to bring a name keeps it. With "Notes"
// already listed, a batch entry "notes" is dropped even if its target differs. An empty batch from
// a failed listing still counts as one loader finished.
void InstalledAppsDialog::_on_apps_batch_loaded(const QList<AppPick> &apps_batch, bool)
{
    if (closing())
        return;
    // A batch signalled with no load pending gives 0 - 1, which max lifts to 0. From here on the
    // optional holds a value, which the dereferences below rely on.
    m_pending_batches = std::max(0, m_pending_batches.value_or(0) - 1);
    QSet<QString> names;
    for (const AppPick &app : std::as_const(m_all_apps))
        names.insert(textnum::lower(app.first));
    int appended = 0;
    for (const AppPick &app : apps_batch) {
        const QString key = textnum::lower(app.first);
        if (names.contains(key))
            continue;
        // Adding the key at once also catches a name that occurs twice within the same batch.
        names.insert(key);
        m_all_apps.append(app);
        ++appended;
    }
    // A batch with nothing new skips the rebuild, which would drop the user's selection and the
    // icons already fetched. Otherwise the current search text is applied again, so new rows obey
    // the filter.
    if (appended > 0) {
        sort_by_lower_name(m_all_apps);
        _filter_apps(search_input->text());
    }
    // Only a loading notice is replaced; a message about an added program stays. With two loaders,
    // the first batch takes the count from 2 to 1 and switches the notice to the Store text, and
    // the second clears it.
    const QString shown = feedback_lbl->text();
    if (*m_pending_batches == 0 && (shown == kLoadingApps || shown == kLoadingStore))
        feedback_lbl->clear();
    else if (*m_pending_batches > 0 && shown == kLoadingApps)
        feedback_lbl->setText(kLoadingStore);
}

// ---- the list ------------------------------------------------------------------

void InstalledAppsDialog::set_applications(const QList<AppPick> &apps)
{
    // The list is taken as given, neither sorted nor rid of repeated names. Loaders still running
    // merge their batches into it later.
    m_all_apps = apps;
    _filter_apps(search_input->text());
}

void InstalledAppsDialog::_filter_apps(const QString &query)
{
    // A query of spaces alone folds to nothing and shows the full list.
    const QString wanted = folded(query);
    if (wanted.isEmpty()) {
        m_current_filtered_apps = m_all_apps;
    } else {
        m_current_filtered_apps.clear();
        for (const AppPick &app : std::as_const(m_all_apps)) {
            // The query and the Store marker below are lower case, so the target must be too. On
            // Windows "paint" finds "c:\art\paint.exe" by its last part, but not
            // "c:\paint\run.exe" unless the program's name matches.
            const QString target = textnum::lower(app.second);
            const bool by_name = textnum::lower(app.first).contains(wanted);
            // A Store target's last part is an application id, not a name.
            if (by_name
                || (!target.contains(QLatin1String("shell:appsfolder")) && app_target_last_component(target).contains(wanted)))
                m_current_filtered_apps.append(app);
        }
    }
    _populate_table(m_current_filtered_apps);
}

void InstalledAppsDialog::_populate_table(const QList<AppPick> &apps)
{
    // The queue position refers to the old rows, so it returns to 0 and every icon is looked up
    // again for the new ones.
    m_icon_timer->stop();
    m_icon_queue_row = 0;
    // With painting off, the view does not draw during the rebuild. The guard below turns it back
    // on however the function is left, an exception included.
    table->setUpdatesEnabled(false);
    struct UpdatesBack
    {
        QTableView *view;
        ~UpdatesBack() { view->setUpdatesEnabled(true); }
    } updates_back{table};
    model->reset_rows(apps, [this](const AppPick &app) { return _is_app_added(app.first, app.second); });
    if (!apps.isEmpty())
        m_icon_timer->start();
}

void InstalledAppsDialog::_load_next_icon_batch()
{
    if (closing()) {
        m_icon_timer->stop();
        return;
    }
    // With 20 rows the ticks cover rows 0 to 7, 8 to 15 and 16 to 19, and the third one stops the
    // timer. The lookups run on the GUI thread, so a larger batch would hold up input for longer.
    const int end = std::min(model->rowCount(), m_icon_queue_row + kIconsPerTick);
    for (int row = m_icon_queue_row; row < end; ++row)
        model->set_icon(row, m_win->get_icon_for_file(model->app_at(row).second));
    // If the model has fewer rows than the queue has passed, end lies below the position and the
    // loop does nothing; max keeps the position from moving back.
    m_icon_queue_row = std::max(m_icon_queue_row, end);
    if (m_icon_queue_row >= model->rowCount())
        m_icon_timer->stop();
}

void InstalledAppsDialog::_mark_row_added(int row)
{
    model->set_added(row);
}

// ---- adding --------------------------------------------------------------------

void InstalledAppsDialog::show_feedback(const QString &text, const char *colour)
{
    feedback_lbl->setText(text);
    feedback_lbl->setStyleSheet(feedback_sheet(colour, 600));
}

void InstalledAppsDialog::_on_row_double_clicked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= model->rowCount())
        return;
    const int row = index.row();
    // A copy, so the name is still valid for the feedback if a receiver of apps_selected causes
    // the rows to be rebuilt.
    const AppPick app = model->app_at(row);
    if (_is_app_added(app.first, app.second)) {
        show_feedback(QStringLiteral("\u2139 '%1' is already on this workspace desktop.").arg(app.first), kAmber);
        return;
    }
    // Recorded before the signal goes out, so a receiver that triggers a rebuild or another add
    // already finds the program present.
    m_existing_targets.insert(folded(app.second));
    m_existing_names.insert(folded(app.first));
    _mark_row_added(row);
    Q_EMIT apps_selected({app});
    show_feedback(QStringLiteral("\u2713 Added '%1' to desktop").arg(app.first), kGreen);
}

void InstalledAppsDialog::_on_add_selected_clicked()
{
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        show_feedback(QStringLiteral("Please select one or more programs from the list first."), kGrey);
        return;
    }
    QList<AppPick> to_add;
    int present = 0;
    for (const QModelIndex &index : selected) {
        if (index.row() >= model->rowCount())
            continue;
        const AppPick app = model->app_at(index.row());
        // The sets grow inside this loop, so two selected rows sharing a name or target are handed
        // over once: the first is added and the second counts as present.
        if (_is_app_added(app.first, app.second)) {
            ++present;
            continue;
        }
        to_add.append(app);
        m_existing_targets.insert(folded(app.second));
        m_existing_names.insert(folded(app.first));
        _mark_row_added(index.row());
    }
    if (!to_add.isEmpty()) {
        // One signal carries the whole selection. Three rows with one already known emit two
        // programs and show "Added 2 programs to desktop (1 already present)".
        Q_EMIT apps_selected(to_add);
        QString text = to_add.size() == 1 ? QStringLiteral("\u2713 Added '%1' to desktop").arg(to_add.first().first)
                                          : QStringLiteral("\u2713 Added %1 programs to desktop").arg(to_add.size());
        // The count is formatted as a string of its own and then appended, so a "%1" inside a
        // program's name is not taken for a marker.
        if (present > 0)
            text += QStringLiteral(" (%1 already present)").arg(present);
        show_feedback(text, kGreen);
    } else if (present > 0) {
        show_feedback(QStringLiteral("\u2139 Selected program(s) are already on this desktop."), kAmber);
    }
}

int InstalledAppsDialog::add_rows(const QList<int> &rows)
{
    QList<int> ordered = rows;
    // unique only removes neighbours, so the rows are sorted first: 5, 2, 5 becomes 2, 5.
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    QItemSelectionModel *selection = table->selectionModel();
    selection->clearSelection();
    for (const int row : ordered) {
        if (row >= 0 && row < model->rowCount())
            selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int handed = 0;
    // The total is taken from the signal itself, so programs already present are not counted. The
    // lambda refers to a local variable, so the connection must be cut before this function
    // returns.
    const QMetaObject::Connection counting =
        connect(this, &InstalledAppsDialog::apps_selected, this,
                [&handed](const QList<AppPick> &apps) { handed += int(apps.size()); });
    _on_add_selected_clicked();
    disconnect(counting);
    return handed;
}

// ---- closing -------------------------------------------------------------------

void InstalledAppsDialog::done(int result)
{
    // Done and Esc end the dialog without a close event: a dialog that has
    // ended takes no more batches and looks up no more icons either.
    m_load_state->closing.store(true);
    m_icon_timer->stop();
    // The base call comes last, so whatever reacts to the dialog finishing already sees it as
    // closing.
    QDialog::done(result);
}

// For a visible dialog the base handler calls reject(), which comes back through done(); setting
// the flag and stopping the timer twice changes nothing.
void InstalledAppsDialog::closeEvent(QCloseEvent *event)
{
    m_load_state->closing.store(true);
    m_icon_timer->stop();
    QDialog::closeEvent(event);
}

} // namespace kestrune::ui::dialogs

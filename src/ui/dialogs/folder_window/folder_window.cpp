#include "ui/dialogs/folder_window/folder_window.h"

#include "base/entry_guard.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/platform_wording.h"
#include "core/web/web_favicon_worker.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/dialogs/folder_window/folder_entry_checker.h"
#include "ui/dialogs/folder_window/folder_format.h"
#include "ui/dialogs/folder_window/folder_item_card.h"
#include "ui/dialogs/index/search_add_cells.h"
#include "ui/icons/icons.h"
#include "ui/language_direction.h"
#include "ui/whole_text_delegate.h"
#include "ui/widgets/measured_button.h"
#include "ui/widgets/measured_label.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/widgets/status_line_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderWindow, "kestrune.ui.dialogs.folder_window")

constexpr int kWindowWidth = 860;
constexpr int kWindowHeight = 580;
constexpr int kMinTopMargin = 140;

const QString kWindowSheet = QStringLiteral(
    "QDialog { background-color: #141622; color: #FFFFFF; }"
    " QLabel { color: #E2E8F0; }"
    " QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 6px; padding: 6px 14px;"
    " font-size: 13px; border: 1px solid rgba(255, 255, 255, 0.15); }"
    " QPushButton:hover { background-color: #4A5568; }\n");

const QString kActiveViewButton = QStringLiteral(
    "background-color: #2563EB; color: #FFFFFF; font-weight: 700; border: 1px solid #60A5FA;");
const QString kInactiveViewButton = QStringLiteral(
    "background-color: #2D3748; color: #D1D5DB; font-weight: normal; border: 1px solid rgba(255, 255, 255, 0.15);");

const QString kIconsMode = QStringLiteral("ICONS");
const QString kListMode = QStringLiteral("LIST");
const QString kDetailsMode = QStringLiteral("DETAILS");

// Most of the window's buttons start with a colour emoji: measured once
// per process. Their texts are English: in a right-to-left window each
// reads in its own direction, its dots at its end.
QPushButton *make_button(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new MeasuredButton(shown_in_own_direction(text, parent), parent);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

// The rounded-corner pass names an unnamed rounded widget with a number
// counted over the process and writes that name into the widget's own
// sheet: such a button would reach every window under another sheet, and
// be measured (its emoji shaped) anew at each open. Named here, it keeps
// one sheet from window to window. No sheet selects these names.
QPushButton *make_named_button(const char *name, const QString &text, const QString &tip, QWidget *parent)
{
    QPushButton *button = make_button(text, tip, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

void set_up_table(QTableWidget *table, const QStringList &headers)
{
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An edited cell would never be stored, and a double-click opens the
    // entry: the cells are read-only.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
}

// A column sized to its contents is measured over up to a thousand rows at
// every fill, shown or not: only the shown table's are. A hidden table keeps
// its widths, and is measured when it shows, before its first paint.
void fit_columns_to_contents(QTableWidget *table, std::initializer_list<int> columns, bool fit)
{
    QHeaderView *header = table->horizontalHeader();
    const QHeaderView::ResizeMode mode = fit ? QHeaderView::ResizeToContents : QHeaderView::Fixed;
    bool changed = false;
    for (const int column : columns) {
        if (header->sectionResizeMode(column) == mode)
            continue;
        header->setSectionResizeMode(column, mode);
        changed = true;
    }
    // The header would measure on its next turn of the loop; the page's
    // first frame is to show the measured widths already.
    if (fit && changed)
        QMetaObject::invokeMethod(header, "resizeSections", Qt::DirectConnection);
}

// A table's columns that follow their contents while it shows; a table not
// made yet has none to fit.
void fit_table_columns(QTableWidget *table, bool details, bool fit)
{
    if (!table)
        return;
    if (details)
        fit_columns_to_contents(table, {1, 2, 3}, fit);
    else
        fit_columns_to_contents(table, {1, 2}, fit);
}

// Holds a table's page in the stack until the table is made, asking the
// stack for what a table asks: a scroll area's default hint and policy.
class TablePageStandIn : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {256, 192}; }
};

} // namespace

VirtualFolderWindow::VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                                         const QString &folder_name, QWidget *parent)
    : VirtualFolderWindow(std::move(db_manager), folder_id, folder_name, parent, nullptr)
{
}

VirtualFolderWindow::VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                                         const QString &folder_name, QWidget *parent,
                                         std::unique_ptr<platform::WindowsIntegration> win)
    : QDialog(parent)
    , m_db(std::move(db_manager))
    , m_engine(std::make_unique<core::VirtualEngine>(m_db))
    , m_win(win ? std::move(win) : platform::create_platform_integration())
    , m_folder_id(folder_id)
    , m_folder_name(folder_name)
    , m_current_view_mode(m_db->get_setting(QStringLiteral("vf_view_mode"), kDetailsMode).value_or(kDetailsMode))
    , m_fetch_favicon([](const QString &url) { core::async_fetch_favicon(url); })
{
    // A title bar shows its text as it stands; no markup is read there.
    setWindowTitle(QStringLiteral("\U0001F4C1 ") + m_folder_name + QStringLiteral(" \u2014 Virtual Folder"));
    resize(kWindowWidth, kWindowHeight);
    setAcceptDrops(true);
    // The tooltip rules are in the sheet from the start: the theming below
    // would otherwise add them, and a new sheet restyles every widget.
    setStyleSheet(kWindowSheet + GLOBAL_TABLE_STYLESHEET + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
    m_favicon_connection =
        connect(core::get_web_icon_events(), &core::WebIconEvents::favicon_ready, this,
                core::guard_entry(lcFolderWindow(), "favicon ready",
                                  [this](const QString &domain) { _on_favicon_ready(domain); }),
                Qt::QueuedConnection);
    m_fill_timer = new QTimer(this);
    m_fill_timer->setSingleShot(true);
    m_fill_timer->setInterval(0);
    connect(m_fill_timer, &QTimer::timeout, this,
            core::guard_entry(lcFolderWindow(), "filling a table", [this] { fill_a_part(); }));
    m_checker = new FolderEntryChecker(this);
    connect(m_checker, &FolderEntryChecker::checked, this,
            core::guard_entry(lcFolderWindow(), "entry checks",
                              [this](const QList<qsizetype> &entries) { show_checks(entries); }));
    connect(m_checker, &FolderEntryChecker::idle, this, &VirtualFolderWindow::entries_checked);
    connect(this, &QDialog::finished, this, [this] {
        m_finished = true;
        m_checker->stop();
        m_fill_timer->stop();
        core::guarded(lcFolderWindow(), "ending drops", [this] { end_drops(); });
        _cleanup_signals();
    });
    _init_ui();
    _setup_shortcuts();
    // Themed, its rounded widgets prepared and polished, before the entries
    // are in: a new sheet over filled tables has them measure every row
    // again, and the show would otherwise do it once more. Polished now, a
    // widget given a new sheet before the show is prepared again for it.
    apply_window_theme(this);
    smooth_corners(this);
    ensurePolished();
    m_prepared = true;
    // Read on the worker: the window shows without waiting for thousands of
    // entries, and the views fill from the answer.
    reload_in_background();
    center_window_safely(this, parent, kMinTopMargin);
}

VirtualFolderWindow::~VirtualFolderWindow()
{
    // Only a window taken down without its close (the program quitting,
    // its parent going) has drops still open.
    core::guarded(lcFolderWindow(), "finishing drops", [this] { finish_drops_at_going(); });
    _cleanup_signals();
    // The Name cells look their icons up through the platform object, which
    // goes before the tables do.
    for (QTableWidget *table : {m_list_table, m_details_table}) {
        if (table)
            table->setRowCount(0);
    }
}

void VirtualFolderWindow::_cleanup_signals()
{
    // A finished window hears of no more favicons; a second call finds the
    // connection gone and does nothing.
    if (m_favicon_connection)
        disconnect(m_favicon_connection);
    m_favicon_connection = {};
}

void VirtualFolderWindow::_init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    layout->addWidget(build_header());
    layout->addLayout(build_action_bar());

    // Both headings start with a colour emoji: measured once per process.
    auto *info_bar = new MeasuredLabel(this);
    info_bar->setTextFormat(Qt::RichText);
    info_bar->setText(core::platform_wording(QStringLiteral(
        "\U0001F4A1 <i>Tip: Add files, folders, apps, or website links above \u2014 or drag &amp; drop from "
        "Finder or your browser address bar.</i>")));
    info_bar->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    layout->addWidget(info_bar);
    m_read_failure_bar = build_read_failure_bar();
    layout->addWidget(m_read_failure_bar);

    build_views();
    layout->addWidget(m_view_stack);
    layout->addLayout(build_footer());
    switch_view_mode(m_current_view_mode, false);
}

QWidget *VirtualFolderWindow::build_header()
{
    auto *bar = new QWidget(this);
    auto *header_bar = new QHBoxLayout(bar);
    header_bar->setContentsMargins(0, 0, 0, 0);
    header_bar->setSpacing(0);

    m_header = new MeasuredLabel(bar);
    m_header->setTextFormat(Qt::RichText);
    // The name is the user's (or an imported file's): escaped, never markup.
    m_header->setText(QStringLiteral("\U0001F4C1 <b>") + m_folder_name.toHtmlEscaped() +
                      QStringLiteral("</b> <small style='color: #94A3B8;'>(Virtual Folder)</small>"));
    m_header->setStyleSheet(QStringLiteral("font-size: 16px; color: #60A5FA;"));
    header_bar->addWidget(m_header);
    header_bar->addStretch();

    m_btn_toggle_fence = make_named_button(
        "folderFenceButton", QString(), QStringLiteral("Expand this folder into a live Desktop Fence widget or collapse it back to an icon"),
        bar);
    connect(m_btn_toggle_fence, &QPushButton::clicked, this,
            core::guard_entry(lcFolderWindow(), "fence toggle", [this] { _on_toggle_fence_clicked(); }));
    _sync_fence_toggle_button();
    header_bar->addWidget(m_btn_toggle_fence);

    m_btn_view_icons = make_named_button("folderIconsButton", QStringLiteral("\U0001F5C2\uFE0F Icons"),
                                         QStringLiteral("Large Icons View (Grid)"), bar);
    m_btn_view_list =
        make_named_button("folderListButton", QStringLiteral("\U0001F4CB List"), QStringLiteral("Compact List View"), bar);
    m_btn_view_details = make_named_button("folderDetailsButton", QStringLiteral("\U0001F4C4 Details"),
                                           QStringLiteral("Detailed Table View with Size, Date, Location"), bar);
    const QList<std::pair<QPushButton *, QString>> views{
        {m_btn_view_icons, kIconsMode}, {m_btn_view_list, kListMode}, {m_btn_view_details, kDetailsMode}};
    for (const auto &[button, mode] : views) {
        connect(button, &QPushButton::clicked, this,
                core::guard_entry(lcFolderWindow(), "view mode", [this, mode = mode] { switch_view_mode(mode); }));
        header_bar->addWidget(button);
    }
    return bar;
}

QLayout *VirtualFolderWindow::build_action_bar()
{
    auto *action_bar = new QHBoxLayout();
    action_bar->setSpacing(8);
    auto *btn_add_files = make_button(QStringLiteral(" File(s)..."),
                                      QStringLiteral("Select files or shortcuts from your computer to add virtually"), this);
    btn_add_files->setIcon(render_svg_icon(QStringLiteral("add"), QStringLiteral("#FFFFFF"), 16));
    btn_add_files->setIconSize(QSize(16, 16));
    btn_add_files->setStyleSheet(QStringLiteral("background-color: #2563EB; font-weight: 600;"));
    auto *btn_add_folder = make_button(QStringLiteral(" Folder..."),
                                       QStringLiteral("Select a folder from your computer to add virtually"), this);
    btn_add_folder->setIcon(render_svg_icon(QStringLiteral("folder"), QStringLiteral("#FFFFFF"), 16));
    btn_add_folder->setIconSize(QSize(16, 16));
    auto *btn_add_app =
        make_button(QStringLiteral("\U0001F680 App / Shortcut..."),
                    QStringLiteral("Pick installed applications or shortcuts to add to this virtual folder"), this);
    auto *btn_add_website = make_button(QStringLiteral("\U0001F310 Website..."),
                                        QStringLiteral("Add a website link or web bookmark with live icon preview"), this);
    auto *btn_search_add = make_button(QStringLiteral("\U0001F50D Search PC..."),
                                       QStringLiteral("Search your computer and select multiple files/folders to add"), this);
    const QList<std::pair<QPushButton *, void (VirtualFolderWindow::*)()>> adders{
        {btn_add_files, &VirtualFolderWindow::_add_file_dialog},
        {btn_add_folder, &VirtualFolderWindow::_add_folder_dialog},
        {btn_add_app, &VirtualFolderWindow::_add_app_dialog},
        {btn_add_website, &VirtualFolderWindow::_add_website_dialog},
        {btn_search_add, &VirtualFolderWindow::_search_add_dialog}};
    for (const auto &[button, adder] : adders) {
        button->setObjectName(QStringLiteral("addButton"));
        connect(button, &QPushButton::clicked, this,
                core::guard_entry(lcFolderWindow(), "add entries", [this, adder = adder] { (this->*adder)(); }));
        action_bar->addWidget(button);
    }
    action_bar->addStretch();
    return action_bar;
}

void VirtualFolderWindow::build_views()
{
    m_view_stack = new QStackedWidget(this);

    m_icons_scroll = new QScrollArea(m_view_stack);
    m_icons_scroll->setWidgetResizable(true);
    m_icons_scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background-color: #1A1C2A; border: 1px solid #2D3748; border-radius: 8px; }"));
    m_grid_container = new QWidget();
    m_grid_container->setStyleSheet(QStringLiteral("* { background: transparent; } ") +
                                    VirtualFolderItemCard::grid_style_sheet());
    m_grid_layout = new QGridLayout(m_grid_container);
    m_grid_layout->setContentsMargins(14, 14, 14, 14);
    m_grid_layout->setSpacing(14);
    m_grid_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_icons_scroll->setWidget(m_grid_container);
    // Cards follow the rows in view as the view scrolls or changes size.
    connect(m_icons_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            core::guard_entry(lcFolderWindow(), "icon view scroll", [this] { show_cards_in_view(); }));
    m_icons_scroll->viewport()->installEventFilter(this);
    m_view_stack->addWidget(m_icons_scroll);

    m_column_sizes = new ResultSizeDelegate(this);
    // The tables are made when their pages first show.
    for (int page = 0; page < 2; ++page) {
        auto *stand_in = new TablePageStandIn(m_view_stack);
        stand_in->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_view_stack->addWidget(stand_in);
    }
}

QTableWidget *VirtualFolderWindow::table_of(TablePage page)
{
    QTableWidget *&table = page == TablePage::List ? m_list_table : m_details_table;
    if (!table)
        table = build_table(page);
    return table;
}

QTableWidget *VirtualFolderWindow::build_table(TablePage page)
{
    const bool details = page == TablePage::Details;
    auto *table = new QTableWidget(m_view_stack);
    if (details) {
        set_up_table(table, {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size"),
                             QStringLiteral("Date Modified"), QStringLiteral("Location / URL")});
        QHeaderView *header = table->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::Interactive);
        table->setColumnWidth(0, 220);
        header->setSectionResizeMode(4, QHeaderView::Stretch);
        for (const int column : {1, 2, 3})
            table->setItemDelegateForColumn(column, m_column_sizes);
        // Paths and web addresses read left to right, cut at their end.
        table->setItemDelegateForColumn(4, new WholeTextDelegate(table, CellReading::LeftToRight));
    } else {
        set_up_table(table, {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size")});
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (const int column : {1, 2})
            table->setItemDelegateForColumn(column, m_column_sizes);
    }
    // Names read whole in their own direction, as the sizes, types and
    // dates do.
    table->setItemDelegate(new WholeTextDelegate(table));
    // The fitted columns stay as measured until the page shows.
    fit_table_columns(table, details, false);

    connect(table, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcFolderWindow(), "table menu",
                              [this, table](const QPoint &pos) { _show_table_context_menu(pos, table); }));
    connect(table, &QAbstractItemView::doubleClicked, this,
            core::guard_entry(lcFolderWindow(), "table open",
                              [this, table](const QModelIndex &index) { _on_table_double_clicked(index, table); }));
    connect(table, &QTableWidget::itemSelectionChanged, this,
            core::guard_entry(lcFolderWindow(), "table selection",
                              [this, table] { _on_table_selection_changed(table); }));

    const int index = details ? 2 : 1;
    QWidget *stand_in = m_view_stack->widget(index);
    m_view_stack->insertWidget(index, table);
    m_view_stack->removeWidget(stand_in);
    delete stand_in;
    // A new widget joins the end of the tab order: the table takes the place
    // it has among the window's widgets, after the icon page, the list
    // before the details.
    QWidget::setTabOrder(details && m_list_table ? static_cast<QWidget *>(m_list_table) : m_icons_scroll, table);
    // A table made after the window was prepared gets its rounded corners
    // and themed sheets as the rest did; the walk passes over what it
    // prepared before.
    if (m_prepared)
        smooth_corners(this);
    return table;
}

QLayout *VirtualFolderWindow::build_footer()
{
    auto *bottom_box = new QHBoxLayout();
    bottom_box->setContentsMargins(0, 0, 0, 0);
    bottom_box->setSpacing(0);
    // The count grows as the entries come in: the line keeps the width of
    // an empty folder's line, and is cut short where the window is narrow
    // rather than widening the window.
    auto *status = new StatusLineLabel(QStringLiteral("0 item(s) in this virtual folder"), this);
    status->set_reserved_text(format_status_line(0, 0));
    m_status_label = status;
    m_status_label->setTextFormat(Qt::PlainText);
    m_status_label->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    bottom_box->addWidget(m_status_label);
    bottom_box->addStretch();

    m_btn_select_all = make_named_button("folderSelectAllButton", QStringLiteral("Select All"), QString(), this);
    connect(m_btn_select_all, &QPushButton::clicked, this,
            core::guard_entry(lcFolderWindow(), "select all", [this] { _select_all(); }));
    bottom_box->addWidget(m_btn_select_all);

    m_btn_remove_selected =
        make_named_button("folderRemoveButton", QStringLiteral("\U0001F5D1\uFE0F Remove Selected"), QString(), this);
    m_btn_remove_selected->setEnabled(false);
    m_btn_remove_selected->setStyleSheet(QStringLiteral(
        "QPushButton:enabled { background-color: #DC2626; color: #FFFFFF; font-weight: 600; }"
        " QPushButton:disabled { background-color: #374151; color: #6B7280; }"));
    connect(m_btn_remove_selected, &QPushButton::clicked, this,
            core::guard_entry(lcFolderWindow(), "remove selected", [this] { _remove_selected(); }));
    bottom_box->addWidget(m_btn_remove_selected);

    auto *btn_close = make_button(QStringLiteral("Close"), QString(), this);
    btn_close->setObjectName(QStringLiteral("closeButton"));
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    bottom_box->addWidget(btn_close);
    return bottom_box;
}

void VirtualFolderWindow::changeEvent(QEvent *event)
{
    // A new style or font lays the cells out anew.
    if (m_column_sizes && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange))
        m_column_sizes->forget_sizes();
    QDialog::changeEvent(event);
}

void VirtualFolderWindow::_setup_shortcuts()
{
    auto *shortcut_select_all = new QShortcut(QKeySequence(QStringLiteral("Ctrl+A")), this);
    connect(shortcut_select_all, &QShortcut::activated, this,
            core::guard_entry(lcFolderWindow(), "select all key", [this] { _select_all(); }));
    auto *shortcut_delete = new QShortcut(QKeySequence(QStringLiteral("Delete")), this);
    connect(shortcut_delete, &QShortcut::activated, this,
            core::guard_entry(lcFolderWindow(), "delete key", [this] { _remove_selected(); }));
}

void VirtualFolderWindow::switch_view_mode(const QString &mode, bool save)
{
    m_current_view_mode = mode;
    // A failed write ends the switch here: the mode is taken, the look not.
    if (save)
        m_db->set_setting(QStringLiteral("vf_view_mode"), mode);
    if (mode == kIconsMode && m_cards_stale)
        build_cards();
    // Any mode but these two shows the details page.
    if (mode == kListMode)
        start_filling(TablePage::List);
    else if (mode != kIconsMode)
        table_of(TablePage::Details);
    if (mode == kDetailsMode)
        start_filling(TablePage::Details);
    m_btn_view_icons->setStyleSheet(mode == kIconsMode ? kActiveViewButton : kInactiveViewButton);
    m_btn_view_list->setStyleSheet(mode == kListMode ? kActiveViewButton : kInactiveViewButton);
    m_btn_view_details->setStyleSheet(mode == kDetailsMode ? kActiveViewButton : kInactiveViewButton);
    m_view_stack->setCurrentIndex(mode == kIconsMode ? 0 : mode == kListMode ? 1 : 2);
    fit_table_columns(m_list_table, false, mode == kListMode);
    fit_table_columns(m_details_table, true, mode == kDetailsMode);
    _update_selection_ui();
}

} // namespace kestrune::ui::dialogs

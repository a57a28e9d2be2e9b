#include "ui/companion/companion_window.h"

#include "base/entry_guard.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/owned_worker.h"
#include "core/index/smart_rules.h"
#include "platform/windows.h"
#include "ui/widgets/band_painted_frame.h"
#include "ui/companion/companion_box_row.h"
#include "ui/companion/companion_window_cards.h"
#include "ui/widgets/short_band_paint.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <any>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcCompanion, "kestrune.ui.companion.window")

int floor_half(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

QLabel *styled_label(const QString &text, const QString &sheet, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(sheet);
    return label;
}

// The time one pass may spend making cards, and of it making boxes, in
// milliseconds: well inside one frame, with room left for the layout and
// the painting that follow in the same pass. A box costs its layout and
// its showing on the next pass too, hence the shorter share.
constexpr int kCardPassMs = 5;
constexpr int kBoxPassMs = 4;

const QString kEmptyWorkspaceName = QStringLiteral("CompanionEmptyWorkspace");

} // namespace

QRect companion_geometry(const QRect &available)
{
    // Truncated like the products they are, then centred rounding down.
    const int width = static_cast<int>(static_cast<double>(available.width()) * 0.9);
    const int height = static_cast<int>(static_cast<double>(available.height()) * 0.85);
    return {available.x() + floor_half(available.width() - width), available.y() + floor_half(available.height() - height),
            width, height};
}

CompanionContent read_companion_content(const std::shared_ptr<core::DatabaseManager> &db,
                                        std::optional<qint64> choose_id)
{
    const core::VirtualEngine engine(db);
    const core::SmartViewRuleEngine rules(db);
    if (choose_id)
        engine.set_active_workspace(*choose_id);
    CompanionContent content;
    // Always a workspace: an empty database gets its fallback one, which the
    // list read next then holds.
    content.active = engine.get_active_workspace();
    content.workspaces = engine.list_workspaces();
    if (!content.active.id)
        return content;
    for (const core::VirtualFolder &folder : engine.get_virtual_folders(*content.active.id)) {
        const qint64 id = folder.id.value_or(0);
        content.folders.append({folder, folder.folder_type == core::FolderType::SMART
                                            ? rules.get_matching_files(id)
                                            : engine.get_files_in_virtual_folder(id)});
    }
    return content;
}

VirtualDesktopCompanionWindow::VirtualDesktopCompanionWindow(std::shared_ptr<core::DatabaseManager> db_manager,
                                                             QWidget *parent,
                                                             std::shared_ptr<platform::WindowsIntegration> win)
    : QWidget(parent)
    , m_db(std::move(db_manager))
    , m_win(win ? std::move(win) : std::shared_ptr<platform::WindowsIntegration>(platform::create_platform_integration()))
    , m_card_look(std::make_shared<CompanionCardLook>())
    , m_worker(std::make_unique<core::OwnedWorker>())
{
    _configure_window_flags();
    _init_ui();
    _load_workspace_content();
}

VirtualDesktopCompanionWindow::~VirtualDesktopCompanionWindow() = default;

void VirtualDesktopCompanionWindow::_configure_window_flags()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(companion_geometry(screen->availableGeometry()));
    m_shortcut_esc = new QShortcut(QKeySequence(QStringLiteral("Esc")), this);
    connect(m_shortcut_esc, &QShortcut::activated, this, &QWidget::close);
}

void VirtualDesktopCompanionWindow::_init_ui()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);

    auto *container = new BandPaintedFrame(this);
    // The window paints nothing itself on its translucent background.
    container->set_on_cleared_window(true);
    m_container = container;
    m_container->setObjectName(QStringLiteral("Container"));
    m_container->setStyleSheet(QStringLiteral("QFrame#Container { background-color: rgba(15, 15, 22, 0.94); "
                                              "border: 1px solid rgba(255, 255, 255, 0.18); border-radius: 16px; }"));
    outer->addWidget(m_container);
    auto *body = new QVBoxLayout(m_container);
    body->setContentsMargins(16, 14, 16, 14);
    body->setSpacing(12);
    body->addLayout(build_header());

    m_scroll_area = new QScrollArea(m_container);
    m_scroll_area->setWidgetResizable(true);
    m_scroll_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    m_row = new CompanionBoxRow;
    m_row->setStyleSheet(QStringLiteral("background: transparent;"));
    m_scroll_area->setWidget(m_row);
    paint_scroll_bars_in_bands(m_scroll_area);
    body->addWidget(m_scroll_area);

    // Cards follow what the viewport shows: scrolling, resizing and each
    // new box of the row decide which of them exist.
    m_row->installEventFilter(this);
    m_scroll_area->viewport()->installEventFilter(this);
    for (QScrollBar *bar : {m_scroll_area->horizontalScrollBar(), m_scroll_area->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this,
                core::guard_entry(lcCompanion(), "scroll cards", [this] {
                    if (!sync_cards(QDeadlineTimer(kCardPassMs)))
                        work_soon();
                }));
}

QLayout *VirtualDesktopCompanionWindow::build_header()
{
    auto *header = new QHBoxLayout;
    header->addWidget(styled_label(QStringLiteral("KESTRUNE — VIRTUAL WORKSPACE LAYER"),
                                   QStringLiteral("font-size: 15px; font-weight: 700; color: #3B82F6; letter-spacing: 1px;"),
                                   m_container));
    header->addSpacing(20);
    header->addWidget(styled_label(QStringLiteral("Switch Workspace:"),
                                   QStringLiteral("color: #AAAAAA; font-weight: 600;"), m_container));
    m_ws_combo = new QComboBox(m_container);
    m_ws_combo->setStyleSheet(
        QStringLiteral("background-color: #252535; color: white; padding: 4px 10px; border-radius: 6px;"));
    connect(m_ws_combo, &QComboBox::currentIndexChanged, this,
            core::guard_entry(lcCompanion(), "choose workspace", [this](int index) { _on_workspace_selected(index); }));
    header->addWidget(m_ws_combo);
    header->addStretch();
    auto *leave = new QPushButton(QStringLiteral("✕ Return to Windows Desktop (Esc)"), m_container);
    leave->setStyleSheet(QStringLiteral(
        "background-color: #EF4444; color: white; font-weight: 600; padding: 6px 14px; border-radius: 6px;"));
    connect(leave, &QPushButton::clicked, this, &QWidget::close);
    header->addWidget(leave);
    return header;
}

void VirtualDesktopCompanionWindow::_load_workspace_content(std::optional<qint64> choose_id)
{
    m_worker->run(
        this, [db = m_db, choose_id]() -> std::any { return read_companion_content(db, choose_id); },
        [this](const std::any &result) {
            // A failed read was logged by the worker; what is shown stays.
            if (const auto *content = std::any_cast<CompanionContent>(&result))
                show_content(*content);
            else if (m_next_box >= m_unbuilt.size())
                Q_EMIT content_loaded();
        });
}

void VirtualDesktopCompanionWindow::show_content(const CompanionContent &content)
{
    m_active_workspace = content.active;
    m_workspaces = content.workspaces;
    fill_workspace_list();
    m_row->clear();
    m_unbuilt = content.folders;
    m_next_box = 0;
    m_most_entries = 0;
    if (content.folders.isEmpty()) {
        QLabel *empty = styled_label(QStringLiteral("No virtual folders in this workspace.\n"
                                                    "Create folders in Option A to organize files here."),
                                     QStringLiteral("color: #888899; font-size: 14px; font-style: italic;"), m_row);
        empty->setObjectName(kEmptyWorkspaceName);
        m_row->append(empty);
        Q_EMIT content_loaded();
        return;
    }
    // The first boxes come with the result, so a workspace of one large
    // folder shows it in the first frame; the rest follow pass by pass.
    m_leave_pass_to_painting = false;
    run_pass();
}

bool VirtualDesktopCompanionWindow::add_boxes(const QDeadlineTimer &deadline)
{
    if (m_next_box >= m_unbuilt.size())
        return true;
    // At least one box a pass, whatever the cards took, so the row always
    // grows.
    bool first = true;
    do {
        const CompanionFolderContent &folder = m_unbuilt.at(m_next_box);
        // A box of more entries than any before it is likely to make the
        // row taller (see below): it starts a pass of its own.
        if (!first && folder.files.size() > m_most_entries)
            break;
        first = false;
        ++m_next_box;
        m_most_entries = std::max(m_most_entries, folder.files.size());
        // Made inside the row: a box given its parent later would have its
        // style sheets worked out twice, once alone and again in the window.
        // They and the sizes of its title and button (text shaping, glyph
        // fallback) are worked out as it joins the row, in this pass's time.
        auto *fence = new DesktopFolderFence(folder.folder, folder.files, m_win, m_row, m_card_look);
        const int row_height = m_row->height();
        m_row->append(fence);
        // A box that makes the row taller makes every box on screen as tall,
        // and all of them are painted again in this pass: the next box waits
        // for the next pass.
        const bool taller = m_row->height() != row_height;
        if (taller || fence->geometry().intersects(row_on_screen()))
            m_on_screen_changed = true;
        if (taller)
            break;
    } while (m_next_box < m_unbuilt.size() && !deadline.hasExpired());
    if (m_next_box < m_unbuilt.size())
        return false;
    m_unbuilt.clear();
    m_next_box = 0;
    return true;
}

void VirtualDesktopCompanionWindow::fill_workspace_list()
{
    const QSignalBlocker quiet(m_ws_combo);
    m_ws_combo->clear();
    int selected = 0;
    for (const core::Workspace &workspace : std::as_const(m_workspaces)) {
        if (workspace.id == m_active_workspace.id)
            selected = m_ws_combo->count();
        m_ws_combo->addItem(workspace.name, workspace.id ? QVariant(*workspace.id) : QVariant());
    }
    m_ws_combo->setCurrentIndex(selected);
}

void VirtualDesktopCompanionWindow::_on_workspace_selected(int index)
{
    bool is_id = false;
    const qint64 id = m_ws_combo->itemData(index).toLongLong(&is_id);
    if (!is_id)
        return;
    _load_workspace_content(id);
}

QList<DesktopFolderFence *> VirtualDesktopCompanionWindow::fences() const
{
    QList<DesktopFolderFence *> found;
    for (QWidget *widget : m_row->widgets()) {
        if (auto *fence = qobject_cast<DesktopFolderFence *>(widget))
            found.append(fence);
    }
    return found;
}

QLabel *VirtualDesktopCompanionWindow::empty_label() const
{
    for (QWidget *widget : m_row->widgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        if (label && label->objectName() == kEmptyWorkspaceName)
            return label;
    }
    return nullptr;
}

bool VirtualDesktopCompanionWindow::loading() const
{
    return m_worker->busy() || m_next_box < m_unbuilt.size();
}

void VirtualDesktopCompanionWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

void VirtualDesktopCompanionWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    work_soon();
}

bool VirtualDesktopCompanionWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::LayoutRequest)
        work_soon();
    return QWidget::eventFilter(watched, event);
}

void VirtualDesktopCompanionWindow::work_soon()
{
    // After the layout has placed the boxes, once for any number of asks.
    if (m_pass_queued)
        return;
    m_pass_queued = true;
    QTimer::singleShot(0, this, core::guard_entry(lcCompanion(), "place boxes and cards", [this] {
                           m_pass_queued = false;
                           run_pass();
                       }));
}

void VirtualDesktopCompanionWindow::run_pass()
{
    // A pass stays well inside one frame; whatever is left is made on the
    // next pass, so input and painting go on meanwhile. The cards of the
    // boxes on screen come first: they are what the user looks at.
    if (m_leave_pass_to_painting) {
        // The pass before put boxes or cards on screen, and their first
        // painting comes in this pass: making more in it too would add up
        // to one long frame.
        m_leave_pass_to_painting = false;
        work_soon();
        return;
    }
    const QDeadlineTimer deadline(kCardPassMs);
    const bool building = m_next_box < m_unbuilt.size();
    m_on_screen_changed = false;
    const bool cards_done = sync_cards(deadline);
    const QDeadlineTimer box_deadline(kBoxPassMs);
    const bool boxes_done = add_boxes(box_deadline < deadline ? box_deadline : deadline);
    if (!cards_done || !boxes_done) {
        m_leave_pass_to_painting = m_on_screen_changed;
        work_soon();
    }
    // Last: whoever hears it may close or delete the window.
    if (building && boxes_done)
        Q_EMIT content_loaded();
}

bool VirtualDesktopCompanionWindow::sync_cards(const QDeadlineTimer &deadline)
{
    if (!isVisible())
        return true;
    // A box stands in its place from the moment it joins the row, so the
    // viewport tells at once whether it is on screen.
    QWidget *viewport = m_scroll_area->viewport();
    bool done = true;
    int placed = 0;
    for (DesktopFolderFence *fence : fences()) {
        if (CompanionCardGrid *grid = fence->card_grid())
            done = grid->show_area(QRect(grid->mapFrom(viewport, QPoint(0, 0)), viewport->size()), deadline, &placed)
                   && done;
    }
    if (placed > 0)
        m_on_screen_changed = true;
    return done;
}

QRect VirtualDesktopCompanionWindow::row_on_screen() const
{
    const QWidget *viewport = m_scroll_area->viewport();
    return {m_row->mapFrom(viewport, QPoint(0, 0)), viewport->size()};
}

} // namespace kestrune::ui

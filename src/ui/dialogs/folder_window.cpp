/*
 * Shows one virtual folder in a modal dialog, with a check box that mirrors the folder's stored
 * fence state. The constructor builds the widgets, styles them and then fills them from the
 * engine. Filling replaces the rows, the count and the switch state as a whole, so it can be
 * repeated while the window is open. A flip of the switch goes to the engine first and is
 * announced by signal only when the engine accepted it. Code that sets the switch itself blocks
 * its signals, so that it does not pass for a user's flip.
 */
#include "ui/dialogs/folder_window.h"

#include "core/database.h"
#include "core/engine.h"
#include "base/entry_guard.h"
#include "core/i18n.h"
#include "ui/common.h"
#include "ui/styles/palette.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderWindow, "kestrune.ui.dialogs.folder_window")

constexpr int kWindowWidth = 440;
constexpr int kWindowHeight = 380;

// Written for the dark base look; the active theme recolours it when the
// window is made.
const QString kWindowSheet = QStringLiteral(
    "QDialog { background-color: #161A24; }"
    " QLabel { color: #F3F4F6; background: transparent; }"
    " QLabel#folderTitle { font-size: 17px; font-weight: 600; }"
    " QLabel#folderCount, QLabel#folderEmpty { color: #9CA3AF; font-size: 12px; }"
    " QListWidget { background-color: #1F2430; color: #E5E7EB; border: 1px solid #2D3340;"
    " border-radius: 8px; padding: 4px; font-size: 13px; outline: none; }"
    " QListWidget::item { padding: 6px 8px; border-radius: 5px; }"
    " QListWidget::item:selected { background-color: #2563EB; color: #FFFFFF; }"
    " QCheckBox { color: #E5E7EB; font-size: 13px; spacing: 8px; }"
    " QPushButton { background-color: #2A3040; color: #F3F4F6; border: 1px solid #3B4252;"
    " border-radius: 6px; padding: 6px 18px; font-size: 13px; }"
    " QPushButton:hover { background-color: #343B4D; }");

// Only exactly 1 takes the singular text. A count of 0 takes the plural one, so an empty folder
// reads "0 items" in English.
QString count_text(qsizetype count)
{
    if (count == 1)
        return core::t(QStringLiteral("vf_window.count_one"), QStringLiteral("1 item"));
    return core::t(QStringLiteral("vf_window.count_many"), QStringLiteral("{count} items"),
                   {{QStringLiteral("count"), qlonglong(count)}});
}

// An entry as the user named it; its path when it has no name.
QString entry_text(const core::FileRecord &record)
{
    return record.filename.isEmpty() ? record.original_path : record.filename;
}

} // namespace

// The engine is built from m_db, not from db_manager, which has been moved from by then. This
// works because the header declares m_db before m_engine, and members are initialised in the order
// of their declaration.
VirtualFolderWindow::VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                                         const QString &folder_name, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db_manager))
    , m_engine(std::make_unique<core::VirtualEngine>(m_db))
    , m_folder_id(folder_id)
    , m_folder_name(folder_name)
{
    // A title bar shows its text as it stands; no markup is read there.
    setWindowTitle(folder_name);
    setModal(true);
    resize(kWindowWidth, kWindowHeight);
    build_ui();
    setStyleSheet(styles::theme_qss(kWindowSheet));
    apply_window_theme(this);
    // Comes after build_ui(), as it writes to the widgets made there without testing their
    // pointers.
    load_folder_items();
}

// Defined here because the header only forward-declares VirtualEngine, and the unique_ptr needs
// the complete type to delete it.
VirtualFolderWindow::~VirtualFolderWindow() = default;

// Makes each widget once, with this window as its parent, so Qt deletes them with it and the
// member pointers own nothing. The object names are what the "#" selectors in kWindowSheet match.
void VirtualFolderWindow::build_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);

    // Folder and file names come from users and other programs: plain text.
    m_title = new QLabel(m_folder_name, this);
    m_title->setObjectName(QStringLiteral("folderTitle"));
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("folderCount"));
    m_count->setTextFormat(Qt::PlainText);
    layout->addWidget(m_count);

    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("folderEntries"));
    m_entries->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list and the empty text both have stretch 1. A hidden widget takes no room in a layout,
    // so whichever load_folder_items() leaves visible fills the middle.
    layout->addWidget(m_entries, 1);

    m_empty = new QLabel(core::t(QStringLiteral("vf_window.empty"), QStringLiteral("This folder is empty.")), this);
    m_empty->setObjectName(QStringLiteral("folderEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty, 1);

    auto *bottom = new QHBoxLayout();
    m_fence_switch =
        new QCheckBox(core::t(QStringLiteral("vf_window.show_as_fence"), QStringLiteral("Show as Fence")), this);
    m_fence_switch->setObjectName(QStringLiteral("fenceSwitch"));
    // toggled also fires when code changes the state through setChecked(), which is why the
    // setters below block signals first.
    connect(m_fence_switch, &QCheckBox::toggled, this,
            core::guard_entry(lcFolderWindow(), "fence switch", [this](bool on) { on_fence_switch(on); }));
    bottom->addWidget(m_fence_switch);
    bottom->addStretch(1);
    auto *close_button = new QPushButton(core::t(QStringLiteral("common.close"), QStringLiteral("Close")), this);
    close_button->setObjectName(QStringLiteral("closeButton"));
    // Close ends the dialog as rejected, while showing the folder as a fence ends it as accepted.
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close_button);
    layout->addLayout(bottom);
}

void VirtualFolderWindow::load_folder_items()
{
    // Read before the list is cleared: if the read throws, the rows shown so far stay.
    const QList<core::FileRecord> records = m_engine->get_files_in_virtual_folder(m_folder_id);
    m_entries->clear();
    for (const core::FileRecord &record : records) {
        // Passing the list as parent appends the row and hands its ownership to the list, so
        // clear() deletes it.
        auto *row = new QListWidgetItem(entry_text(record), m_entries);
        // A record without an id is stored as 0.
        row->setData(Qt::UserRole, record.id.value_or(0));
    }
    m_count->setText(count_text(records.size()));
    m_entries->setVisible(!records.isEmpty());
    m_empty->setVisible(records.isEmpty());

    // The switch shows the stored state; setting it is no user's flip.
    const std::optional<core::VirtualFolder> folder = m_engine->get_virtual_folder(m_folder_id);
    // Blocks until the method returns. Without it, a changed state would run on_fence_switch(),
    // which would write back what was just read, emit fence_toggled and, for a checked box, close
    // the window.
    const QSignalBlocker quiet(m_fence_switch);
    // A folder the engine does not find leaves the switch off and disabled.
    m_fence_switch->setChecked(folder && folder->is_expanded);
    m_fence_switch->setEnabled(folder.has_value());
}

void VirtualFolderWindow::on_fence_switch(bool expanded)
{
    // The box has already changed when this runs, so a refusal has to be undone by hand.
    if (!m_engine->set_virtual_folder_fence_state(m_folder_id, expanded)) {
        // The folder is gone: nothing was flipped, so the switch goes back.
        const QSignalBlocker quiet(m_fence_switch);
        // With the switch turned on, `expanded` is true and the box returns to false. Unblocked,
        // that change would call this method again with the opposite state.
        m_fence_switch->setChecked(!expanded);
        return;
    }
    // The canvas rebuilds itself in answer; this window may be gone then.
    const QPointer<VirtualFolderWindow> self(this);
    Q_EMIT fence_toggled(m_folder_id, expanded);
    // After the signal no member may be touched until this test passes.
    if (!self)
        return;
    // Shown as a fence, the folder has its place on the desktop now.
    if (expanded)
        accept();
}

} // namespace kestrune::ui::dialogs

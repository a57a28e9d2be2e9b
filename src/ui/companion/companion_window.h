#pragma once

// The companion window: a frameless tool window that shows the virtual
// folders of the active workspace as a row of boxes of file cards, and
// switches the active workspace from the list in its header. The folders
// and their entries are read on the window's own worker, so a workspace of
// many folders or a smart folder over a large index never holds the GUI
// thread; the boxes are built from the result when it comes back, a few
// each pass of the event loop, so fifty boxes never cost one long frame.
//
// Esc and the red button hide the window; it keeps its content and shows
// it again as it was. Deleting the window while a read runs waits for that
// read and drops its result.

#include "base/models.h"

#include <QList>
#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QDeadlineTimer;
class QFrame;
class QLabel;
class QScrollArea;
class QShortcut;

namespace kestrune::core {
class DatabaseManager;
class OwnedWorker;
}

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui {

class CompanionBoxRow;
class CompanionCardLook;
class DesktopFolderFence;

// The window's place on a screen whose available area is `available`:
// nine tenths of its width and 85 % of its height, centred.
QRect companion_geometry(const QRect &available);

// What one load reads: the workspace shown, the list to choose from, and
// every folder of that workspace with its entries.
struct CompanionFolderContent
{
    core::VirtualFolder folder;
    QList<core::FileRecord> files;
};

struct CompanionContent
{
    core::Workspace active;
    QList<core::Workspace> workspaces;
    QList<CompanionFolderContent> folders;
};

// Reads the content of the active workspace, after making `choose_id` the
// active one when given. Runs on any thread, on connections of its own.
CompanionContent read_companion_content(const std::shared_ptr<core::DatabaseManager> &db,
                                        std::optional<qint64> choose_id = std::nullopt);

class VirtualDesktopCompanionWindow : public QWidget
{
    Q_OBJECT
public:
    // `win` is the platform object the cards open and reveal through; a
    // new one of the running system when none is given.
    explicit VirtualDesktopCompanionWindow(std::shared_ptr<core::DatabaseManager> db_manager,
                                           QWidget *parent = nullptr,
                                           std::shared_ptr<platform::WindowsIntegration> win = nullptr);
    ~VirtualDesktopCompanionWindow() override;

    const core::Workspace &active_workspace() const { return m_active_workspace; }
    QComboBox *ws_combo() const { return m_ws_combo; }
    QList<DesktopFolderFence *> fences() const;
    // The two-line label of a workspace without folders, or none.
    QLabel *empty_label() const;
    // A read has been started whose result has not been shown yet, or
    // some of its boxes are still to be built.
    bool loading() const;
    // Boxes or the cards of the boxes on screen are still being made, a
    // few each pass.
    bool placing_cards() const { return m_pass_queued; }

Q_SIGNALS:
    // Declared for owners that want to know; hiding the window emits it.
    void closed();
    // A read's result is on screen, every box of it built (or the read
    // failed and nothing changed).
    void content_loaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _configure_window_flags();
    void _init_ui();
    QLayout *build_header();
    void _load_workspace_content(std::optional<qint64> choose_id = std::nullopt);
    void _on_workspace_selected(int index);
    void show_content(const CompanionContent &content);
    void fill_workspace_list();
    void work_soon();
    void run_pass();
    bool add_boxes(const QDeadlineTimer &deadline);
    bool sync_cards(const QDeadlineTimer &deadline);
    QRect row_on_screen() const;

    std::shared_ptr<core::DatabaseManager> m_db;
    std::shared_ptr<platform::WindowsIntegration> m_win;
    // One look for every card of the window, so its pixmaps are made once.
    std::shared_ptr<CompanionCardLook> m_card_look;
    std::unique_ptr<core::OwnedWorker> m_worker;
    core::Workspace m_active_workspace;
    QList<core::Workspace> m_workspaces;
    QShortcut *m_shortcut_esc = nullptr;
    QFrame *m_container = nullptr;
    QComboBox *m_ws_combo = nullptr;
    QScrollArea *m_scroll_area = nullptr;
    CompanionBoxRow *m_row = nullptr;
    // The folders of the last result whose boxes are not built yet start
    // at m_next_box.
    QList<CompanionFolderContent> m_unbuilt;
    qsizetype m_next_box = 0;
    // The most entries of a box built so far from that result.
    qsizetype m_most_entries = 0;
    bool m_pass_queued = false;
    // The last pass put boxes or cards on screen: painting them is the
    // next pass's work, and making more waits one pass longer.
    bool m_on_screen_changed = false;
    bool m_leave_pass_to_painting = false;
};

} // namespace kestrune::ui

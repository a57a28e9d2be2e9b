#pragma once

// VirtualFolderWindow: the dialog that shows one virtual folder, its name
// and its entries, with a switch that shows the folder as a fence on the
// desktop instead. The canvas runs it modally and follows its changes while
// it is open.

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QListWidget;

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

namespace kestrune::ui::dialogs {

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


class VirtualFolderWindow : public QDialog
{
    Q_OBJECT

public:
    VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                        const QString &folder_name, QWidget *parent = nullptr);
    ~VirtualFolderWindow() override;

    qint64 folder_id() const { return m_folder_id; }
    // Re-reads the folder's entries and fence state into the window.
    void load_folder_items();

    // The parts a test drives and reads.
    QCheckBox *fence_switch() const { return m_fence_switch; }
    QListWidget *entry_list() const { return m_entries; }
    QLabel *title_label() const { return m_title; }

Q_SIGNALS:
    // After the window added, removed, relinked or renamed entries.
    void folder_updated();
    // After its show-as-fence switch flipped the folder's fence state.
    void fence_toggled(qint64 folder_id, bool expanded);

private:
    void build_ui();
    void on_fence_switch(bool expanded);

    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    qint64 m_folder_id = 0;
    QString m_folder_name;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QListWidget *m_entries = nullptr;
    QLabel *m_empty = nullptr;
    QCheckBox *m_fence_switch = nullptr;
};

} // namespace kestrune::ui::dialogs

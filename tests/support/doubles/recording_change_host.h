#pragma once

// A stand-in for the canvas as the file-change notifier sees it: it
// records every toast and canvas operation asked of it and answers with
// what the test set. It is a real widget, so the visibility test reads
// whether it is shown.

#include "base/models.h"
#include "ui/desktop/changes/file_change_host.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <tuple>
#include <utility>

namespace kestrune::test {

struct RecordedToast
{
    QString title;
    QString message;
    kestrune::ui::desktop::ShowToastOptions options;
};

class RecordingChangeHost : public QWidget, public kestrune::ui::desktop::FileChangeHost
{
public:
    using RelinkOptions = kestrune::ui::desktop::RelinkOptions;

    // ---- what the notifier reads ---------------------------------------
    // Nothing: no dock yet.
    std::optional<bool> dock_state{};
    bool virtual_active = true;
    bool in_tray = false;
    kestrune::core::Workspace workspace{};

    // ---- what the operations answer ------------------------------------
    // Set: dismiss answers this; unset: it answers whether the last toast
    // is bound to the id or the path.
    std::optional<bool> dismiss_answer{};
    bool locate_answer = false;
    int relink_answer = 1;

    // ---- what was asked ------------------------------------------------
    QList<RecordedToast> toasts;
    QList<std::pair<qint64, QString>> dismissals;
    int reloads = 0;
    QList<std::tuple<QString, QString, QString>> flashes;
    QList<std::pair<QString, RelinkOptions>> locates;
    QList<std::pair<QString, QString>> relinks;
    QList<std::tuple<qint64, QString, bool>> adds;
    QStringList revealed;
    int recycle_bin_opens = 0;
    int popover_opens = 0;

    QWidget *file_change_widget() override { return this; }
    std::optional<bool> dock_shows_virtual_desktop() const override { return dock_state; }
    bool _virtual_desktop_active() const override { return virtual_active; }
    bool _is_minimized_to_tray() const override { return in_tray; }

    void show_toast(const QString &title, const QString &message,
                    const kestrune::ui::desktop::ShowToastOptions &options = {}) override
    {
        toasts.append({title, message, options});
    }

    bool dismiss_toast_for_event(qint64 event_id = 0, const QString &target_path = QString()) override
    {
        dismissals.append({event_id, target_path});
        if (dismiss_answer)
            return *dismiss_answer;
        if (toasts.isEmpty())
            return false;
        const auto &last = toasts.constLast().options;
        return (event_id != 0 && last.event_id == event_id)
               || (!target_path.isEmpty() && last.event_path == target_path);
    }

    void load_workspace_icons(bool = true) override { ++reloads; }

    void switch_and_flash_item(const QString &target_path, const QString &workspace_name = QString(),
                               const QString &vf_name = QString()) override
    {
        flashes.append({target_path, workspace_name, vf_name});
    }

    bool locate_and_relink_path(const QString &old_path, const RelinkOptions &options = {}) override
    {
        locates.append({old_path, options});
        return locate_answer;
    }

    int relink_missing_to_candidate(const QString &old_path, const QString &new_path) override
    {
        relinks.append({old_path, new_path});
        return relink_answer;
    }

    std::optional<kestrune::core::DesktopItem> add_external_item_to_workspace(qint64 workspace_id,
                                                                            const QString &target_path,
                                                                            bool skip_dna_check = false) override
    {
        adds.append({workspace_id, target_path, skip_dna_check});
        return std::nullopt;
    }

    const kestrune::core::Workspace &active_workspace() const override { return workspace; }
    void reveal_in_explorer(const QString &path) override { revealed << path; }
    void open_recycle_bin() override { ++recycle_bin_opens; }
    void open_file_changes_popover() override { ++popover_opens; }
};

} // namespace kestrune::test

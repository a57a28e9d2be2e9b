#pragma once

// NewFilePrompt: a document saved next to a file opened from the canvas or
// a virtual folder is offered, in a toast, for adding there; and linking a
// path into a virtual folder (new_file_prompt.cpp).
//
// It answers to the canvas through the few objects it is given: the
// Save-As monitor is the file changes', the toasts and the target watcher
// the canvas's, the fences the coordinator's and the adding of an item to
// a workspace the outside items'.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace kestrune::ui::desktop {

class CanvasFileChanges;
class EditingCanvas;
class FenceCoordinator;
class OutsideItems;

class NewFilePrompt
{
public:
    // `call` once after `delay_ms` under the entry guard named `what`; the
    // canvas's timed calls, which tests may take over.
    using RunLater = std::function<void(const char *what, int delay_ms, std::function<void()> call)>;

    // What the prompt works with; all of it outlives the prompt, and
    // `window` (the canvas) is watched so a late toast action does nothing.
    struct Wiring
    {
        QWidget &window;
        EditingCanvas &canvas;
        const FenceCoordinator &fences;
        const CanvasFileChanges &changes;
        OutsideItems &outside_items;
    };

    NewFilePrompt(Wiring wiring, RunLater run_later) : m_wiring(wiring), m_run_later(std::move(run_later)) {}
    NewFilePrompt(const NewFilePrompt &) = delete;
    NewFilePrompt &operator=(const NewFilePrompt &) = delete;

    void watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id, const QString &original_filename,
                                         std::optional<qint64> virtual_folder_id = std::nullopt);
    void _on_new_file_saved(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id = 0);
    void _prompt_new_file(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id = 0);
    bool add_external_item_to_virtual_folder(qint64 virtual_folder_id, const QString &target_path);

private:
    // Reloads every fence and open folder window that shows the folder.
    void _refresh_virtual_folder_views(qint64 virtual_folder_id);

    Wiring m_wiring;
    RunLater m_run_later;
};

} // namespace kestrune::ui::desktop

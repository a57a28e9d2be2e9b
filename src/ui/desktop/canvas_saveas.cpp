// The new-file prompt: a document saved next to a file opened from the
// canvas or a virtual folder is offered for adding there; and linking a
// path into a virtual folder.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/watcher.h"

#include <QTimer>

using namespace kestrune;

namespace {

constexpr int kNewFilePromptDelayMs = 1500;

} // namespace

void KestruneCanvas::watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id,
                                                     const QString &original_filename,
                                                     std::optional<qint64> virtual_folder_id)
{
    // The monitor itself refuses folders on another machine.
    m_save_as_monitor->watch_folder(folder, workspace_id, original_filename, virtual_folder_id);
}

void KestruneCanvas::_on_new_file_saved(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id)
{
    QTimer::singleShot(kNewFilePromptDelayMs, this,
                       core::guard_entry(lcCanvas(), "new file prompt", [=, this] {
                           _prompt_new_file(file_path, workspace_id, virtual_folder_id);
                       }));
}

void KestruneCanvas::_prompt_new_file(const QString &, qint64, qint64)
{
    // The prompt to add a newly saved file arrives with the Save-As watch.
}

bool KestruneCanvas::add_external_item_to_virtual_folder(qint64, const QString &)
{
    // Arrives with the virtual-folder feature.
    return false;
}

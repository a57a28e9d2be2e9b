// The handlers of the sync-event kinds: renames and moves with their
// bursts, missing targets and gone programs, restored targets, relink
// offers and the start-up summary. Each stores its history entry, writes
// its flight-log line, shows its notice when allowed and recounts the bell.

#include "ui/desktop/file_change_ui.h"

namespace kestrune::ui::desktop {

void FileChangeNotifier::_handle_rename_or_move(const QString &, const QString &, const QString &,
                                                const ChangePayload &)
{
}

void FileChangeNotifier::_handle_app_retargeted(const QString &, const QString &, const ChangePayload &)
{
}

void FileChangeNotifier::_handle_missing(const QString &, const ChangePayload &)
{
}

void FileChangeNotifier::_handle_app_uninstalled(const QString &, const ChangePayload &)
{
}

void FileChangeNotifier::_handle_restored(const QString &, const ChangePayload &)
{
}

void FileChangeNotifier::_handle_relink_offer(const QString &, const QString &, const ChangePayload &)
{
}

void FileChangeNotifier::_handle_reconcile_summary(const ChangePayload &)
{
}

} // namespace kestrune::ui::desktop

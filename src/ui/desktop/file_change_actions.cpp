// The actions of a change event, for its toast and its history card alike,
// and the handlers behind them, each of which settles the event.

#include "ui/desktop/file_change_ui.h"

namespace kestrune::ui::desktop {

QList<ToastAction> FileChangeNotifier::_build_actions_for_event(const QString &, const QString &, const QString &,
                                                                const ChangePayload &, qint64, const QString &)
{
    return {};
}

void FileChangeNotifier::_apply_use_new_name(const QString &, const QString &, qint64, const QString &)
{
}

void FileChangeNotifier::_trigger_locate(const QString &, qint64, bool, const QString &)
{
}

void FileChangeNotifier::_trigger_remove(const QString &, qint64, const QString &)
{
}

void FileChangeNotifier::_trigger_keep(const QString &, qint64, const QString &)
{
}

void FileChangeNotifier::_trigger_undo_remove(const nlohmann::ordered_json &, qint64, const QString &,
                                              const std::optional<nlohmann::ordered_json> &)
{
}

void FileChangeNotifier::_trigger_accept_relink(const QString &, const QString &, qint64, const QString &)
{
}

void FileChangeNotifier::_trigger_add_as_new(const QString &, qint64, const QString &, const QString &)
{
}

} // namespace kestrune::ui::desktop

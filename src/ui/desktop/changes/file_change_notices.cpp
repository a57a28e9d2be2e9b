// What each stored change shows: renames and moves with their bursts,
// missing targets and gone programs, restored targets, relink offers and
// the start-up summary. The journal stores the entry and writes its
// flight-log line; here the switches and whether the program is in front
// pick a toast, a tray message or nothing, and the bell is recounted after.

#include "ui/desktop/changes/file_change_ui.h"

#include "core/sync/file_change_journal.h"

namespace kestrune::ui::desktop {

namespace {

using Shape = core::FileChangeNotice::Shape;

ShowToastOptions toast_options(const QList<ToastAction> &actions, int timeout_ms, const QString &severity,
                               qint64 event_id = 0, const QString &event_path = QString())
{
    ShowToastOptions options;
    options.actions = actions;
    options.timeout_ms = timeout_ms;
    options.severity = severity;
    options.event_id = event_id;
    options.event_path = event_path;
    return options;
}

} // namespace

// ---- the journal's entries ------------------------------------------------------------

void FileChangeNotifier::_handle_rename_or_move(const QString &kind, const QString &old_path,
                                                const QString &new_path, const ChangePayload &payload)
{
    m_journal->record_rename_or_move(kind, old_path, new_path, payload);
}

void FileChangeNotifier::_handle_app_retargeted(const QString &old_path, const QString &new_path,
                                                const ChangePayload &)
{
    m_journal->record_app_retargeted(old_path, new_path);
}

void FileChangeNotifier::_handle_missing(const QString &old_path, const ChangePayload &payload)
{
    m_journal->record_missing(old_path, payload);
}

void FileChangeNotifier::_handle_app_uninstalled(const QString &old_path, const ChangePayload &payload)
{
    m_journal->record_app_uninstalled(old_path, payload);
}

void FileChangeNotifier::_handle_restored(const QString &path_str, const ChangePayload &payload)
{
    m_journal->record_restored(path_str, payload);
}

void FileChangeNotifier::_handle_relink_offer(const QString &old_path, const QString &cand_path,
                                              const ChangePayload &payload)
{
    m_journal->record_relink_offer(old_path, cand_path, payload);
}

void FileChangeNotifier::_handle_reconcile_summary(const ChangePayload &payload)
{
    m_journal->record_reconcile_summary(payload);
}

// ---- what a stored change shows -------------------------------------------------------

void FileChangeNotifier::_show_notice(const core::FileChangeNotice &notice)
{
    const auto actions = [&] {
        return _build_actions_for_event(notice.kind, notice.old_path, notice.new_path, notice.action_payload,
                                        notice.event_id);
    };
    const auto none = [] { return QList<ToastAction>(); };
    // An update's toast, with the actions `build` gives (asked only when it shows).
    const auto show_update = [&](const auto &build, int timeout_ms, const QString &severity) {
        if (canvas() && is_updates_enabled() && _is_kestrune_visible_to_user())
            canvas()->show_toast(notice.title, notice.message, toast_options(build(), timeout_ms, severity));
    };
    switch (notice.shape) {
    case Shape::moved: {
        const QList<ToastAction> built = actions();
        show_update([&] { return built; }, INFO_TOAST_MS, QStringLiteral("info"));
        break;
    }
    case Shape::burst:
        show_update(none, INFO_TOAST_MS, QStringLiteral("info"));
        break;
    case Shape::app_retargeted:
        show_update(actions, APP_RETARGET_TOAST_MS, QStringLiteral("info"));
        break;
    case Shape::open_problem:
        _show_open_notice(notice.title, notice.message, actions(), notice.event_id, notice.old_path);
        break;
    case Shape::auto_removed:
        show_update(actions, INFO_TOAST_MS, QStringLiteral("info"));
        break;
    case Shape::restored:
        dismiss_event_toast(0, notice.old_path, QStringLiteral("restore"));
        show_update(none, SUCCESS_TOAST_MS, QStringLiteral("success"));
        break;
    case Shape::relink_offer: {
        const QList<ToastAction> built = actions();
        // An offer never goes to the tray: it only makes sense beside the icons.
        if (canvas() && is_master_enabled() && _is_kestrune_visible_to_user())
            canvas()->show_toast(notice.title, notice.message,
                                 toast_options(built, 0, QStringLiteral("question"), notice.event_id, notice.old_path));
        break;
    }
    case Shape::summary:
        _show_summary(notice, actions());
        break;
    }
}

void FileChangeNotifier::_show_open_notice(const QString &title, const QString &message,
                                           const QList<ToastAction> &actions, qint64 event_id,
                                           const QString &event_path)
{
    if (!is_missing_enabled())
        return;
    FileChangeHost *host = canvas();
    if (_is_kestrune_visible_to_user()) {
        // Without a canvas there is nowhere to show a toast.
        if (host)
            host->show_toast(title, message, toast_options(actions, 0, QStringLiteral("warning"), event_id, event_path));
        return;
    }
    show_tray_warning(title, message);
}

void FileChangeNotifier::_show_summary(const core::FileChangeNotice &notice, const QList<ToastAction> &actions)
{
    const qint64 newly_missing = notice.newly_missing;
    if (_is_kestrune_visible_to_user()) {
        const bool wanted = (newly_missing > 0 && is_missing_enabled()) || (notice.updated > 0 && is_updates_enabled());
        FileChangeHost *host = canvas();
        if (wanted && host) {
            // The severity follows the missing count alone.
            const bool warn = newly_missing > 0;
            host->show_toast(notice.title, notice.message,
                             toast_options(actions, warn ? 0 : INFO_TOAST_MS,
                                           warn ? QStringLiteral("warning") : QStringLiteral("info"),
                                           notice.event_id));
        }
    } else if (newly_missing > 0 && is_missing_enabled()) {
        show_tray_warning(notice.title, notice.message);
    }
}

} // namespace kestrune::ui::desktop

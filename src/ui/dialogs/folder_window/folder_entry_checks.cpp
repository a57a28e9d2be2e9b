/*
 * Finds out whether an entry's target is missing and which type text it gets, and reads a folder's
 * entries. Targets that must not be looked at get the same text-only answer as those still
 * unchecked. A failed read travels inside the returned value, so a worker needs no handler of its
 * own for it.
 */
#include "ui/dialogs/folder_window/folder_entry_checks.h"

#include "base/models.h"
#include "base/netpath.h"
#include "core/engine/engine.h"
#include "ui/dialogs/folder_window/folder_format.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "platform/paths.h"

#include <QLoggingCategory>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcEntryChecks, "kestrune.ui.dialogs.folder_window")

} // namespace

EntryCheck check_entry(const core::FileRecord &record)
{
    const QString &target = record.original_path;
    // A web address is never missing, and neither it nor a place on
    // another machine is looked at.
    if (_is_web_url(target) || core::is_network_path(target))
        return unchecked_entry(record);
    EntryCheck check;
    const bool store_app = platform::paths::is_store_app_target(target);
    check.missing = platform::paths::is_target_missing(store_app ? QStringLiteral("APP") : QStringLiteral("FILE"), target);
    // Only a target that was found reaches format_file_type(), which may look at the disk again to
    // recognise a folder.
    check.type_text = check.missing ? QStringLiteral("\u26A0 Missing") : format_file_type(record.extension, target);
    return check;
}

EntryCheck unchecked_entry(const core::FileRecord &record)
{
    return {false, format_file_type_unchecked(record.extension, record.original_path)};
}

QString read_failure_reason(const std::exception_ptr &error)
{
    try {
        // `error` must hold an exception, as rethrowing a null pointer is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return QString::fromUtf8(caught.what()).trimmed();
    } catch (...) {
        return QString();
    }
}

ReadEntries read_entries(const std::shared_ptr<core::DatabaseManager> &db, qint64 folder_id,
                         const std::atomic<quint64> &loads)
{
    ReadEntries entries;
    // Taken before the read, so that a load starting during it is noticed as newer.
    entries.loads_seen = loads.load();
    try {
        entries.records = core::VirtualEngine(db).get_files_in_virtual_folder(folder_id);
    } catch (...) {
        entries.records.clear();
        entries.failure = read_failure_reason(std::current_exception());
        qCWarning(lcEntryChecks).noquote() << "The folder's entries could not be read:" << *entries.failure;
    }
    return entries;
}

} // namespace kestrune::ui::dialogs

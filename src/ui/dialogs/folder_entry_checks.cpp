/*
 * Reads a folder's records and gives each a missing flag and a type text, touching no widgets.
 * read_checked_entries takes the load count, then the records, then the checks, and turns an
 * exception into a reason in the result. The stop callback is asked between records, so a check
 * already begun is finished.
 */
#include "ui/dialogs/folder_entry_checks.h"

#include "base/models.h"
#include "core/engine.h"
#include "ui/dialogs/folder_format.h"
#include "ui/dialogs/folder_window.h"
#include "platform/paths.h"

#include <QLoggingCategory>

namespace kestrune::ui::dialogs {

namespace {

// The folder card logs under the same category name, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcEntryChecks, "kestrune.ui.dialogs.folder_window")

} // namespace

EntryCheck check_entry(const core::FileRecord &record)
{
    EntryCheck check;
    // A web address is never missing; the system is not asked about it.
    // (The window's own missing test, spelled out: that one is for the GUI
    // thread, this runs on the worker too.)
    const QString &target = record.original_path;
    const bool store_app = platform::paths::is_store_app_target(target);
    // The order matters: a web address ends the test before the path lookup is reached.
    check.missing = !_is_web_url(target)
                    && platform::paths::is_target_missing(store_app ? QStringLiteral("APP") : QStringLiteral("FILE"), target);
    check.type_text = check.missing ? QStringLiteral("\u26A0 Missing")
                                    : format_file_type(record.extension, record.original_path);
    return check;
}

QList<EntryCheck> check_entries(const QList<core::FileRecord> &records, const std::function<bool()> &stop)
{
    QList<EntryCheck> checks;
    checks.reserve(records.size());
    for (const core::FileRecord &record : records) {
        // Calling an empty function object would throw, so its presence is tested first. If it
        // stops after 3 of 10 records, the caller gets 3 checks.
        if (stop && stop())
            break;
        checks.append(check_entry(record));
    }
    return checks;
}

QString read_failure_reason(const std::exception_ptr &error)
{
    // Rethrowing is the way to reach the stored exception's type. The pointer must hold an
    // exception.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return QString::fromUtf8(caught.what()).trimmed();
    } catch (...) {
        return QString();
    }
}

CheckedEntries read_checked_entries(const std::shared_ptr<core::DatabaseManager> &db, qint64 folder_id,
                                    const std::atomic<quint64> &loads, const std::function<bool()> &stop)
{
    CheckedEntries entries;
    // Taken before the read. If the count is 4 here and a load raises it to 5 meanwhile, the
    // difference shows.
    entries.loads_seen = loads.load();
    try {
        entries.records = core::VirtualEngine(db).get_files_in_virtual_folder(folder_id);
        entries.checks = check_entries(entries.records, stop);
    } catch (...) {
        // The read may have succeeded before the checks threw, so both lists are emptied to keep a
        // failure from carrying partial data.
        entries.records.clear();
        entries.checks.clear();
        entries.failure = read_failure_reason(std::current_exception());
        qCWarning(lcEntryChecks).noquote() << "The folder's entries could not be read:" << *entries.failure;
    }
    return entries;
}

} // namespace kestrune::ui::dialogs

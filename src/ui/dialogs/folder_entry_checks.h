#pragma once

// What the folder window asks the file system about its entries' targets:
// whether each is missing, and the Type column's text (a folder is told by
// looking). Safe on any thread, so the window's worker can ask it of a
// whole folder and the GUI thread fill the views from the answer.

#include <QList>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {
class DatabaseManager;
struct FileRecord;
} // namespace kestrune::core

namespace kestrune::ui::dialogs {

struct EntryCheck
{
    bool missing = false;
    QString type_text;
};

EntryCheck check_entry(const core::FileRecord &record);

// One check per record, in order; cut short (and then shorter than the
// records) once `stop` says so.
QList<EntryCheck> check_entries(const QList<core::FileRecord> &records, const std::function<bool()> &stop = {});

// A folder's entries as read, with a check for each, ready to be shown.
struct CheckedEntries
{
    QList<core::FileRecord> records;
    QList<EntryCheck> checks;
    // The reader's count of the window's loads as the read began: a load
    // since then may show a later moment than this one.
    quint64 loads_seen = 0;
    // Set when the entries could not be read: why, or empty when that is
    // not known. There are then no records.
    std::optional<QString> failure;
};

// The reason a failed read gives, for the window to show: the error's own
// text, or empty for an error that has none.
QString read_failure_reason(const std::exception_ptr &error);

// Reads the folder's entries with an engine of its own and checks them: for
// the window's worker, `loads` being the window's count of loads. Its
// checks are cut short once `stop` says so. A failed read is logged and
// answered with its failure; nothing is thrown.
CheckedEntries read_checked_entries(const std::shared_ptr<core::DatabaseManager> &db, qint64 folder_id,
                                    const std::atomic<quint64> &loads, const std::function<bool()> &stop);

} // namespace kestrune::ui::dialogs

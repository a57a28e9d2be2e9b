#pragma once

// What the folder window asks the file system about its entries' targets:
// whether each is missing, and the Type column's text (a folder is told by
// looking). Safe on any thread: the window's checker asks it on a worker,
// never on the GUI thread, as a target on a stalled disk can block.

#include <QList>
#include <QString>

#include <atomic>
#include <exception>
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
    bool operator==(const EntryCheck &) const = default;
};

// Looks at the target: a web address or a place on another machine is
// never touched.
EntryCheck check_entry(const core::FileRecord &record);
// What the views show of an entry whose target has not been looked at
// yet: not missing, its type told from its texts alone.
EntryCheck unchecked_entry(const core::FileRecord &record);

// A folder's entries as read, ready to be shown.
struct ReadEntries
{
    QList<core::FileRecord> records;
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

// Reads the folder's entries with an engine of its own: for the window's
// worker, `loads` being the window's count of loads. A failed read is
// logged and answered with its failure; nothing is thrown.
ReadEntries read_entries(const std::shared_ptr<core::DatabaseManager> &db, qint64 folder_id,
                         const std::atomic<quint64> &loads);

} // namespace kestrune::ui::dialogs

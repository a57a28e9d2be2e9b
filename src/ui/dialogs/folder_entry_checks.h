#pragma once

// What the folder window asks the file system about its entries' targets:
// whether each is missing, and the Type column's text (a folder is told by
// looking). Safe on any thread, so the window's worker can ask it of a
// whole folder and the GUI thread fill the views from the answer.

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include <memory>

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
};

// Reads the folder's entries with an engine of its own and checks them: for
// the window's worker, `loads` being the window's count of loads. Its
// checks are cut short once `stop` says so.
CheckedEntries read_checked_entries(const std::shared_ptr<core::DatabaseManager> &db, qint64 folder_id,
                                    const std::atomic<quint64> &loads, const std::function<bool()> &stop);

} // namespace kestrune::ui::dialogs

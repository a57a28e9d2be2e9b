#pragma once

// The bookkeeping of the start-up summary, done on the journal's worker: an
// import from another machine can leave every one of 100 000 targets
// missing, and each needs a look-up of its places and a history row. Each
// target the comparison found missing gets its open entry unless it has
// one already or the user silenced it, in write blocks of 500 entries
// that wait their turn behind the GUI thread's writes; the summary entry
// goes with the last block. The texts are taken on the GUI thread before.

#include "core/sync/change_subject.h"
#include "core/sync/target_event.h"

#include <QString>

#include <atomic>
#include <optional>

namespace kestrune::core {

class VirtualEngine;

// The wordings of the entries in the language in force.
struct MissingReportTexts
{
    QString missing_title;
    QString missing_message; // "{name} was deleted or moved and can't be found."
    QString summary_title;
    QString summary_message; // "... {updated} item(s) updated, {missing} missing."
    ChangeSubjectTexts subjects;

    // Asks the translations: the GUI thread only.
    static MissingReportTexts current();
};

// What the bookkeeping stored.
struct MissingReport
{
    qint64 updated = 0;
    qint64 newly_missing = 0;
    // Set when the summary entry was stored (something was updated or is
    // newly missing).
    std::optional<qint64> summary_event_id;
    QString summary_title;
    QString summary_message;
};

// Reads the summary's "updated" and "missing" lists and stores what they
// call for. Any thread; `stop`, looked at between blocks, ends it with
// nothing told: the blocks stored stay, and the next start's summary
// reports the rest. Database errors pass on, after the blocks before.
std::optional<MissingReport> store_missing_report(const VirtualEngine &engine, const SyncPayload &payload,
                                                  const MissingReportTexts &texts, const std::atomic_bool &stop);

} // namespace kestrune::core

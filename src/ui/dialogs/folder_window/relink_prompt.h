#pragma once

// Pointing the program at the place a missing target went: a file or
// folder picker, then a check of the picked target's fingerprint against
// the one stored for the missing item. These only choose and confirm a
// path; retargeting what pointed at the old one is the caller's work.
//
// Both run on the GUI thread and ask through ui::prompts(), modally.

#include <QString>

#include <optional>

class QWidget;

namespace kestrune::ui::dialogs {

// Whether the user accepts `candidate_path` as the item named `item_name`
// (the candidate's last component when empty). A stored fingerprint that
// is absent, unreadable or damaged past scoring, and a candidate that gives
// none, are accepted without a question. Otherwise a score of at least the
// relink threshold asks "Match Found" (Yes preselected), a lower one warns
// (No preselected); only Yes accepts.
bool check_relink_dna_confirmation(QWidget *parent, const QString &candidate_path,
                                   const std::optional<QString> &stored_dna, const QString &item_name = QString());

// Shows the folder picker when `is_folder_hint`, else the file picker,
// starting in the folder that held `old_path` when it is still there and in
// the home folder otherwise; then confirms the pick's fingerprint, naming
// the item `item_name` or else the last component of `old_path`. The
// trimmed pick, or nothing when the user cancelled or declined, or picked a
// place on another machine (refused before it is looked at).
std::optional<QString> prompt_relink_missing_target(QWidget *parent, const QString &old_path,
                                                    bool is_folder_hint = false,
                                                    const std::optional<QString> &expected_dna = std::nullopt,
                                                    const QString &item_name = QString());

} // namespace kestrune::ui::dialogs

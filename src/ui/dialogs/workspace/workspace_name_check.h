#pragma once

// The live check of a workspace name as the user types it: the field's
// border, the hint under it and the confirm button's look say whether the
// name is missing, already in use or fine. The button is never disabled;
// the dialog's accept gate answers a click on it.

#include <QSet>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrune::ui::dialogs {

enum class WorkspaceNameState { Prompt, EmptyError, Taken, Valid };

// The name as it would be stored: Unicode white space cut at both ends.
QString workspace_candidate_name(const QString &typed);

// `taken` holds lower-cased names; only membership is tested, so its members
// are neither lowered nor trimmed here. `show_error` matters for an empty
// name only.
WorkspaceNameState workspace_name_state(const QString &typed, const QSet<QString> &taken, bool show_error);

// Restyles the field, the hint and the button for the field's current text.
void _apply_workspace_name_validation_ui(QLineEdit *name_input, QLabel *feedback_lbl, QPushButton *submit_btn,
                                         const QSet<QString> &taken_names, bool show_error = false);

// The button looks, for tests and for the dialogs' opening state.
extern const QString kWorkspaceSubmitMutedSheet;
extern const QString kWorkspaceSubmitPrimarySheet;

} // namespace kestrune::ui::dialogs

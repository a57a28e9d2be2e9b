/*
 * Sorts the text of a name field into one of four states and dresses the field, the hint and the
 * button to match. The trimming step feeds the classifier, which touches no widget, and the UI
 * function runs both on the field's current text. Nothing is remembered between calls, so the
 * states may follow one another in any order.
 */
#include "ui/dialogs/workspace/workspace_name_check.h"

#include "base/textnum.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrune::ui::dialogs {

// The header's extern declaration gives this constant external linkage; without that include it
// would be private to this source file.
const QString kWorkspaceSubmitMutedSheet = QStringLiteral(
    "QPushButton { background-color: #1E293B; color: #94A3B8; font-weight: 600; border: 1px solid #334155; "
    "padding: 6px 20px; } "
    "QPushButton:hover { background-color: #263348; color: #CBD5E1; border-color: #475569; }");

const QString kWorkspaceSubmitPrimarySheet = QStringLiteral(
    "QPushButton { background-color: #2563EB; color: #FFFFFF; font-weight: 700; border: 1px solid #60A5FA; "
    "padding: 6px 20px; } "
    "QPushButton:hover { background-color: #1D4ED8; }");

namespace {

const QString kAmberFieldSheet = QStringLiteral(
    "QLineEdit, QLineEdit:focus { background-color: #222538; color: #FFFFFF; border: 2px solid #F59E0B; "
    "border-radius: 7px; padding: 6px 12px; font-size: 13px; }");
const QString kRedFieldSheet = QStringLiteral(
    "QLineEdit, QLineEdit:focus { background-color: #222538; color: #FFFFFF; border: 2px solid #EF4444; "
    "border-radius: 7px; padding: 6px 12px; font-size: 13px; }");

const QString kNoNameTip = QStringLiteral("Enter a workspace name first");

} // namespace

QString workspace_candidate_name(const QString &typed)
{
    return textnum::strip(typed);
}

WorkspaceNameState workspace_name_state(const QString &typed, const QSet<QString> &taken, bool show_error)
{
    const QString name = workspace_candidate_name(typed);
    // Tested after trimming, so a field of spaces counts as empty.
    if (name.isEmpty())
        return show_error ? WorkspaceNameState::EmptyError : WorkspaceNameState::Prompt;
    // Only the typed side is lowered: " Work " is looked up as "work", while an entry stored as
    // "Work" would never match. A caller that renames must leave the current name out of the set,
    // or it reports Taken.
    if (taken.contains(textnum::lower(name)))
        return WorkspaceNameState::Taken;
    return WorkspaceNameState::Valid;
}

void _apply_workspace_name_validation_ui(QLineEdit *name_input, QLabel *feedback_lbl, QPushButton *submit_btn,
                                         const QSet<QString> &taken_names, bool show_error)
{
    const QString name = workspace_candidate_name(name_input->text());
    // The hint repeats what the user typed, which may look like markup.
    feedback_lbl->setTextFormat(Qt::PlainText);
    // Without a default branch, a new state needs its own case, or the widgets keep their previous
    // look.
    switch (workspace_name_state(name_input->text(), taken_names, show_error)) {
    case WorkspaceNameState::Prompt:
        submit_btn->setStyleSheet(kWorkspaceSubmitMutedSheet);
        submit_btn->setToolTip(kNoNameTip);
        // An empty sheet drops the amber or red border left by an earlier call.
        name_input->setStyleSheet(QString());
        feedback_lbl->setText(QStringLiteral("Enter a name for your workspace"));
        feedback_lbl->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: 500;"));
        break;
    case WorkspaceNameState::EmptyError:
        submit_btn->setStyleSheet(kWorkspaceSubmitMutedSheet);
        submit_btn->setToolTip(kNoNameTip);
        name_input->setStyleSheet(kAmberFieldSheet);
        feedback_lbl->setText(QStringLiteral("\u26A0 Please type a workspace name first."));
        feedback_lbl->setStyleSheet(QStringLiteral("color: #FBBF24; font-size: 11px; font-weight: 600;"));
        break;
    case WorkspaceNameState::Taken:
        submit_btn->setStyleSheet(kWorkspaceSubmitMutedSheet);
        submit_btn->setToolTip(QStringLiteral("Workspace name already exists"));
        name_input->setStyleSheet(kRedFieldSheet);
        // Shows the trimmed name in the case the user typed. With a single arg call, a "%1" inside
        // the name stays as it is.
        feedback_lbl->setText(QStringLiteral("\u26A0 A workspace named '%1' already exists.").arg(name));
        feedback_lbl->setStyleSheet(QStringLiteral("color: #F87171; font-size: 11px; font-weight: 600;"));
        break;
    case WorkspaceNameState::Valid:
        submit_btn->setStyleSheet(kWorkspaceSubmitPrimarySheet);
        submit_btn->setToolTip(QString());
        name_input->setStyleSheet(QString());
        // The hint keeps its last colour, unseen while the text is empty; the other states set
        // both.
        feedback_lbl->setText(QString());
        break;
    }
}

} // namespace kestrune::ui::dialogs

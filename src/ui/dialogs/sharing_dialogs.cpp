/*
 * Builds the export and import windows from the shared frame, a list of check rows and a pair of
 * buttons. Row n of the list stands for entry n of the workspaces or diffs the dialog keeps, and
 * answers are read back by that position, so the list must not be sorted or given extra rows. For
 * export, the ticked ids also decide the proposed file name and whether accepting is allowed.
 */
#include "ui/dialogs/sharing_dialogs.h"

#include "ui/common.h"
#include "ui/dialogs/list_dialog_frame.h"
#include "ui/prompts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// Call this last: the buttons go below whatever the layout already holds, and the theme is applied
// once the dialog's widgets exist.
void add_buttons(QVBoxLayout *layout, QDialog *dialog, const QString &accept_text)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(accept_text);
    // accept is virtual, so the OK button of the export window reaches its override and the check
    // made there.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    apply_window_theme(dialog);
}

QListWidgetItem *add_check(QListWidget *list, const QString &text, bool checked)
{
    auto *item = new QListWidgetItem(text, list);
    // These flags replace the defaults and leave out selection, so a row can be ticked but not
    // highlighted.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

ExportWorkspacesDialog::ExportWorkspacesDialog(const QList<core::Workspace> &workspaces,
                                               const std::optional<QList<qint64>> &preselected_ids, QWidget *parent)
    : QDialog(parent)
    , m_workspaces(workspaces)
{
    QVBoxLayout *layout = frame_list_dialog(this, QStringLiteral("Share / Export Workspaces"),
                                       QStringLiteral("Choose the workspaces to export:"));
    m_list = new QListWidget(this);
    // Without preselected_ids every row starts unticked, and so does a workspace that has no id.
    for (const core::Workspace &workspace : m_workspaces)
        add_check(m_list, workspace.name,
                  preselected_ids && workspace.id && preselected_ids->contains(*workspace.id));
    layout->addWidget(m_list);
    add_buttons(layout, this, QStringLiteral("Export"));
}

QList<qint64> ExportWorkspacesDialog::get_selected_workspace_ids() const
{
    QList<qint64> ids;
    // A ticked row whose workspace has no id is skipped, so the result may be shorter than the
    // number of ticks.
    for (int row = 0; row < m_list->count() && row < m_workspaces.size(); ++row)
        if (m_list->item(row)->checkState() == Qt::Checked && m_workspaces.at(row).id)
            ids << *m_workspaces.at(row).id;
    return ids;
}

QString ExportWorkspacesDialog::suggested_filename() const
{
    const QList<qint64> ids = get_selected_workspace_ids();
    // Both no tick and several ticks lead to the general name.
    if (ids.size() != 1)
        return QStringLiteral("Kestrune_Workspaces.kestrune");
    for (const core::Workspace &workspace : m_workspaces) {
        // An empty id compares unequal to any number, so workspaces without one are passed over
        // here.
        if (workspace.id != ids.first())
            continue;
        static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F]"));
        // Each unsafe character is replaced on its own: "A/B: x?" gives "A_B_ x_.kestrune". The
        // copy is needed because replace() edits in place.
        return QString(workspace.name).replace(unsafe, QStringLiteral("_")) + QStringLiteral(".kestrune");
    }
    return QStringLiteral("Kestrune_Workspaces.kestrune");
}

void ExportWorkspacesDialog::accept()
{
    // Returning without calling the base accept() keeps the window open with its ticks unchanged.
    // Ticking only workspaces without an id ends here too.
    if (get_selected_workspace_ids().isEmpty()) {
        prompts().warning(this, QStringLiteral("No Workspace Selected"),
                          QStringLiteral("Please select at least one workspace to export."));
        return;
    }
    QDialog::accept();
}

ImportWorkspaceDialog::ImportWorkspaceDialog(const QList<core::WorkspaceDiff> &diffs, const QString &source_filename,
                                             QWidget *parent)
    : QDialog(parent)
    , m_diffs(diffs)
{
    QVBoxLayout *layout = frame_list_dialog(this, QStringLiteral("Import Workspaces"),
                                       QStringLiteral("Workspaces in ") + source_filename + QLatin1Char(':'));
    m_list = new QListWidget(this);
    for (const core::WorkspaceDiff &diff : m_diffs) {
        // Any status other than "NEW" is shown as a merge.
        const QString what = diff.status == QStringLiteral("NEW") ? QStringLiteral("new") : QStringLiteral("merge");
        // Joined, not filled in: a name may hold "%1".
        add_check(m_list,
                  diff.resolved_name + QStringLiteral(" (") + what + QStringLiteral(", ")
                      + QString::number(diff.to_add.size()) + QStringLiteral(" item(s) to add)"),
                  true);
    }
    layout->addWidget(m_list);
    add_buttons(layout, this, QStringLiteral("Import"));
}

core::ImportSelections ImportWorkspaceDialog::get_selections() const
{
    core::ImportSelections selections;
    // An unticked workspace is still entered, with false, so the caller can tell it was refused
    // rather than absent.
    for (int row = 0; row < m_list->count() && row < m_diffs.size(); ++row)
        selections.insert(m_diffs.at(row).ws_uuid, {m_list->item(row)->checkState() == Qt::Checked, std::nullopt});
    return selections;
}

} // namespace kestrune::ui::dialogs

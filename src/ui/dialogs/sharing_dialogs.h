#pragma once

// The windows of workspace sharing: the choice of workspaces to export and
// the review of an incoming workspace file.

#include "core/backup.h"
#include "base/models.h"

#include <QDialog>
#include <QList>

#include <optional>

class QListWidget;

namespace kestrune::ui::dialogs {

// A list of workspaces with check boxes; refuses to accept with none ticked.
class ExportWorkspacesDialog : public QDialog
{
    Q_OBJECT

public:
    ExportWorkspacesDialog(const QList<core::Workspace> &workspaces,
                           const std::optional<QList<qint64>> &preselected_ids, QWidget *parent = nullptr);

    // Ticked workspaces, in list order.
    QList<qint64> get_selected_workspace_ids() const;
    // "<name>.kestrune" for one ticked workspace (unsafe characters as
    // "_"), else "Kestrune_Workspaces.kestrune".
    QString suggested_filename() const;
    QListWidget *list() const { return m_list; }

    void accept() override;

private:
    QList<core::Workspace> m_workspaces;
    QListWidget *m_list = nullptr;
};

// The incoming workspaces of a file, each with a check box; accepted when
// the user confirms the import.
class ImportWorkspaceDialog : public QDialog
{
    Q_OBJECT

public:
    ImportWorkspaceDialog(const QList<core::WorkspaceDiff> &diffs, const QString &source_filename,
                          QWidget *parent = nullptr);

    // Per incoming uuid: whether to import it, with all its new items.
    core::ImportSelections get_selections() const;
    QListWidget *list() const { return m_list; }

private:
    QList<core::WorkspaceDiff> m_diffs;
    QListWidget *m_list = nullptr;
};

} // namespace kestrune::ui::dialogs

#pragma once

// The windows of workspace sharing: the choice of workspaces to export and
// the review of an incoming workspace file.

#include "core/backup.h"
#include "base/models.h"

#include <QDialog>
#include <QList>

#include <optional>

class QListView;
class QListWidget;
class QPushButton;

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

} // namespace kestrune::ui::dialogs

namespace kestrune::ui::dialogs {
class ImportReviewModel;
}

namespace kestrune::ui::dialogs {

// The review of an incoming file: one block per workspace (new or
// existing, its name after any renaming, a wallpaper note) with a check
// box per desktop item to add, update or remove; risky targets are tagged
// and those on other machines start unticked. Accepted by "Apply Import".
class ImportWorkspaceDialog : public QDialog
{
    Q_OBJECT

public:
    ImportWorkspaceDialog(const QList<core::WorkspaceDiff> &diffs, const QString &source_filename = QString(),
                          QWidget *parent = nullptr);
    ~ImportWorkspaceDialog() override;

    // Every workspace with all four keys, from the boxes as they are now.
    core::ImportSelections get_selections() const;
    ImportReviewModel *review_model() const { return m_model; }
    QListView *review_view() const { return m_view; }
    QPushButton *btn_apply() const { return m_btn_apply; }

private:
    void _init_ui();

    QList<core::WorkspaceDiff> m_diffs;
    QString m_source_filename;
    ImportReviewModel *m_model = nullptr;
    QListView *m_view = nullptr;
    QPushButton *m_btn_apply = nullptr;
};

} // namespace kestrune::ui::dialogs

#pragma once

// The windows of workspace sharing: the choice of workspaces to export and
// the review of an incoming workspace file.

#include "core/sharing/backup.h"
#include "base/models.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSet>

#include <memory>
#include <optional>

class QCheckBox;
class QListView;
class QPushButton;

namespace kestrune::ui::dialogs {

// The choice of workspaces for a workspace file: one check box per
// workspace with an id, and the file name to propose. It only chooses:
// accepting with none ticked warns and keeps the window open.
class ExportWorkspacesDialog : public QDialog
{
    Q_OBJECT

public:
    // Without `preselected_ids` every workspace starts ticked; ids that no
    // given workspace has are ignored.
    ExportWorkspacesDialog(const QList<core::Workspace> &workspaces,
                           const std::optional<QList<qint64>> &preselected_ids = std::nullopt,
                           QWidget *parent = nullptr);

    void select_all();
    void deselect_all();
    // Ticked workspaces, in list order.
    QList<qint64> get_selected_workspace_ids() const;
    // "<name>.kestrune" for one ticked workspace (unsafe characters as
    // "_"), else "Kestrune_Workspaces.kestrune".
    QString suggested_filename() const;
    // The rows in list order: a workspace's id and its box.
    const QList<QPair<qint64, QCheckBox *>> &checkboxes() const { return m_checkboxes; }
    QPushButton *btn_export() const { return m_btn_export; }

    void accept() override;

private:
    void _init_ui();

    QList<core::Workspace> m_workspaces;
    QSet<qint64> m_preselected;
    QList<QPair<qint64, QCheckBox *>> m_checkboxes;
    QPushButton *m_btn_export = nullptr;
};

} // namespace kestrune::ui::dialogs

namespace kestrune::ui::dialogs {
class ImportReview;
class ImportReviewModel;
}

namespace kestrune::ui::dialogs {

// The review of an incoming file: one card per workspace (new or
// existing, its name after any renaming, a wallpaper note) with a check
// box per desktop item to add, update or remove; risky targets are tagged
// and those on other machines start unticked. The list takes the keyboard
// (arrows, Space); "Apply Import", the default button, accepts.
class ImportWorkspaceDialog : public QDialog
{
    Q_OBJECT

public:
    ImportWorkspaceDialog(const QList<core::WorkspaceDiff> &diffs, const QString &source_filename = QString(),
                          QWidget *parent = nullptr);
    // A review laid out on the worker that analysed the file: the window
    // shares it and only shows it, whatever its size.
    ImportWorkspaceDialog(std::shared_ptr<ImportReview> review, const QString &source_filename = QString(),
                          QWidget *parent = nullptr);
    ~ImportWorkspaceDialog() override;

    // Every workspace with all four keys, from the boxes as they are now.
    core::ImportSelections get_selections() const;
    ImportReviewModel *review_model() const { return m_model; }
    QListView *review_view() const { return m_view; }
    QPushButton *btn_apply() const { return m_btn_apply; }
    QPushButton *btn_cancel() const { return m_btn_cancel; }

private:
    void _init_ui();

    std::shared_ptr<ImportReview> m_review;
    QString m_source_filename;
    ImportReviewModel *m_model = nullptr;
    QListView *m_view = nullptr;
    QPushButton *m_btn_apply = nullptr;
    QPushButton *m_btn_cancel = nullptr;
};

} // namespace kestrune::ui::dialogs

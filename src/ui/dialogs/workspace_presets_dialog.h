#pragma once

// WorkspacePresetsDialog: the chooser of predefined workspaces. One card per
// preset, ticked after the stored workspaces, with a badge that tells
// whether that workspace holds the user's own content. Applying asks before
// it removes unticked preset workspaces that hold such content; only an
// applied choice accepts. "Keep Current" records the choice and rejects.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
}

namespace kestrune::ui::dialogs {

class WorkspacePresetsDialog : public QDialog
{
    Q_OBJECT

public:
    WorkspacePresetsDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent = nullptr);
    ~WorkspacePresetsDialog() override;

    // The ticked presets in table order, spelled as the table spells them.
    QStringList get_selected_names() const;
    void select_standard();
    void select_all();
    void select_none();

    // The check boxes in table order, keyed by preset name.
    const QList<QPair<QString, QCheckBox *>> &checkboxes() const { return m_checkboxes; }

    // The question's text for (name, count) pairs, one line per workspace.
    static QString removal_question_text(const QList<QPair<QString, int>> &content);

public Q_SLOTS:
    void _on_skip();
    void _on_apply();

private:
    void _init_ui();
    QWidget *make_card(int index, const QHash<QString, qint64> &existing, const QSet<QString> &seeded);

    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    QList<QPair<QString, QCheckBox *>> m_checkboxes;
};

} // namespace kestrune::ui::dialogs

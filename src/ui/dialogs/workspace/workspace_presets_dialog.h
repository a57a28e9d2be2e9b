#pragma once

// WorkspacePresetsDialog: the chooser of predefined workspaces. One card per
// preset, ticked after the stored workspaces, with a badge that tells
// whether that workspace holds the user's own content (counted on the
// dialog's worker: the badges appear once the counts are in). Applying asks before
// it removes unticked preset workspaces that hold such content; only an
// applied choice accepts. "Keep Current" records the choice and rejects.
// The counts behind that question and the changes themselves run on a
// worker with its own connection while the window stays busy; a window
// closed while the counts run gets nothing, and one destroyed meanwhile
// waits for the job that runs and drops one not started yet, so the
// changes are made whole or not at all.

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

class QCheckBox;
class QHBoxLayout;

namespace kestrune::core {
class DatabaseManager;
class OwnedWorker;
class VirtualEngine;
}

namespace kestrune::ui::dialogs {

class WorkspacePresetsDialog : public QDialog
{
    Q_OBJECT

public:
    WorkspacePresetsDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent = nullptr);
    ~WorkspacePresetsDialog() override;

    void setVisible(bool visible) override;

    // The ticked presets in table order, spelled as the table spells them.
    QStringList get_selected_names() const;
    void select_standard();
    void select_all();
    void select_none();

    // The check boxes in table order, keyed by preset name.
    const QList<QPair<QString, QCheckBox *>> &checkboxes() const { return m_checkboxes; }

    // The question's text for (name, count) pairs, one line per workspace.
    static QString removal_question_text(const QList<QPair<QString, int>> &content);

    // Whether the badges show their counts yet.
    bool counts_shown() const { return m_counts_shown; }
    // Waits for the worker's counts and shows them; false when the time ran
    // out first.
    bool wait_for_counts(int msecs);

    // An apply is under way: its question's counts or its changes run on
    // the worker, and the buttons wait.
    bool is_applying() const { return m_apply_stage != ApplyStage::idle; }
    // Turns the event loop until every answer of the apply's worker has
    // been taken or dropped; false when the time ran out first.
    bool wait_for_apply_idle(int msecs);

Q_SIGNALS:
    // The badges show the counts.
    void counts_ready();
    // The chosen changes went to the worker: from here the window stays
    // until they are done.
    void apply_writing();
    // An apply that `_on_apply` started has ended: applied (and accepted),
    // kept open by the question's answer, or failed.
    void apply_finished();

public Q_SLOTS:
    void _on_skip();
    void _on_apply();
    // Refused while the changes run, so the caller learns of every change;
    // closing while the question's counts run drops them.
    void reject() override;

private:
    enum class ApplyStage { idle, counting, writing };

    void _init_ui();
    QWidget *make_card(int index, const QHash<QString, qint64> &existing);
    // Counts each stored preset workspace's user content off the GUI thread.
    void start_counts();
    void show_counts(const QHash<int, int> &counts);
    void ask_and_write(const QStringList &selected, const QList<QPair<QString, int>> &content);
    void start_writing(const QStringList &selected, bool remove_non_empty);
    void set_apply_stage(ApplyStage stage);
    void end_apply();

    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    // The tick of a ticked preset box, one for all twelve.
    QIcon m_tick;
    QList<QPair<QString, QCheckBox *>> m_checkboxes;
    // Per card of a stored workspace: its id and the row its badge joins.
    QHash<int, QPair<qint64, QHBoxLayout *>> m_badge_rows;
    // What waits while an apply runs.
    QList<QWidget *> m_apply_blocked;
    bool m_counts_shown = false;
    ApplyStage m_apply_stage = ApplyStage::idle;
    // Tells a late answer of an apply given up by closing from the current one.
    quint64 m_apply_run = 0;
    std::atomic<bool> m_closing{false};
    // Joins the apply's job when it goes, before the members that job's
    // answer would touch.
    std::unique_ptr<core::OwnedWorker> m_worker;
    // Last member: destroyed first, so it joins the count before anything
    // the count reads goes.
    QThreadPool m_pool;
};

} // namespace kestrune::ui::dialogs

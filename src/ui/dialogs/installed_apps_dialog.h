#pragma once

// InstalledAppsDialog: the picker of the installed programs. A program
// whose target or name (trimmed, lower-cased) is among the known sets is
// present: its row is marked as added and it is never handed over. The
// user adds rows by double-clicking one or with the add button; the
// dialog stays open, hands the new programs over through apps_selected
// and adds their targets and names to its sets.

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrune::ui::dialogs {

// (name, target) of one program.
using AppPick = std::pair<QString, QString>;

class InstalledAppsDialog : public QDialog
{
    Q_OBJECT

public:
    InstalledAppsDialog(QWidget *parent, const QSet<QString> &existing_targets, const QSet<QString> &existing_names);
    ~InstalledAppsDialog() override;

    // The programs listed, in table order.
    void set_applications(const QList<AppPick> &apps);
    // One add action over the given rows (in table order): the rows not yet
    // present are handed over at once; the present ones are named in the
    // notice. Returns how many were handed over.
    int add_rows(const QList<int> &rows);

    bool is_present(const AppPick &app) const;
    QListWidget *app_list() const { return m_list; }
    QLabel *notice_label() const { return m_notice; }

Q_SIGNALS:
    void apps_selected(const QList<kestrune::ui::dialogs::AppPick> &apps);

private:
    void mark_added(int row);

    QSet<QString> m_targets;
    QSet<QString> m_names;
    QList<AppPick> m_apps;
    QListWidget *m_list = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace kestrune::ui::dialogs

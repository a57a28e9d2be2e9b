#pragma once

// SearchAndAddDialog: the dialog in which the user picks files and folders
// of this computer to add to the desktop. It stays open across add actions;
// each action hands over the results not yet present through items_added.
// What counts as present: a path (trimmed and lower-cased, or in resolved
// form) among the known targets, or a name among the known names; the
// dialog starts from the caller's snapshot and adds whatever it hands over.
//
// This form offers files and a folder through the pickers; the search over
// the file index comes with the index.

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <tuple>

class QLabel;

namespace kestrune::core {
class DatabaseManager;
} // namespace kestrune::core

namespace kestrune::ui::dialogs {

// (name shown, absolute path, kind "FILE", "FOLDER" or "APP").
using SearchResult = std::tuple<QString, QString, QString>;

class SearchAndAddDialog : public QDialog
{
    Q_OBJECT

public:
    SearchAndAddDialog(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent,
                       const QSet<QString> &existing_targets, const QSet<QString> &existing_names);
    ~SearchAndAddDialog() override;

    // One add action: the results not yet present are emitted (item_added
    // for each, then items_added once, never with an empty list) and join
    // the known sets; the others are reported in the feedback line.
    // Returns how many were handed over.
    int add_results(const QList<SearchResult> &results);

    // The form in which this dialog remembers a target.
    static QString plain_key(const QString &target);

    const QSet<QString> &known_targets() const { return m_targets; }
    const QSet<QString> &known_names() const { return m_names; }
    QLabel *feedback_label() const { return m_feedback; }

Q_SIGNALS:
    void items_added(const QList<kestrune::ui::dialogs::SearchResult> &items);
    void item_added(const QString &name, const QString &path, const QString &kind);

private:
    bool is_present(const SearchResult &result) const;
    void remember(const SearchResult &result);
    void add_chosen_files();
    void add_chosen_folder();

    std::shared_ptr<core::DatabaseManager> m_db;
    QSet<QString> m_targets;
    QSet<QString> m_names;
    QLabel *m_feedback = nullptr;
};

} // namespace kestrune::ui::dialogs

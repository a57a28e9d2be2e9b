#pragma once

// SmartViewRuleDialog edits the rules of one virtual folder: it lists the
// folder's enabled rules, adds a rule of a field, an operator and a value,
// and deletes rules one at a time. Every change is stored at once through
// the rule engine and the table is then read back; nothing is pending and
// "Done" only closes. The folder's name is shown as plain text everywhere.

#include "base/models.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace kestrune::core {
class DatabaseManager;
class SmartViewRuleEngine;
} // namespace kestrune::core

namespace kestrune::ui::dialogs {

class SmartViewRuleDialog : public QDialog
{
    Q_OBJECT
public:
    // `virtual_folder` must be stored. A failure to read its rules here
    // reaches the caller, which then gets no dialog.
    SmartViewRuleDialog(std::shared_ptr<core::DatabaseManager> db_manager, const core::VirtualFolder &virtual_folder,
                        QWidget *parent = nullptr);
    ~SmartViewRuleDialog() override;

    QComboBox *field_combo() const { return m_field_combo; }
    QComboBox *op_combo() const { return m_op_combo; }
    QLineEdit *val_input() const { return m_val_input; }
    QTableWidget *table() const { return m_table; }

    void _on_add_rule();
    void _on_delete_rule(std::optional<qint64> rule_id);

private:
    void _init_ui();
    void _load_rules();

    std::shared_ptr<core::DatabaseManager> m_db;
    core::VirtualFolder m_folder;
    std::unique_ptr<core::SmartViewRuleEngine> m_rule_engine;
    QComboBox *m_field_combo = nullptr;
    QComboBox *m_op_combo = nullptr;
    QLineEdit *m_val_input = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace kestrune::ui::dialogs

/*
 * Edits a folder's rules in a fixed round trip: the combo boxes carry enum values as integers, the
 * add handler turns them back into a field and an operator, the engine stores the rule, and the
 * table is rebuilt from what the engine returns. Deleting takes the same way back, starting from
 * the id captured in a row's button. The widgets must be built before the rules are loaded, since
 * loading writes into the table.
 */
#include "ui/dialogs/index/rule_editor_dialog.h"

#include "base/entry_guard.h"
#include "core/index/smart_rules.h"
#include "ui/common.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcRuleDialog, "kestrune.ui.dialogs.rule_editor")

namespace kestrune::ui::dialogs {

namespace {

// Pairs a label with the enum value it selects, so entries can be reordered or relabelled without
// changing what a choice means.
struct FieldChoice
{
    const char *label;
    core::RuleField field;
};

const FieldChoice kFieldChoices[] = {
    {"File Extension", core::RuleField::EXTENSION},   {"File Name", core::RuleField::FILENAME},
    {"Folder Location", core::RuleField::ORIGINAL_PATH}, {"Size (Bytes)", core::RuleField::SIZE_BYTES},
    {"Modified (Days Ago)", core::RuleField::MTIME_DAYS},
};

struct OperatorChoice
{
    const char *label;
    core::RuleOperator op;
};

const OperatorChoice kOperatorChoices[] = {
    {"Equals / In List", core::RuleOperator::IN_LIST}, {"Contains", core::RuleOperator::CONTAINS},
    {"Starts With", core::RuleOperator::STARTS_WITH},   {"Ends With", core::RuleOperator::ENDS_WITH},
    {"Greater Than", core::RuleOperator::GREATER_THAN}, {"Less Than", core::RuleOperator::LESS_THAN},
};

} // namespace

// The engine is built from m_db, not from db_manager, which is empty once it has been moved. This
// needs m_db to stay declared before m_rule_engine, as members are initialised in the order of
// their declaration.
SmartViewRuleDialog::SmartViewRuleDialog(std::shared_ptr<core::DatabaseManager> db_manager,
                                         const core::VirtualFolder &virtual_folder, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db_manager))
    , m_folder(virtual_folder)
    , m_rule_engine(std::make_unique<core::SmartViewRuleEngine>(m_db))
{
    setWindowTitle(QStringLiteral("Smart View Rules \u2014 ") + m_folder.name);
    resize(650, 420);
    _init_ui();
    _load_rules();
    apply_window_theme(this);
    center_window_safely(this, parent);
}

SmartViewRuleDialog::~SmartViewRuleDialog() = default;

void SmartViewRuleDialog::_init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // The folder's name is the user's text: escaped where it enters markup.
    auto *heading = new QLabel(this);
    heading->setTextFormat(Qt::RichText);
    heading->setText(QStringLiteral("Define deterministic rules for virtual folder: <b>") + m_folder.name.toHtmlEscaped()
                     + QStringLiteral("</b><br><small style='color: #888899;'>Files matching ALL active rules will "
                                      "automatically appear here. No files are moved.</small>"));
    layout->addWidget(heading);

    auto *input = new QHBoxLayout();
    input->setSpacing(8);
    m_field_combo = new QComboBox(this);
    // The enum goes in as an int and _on_add_rule reads it back with toInt(), so both ends must
    // keep the same conversion.
    for (const FieldChoice &choice : kFieldChoices)
        m_field_combo->addItem(QString::fromUtf8(choice.label), QVariant::fromValue(int(choice.field)));
    m_op_combo = new QComboBox(this);
    for (const OperatorChoice &choice : kOperatorChoices)
        m_op_combo->addItem(QString::fromUtf8(choice.label), QVariant::fromValue(int(choice.op)));
    m_val_input = new QLineEdit(this);
    m_val_input->setPlaceholderText(QStringLiteral("e.g. pdf, docx or 7"));
    auto *add = new QPushButton(QStringLiteral("+ Add Rule"), this);
    add->setStyleSheet(QStringLiteral("background-color: #2563EB; font-weight: 600;"));
    connect(add, &QPushButton::clicked, this,
            core::guard_entry(lcRuleDialog(), "add rule", [this] { _on_add_rule(); }));
    input->addWidget(m_field_combo);
    input->addWidget(m_op_combo);
    input->addWidget(m_val_input, 1);
    input->addWidget(add);
    layout->addLayout(input);

    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("Condition"), QStringLiteral("Value"), QStringLiteral("Action")});
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->verticalHeader()->setVisible(false);
    layout->addWidget(m_table);

    auto *bottom = new QHBoxLayout();
    bottom->addStretch();
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done);
    layout->addLayout(bottom);
}

void SmartViewRuleDialog::_load_rules()
{
    // Needs the stored folder the constructor asks for: only such a folder has an id to
    // dereference here.
    const QList<core::SmartRule> rules = m_rule_engine->get_rules_for_folder(*m_folder.id);
    // The table is cut or grown to the list and each cell is set anew. The table owns the items
    // and buttons it is given and deletes those they replace. With three rules before and two
    // after, the last row goes and the other two are rewritten.
    m_table->setRowCount(int(rules.size()));
    for (int row = 0; row < rules.size(); ++row) {
        const core::SmartRule &rule = rules.at(row);
        // Field and operator are shown as core::to_text words them, not with the labels of the
        // combo boxes.
        m_table->setItem(row, 0, new QTableWidgetItem(core::to_text(rule.field)));
        m_table->setItem(row, 1, new QTableWidgetItem(core::to_text(rule.operator_)));
        m_table->setItem(row, 2, new QTableWidgetItem(rule.value));
        auto *remove = new QPushButton(QStringLiteral("Delete"));
        remove->setStyleSheet(QStringLiteral("background-color: #7F1D1D; color: white;"));
        // The button keeps the rule's id and not its row: rows move up after a deletion, while the
        // id still names the same rule.
        const std::optional<qint64> id = rule.id;
        connect(remove, &QPushButton::clicked, this,
                core::guard_entry(lcRuleDialog(), "delete rule", [this, id] { _on_delete_rule(id); }));
        m_table->setCellWidget(row, 3, remove);
    }
}

void SmartViewRuleDialog::_on_add_rule()
{
    // Outer blanks are dropped before the test, so a value of spaces is refused like an empty one,
    // and " pdf " is passed on as "pdf".
    const QString value = m_val_input->text().trimmed();
    if (value.isEmpty()) {
        prompts().warning(this, QStringLiteral("Invalid Value"),
                          QStringLiteral("Please enter a value for the rule condition."));
        return;
    }
    const auto field = core::RuleField(m_field_combo->currentData().toInt());
    const auto op = core::RuleOperator(m_op_combo->currentData().toInt());
    // The value goes to the engine as text whatever the field is, so 7 days is handed over as "7".
    m_rule_engine->add_rule(*m_folder.id, field, op, value);
    // Reached only when add_rule did not throw; after a failure the typed value stays in the box
    // for another try.
    m_val_input->clear();
    _load_rules();
}

void SmartViewRuleDialog::_on_delete_rule(std::optional<qint64> rule_id)
{
    // A rule that came back without an id still gets a button, but pressing it changes nothing.
    if (!rule_id)
        return;
    m_rule_engine->delete_rule(*rule_id);
    _load_rules();
}

} // namespace kestrune::ui::dialogs

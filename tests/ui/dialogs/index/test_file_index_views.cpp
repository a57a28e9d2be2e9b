// The views over the file index: the file table model, the smart-view rule
// dialog and the sidebar, with pictures of each under two themes (written
// only when KESTRUNE_SHOT_DIR names a folder).

#include "core/storage/database.h"
#include "core/index/smart_rules.h"
#include "core/storage/sqlite.h"
#include "support/shots.h"
#include "support/prompts/silent_prompts.h"
#include "support/doubles/solid_icon_platform.h"
#include "support/test_env.h"
#include "ui/dialogs/index/rule_editor_dialog.h"
#include "ui/dialogs/index/file_item_model.h"
#include "ui/prompts.h"
#include "ui/styles/palette.h"
#include "ui/dialogs/index/sidebar_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTreeWidget>

#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::FileRecord;
using core::FileStatus;

// Each record gets id 1, so tests tell records apart by name, size or path and never by id. The
// path is the fixed folder plus the name: "gone.txt" becomes /home/u/Docs/gone.txt, the very text
// the icon test later looks for in the platform's calls.
FileRecord record(const QString &name, const QString &extension, qint64 size, FileStatus status = FileStatus::ACTIVE)
{
    FileRecord r;
    r.id = 1;
    r.filename = name;
    r.extension = extension;
    r.size_bytes = size;
    r.mtime = 1700000000.5;
    r.original_path = QStringLiteral("/home/u/Docs/") + name;
    r.status = status;
    return r;
}

// ---- file table model -------------------------------------------------------

std::unique_ptr<ui::FileTableModel> modelWith(const QList<FileRecord> &records, test::SolidIconPlatform **platform)
{
    // The raw pointer has to be taken before the move below empties owned. The model then owns the
    // platform, so a test may read platform->calls only while its model is alive.
    auto owned = std::make_unique<test::SolidIconPlatform>();
    *platform = owned.get();
    return std::make_unique<ui::FileTableModel>(records, std::move(owned));
}

TEST(FileTableModel, EmptyModelStillHasItsHeaders)
{
    test::SolidIconPlatform *platform = nullptr;
    const auto model = modelWith({}, &platform);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Name"), QStringLiteral("Extension"), QStringLiteral("Size"),
                                    QStringLiteral("Modified"), QStringLiteral("Original Path")}));
    // Headers answer for the horizontal display role alone. Row headers and other roles such as
    // tooltips give an invalid QVariant, which leaves the view to its own defaults.
    EXPECT_FALSE(model->headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST(FileTableModel, CellsShowTheRecord)
{
    test::SolidIconPlatform *platform = nullptr;
    const FileRecord pdf = record(QStringLiteral("Annual.pdf"), QStringLiteral("pdf"), 1536);
    const FileRecord bare = record(QStringLiteral("README"), QString(), 500);
    const auto model = modelWith({pdf, bare}, &platform);
    struct Row
    {
        int row;
        int column;
        QString text;
    };
    const Row rows[] = {
        {0, 0, QStringLiteral("Annual.pdf")},
        {0, 1, QStringLiteral("PDF")},
        {0, 2, QStringLiteral("1.5 KB")},
        {0, 3, pdf.modified_datetime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {0, 4, QStringLiteral("/home/u/Docs/Annual.pdf")},
        {1, 1, QStringLiteral("-")},
        {1, 2, QStringLiteral("500 B")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(model->data(model->index(row.row, row.column)).toString(), row.text) << row.row << "," << row.column;
    // The expected date above is formatted from the record itself, so that row holds in any time
    // zone. The length pins the form on its own: 10 characters of date, a blank and 5 of time make
    // 16, which an empty text on both sides would not reach.
    EXPECT_EQ(model->data(model->index(0, 3)).toString().size(), 16);
    // The user role hands back the whole record, here asked on the last column, so a view can get
    // from a clicked cell to its record without going through the row number.
    EXPECT_EQ(model->data(model->index(1, 4), Qt::UserRole).value<FileRecord>(), bare);
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST(FileTableModel, MissingRowsAreRedAndIconsAreAskedOnlyForColumnZero)
{
    test::SolidIconPlatform *platform = nullptr;
    const auto model = modelWith({record(QStringLiteral("gone.txt"), QStringLiteral("txt"), 1, FileStatus::MISSING),
                                  record(QStringLiteral("err.txt"), QStringLiteral("txt"), 1, FileStatus::ERROR)},
                                 &platform);
    // Building the model must not touch the platform, since looking up an icon for each row of a
    // long list would cost time before anything is shown.
    EXPECT_TRUE(platform->calls.isEmpty()) << "no icon before a view asks";
    for (int c = 0; c < 5; ++c) {
        // Red marks the MISSING row across all five columns. The ERROR row has no colour of its
        // own, so it falls back to the view's normal text colour.
        EXPECT_EQ(model->data(model->index(0, c), Qt::ForegroundRole).value<QColor>(), QColor(0xE7, 0x4C, 0x3C)) << c;
        EXPECT_FALSE(model->data(model->index(1, c), Qt::ForegroundRole).isValid()) << c;
        EXPECT_EQ(model->data(model->index(0, c), Qt::DecorationRole).isValid(), c == 0) << c;
    }
    // The loop asked row 0 for a decoration in five columns, yet one call was recorded: columns 1
    // to 4 answer without going to the platform. Row 1 was never asked for its icon, so err.txt
    // does not appear.
    EXPECT_EQ(platform->calls, QStringList{QStringLiteral("file:/home/u/Docs/gone.txt")});
}

TEST(FileTableModel, RecordsByRowAndResets)
{
    test::SolidIconPlatform *platform = nullptr;
    const auto model = modelWith({record(QStringLiteral("a"), {}, 1), record(QStringLiteral("b"), {}, 2)}, &platform);
    // With two records the valid rows are 0 and 1, so -1 and 2 are the nearest misses on either
    // side. Both give an empty optional and not a record.
    EXPECT_FALSE(model->get_record(-1).has_value());
    EXPECT_FALSE(model->get_record(2).has_value());
    EXPECT_EQ(model->get_record(1)->filename, QStringLiteral("b"));
    // A plain QModelIndex is not updated by a reset. It still says row 1 after the list has shrunk
    // to one record, so data() has to check the row against the present list before it reads.
    const QModelIndex stale = model->index(1, 0);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->set_records({record(QStringLiteral("c"), {}, 3)});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->rowCount(), 1);
    // An index kept from before the reset names a row the list no longer has.
    EXPECT_FALSE(model->data(stale).isValid());
    // Emptying the list goes through a full reset as well, which brings the count to two; attached
    // views would otherwise keep rows that no longer have records.
    model->set_records({});
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(reset.count(), 2);
}

// ---- rule dialog ------------------------------------------------------------

class WarningPrompts : public test::SilentPrompts
{
public:
    // Answers at once in place of a modal box, which would block the test waiting for a click.
    // Title and text are joined as "title: text" so that one comparison covers both.
    Button warning(QWidget *, const QString &title, const QString &text, Buttons, Button) override
    {
        warnings << title + QStringLiteral(": ") + text;
        return QMessageBox::Ok;
    }
    QStringList warnings;
};

class RuleDialogWorld : public ::testing::Test
{
protected:
    RuleDialogWorld()
        : m_db(std::make_shared<core::DatabaseManager>(test::makeTempDir(QStringLiteral("rule_dialog"))
                                                       + QStringLiteral("/k.db")))
        , m_scope(m_prompts)
    {
        // The name holds a tag and an ampersand so that a place which treats it as markup shows
        // something else than a place which treats it as text.
        m_folder.name = QStringLiteral("Q4 <b>Reports</b> & more");
        m_folder.id = m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('W')"));
            // This has to be read before the next insert, because last_insert_rowid() speaks of
            // the latest insert on the connection. After the second statement the same call gives
            // the folder's id, which the lambda returns as the transaction's result.
            m_folder.workspace_id = conn.last_insert_rowid();
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, ?)"),
                         {m_folder.workspace_id, m_folder.name});
            return conn.last_insert_rowid();
        });
    }

    // Joins the first three columns as "field|operator|value". The fourth is left out because it
    // holds the Delete button as a cell widget and not as text.
    static QStringList rows(const QTableWidget *table)
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 0)->text() + QLatin1Char('|') + table->item(r, 1)->text() + QLatin1Char('|')
                       + table->item(r, 2)->text();
        return out;
    }

    // The cast gives null when the cell holds no push button. Callers click the result directly,
    // so the row must exist and the dialog must have filled it.
    static QPushButton *deleteButton(const QTableWidget *table, int row)
    {
        return qobject_cast<QPushButton *>(table->cellWidget(row, 3));
    }

    std::shared_ptr<core::DatabaseManager> m_db;
    WarningPrompts m_prompts;
    // Declared after m_prompts because it is built from that object. Members are destroyed in
    // reverse order, so the scope ends while the prompts it refers to still exist.
    ui::ScopedPrompts m_scope;
    core::VirtualFolder m_folder;
};

TEST_F(RuleDialogWorld, BuildsItsFixedLayoutWithThePlainName)
{
    ui::dialogs::SmartViewRuleDialog dialog(m_db, m_folder);
    // A window title is plain text, so the name must arrive there unescaped; escaping it as the
    // heading needs would put entities such as &lt; into the title bar.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Smart View Rules \u2014 Q4 <b>Reports</b> & more"));
    EXPECT_EQ(dialog.size(), QSize(650, 420));
    QStringList fields, ops;
    for (int i = 0; i < dialog.field_combo()->count(); ++i)
        fields << dialog.field_combo()->itemText(i);
    for (int i = 0; i < dialog.op_combo()->count(); ++i)
        ops << dialog.op_combo()->itemText(i);
    EXPECT_EQ(fields, (QStringList{QStringLiteral("File Extension"), QStringLiteral("File Name"),
                                   QStringLiteral("Folder Location"), QStringLiteral("Size (Bytes)"),
                                   QStringLiteral("Modified (Days Ago)")}));
    // The order matters beyond looks: other tests choose by index, where field 3 is "Size (Bytes)"
    // and operator 4 is "Greater Than". The engine also knows REGEX, which is not offered here.
    EXPECT_EQ(ops, (QStringList{QStringLiteral("Equals / In List"), QStringLiteral("Contains"), QStringLiteral("Starts With"),
                                QStringLiteral("Ends With"), QStringLiteral("Greater Than"), QStringLiteral("Less Than")}));
    EXPECT_EQ(dialog.val_input()->placeholderText(), QStringLiteral("e.g. pdf, docx or 7"));
    EXPECT_EQ(dialog.table()->columnCount(), 4);
    EXPECT_EQ(dialog.table()->rowCount(), 0);
    EXPECT_FALSE(dialog.table()->verticalHeader()->isVisible() && dialog.isVisible());
    // The heading's markup shows the folder's name as its own text.
    QLabel *heading = dialog.findChildren<QLabel *>().value(0);
    ASSERT_NE(heading, nullptr);
    // The heading is rich text, so it is run through a document and compared as a reader would see
    // it. Were the name not escaped, <b> would be taken as a tag and disappear from the plain
    // text.
    QTextDocument shown;
    shown.setHtml(heading->text());
    EXPECT_TRUE(shown.toPlainText().startsWith(
        QStringLiteral("Define deterministic rules for virtual folder: Q4 <b>Reports</b> & more")))
        << shown.toPlainText().toStdString();
}

TEST_F(RuleDialogWorld, AddingTrimsClearsAndKeepsTheChoices)
{
    ui::dialogs::SmartViewRuleDialog dialog(m_db, m_folder);
    // A value of blanks alone counts as empty. The refusal warns, adds no row and leaves the input
    // as it was typed, so the user can go on from there.
    dialog.val_input()->setText(QStringLiteral("   "));
    dialog._on_add_rule();
    EXPECT_EQ(m_prompts.warnings,
              QStringList{QStringLiteral("Invalid Value: Please enter a value for the rule condition.")});
    EXPECT_EQ(dialog.val_input()->text(), QStringLiteral("   "));
    EXPECT_EQ(dialog.table()->rowCount(), 0);

    // Only the outer blanks go: "  pdf, docx " is kept as "pdf, docx". The combo boxes still stand
    // at their first entries, which store as extension and IN_LIST.
    dialog.val_input()->setText(QStringLiteral("  pdf, docx "));
    dialog._on_add_rule();
    dialog.field_combo()->setCurrentIndex(3);
    dialog.op_combo()->setCurrentIndex(4);
    // The value is kept as typed even for a size field; the dialog does not ask for a number, so
    // "ten" is listed like any other value.
    dialog.val_input()->setText(QStringLiteral("ten"));
    dialog._on_add_rule();
    dialog._on_add_rule(); // nothing typed any more: refused
    dialog.val_input()->setText(QStringLiteral("ten"));
    dialog._on_add_rule(); // the same rule twice is two rules
    EXPECT_EQ(rows(dialog.table()), (QStringList{QStringLiteral("extension|IN_LIST|pdf, docx"),
                                                  QStringLiteral("size_bytes|GREATER_THAN|ten"),
                                                  QStringLiteral("size_bytes|GREATER_THAN|ten")}));
    EXPECT_TRUE(dialog.val_input()->text().isEmpty());
    EXPECT_EQ(dialog.field_combo()->currentIndex(), 3);
    EXPECT_EQ(dialog.op_combo()->currentIndex(), 4);
    // Of five attempts two were refused: the one with blanks, and the one made straight after a
    // success, when the input had just been cleared.
    EXPECT_EQ(m_prompts.warnings.size(), 2);

    // Each Delete removes its own rule, at once.
    deleteButton(dialog.table(), 1)->click();
    // The two size rules look alike, so one of them being left shows that the button acts on a
    // single rule and does not remove all rules with the same content.
    EXPECT_EQ(rows(dialog.table()), (QStringList{QStringLiteral("extension|IN_LIST|pdf, docx"),
                                                  QStringLiteral("size_bytes|GREATER_THAN|ten")}));
    // A new engine reads the rules back from the database, which proves that the deletion was
    // stored and did not merely take a row out of the table.
    EXPECT_EQ(core::SmartViewRuleEngine(m_db).get_rules_for_folder(*m_folder.id).size(), 2);
    // Without an id there is nothing to delete, and the call leaves the list as it is.
    dialog._on_delete_rule(std::nullopt);
    EXPECT_EQ(dialog.table()->rowCount(), 2);
}

TEST_F(RuleDialogWorld, RulesTheDialogDoesNotOfferAreListedAndDeletable)
{
    core::SmartViewRuleEngine engine(m_db);
    engine.add_rule(*m_folder.id, core::RuleField::FILENAME, core::RuleOperator::REGEX, QStringLiteral("^IMG_\\d+"));
    const core::SmartRule off = engine.add_rule(*m_folder.id, core::RuleField::FILENAME, core::RuleOperator::EQUALS,
                                                QStringLiteral("hidden"));
    // The rule is switched off directly in the table. It then stays out of the dialog's list, so
    // the next check finds one row although two rules are stored.
    m_db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("UPDATE smart_rules SET is_enabled = 0 WHERE id = ?"), {*off.id});
    });
    ui::dialogs::SmartViewRuleDialog dialog(m_db, m_folder);
    EXPECT_EQ(rows(dialog.table()), QStringList{QStringLiteral("filename|REGEX|^IMG_\\d+")});
    deleteButton(dialog.table(), 0)->click();
    EXPECT_EQ(dialog.table()->rowCount(), 0);
}

// ---- sidebar ----------------------------------------------------------------

class SidebarWorld : public ::testing::Test
{
protected:
    void fill(const QList<core::VirtualFolder> &folders, const QList<core::IndexedRoot> &roots)
    {
        m_sidebar.populate(core::Workspace{.id = 1, .name = QStringLiteral("Work")}, folders, roots);
    }
    // Walks the two levels of the tree in display order and indents children by two blanks, so a
    // flat list still shows which section an entry belongs to.
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < m_sidebar.tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *section = m_sidebar.tree()->topLevelItem(i);
            out << section->text(0);
            for (int c = 0; c < section->childCount(); ++c)
                out << QStringLiteral("  ") + section->child(c)->text(0);
        }
        return out;
    }
    // Searches below the top level too, and needs the full text including its symbol. No match
    // gives null through value(0), which tests use to show that an entry is gone.
    QTreeWidgetItem *find(const QString &text) const
    {
        const auto found = m_sidebar.tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    ui::widgets::SidebarNavigation m_sidebar;
};

TEST_F(SidebarWorld, EmptyListsShowSectionsViewsAndPlaceholders)
{
    fill({}, {});
    EXPECT_EQ(texts(), (QStringList{
                           QStringLiteral("VIRTUAL VIEWS"),
                           QStringLiteral("  \U0001F4C4 All Files"),
                           QStringLiteral("  \U0001F4D1 Documents"),
                           QStringLiteral("  \U0001F5BC\uFE0F Images"),
                           QStringLiteral("  \U0001F3AC Videos"),
                           QStringLiteral("  \U0001F4E6 Archives"),
                           QStringLiteral("FOLDERS (Work)"),
                           QStringLiteral("  (No virtual folders yet)"),
                           QStringLiteral("PHYSICAL DIRECTORIES"),
                           QStringLiteral("  (No indexed roots configured)"),
                       }));
    // Filling the sidebar also chooses an entry, so there is a current view from the start even
    // when both lists are empty.
    EXPECT_EQ(m_sidebar.tree()->currentItem(), find(QStringLiteral("\U0001F4C4 All Files")));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_sidebar.tree()->topLevelItem(i)->isExpanded()) << i;
}

TEST_F(SidebarWorld, ClicksReportTheirPairsAndOnlyClicksDo)
{
    core::VirtualFolder smart{.id = 7, .name = QStringLiteral("Recent")};
    // The type decides the symbol in front of the name: a SMART folder gets the star, while the
    // other folder keeps the plain folder symbol. Both report the same kind, VIRTUAL_FOLDER, with
    // their id.
    smart.folder_type = core::FolderType::SMART;
    const core::VirtualFolder manual{.id = 8, .name = QStringLiteral("Plain")};
    fill({smart, manual}, {core::IndexedRoot({.id = 3, .path = QStringLiteral("/data/photos")})});
    QSignalSpy selected(&m_sidebar, &ui::widgets::SidebarNavigation::item_selected);
    struct Row
    {
        QString text;
        bool emits;
        QString kind;
        QVariant value;
    };
    const Row rows[] = {
        {QStringLiteral("\U0001F4C4 All Files"), true, QStringLiteral("ALL"), QVariant()},
        {QStringLiteral("\U0001F5BC\uFE0F Images"), true, QStringLiteral("EXT_GROUP"), QStringLiteral("images")},
        {QStringLiteral("\u2B50 Recent"), true, QStringLiteral("VIRTUAL_FOLDER"), QVariant(qint64(7))},
        {QStringLiteral("\U0001F4C1 Plain"), true, QStringLiteral("VIRTUAL_FOLDER"), QVariant(qint64(8))},
        {QStringLiteral("\U0001F4BE /data/photos"), true, QStringLiteral("PHYSICAL_ROOT"), QVariant(qint64(3))},
        {QStringLiteral("VIRTUAL VIEWS"), false, {}, {}},
        {QStringLiteral("FOLDERS (Work)"), false, {}, {}},
    };
    for (const Row &row : rows) {
        selected.clear();
        QTreeWidgetItem *item = find(row.text);
        ASSERT_NE(item, nullptr) << row.text.toStdString();
        EXPECT_EQ(item->flags().testFlag(Qt::ItemIsSelectable), row.emits) << row.text.toStdString();
        // The signal is emitted by hand, so the sidebar's handler runs without a shown window or a
        // mouse event. Section headings go the same way and must be ignored by the handler itself,
        // as their missing selectable flag plays no part here.
        Q_EMIT m_sidebar.tree()->itemClicked(item, 0);
        ASSERT_EQ(selected.count(), row.emits ? 1 : 0) << row.text.toStdString();
        if (row.emits) {
            EXPECT_EQ(selected.first().at(0).toString(), row.kind);
            EXPECT_EQ(selected.first().at(1), row.value) << row.text.toStdString();
        }
    }
    // Changing the current item from code stays silent. Filling the sidebar does just that for All
    // Files, so a signal tied to the current item would report choices nobody made.
    selected.clear();
    m_sidebar.tree()->setCurrentItem(find(QStringLiteral("\U0001F4C1 Plain")));
    EXPECT_EQ(selected.count(), 0);

    // A second fill replaces the tree instead of adding to it: the old folder is gone and the
    // placeholder is back.
    fill({}, {});
    EXPECT_EQ(find(QStringLiteral("\u2B50 Recent")), nullptr);
    EXPECT_NE(find(QStringLiteral("(No virtual folders yet)")), nullptr);
}

TEST_F(SidebarWorld, ButtonsAskAndTheWidthStaysInItsBand)
{
    QSignalSpy folder(&m_sidebar, &ui::widgets::SidebarNavigation::new_virtual_folder_requested);
    QSignalSpy root(&m_sidebar, &ui::widgets::SidebarNavigation::add_scan_root_requested);
    // The buttons are clicked without looking at which is which. One count on each spy then shows
    // that no button asks for both things or asks twice.
    for (QPushButton *button : m_sidebar.findChildren<QPushButton *>())
        button->click();
    EXPECT_EQ(folder.count(), 1);
    EXPECT_EQ(root.count(), 1);
    // Qt bounds resize() by a widget's minimum and maximum size, so 100 must come out at 230 or
    // more and 900 at 320 or less, while 260 lies inside the band already.
    for (const int width : {100, 260, 900}) {
        m_sidebar.resize(width, 600);
        EXPECT_GE(m_sidebar.width(), 230) << width;
        EXPECT_LE(m_sidebar.width(), 320) << width;
    }
}

// ---- pictures ---------------------------------------------------------------

class FileIndexShots : public ::testing::TestWithParam<const char *>
{
protected:
    // The theme is set before the test body builds its widgets, so they take their styles from it
    // from the beginning.
    void SetUp() override { ui::styles::set_active_theme(QString::fromLatin1(GetParam())); }
    // The active theme is shared by the whole process, so it is cleared here; a test that runs
    // later would otherwise inherit it.
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }
    // grab() renders a widget that was never shown. The theme's name is added to the file name, as
    // in rule_dialog_mica_dark, so the second run does not overwrite the pictures of the first.
    QImage shot(QWidget &widget, const QString &name)
    {
        const QImage image = widget.grab().toImage();
        test::save_shot(image, name + QLatin1Char('_') + QString::fromLatin1(GetParam()));
        return image;
    }
};

TEST_P(FileIndexShots, RuleDialogModelAndSidebar)
{
    const auto db = std::make_shared<core::DatabaseManager>(test::makeTempDir(QStringLiteral("shots")) + QStringLiteral("/k.db"));
    core::VirtualFolder folder{.name = QStringLiteral("Invoices <2024>")};
    folder.id = db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('W')"));
        // The argument list is evaluated before this insert runs, so last_insert_rowid() still
        // means the workspace here. The same call in the return below means the folder.
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, ?)"),
                     {conn.last_insert_rowid(), folder.name});
        return conn.last_insert_rowid();
    });
    // The rules are stored before the dialog is built, since it reads them while it is being set
    // up.
    core::SmartViewRuleEngine engine(db);
    engine.add_rule(*folder.id, core::RuleField::EXTENSION, core::RuleOperator::IN_LIST, QStringLiteral("pdf, docx"));
    engine.add_rule(*folder.id, core::RuleField::MTIME_DAYS, core::RuleOperator::LESS_THAN, QStringLiteral("30"));
    ui::dialogs::SmartViewRuleDialog dialog(db, folder);
    EXPECT_EQ(shot(dialog, QStringLiteral("rule_dialog")).size(), QSize(650, 420));

    auto platform = std::make_unique<test::SolidIconPlatform>();
    // The three rows show the cases that look different: a normal file, a missing one in red, and
    // one without an extension. The model is declared before the view, so the view goes first on
    // the way out.
    ui::FileTableModel model({record(QStringLiteral("Invoice 118.pdf"), QStringLiteral("pdf"), 48213),
                              record(QStringLiteral("Old quote.docx"), QStringLiteral("docx"), 1536, FileStatus::MISSING),
                              record(QStringLiteral("notes"), QString(), 500)},
                             std::move(platform));
    QTableView view;
    view.setModel(&model);
    view.resize(760, 160);
    view.setColumnWidth(0, 180);
    view.setColumnWidth(4, 260);
    const QImage table = shot(view, QStringLiteral("file_table"));
    EXPECT_EQ(table.size(), QSize(760, 160));

    ui::widgets::SidebarNavigation sidebar;
    core::VirtualFolder smart{.id = 7, .name = QStringLiteral("Recent PDFs")};
    smart.folder_type = core::FolderType::SMART;
    sidebar.populate(core::Workspace{.id = 1, .name = QStringLiteral("Work")},
                     {smart, core::VirtualFolder{.id = 8, .name = QStringLiteral("Projects")}},
                     {core::IndexedRoot({.id = 3, .path = QStringLiteral("/home/u/Documents")})});
    // 260 lies between the sidebar's limits of 230 and 320, so the size is taken unchanged and the
    // picture's width can be checked exactly.
    sidebar.resize(260, 520);
    EXPECT_EQ(shot(sidebar, QStringLiteral("sidebar")).width(), 260);
}

// The theme's name becomes the end of the test's name. GoogleTest allows letters, digits and
// underscores there, so a theme with a hyphen or blank would need converting first.
INSTANTIATE_TEST_SUITE_P(Themes, FileIndexShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

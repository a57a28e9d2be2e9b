/*
 * Runs the workspace operations of VirtualEngine against a real SQLite file and checks both what
 * they return and what they leave in the tables. The fixture opens a database for the running test
 * and empties the tables the cases start from. Helpers then write rows with plain SQL, so a case
 * does not lean on the engine for its setup, and read them back the same way to see past the
 * engine's own fallbacks. Engines are built afresh over one shared DatabaseManager, so what
 * carries over from call to call lives in the database or the manager. Where a refusal or a
 * rollback shows in the log, a capture object takes over Qt's message handler for the rest of that
 * test.
 */
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/uuid_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::DatabaseError;
using kestrune::core::DatabaseManager;
using kestrune::core::Row;
using kestrune::core::VirtualEngine;
using kestrune::core::Workspace;

namespace {

// Matched as a prefix in LogCapture::count, so a logged line may go on after this text, but a
// change to its wording in the engine makes the deletion tests count 0.
const QString kRefusal = QStringLiteral("Refusing to delete the only remaining workspace.");
const QString kRollbackLine = QStringLiteral("Transaction rolled back due to error");

// Collects the log lines of the engine's and the database's categories.
class LogCapture
{
public:
    // Clearing first keeps lines of an earlier capture out of the counts, as the list is static
    // and outlives the object. Two captures alive at once would share that list, and the second
    // would wipe what the first had gathered. Create the object after the setup, so that counts
    // cover just the calls under test.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler found at construction, so the captures have to end in the reverse
    // order of their creation.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    // Category and type must match exactly and the text by its beginning. Lines add up over the
    // life of the capture, so a second event of the same kind is expected as 2, not as 1 again.
    int count(const char *category, QtMsgType type, const QString &prefix) const
    {
        int n = 0;
        for (const Line &line : s_lines)
            n += (line.category == QLatin1String(category) && line.type == type && line.text.startsWith(prefix)) ? 1 : 0;
        return n;
    }
    int total() const { return int(s_lines.size()); }

private:
    struct Line
    {
        QString category;
        QtMsgType type;
        QString text;
    };

    // Static because Qt's handler is a plain function pointer with no place for an object, which
    // is also why the lines are kept in a static list. Messages are not passed on to the previous
    // handler, so they stay off the console while a capture lives.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The context and its category pointer are Qt's and are meant for the duration of the
        // call, so the name is copied into a QString. A null category gives an empty string, which
        // fails the prefix test below.
        const QString category = QString::fromUtf8(context.category);
        if (category.startsWith(QStringLiteral("kestrune.core.")))
            s_lines.append({category, type, message});
    }

    static inline QList<Line> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A real database file in a temporary folder, brought to the current schema
// and then emptied of the workspaces a new database starts with, so ids
// begin at 1 and every case sets up exactly the rows it talks about.
class EngineWorkspaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = kestrune::test::makeTempDir(QStringLiteral("engine")) + QStringLiteral("/kestrune.db");
        m_db = std::make_shared<DatabaseManager>(m_path);
        exec(QStringLiteral("DELETE FROM workspaces"));
        // Several tests compare the complete list of stored keys, so settings that came with the
        // new database have to go as well.
        exec(QStringLiteral("DELETE FROM user_settings"));
        // SQLite keeps the AUTOINCREMENT counters in this table, and deleting rows does not lower
        // them. Without this step the first workspace made by the engine would continue the old
        // numbering.
        exec(QStringLiteral("DELETE FROM sqlite_sequence"));
    }

    // Returns a new engine at each call, so a test that writes through one call and reads through
    // the next shows that the change reached the database and was not merely remembered by an
    // object.
    VirtualEngine engine() const { return VirtualEngine(m_db); }

    // Each call is a transaction of its own and is over when it returns, so the engine calls that
    // follow see the rows. A failing statement throws out of here and ends the test.
    void exec(const QString &sql, const QVariantList &params = {}) const
    {
        m_db->transaction([&](Connection &conn) { conn.execute(sql, params); });
    }

    QList<Row> rows(const QString &sql, const QVariantList &params = {}) const
    {
        return m_db->connection([&](Connection &conn) { return conn.query_all(sql, params); });
    }

    // The result of query_one is dereferenced unchecked, so the query must yield a row. SELECT
    // COUNT(*) does so even on an empty table.
    qint64 scalar(const QString &sql, const QVariantList &params = {}) const
    {
        return m_db->connection([&](Connection &conn) { return conn.query_one(sql, params)->at(0).toLongLong(); });
    }

    // Leaves the columns not named here to their defaults in the schema. The uuid is derived from
    // the id, for instance uuid-7 for 7, because two workspaces may not share one; names must
    // differ too, so callers pass distinct ones.
    void addWorkspace(qint64 id, const QString &name, qint64 displayOrder = 0, bool active = false) const
    {
        exec(QStringLiteral("INSERT INTO workspaces (id, uuid, name, is_active, display_order) VALUES (?, ?, ?, ?, ?)"),
             {id, QStringLiteral("uuid-%1").arg(id), name, active ? 1 : 0, displayOrder});
    }

    // The workspace given is the one the shortcut lies in, not the one it points to. The two meet
    // different ends on deletion: items inside a deleted workspace go with it, and items elsewhere
    // go when their target names it.
    void addItem(qint64 workspaceId, const QString &target) const
    {
        exec(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                            "VALUES (?, 'VIRTUAL_FOLDER', 'shortcut', ?)"),
             {workspaceId, target});
    }

    // Goes through the engine on purpose, as the order of list_workspaces is what the reorder test
    // checks. Rows read from the table carry an id, so the optional is dereferenced directly.
    QList<qint64> idsInDisplayOrder() const
    {
        QList<qint64> ids;
        for (const Workspace &ws : engine().list_workspaces())
            ids.append(*ws.id);
        return ids;
    }

    // Reads the flag from the table because get_active_workspace falls back to some workspace when
    // none is flagged. A list rather than one id lets a test see both no active workspace and more
    // than one.
    QList<qint64> activeIds() const
    {
        QList<qint64> ids;
        for (const Row &row : rows(QStringLiteral("SELECT id FROM workspaces WHERE is_active = 1 ORDER BY id")))
            ids.append(row.at(0).toLongLong());
        return ids;
    }

    // Sorted by id, which is the order of insertion, so expected lists follow the order of the
    // addItem calls.
    QStringList targets() const
    {
        QStringList all;
        for (const Row &row : rows(QStringLiteral("SELECT target_path FROM workspace_desktop_items ORDER BY id")))
            all.append(row.at(0).toString());
        return all;
    }

    // Reads the table and not the manager, whose settings cache could answer with something other
    // than what is stored.
    QStringList settingKeys() const
    {
        QStringList keys;
        for (const Row &row : rows(QStringLiteral("SELECT key FROM user_settings ORDER BY key")))
            keys.append(row.at(0).toString());
        return keys;
    }

    QString m_path;
    std::shared_ptr<DatabaseManager> m_db;
};

// Turns a brace list of literals into a QSet, so order and repeats do not matter in a comparison.
// The call's parentheses also keep the commas of the list from splitting a macro argument.
QSet<QString> set(std::initializer_list<QString> names)
{
    return QSet<QString>(names);
}

// ---- queries ---------------------------------------------------------------

TEST_F(EngineWorkspaces, GetWorkspaceReadsEveryFieldOrNothing)
{
    const Workspace created = engine().create_workspace(QStringLiteral("Studio"), QStringLiteral("Paint"),
                                                        QStringLiteral("palette"), QStringLiteral("#112233"),
                                                        QStringLiteral("COLOR"), QStringLiteral("#445566"),
                                                        QStringLiteral("7d3c5e8a-0000-4000-8000-000000000001"));
    const auto read = engine().get_workspace(*created.id);
    ASSERT_TRUE(read);
    // Compares the record create_workspace returned with the one stored, including the id and both
    // timestamps. The checks below then pin the values themselves, since the two records could
    // agree and both be wrong.
    EXPECT_EQ(*read, created);
    EXPECT_EQ(read->name, QStringLiteral("Studio"));
    EXPECT_EQ(read->description, QStringLiteral("Paint"));
    EXPECT_EQ(read->icon, QStringLiteral("palette"));
    EXPECT_EQ(read->color, QStringLiteral("#112233"));
    EXPECT_EQ(read->wallpaper_type, QStringLiteral("COLOR"));
    EXPECT_EQ(read->wallpaper_value, QStringLiteral("#445566"));
    EXPECT_EQ(read->uuid, QStringLiteral("7d3c5e8a-0000-4000-8000-000000000001"));
    EXPECT_FALSE(read->is_active);
    EXPECT_EQ(read->display_order, 1);
    EXPECT_TRUE(read->created_at.has_value());
    EXPECT_TRUE(read->updated_at.has_value());

    // An id without a row, zero and negative ones included, is an ordinary empty answer and not an
    // exception.
    for (const qint64 id : {qint64(999), qint64(0), qint64(-1)})
        EXPECT_EQ(engine().get_workspace(id), std::nullopt) << id;
}

TEST_F(EngineWorkspaces, GetWorkspaceByUuidComparesExactly)
{
    addWorkspace(1, QStringLiteral("Home"));
    // Replaces the uuid-1 written by addWorkspace with a text in mixed case, so that the lookup's
    // treatment of case can show. The lookup also takes blanks literally, although
    // create_workspace trims a uuid before storing it.
    exec(QStringLiteral("UPDATE workspaces SET uuid = 'abc-DEF' WHERE id = 1"));

    struct Case
    {
        const char *label;
        QString uuid;
        bool found;
    } const cases[] = {
        {"exact", QStringLiteral("abc-DEF"), true},
        {"other case", QStringLiteral("ABC-DEF"), false},
        {"blanks around", QStringLiteral(" abc-DEF "), false},
        {"blanks only", QStringLiteral("   "), false},
        {"empty", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(engine().get_workspace_by_uuid(c.uuid).has_value(), c.found);
    }
}

TEST_F(EngineWorkspaces, EmptyUuidOpensNoConnection)
{
    // A folder where the database file was: every connection now fails.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(m_path + suffix);
    // The files had to be removed first, as a directory cannot be made where a file exists. SQLite
    // cannot open a directory as a database.
    ASSERT_TRUE(QDir().mkpath(m_path));

    EXPECT_EQ(engine().get_workspace_by_uuid(QString()), std::nullopt);
    // The counter-check for the line above: a non-empty uuid does reach the database and fails, so
    // the empty result for the empty uuid can only come from an early return.
    EXPECT_THROW(engine().get_workspace_by_uuid(QStringLiteral("x")), DatabaseError);
    EXPECT_THROW(engine().list_workspaces(), DatabaseError) << "a failed read is no empty list";
    EXPECT_THROW(engine().workspace_names(), DatabaseError);
}

TEST_F(EngineWorkspaces, ListWorkspacesByDisplayOrder)
{
    EXPECT_TRUE(engine().list_workspaces().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 0) << "listing creates nothing";

    addWorkspace(1, QStringLiteral("B"), 2);
    addWorkspace(2, QStringLiteral("C"), 0);
    addWorkspace(3, QStringLiteral("A"), 1);
    addWorkspace(4, QStringLiteral("D"), 0);
    const QList<Workspace> listed = engine().list_workspaces();
    ASSERT_EQ(listed.size(), 4);
    QList<qint64> orders;
    for (const Workspace &ws : listed)
        orders.append(ws.display_order);
    // Two workspaces share order 0 and nothing decides which of them comes first. So the orders
    // are compared as a whole, but names are checked just at positions 2 and 3, where the order
    // value is unique.
    EXPECT_EQ(orders, (QList<qint64>{0, 0, 1, 2}));
    EXPECT_EQ(listed[2].name, QStringLiteral("A"));
    EXPECT_EQ(listed[3].name, QStringLiteral("B"));
}

// Every field of a record as text, a null string told apart from an empty
// one and a moment from a text, so two lists compare field for field.
QStringList fieldsOf(const Workspace &ws)
{
    // QString's == takes a null and an empty string as equal, so comparing records directly would
    // miss a NULL column read as ''. Here they become <null> and '' in quotes, and the quotes also
    // make a value of blanks visible.
    const auto text = [](const QString &value) {
        return value.isNull() ? QStringLiteral("<null>") : QStringLiteral("'%1'").arg(value);
    };
    // A timestamp holds either a QDateTime or the text itself. The leading word keeps the two
    // apart even when their characters agree, and the form is written to the millisecond, so a
    // difference below that does not show here.
    const auto moment = [&text](const std::optional<kestrune::core::Timestamp> &value) {
        if (!value)
            return QStringLiteral("<none>");
        if (const auto *at = std::get_if<QDateTime>(&*value))
            return QStringLiteral("moment ") + at->toString(Qt::ISODateWithMs);
        return QStringLiteral("text ") + text(std::get<QString>(*value));
    };
    return {ws.id ? QString::number(*ws.id) : QStringLiteral("<no id>"),
            text(ws.uuid),
            text(ws.name),
            text(ws.description),
            text(ws.icon),
            text(ws.color),
            ws.is_active ? QStringLiteral("active") : QStringLiteral("inactive"),
            QString::number(ws.display_order),
            text(ws.wallpaper_type),
            text(ws.wallpaper_value),
            moment(ws.created_at),
            moment(ws.updated_at)};
}

// One line per record, which a failure prints readably.
std::vector<std::string> fieldsOf(const QList<Workspace> &workspaces)
{
    std::vector<std::string> all;
    for (const Workspace &ws : workspaces)
        all.push_back(fieldsOf(ws).join(QStringLiteral(" | ")).toStdString());
    return all;
}

TEST_F(EngineWorkspaces, TheListGivesTheRecordsOfTheRowReadingInTheSameOrder)
{
    // The list reads its rows by position; each record must be the one the
    // by-name conversion of a full row makes of the same row.
    const auto byRows = [this] {
        QList<Workspace> workspaces;
        // The sort has no second key, so for workspaces with equal display_order the comparison
        // also holds the list to the order SQLite gives this query.
        for (const Row &row : rows(QStringLiteral("SELECT id, uuid, name, description, icon, color, is_active, "
                                                  "display_order, wallpaper_type, wallpaper_value, created_at, "
                                                  "updated_at FROM workspaces ORDER BY display_order ASC")))
            workspaces.append(VirtualEngine::_row_to_workspace(row));
        return workspaces;
    };
    // Splices SQL text instead of binding parameters, so the cases can write NULL, 2.75 or a blob
    // literal as SQLite's own types. Both placeholders are filled by one arg call, which does not
    // search inserted text for further markers.
    const auto insert = [this](const QString &columns, const QString &values) {
        exec(QStringLiteral("INSERT INTO workspaces (%1) VALUES (%2)").arg(columns, values));
    };

    struct Case
    {
        const char *label;
        std::function<void()> fill;
        // Keeps a case from passing on two lists that are equally short because its rows were not
        // written.
        int expectedCount;
    } const cases[] = {
        {"no workspaces", [] {}, 0},
        {"names with quotes and other marks",
         [&] {
             // These names travel as bound parameters, so the quote, the SQL text, the %1 and the
             // ? must come back as plain characters. The orders 2, 1, 0 run against the ids, which
             // makes the sort matter as well.
             addWorkspace(1, QStringLiteral("It's \"mine\""), 2);
             addWorkspace(2, QStringLiteral("a'b''c; DROP TABLE workspaces; --"), 1);
             addWorkspace(3, QStringLiteral("back\\slash %1 ? \u00c4pfel \U0001F5A5\uFE0F"), 0);
         },
         3},
        {"empty and NULL fields",
         [&] {
             // The first row has NULL where the second has an empty string, field for field. Names
             // have to be unique and so differ by one blank: '' and ' '. The third row leaves the
             // text fields to their defaults and has no timestamps.
             insert(QStringLiteral("id, uuid, name, description, icon, color, wallpaper_type, wallpaper_value"),
                    QStringLiteral("1, NULL, '', NULL, NULL, NULL, NULL, NULL"));
             insert(QStringLiteral("id, uuid, name, description, icon, color, wallpaper_type, wallpaper_value"),
                    QStringLiteral("2, '', ' ', '', '', '', '', ''"));
             insert(QStringLiteral("id, name, created_at, updated_at"), QStringLiteral("3, 'untimed', NULL, NULL"));
         },
         3},
        {"defaults of the columns", [&] { insert(QStringLiteral("name"), QStringLiteral("'plain'")); }, 1},
        {"values of other types than the columns'",
         [&] {
             // SQLite accepts values that do not fit a column's declared type, such as 'yes' as a
             // flag or 2.75 as an order. Reading by position has to convert them as the row
             // conversion does. 30 February has the shape of a date but is none, which tries the
             // path where a timestamp cannot be read as a moment.
             insert(QStringLiteral("id, name, is_active, display_order, created_at, updated_at, icon"),
                    QStringLiteral("1, 'text flag', 'yes', '7', 'not a moment', '2024-02-30 10:00:00', 42"));
             insert(QStringLiteral("id, name, is_active, display_order, created_at, icon, color"),
                    QStringLiteral("2, 'real flag', 0.0, 2.75, '2024-01-02 03:04:05.123456', 1.5, x'4142'"));
             insert(QStringLiteral("id, name, is_active, display_order"), QStringLiteral("3, 'set', 9, -4"));
         },
         3},
        {"ties and gaps in the order",
         [&] {
             // The ids are 3, 6 up to 27, and the orders id % 3 run 1, 2, 0 three times over, so
             // each order value is shared by three workspaces. Row 15, made at id 5, is the active
             // one.
             for (int id = 1; id <= 9; ++id)
                 addWorkspace(id * 3, QStringLiteral("W%1").arg(id), id % 3, id == 5);
         },
         9},
        {"deleted workspaces",
         [&] {
             // The orders run from 5 down to 0 while the ids rise, so the list is the reverse of
             // the insertion. Workspace 2 is active, and deleting it moves the flag to another row
             // before the lists are compared.
             for (int id = 1; id <= 6; ++id)
                 addWorkspace(id, QStringLiteral("D%1").arg(id), 6 - id, id == 2);
             // A failed ASSERT returns from this lambda and not from the test; the loop's check of
             // the count is what can then stop it.
             ASSERT_TRUE(engine().delete_workspace(2));
             ASSERT_TRUE(engine().delete_workspace(5));
         },
         4},
        {"2 000 rows",
         [&] {
             // One transaction around the 2 000 inserts; exec would open and commit one for each
             // row.
             m_db->transaction([](Connection &conn) {
                 // The factor 7919 shares no divisor with 2000, so the orders take each value from
                 // 0 to 1999 exactly once, in scrambled sequence: i = 1 gives 1919 and i = 2 gives
                 // 1838. With no ties the expected order is unique. Every seventh description is
                 // NULL and every fifth icon is empty but not NULL, so both kinds occur in bulk;
                 // the colour is i in hex padded to six digits, #0000ff for 255.
                 for (int i = 0; i < 2000; ++i)
                     conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, description, icon, color, "
                                                 "is_active, display_order) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                  {QStringLiteral("u-%1").arg(i), QStringLiteral("Workspace %1").arg(i),
                                   i % 7 ? QVariant(QStringLiteral("about %1").arg(i)) : QVariant(),
                                   i % 5 ? QStringLiteral("code") : QString(""), QStringLiteral("#%1").arg(i, 6, 16, QChar('0')),
                                   i == 1234 ? 1 : 0, (i * 7919) % 2000});
             });
         },
         2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases reuse ids and names, which would clash with rows left by the case before.
        exec(QStringLiteral("DELETE FROM workspaces"));
        c.fill();
        const QList<Workspace> listed = engine().list_workspaces();
        ASSERT_EQ(listed.size(), c.expectedCount);
        // Run before the plain comparison because it tells null from empty and prints the
        // differing lines; the next check uses the record's own equality.
        EXPECT_EQ(fieldsOf(listed), fieldsOf(byRows()));
        EXPECT_EQ(listed, byRows());
    }
}

TEST_F(EngineWorkspaces, WorkspaceNamesLowerCaseAndExclude)
{
    // Work and WORK are two workspaces that fall together as "work" in lower case. Leaving out one
    // of them by id must therefore keep the name, since the other still holds it. The fourth name
    // shows that blanks are not trimmed and that letters beyond ASCII are lowered too.
    addWorkspace(1, QStringLiteral("Home"));
    addWorkspace(2, QStringLiteral("Work"));
    addWorkspace(3, QStringLiteral("WORK"));
    addWorkspace(4, QStringLiteral(" Äpfel "));

    struct Case
    {
        const char *label;
        std::optional<qint64> exclude;
        QSet<QString> expected;
    } const cases[] = {
        {"every name", std::nullopt, set({"home", "work", QStringLiteral(" äpfel ")})},
        {"without Home", 1, set({"work", QStringLiteral(" äpfel ")})},
        {"without Work: WORK still there", 2, set({"home", "work", QStringLiteral(" äpfel ")})},
        {"without WORK: Work still there", 3, set({"home", "work", QStringLiteral(" äpfel ")})},
        {"unknown id leaves nothing out", 99, set({"home", "work", QStringLiteral(" äpfel ")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(engine().workspace_names(c.exclude), c.expected);
    }
}

TEST_F(EngineWorkspaces, WorkspaceNamesUseTheFullLowerCaseMapping)
{
    // U+0130 lower-cases to "i" plus a combining dot under the full mapping.
    addWorkspace(1, QStringLiteral("\u0130stanbul"));
    // The result has one code point more than the name, as the first letter becomes two. A mapping
    // of one character to one character could not produce it.
    EXPECT_EQ(engine().workspace_names(), set({QStringLiteral("i\u0307stanbul")}));
}

// ---- row conversion -----------------------------------------------------------

Row selectRow(DatabaseManager &db, const QString &columns)
{
    // Selects literals without a table, so a case decides which columns the row has, something the
    // real table does not allow. Such a SELECT yields exactly one row, which makes the dereference
    // valid.
    return *db.connection([&](Connection &conn) { return conn.query_one(QStringLiteral("SELECT ") + columns); });
}

TEST_F(EngineWorkspaces, RowToWorkspaceKeepsStoredValues)
{
    // Leaves out is_active, uuid and both wallpaper columns; the cases add them as needed, so a
    // column can be absent, NULL or filled.
    const QString base = QStringLiteral("1 AS id, 'N' AS name, 'd' AS description, 'i' AS icon, 'c' AS color, "
                                        "0 AS display_order, NULL AS created_at, NULL AS updated_at, ");
    struct Case
    {
        const char *label;
        QString columns;
        std::function<void(const Workspace &)> check;
    } const cases[] = {
        {"active 5", base + QStringLiteral("5 AS is_active"), [](const Workspace &w) { EXPECT_TRUE(w.is_active); }},
        {"active 0", base + QStringLiteral("0 AS is_active"), [](const Workspace &w) { EXPECT_FALSE(w.is_active); }},
        {"active NULL", base + QStringLiteral("NULL AS is_active"),
         [](const Workspace &w) { EXPECT_FALSE(w.is_active); }},
        {"NULL uuid", base + QStringLiteral("0 AS is_active, NULL AS uuid"),
         [](const Workspace &w) { EXPECT_EQ(w.uuid, QStringLiteral("")); }},
        {"empty uuid", base + QStringLiteral("0 AS is_active, '' AS uuid"),
         [](const Workspace &w) { EXPECT_EQ(w.uuid, QStringLiteral("")); }},
        {"no wallpaper or uuid columns", base + QStringLiteral("0 AS is_active"),
         [](const Workspace &w) {
             // A column missing from the row gets a default, in contrast to the next case, where
             // the column is there and holds NULL, which is kept. A conversion that treated the
             // two alike would fail one of the cases.
             EXPECT_EQ(w.wallpaper_type, QStringLiteral("COLOR"));
             EXPECT_EQ(w.wallpaper_value, QStringLiteral("#0D0F18"));
             EXPECT_EQ(w.uuid, QStringLiteral(""));
         }},
        {"NULL wallpaper type stays NULL",
         base + QStringLiteral("0 AS is_active, NULL AS wallpaper_type, NULL AS wallpaper_value"),
         [](const Workspace &w) {
             // isNull rather than a comparison with "", which a null QString would pass just as an
             // empty one does.
             EXPECT_TRUE(w.wallpaper_type.isNull());
             EXPECT_TRUE(w.wallpaper_value.isNull());
         }},
        {"NULL text columns stay NULL",
         QStringLiteral("1 AS id, 'N' AS name, NULL AS description, NULL AS icon, NULL AS color, 0 AS is_active, "
                        "0 AS display_order, NULL AS created_at, NULL AS updated_at"),
         [](const Workspace &w) {
             EXPECT_TRUE(w.description.isNull());
             EXPECT_TRUE(w.icon.isNull());
             EXPECT_TRUE(w.color.isNull());
             EXPECT_EQ(w.created_at, std::nullopt);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.check(VirtualEngine::_row_to_workspace(selectRow(*m_db, c.columns)));
    }
}

TEST_F(EngineWorkspaces, RowWithoutARequiredColumnFails)
{
    // The row lacks display_order. It also lacks uuid and the wallpaper columns, but the test
    // above shows that these may be absent, so the exception comes from display_order.
    const QString row = QStringLiteral("1 AS id, 'N' AS name, 'd' AS description, 'i' AS icon, 'c' AS color, "
                                       "0 AS is_active, NULL AS created_at, NULL AS updated_at");
    EXPECT_THROW(VirtualEngine::_row_to_workspace(selectRow(*m_db, row)), DatabaseError);
}

// ---- create ----------------------------------------------------------------

TEST_F(EngineWorkspaces, CreateTrimsAndPlacesAfterTheOthers)
{
    const Workspace first = engine().create_workspace(QStringLiteral("  Home \t"), QStringLiteral(" notes  "));
    EXPECT_EQ(first.name, QStringLiteral("Home"));
    EXPECT_EQ(first.description, QStringLiteral("notes"));
    EXPECT_EQ(first.display_order, 1) << "the first workspace of an empty table";
    EXPECT_FALSE(first.is_active);
    EXPECT_TRUE(kestrune::core::is_canonical_uuid(first.uuid)) << first.uuid.toStdString();
    EXPECT_EQ(first.icon, QStringLiteral("workspace_default"));
    EXPECT_EQ(first.color, QStringLiteral("#4A90E2"));
    EXPECT_EQ(first.wallpaper_type, QStringLiteral("COLOR"));
    EXPECT_EQ(first.wallpaper_value, QStringLiteral("#0D0F18"));

    // The next workspace gets 5, one above the largest order in the table. Counting the rows would
    // have given 2.
    exec(QStringLiteral("UPDATE workspaces SET display_order = 4"));
    EXPECT_EQ(engine().create_workspace(QStringLiteral("Next")).display_order, 5);
}

TEST_F(EngineWorkspaces, CreateTakesAGivenUuidTrimmedOrMakesOne)
{
    // A uuid of blanks counts as none given, and one is generated. The uuid is the last parameter,
    // so the ones before it are spelled out with the values the previous test sees when they are
    // left out.
    const Workspace blank = engine().create_workspace(QStringLiteral("A"), {}, QStringLiteral("workspace_default"),
                                                      QStringLiteral("#4A90E2"), QStringLiteral("COLOR"),
                                                      QStringLiteral("#0D0F18"), QStringLiteral("   "));
    EXPECT_TRUE(kestrune::core::is_canonical_uuid(blank.uuid));
    const Workspace given = engine().create_workspace(QStringLiteral("B"), {}, QStringLiteral("workspace_default"),
                                                      QStringLiteral("#4A90E2"), QStringLiteral("COLOR"),
                                                      QStringLiteral("#0D0F18"), QStringLiteral("  my-uuid "));
    // A given uuid is trimmed but its form is not checked: this one is not canonical and is kept.
    EXPECT_EQ(given.uuid, QStringLiteral("my-uuid"));
    EXPECT_NE(engine().create_workspace(QStringLiteral("C")).uuid, blank.uuid);
}

TEST_F(EngineWorkspaces, CreateClashesFailOnTheUniqueConstraint)
{
    // A blank name is accepted on creation and stored as an empty string, whereas rename_workspace
    // refuses one. It is then a name like others, so a second blank one clashes with it.
    const Workspace blank = engine().create_workspace(QStringLiteral("   "));
    EXPECT_EQ(blank.name, QStringLiteral(""));
    try {
        engine().create_workspace(QStringLiteral(""));
        FAIL() << "a second blank name must clash";
    } catch (const DatabaseError &error) {
        // SQLite's extended result codes keep the primary code in the low byte. A unique violation
        // is 2067, and 2067 & 0xff is 19, which is SQLITE_CONSTRAINT. The mask makes the check
        // hold for either kind of code.
        EXPECT_EQ(error.code() & 0xff, SQLITE_CONSTRAINT);
    }
    EXPECT_THROW(engine().create_workspace(QStringLiteral("Other"), {}, QStringLiteral("workspace_default"),
                                           QStringLiteral("#4A90E2"), QStringLiteral("COLOR"),
                                           QStringLiteral("#0D0F18"), blank.uuid),
                 DatabaseError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 1);
    EXPECT_EQ(engine().create_workspace(QStringLiteral("home")).name, QStringLiteral("home"));
    EXPECT_NO_THROW(engine().create_workspace(QStringLiteral("Home"))) << "names are compared case-sensitively";
}

// ---- active workspace ---------------------------------------------------------

TEST_F(EngineWorkspaces, ActiveWorkspaceOnAnEmptyTableIsTheInactiveFallback)
{
    // On an empty table this read also writes: it creates a workspace and returns it without
    // making it active.
    const Workspace admin = engine().get_active_workspace();
    EXPECT_EQ(admin.name, QStringLiteral("Admin"));
    EXPECT_EQ(admin.description, QStringLiteral("Primary admin workspace"));
    EXPECT_EQ(admin.icon, QStringLiteral("admin_shield"));
    EXPECT_EQ(admin.color, QStringLiteral("#4A90E2"));
    EXPECT_EQ(admin.wallpaper_type, QStringLiteral("COLOR"));
    EXPECT_EQ(admin.wallpaper_value, QStringLiteral("#0D0F18"));
    EXPECT_EQ(admin.display_order, 1);
    EXPECT_FALSE(admin.is_active);

    // The row is still inactive, so this call finds it as the first by order. The same id and the
    // count of 1 show that no second one is made.
    EXPECT_EQ(engine().get_active_workspace().id, admin.id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 1);
}

TEST_F(EngineWorkspaces, ActiveWorkspaceFallsBackToTheFirstByOrder)
{
    addWorkspace(1, QStringLiteral("A"), 3);
    addWorkspace(2, QStringLiteral("B"), 1);
    addWorkspace(3, QStringLiteral("C"), 2);
    EXPECT_EQ(engine().get_active_workspace().id, 2);
    EXPECT_TRUE(activeIds().isEmpty()) << "the fallback is not made active";

    // Workspace 3 has order 2 and comes after workspace 2 with order 1, so the flag outranks the
    // order.
    exec(QStringLiteral("UPDATE workspaces SET is_active = 1 WHERE id = 3"));
    EXPECT_EQ(engine().get_active_workspace().id, 3);
}

TEST_F(EngineWorkspaces, SetActiveLeavesExactlyTheChosenOne)
{
    addWorkspace(1, QStringLiteral("A"), 0, true);
    addWorkspace(2, QStringLiteral("B"), 1);
    engine().set_active_workspace(2);
    EXPECT_EQ(activeIds(), (QList<qint64>{2}));
    // With an unknown id the old flag is cleared and no other is set. get_active_workspace then
    // has to use its fallback, so callers should pass an id that exists.
    engine().set_active_workspace(42);
    EXPECT_TRUE(activeIds().isEmpty());
}

TEST_F(EngineWorkspaces, UpdateWallpaperReportsWhetherARowChanged)
{
    addWorkspace(1, QStringLiteral("A"));
    EXPECT_TRUE(engine().update_workspace_wallpaper(1, QStringLiteral("COLOR"), QStringLiteral("#123456")));
    const Workspace ws = *engine().get_workspace(1);
    EXPECT_EQ(ws.wallpaper_type, QStringLiteral("COLOR"));
    EXPECT_EQ(ws.wallpaper_value, QStringLiteral("#123456"));
    EXPECT_FALSE(engine().update_workspace_wallpaper(2, QStringLiteral("COLOR"), QStringLiteral("#123456")));
}

TEST_F(EngineWorkspaces, WallpapersAreStoredInTheirOneForm)
{
    // A program picture picked from any folder is stored by its bare name;
    // the type is stored as given.
    const QString picked = QStringLiteral("/x/Wallpapers/kestrune_aurora.jpg");
    // The type is in lower case here and in upper case below; both lead to the same stored value,
    // so its spelling does not decide whether the path is shortened.
    const Workspace created = engine().create_workspace(QStringLiteral("A"), {}, QStringLiteral("workspace_default"),
                                                        QStringLiteral("#4A90E2"), QStringLiteral("image"), picked);
    EXPECT_EQ(created.wallpaper_type, QStringLiteral("image"));
    EXPECT_EQ(created.wallpaper_value, QStringLiteral("builtin://kestrune_aurora.jpg"));

    EXPECT_TRUE(engine().update_workspace_wallpaper(*created.id, QStringLiteral("IMAGE"), picked));
    EXPECT_EQ(engine().get_workspace(*created.id)->wallpaper_value, QStringLiteral("builtin://kestrune_aurora.jpg"));

    // This path comes back whole, folder included, unlike the one above, which lost its folder.
    const QString own = QStringLiteral("/home/me/Pictures/beach.jpg");
    EXPECT_TRUE(engine().update_workspace_wallpaper(*created.id, QStringLiteral("IMAGE"), own));
    EXPECT_EQ(engine().get_workspace(*created.id)->wallpaper_value, own);
}

// ---- reorder ---------------------------------------------------------------

TEST_F(EngineWorkspaces, ReorderTakesValidIdsFirstThenTheRest)
{
    struct Case
    {
        const char *label;
        // Entries are variants because the list may hold things that are no ids. In the first case
        // 3 is taken, the second 3 is a repeat, 99 has no row, "x" is no number and 1 is taken;
        // workspace 2 was not named and follows, giving 3, 1, 2. In the last case, a true read as
        // 1 would have put workspace 1 first.
        QVariantList request;
        QList<qint64> expected;
    } const cases[] = {
        {"repeat, unknown and non-number skipped",
         {3, 3, 99, QStringLiteral("x"), 1},
         {3, 1, 2}},
        {"empty list renumbers", {}, {1, 2, 3}},
        {"decimal text with blanks", {QStringLiteral(" 2 "), QStringLiteral("+3")}, {2, 3, 1}},
        {"fraction cut toward zero", {2.9}, {2, 1, 3}},
        {"booleans, null and other digits are no ids",
         {true, QVariant(), QStringLiteral("\u0663"), 3},
         {3, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("DELETE FROM workspaces"));
        // Orders with gaps of ten, so the 0, 1, 2 expected below must have been written anew. That
        // holds for the empty request too, which keeps the sequence but closes the gaps.
        addWorkspace(1, QStringLiteral("A"), 10);
        addWorkspace(2, QStringLiteral("B"), 20);
        addWorkspace(3, QStringLiteral("C"), 30);
        EXPECT_TRUE(engine().reorder_workspaces(c.request));
        EXPECT_EQ(idsInDisplayOrder(), c.expected);
        QList<qint64> orders;
        for (const Workspace &ws : engine().list_workspaces())
            orders.append(ws.display_order);
        EXPECT_EQ(orders, (QList<qint64>{0, 1, 2}));
    }
}

TEST_F(EngineWorkspaces, ReorderWithoutWorkspacesDoesNothing)
{
    // Returns false and leaves the table empty, while get_active_workspace creates a workspace in
    // the same situation.
    EXPECT_FALSE(engine().reorder_workspaces(QList<qint64>{1, 2}));
    EXPECT_FALSE(engine().reorder_workspaces());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 0);
}

// ---- start-up --------------------------------------------------------------

TEST_F(EngineWorkspaces, StartupChoiceIsAppliedOrReset)
{
    // The stored id is trimmed for the lookup, but its text is left alone when the choice applies:
    // " 7 " finds workspace 7 and stays " 7 ". If the text is a number that names no workspace,
    // both settings are reset to last_used and an empty id. A text that is no number, or a mode
    // that is not exactly "specific", leaves the settings untouched. In these cases the active
    // workspace 1 is shown.
    struct Case
    {
        const char *label;
        QString mode;
        QString id;
        bool sevenExists;
        qint64 expectedId;
        QString expectedMode;
        QString expectedStoredId;
    } const cases[] = {
        {"specific and present", "specific", " 7 ", true, 7, "specific", " 7 "},
        {"specific but gone", "specific", " 7 ", false, 1, "last_used", ""},
        {"id with a letter", "specific", "7a", true, 1, "specific", "7a"},
        {"empty id", "specific", "", true, 1, "specific", ""},
        {"other digits are not digits here", "specific", QStringLiteral("\u0667"), true, 1, "specific",
         QStringLiteral("\u0667")},
        {"too many digits names nothing", "specific", "99999999999999999999999", true, 1, "last_used", ""},
        {"mode in other case", "Specific", "7", true, 1, "Specific", "7"},
        {"mode with a blank", "specific ", "7", true, 1, "specific ", "7"},
        {"last used", "last_used", "7", true, 1, "last_used", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("DELETE FROM workspaces"));
        addWorkspace(1, QStringLiteral("One"), 0, true);
        if (c.sevenExists)
            addWorkspace(7, QStringLiteral("Seven"), 1);
        // Both settings are written anew for each case, because a case that resets them would
        // otherwise decide the next one.
        m_db->set_setting(QStringLiteral("startup_workspace_mode"), c.mode);
        m_db->set_setting(QStringLiteral("startup_workspace_id"), c.id);

        const Workspace shown = engine().resolve_startup_workspace();
        EXPECT_EQ(shown.id, c.expectedId);
        // The chosen workspace is also made the active one in the table, and workspace 1 loses the
        // flag it was given above.
        EXPECT_EQ(activeIds(), (QList<qint64>{c.expectedId}));
        EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_mode")), c.expectedMode);
        EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_id")), c.expectedStoredId);
    }
}

TEST_F(EngineWorkspaces, StartupWithoutSettingsShowsTheActiveOne)
{
    addWorkspace(1, QStringLiteral("One"), 0);
    addWorkspace(2, QStringLiteral("Two"), 1, true);
    EXPECT_EQ(engine().resolve_startup_workspace().id, 2);
    // Asking for the start-up workspace does not write default settings as a side effect.
    EXPECT_TRUE(settingKeys().isEmpty());
}

// ---- rename ----------------------------------------------------------------

TEST_F(EngineWorkspaces, RenameTrimsAndRefusesBlankNames)
{
    addWorkspace(1, QStringLiteral("Old"));
    addWorkspace(2, QStringLiteral("Taken"));

    EXPECT_FALSE(engine().rename_workspace(1, QStringLiteral(" \t ")));
    EXPECT_EQ(engine().get_workspace(1)->name, QStringLiteral("Old"));

    EXPECT_TRUE(engine().rename_workspace(1, QStringLiteral("  New ")));
    EXPECT_EQ(engine().get_workspace(1)->name, QStringLiteral("New"));
    // The result says whether a row with this id was found, not whether the text changed. The
    // unknown id below gives false.
    EXPECT_TRUE(engine().rename_workspace(1, QStringLiteral("New"))) << "same name still touches the row";
    EXPECT_FALSE(engine().rename_workspace(99, QStringLiteral("Ghost")));
    EXPECT_THROW(engine().rename_workspace(1, QStringLiteral("Taken")), DatabaseError);
    EXPECT_EQ(engine().get_workspace(1)->name, QStringLiteral("New"));
}

// ---- deletion --------------------------------------------------------------

TEST_F(EngineWorkspaces, TheLastWorkspaceIsNeverDeleted)
{
    addWorkspace(1, QStringLiteral("Only"), 0, true);
    // The shortcut and the key are what a deletion would remove, so finding them afterwards shows
    // that the refusal comes before the cleaning.
    addItem(1, QStringLiteral("workspace://1"));
    m_db->set_setting(QStringLiteral("ws_seeded_1"), QStringLiteral("1"));

    LogCapture log;
    EXPECT_FALSE(engine().delete_workspace(1));
    EXPECT_EQ(log.count("kestrune.core.engine", QtWarningMsg, kRefusal), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 1);
    EXPECT_EQ(targets(), QStringList{QStringLiteral("workspace://1")});
    EXPECT_EQ(settingKeys(), QStringList{QStringLiteral("ws_seeded_1")});

    exec(QStringLiteral("DELETE FROM workspaces"));
    EXPECT_FALSE(engine().delete_workspace(1)) << "nor is anything done on an empty table";
    // Two, as the capture still holds the line of the first refusal. The empty table is refused
    // with the same message.
    EXPECT_EQ(log.count("kestrune.core.engine", QtWarningMsg, kRefusal), 2);
}

TEST_F(EngineWorkspaces, DeletionMovesTheActiveFlagToTheSmallestId)
{
    struct Case
    {
        const char *label;
        QList<qint64> ids;
        // Without a value no workspace is flagged, since an empty optional compares unequal to
        // every id in the loop below.
        std::optional<qint64> active;
        qint64 deleted;
        qint64 expectedActive;
    } const cases[] = {
        {"active one deleted", {1, 2}, 1, 1, 2},
        {"other one deleted", {1, 2}, 1, 2, 1},
        {"none active, first deleted", {1, 2, 3}, std::nullopt, 1, 2},
        {"none active, middle deleted", {1, 2, 3}, std::nullopt, 2, 1},
        {"none active, last deleted", {1, 2, 3}, std::nullopt, 3, 1},
        {"smallest id, not first in order", {4, 5, 6}, 6, 6, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("DELETE FROM workspaces"));
        // Orders count down, so smallest id and first in order are different workspaces. For ids
        // 4, 5 and 6 the orders are 10, 9 and 8; once 6 is deleted, 5 is first in order, yet 4 has
        // to become active.
        qint64 order = 10;
        for (const qint64 id : c.ids)
            addWorkspace(id, QStringLiteral("W%1").arg(id), order--, c.active == id);
        EXPECT_TRUE(engine().delete_workspace(c.deleted));
        EXPECT_EQ(engine().get_workspace(c.deleted), std::nullopt);
        EXPECT_EQ(activeIds(), (QList<qint64>{c.expectedActive}));
    }
}

TEST_F(EngineWorkspaces, DeletionTakesEverythingThatBelongsToOrPointsAtTheWorkspace)
{
    addWorkspace(2, QStringLiteral("Two"), 0, true);
    addWorkspace(5, QStringLiteral("Five"), 1);
    // Workspace 50 begins with the digit of the deleted 5, so matching a target or a key by its
    // beginning would take things of 50 as well.
    addWorkspace(50, QStringLiteral("Fifty"), 2);
    // Folder 9 lies inside folder 8, so the deletion has to reach nested folders and the shortcuts
    // to them. Folder 12 belongs to workspace 50 and has to stay.
    exec(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, parent_id, name) VALUES (8, 5, NULL, 'Top')"));
    exec(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, parent_id, name) VALUES (9, 5, 8, 'Sub')"));
    exec(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, parent_id, name) VALUES (12, 50, NULL, 'Keep')"));
    exec(QStringLiteral("INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, ctime) "
                        "VALUES (1, '/data/a.txt', 'a.txt', 'txt', 1, 0, 0)"));
    // The same file is linked in three folders. The links in 8 and 9 go with their folders and the
    // one in 12 is the single link counted below, while the file's own entry is untouched.
    exec(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (8, 1), (9, 1), (12, 1)"));
    exec(QStringLiteral("INSERT INTO smart_rules (virtual_folder_id, field, operator, value) "
                        "VALUES (8, 'extension', 'EQUALS', 'txt')"));

    for (const char *target : {"virtual://9", "virtual://8", "workspace://5", "workspace://50", "virtual://12",
                               "Workspace://5", "workspace://5 "})
        addItem(2, QString::fromLatin1(target));
    // Items inside workspace 5 go with it whatever they point at, so this one is removed although
    // its target is a plain path.
    addItem(5, QStringLiteral("/data/a.txt"));
    addItem(5, QStringLiteral("workspace://5"));

    for (const char *key : {"ws_seeded_5", "ws_sort_by_5", "ws_auto_sort_5", "ws_seeded_50", "ws_sort_by_50",
                            "ws_auto_sort_50"})
        m_db->set_setting(QString::fromLatin1(key), QStringLiteral("1"));
    m_db->set_setting(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    // The blanks matter: the deletion has to recognise " 5 " as the choice of workspace 5, just as
    // the start-up does when it reads it.
    m_db->set_setting(QStringLiteral("startup_workspace_id"), QStringLiteral(" 5 "));

    EXPECT_TRUE(engine().delete_workspace(5));

    EXPECT_EQ(targets(), (QStringList{QStringLiteral("workspace://50"), QStringLiteral("virtual://12"),
                                      QStringLiteral("Workspace://5"), QStringLiteral("workspace://5 ")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM virtual_folders WHERE id IN (8, 9)")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM virtual_folder_items")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM smart_rules")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM indexed_files")), 1) << "linked entries stay";
    // The two start-up keys remain as rows and just their values are reset, while the three keys
    // of workspace 5 are removed.
    EXPECT_EQ(settingKeys(), (QStringList{QStringLiteral("startup_workspace_id"),
                                          QStringLiteral("startup_workspace_mode"), QStringLiteral("ws_auto_sort_50"),
                                          QStringLiteral("ws_seeded_50"), QStringLiteral("ws_sort_by_50")}));
    // Read through the manager: the block's end dropped its settings cache.
    EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_mode")), QStringLiteral("last_used"));
    EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_id")), QStringLiteral(""));
    EXPECT_EQ(activeIds(), (QList<qint64>{2}));
}

TEST_F(EngineWorkspaces, DeletionLeavesAStartupChoiceOfAnotherWorkspace)
{
    addWorkspace(5, QStringLiteral("Five"), 0, true);
    addWorkspace(50, QStringLiteral("Fifty"), 1);
    m_db->set_setting(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    // A choice of 50 must not be taken for the deleted 5, so the setting is compared as a whole
    // number and not by its beginning.
    m_db->set_setting(QStringLiteral("startup_workspace_id"), QStringLiteral("50"));
    EXPECT_TRUE(engine().delete_workspace(5));
    EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_mode")), QStringLiteral("specific"));
    EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_id")), QStringLiteral("50"));
}

TEST_F(EngineWorkspaces, DeletingAnUnknownIdStillClearsItsShortcutsAndKeys)
{
    // Two workspaces are needed, or the refusal to delete the last one would step in before the
    // cleaning. Neither is active, so the check of the flag below can show that it is set.
    addWorkspace(1, QStringLiteral("One"));
    addWorkspace(2, QStringLiteral("Two"));
    addItem(1, QStringLiteral("workspace://77"));
    m_db->set_setting(QStringLiteral("ws_sort_by_77"), QStringLiteral("name"));
    m_db->set_setting(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    m_db->set_setting(QStringLiteral("startup_workspace_id"), QStringLiteral("77"));

    // True although no workspace row was removed: here the result means that the deletion ran, in
    // contrast to rename_workspace, which answers false for an unknown id.
    EXPECT_TRUE(engine().delete_workspace(77));
    EXPECT_TRUE(targets().isEmpty());
    EXPECT_EQ(m_db->get_setting(QStringLiteral("ws_sort_by_77")), std::nullopt);
    EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_mode")), QStringLiteral("last_used"));
    EXPECT_EQ(activeIds(), (QList<qint64>{1})) << "no workspace was active, so the smallest id is now";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 2);
}

TEST_F(EngineWorkspaces, AFailedDeletionLeavesEverythingAsItWas)
{
    addWorkspace(1, QStringLiteral("One"), 0, true);
    addWorkspace(5, QStringLiteral("Five"), 1);
    addItem(1, QStringLiteral("workspace://5"));
    m_db->set_setting(QStringLiteral("ws_seeded_5"), QStringLiteral("1"));
    m_db->set_setting(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    m_db->set_setting(QStringLiteral("startup_workspace_id"), QStringLiteral("5"));
    // The workspace row itself refuses to go, after the shortcuts and keys
    // were already removed inside the block.
    m_db->connection([](Connection &conn) {
        // ABORT in SQLite undoes the failing statement and leaves earlier ones of the transaction
        // in place. The shortcut and the key therefore come back only if the whole transaction is
        // rolled back, which is what this test is about. The trigger is limited to id 5.
        conn.execute_script(QStringLiteral("CREATE TRIGGER keep_five BEFORE DELETE ON workspaces WHEN OLD.id = 5 "
                                           "BEGIN SELECT RAISE(ABORT, 'kept'); END;"));
    });

    LogCapture log;
    EXPECT_THROW(engine().delete_workspace(5), DatabaseError);
    // Exactly one line, so the error passes through a single rollback on its way out.
    EXPECT_EQ(log.count("kestrune.core.database", QtCriticalMsg, kRollbackLine), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 2);
    EXPECT_EQ(targets(), QStringList{QStringLiteral("workspace://5")});
    EXPECT_EQ(m_db->get_setting(QStringLiteral("ws_seeded_5")), QStringLiteral("1"));
    EXPECT_EQ(m_db->get_setting(QStringLiteral("startup_workspace_id")), QStringLiteral("5"));
    EXPECT_EQ(activeIds(), (QList<qint64>{1}));
}

TEST_F(EngineWorkspaces, AFailedCreationWritesNothing)
{
    m_db->connection([](Connection &conn) {
        // The trigger fires after the insert, when the row is already in the table, so the empty
        // table below shows that the row was taken back.
        conn.execute_script(QStringLiteral("CREATE TRIGGER no_new AFTER INSERT ON workspaces "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    });
    LogCapture log;
    EXPECT_THROW(engine().create_workspace(QStringLiteral("New")), DatabaseError);
    EXPECT_EQ(log.count("kestrune.core.database", QtCriticalMsg, kRollbackLine), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM workspaces")), 0);
}

TEST_F(EngineWorkspaces, EnginesShareNothingButTheManager)
{
    // The engine is const and still creates a workspace: what it changes lies behind the shared
    // manager. The copy made before the write sees the new row for the same reason.
    const VirtualEngine first(m_db);
    VirtualEngine copy = first;
    first.create_workspace(QStringLiteral("Seen"));
    EXPECT_EQ(copy.list_workspaces().size(), 1);
    EXPECT_EQ(copy.db(), m_db);
}

TEST_F(EngineWorkspaces, IconAndColourChangeOnlyTheirOwnRow)
{
    addWorkspace(1, QStringLiteral("A"));
    addWorkspace(2, QStringLiteral("B"));
    EXPECT_TRUE(engine().update_workspace_icon_and_color(2, QStringLiteral("star"), QStringLiteral("#ABCDEF")));
    // No workspace 3 exists, so nothing is written and the answer is false.
    EXPECT_FALSE(engine().update_workspace_icon_and_color(3, QStringLiteral("star"), QStringLiteral("#ABCDEF")));
    const Workspace changed = *engine().get_workspace(2);
    EXPECT_EQ(changed.icon, QStringLiteral("star"));
    EXPECT_EQ(changed.color, QStringLiteral("#ABCDEF"));
    const Workspace other = *engine().get_workspace(1);
    EXPECT_NE(other.icon, QStringLiteral("star"));
    EXPECT_NE(other.color, QStringLiteral("#ABCDEF"));
}

TEST_F(EngineWorkspaces, RepairGivesOnlyTheOldFolderGlyphTheDesktopOne)
{
    const QString desktop = QString::fromUtf8("\U0001F5A5\uFE0F");
    struct Case
    {
        QString stored;
        QString repaired;
    };
    // The repair compares the icon as a whole. A trailing blank or the open-folder glyph U+1F4C2
    // is enough to keep a value, and an icon that already is the desktop glyph stays as it is, so
    // running the repair again does no harm.
    const QList<Case> cases = {
        {QString::fromUtf8("\U0001F4C1"), desktop},
        // The folder glyph inside a longer text, or in another form, stays.
        {QString::fromUtf8("\U0001F4C1 "), QString::fromUtf8("\U0001F4C1 ")},
        {QString::fromUtf8("\U0001F4C2"), QString::fromUtf8("\U0001F4C2")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {desktop, desktop},
    };
    for (int i = 0; i < cases.size(); ++i) {
        addWorkspace(i + 1, QStringLiteral("W%1").arg(i));
        // The icon is set by a separate update because addWorkspace does not write that column.
        // Row i + 1 belongs to case i, as ids start at 1.
        exec(QStringLiteral("UPDATE workspaces SET icon = ? WHERE id = ?"), {cases[i].stored, i + 1});
    }
    // Called once after the rows are in place, since it takes no id and goes over the stored
    // workspaces.
    engine().repair_workspace_icons();
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(engine().get_workspace(i + 1)->icon, cases[i].repaired) << i;
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

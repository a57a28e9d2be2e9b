/*
 * Exercises the file change history that VirtualEngine keeps in the file_change_events table:
 * recording with pruning, listing, path look-ups, bulk storing, resolving, marking read, clearing
 * and rewriting. Each test works on its own database file, puts rows in through the engine or by
 * plain SQL, calls the engine, and then checks the result both by return value and by reading the
 * table. The engine objects are short-lived and share nothing but the DatabaseManager, so whatever
 * one call leaves for the next has to be in the database. Expected ids are written out as numbers
 * in several tests and depend on the order in which rows are inserted. Path matching is checked
 * under mac, windows and linux profiles because the case rule follows the active profile.
 */
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/logs/sql_statement_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::FileChangeEvent;
using kestrune::core::Row;
using kestrune::core::VirtualEngine;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using Json = nlohmann::ordered_json;

namespace {

// Collects the database layer's log lines.
class LogCapture
{
public:
    // Clearing comes first because s_lines is shared by all instances and still holds the lines of
    // an earlier capture.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler that was installed before, so captures have to end in the reverse
    // order of their creation.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    // Counts captured lines that begin with the prefix, so text a message adds after it does not
    // matter.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : s_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    // Qt takes a plain function pointer as message handler, so this has to be static and cannot
    // reach an instance. Messages of other categories are dropped while a capture is active; they
    // are not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (QString::fromUtf8(context.category).startsWith(QStringLiteral("kestrune.core.")))
            s_lines.append(message);
    }

    // Static because handle() has no object to store into. Two captures alive at once would
    // therefore write into the same list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A real database file with an empty history.
class EngineHistory : public ::testing::Test
{
protected:
    // Runs before every test, and since the history starts empty, the first row inserted gets id
    // 1. Tests that name ids as numbers count from there.
    void SetUp() override
    {
        m_db = std::make_shared<DatabaseManager>(kestrune::test::makeTempDir(QStringLiteral("history"))
                                                 + QStringLiteral("/kestrune.db"));
    }

    // Builds a new engine on every call over the shared manager. A test that calls engine() twice
    // therefore also shows that the result of the first call was stored and not just remembered by
    // the object.
    VirtualEngine engine() const { return VirtualEngine(m_db); }

    // Runs one statement in its own transaction, so its effect is committed before the next engine
    // call.
    void exec(const QString &sql, const QVariantList &params = {}) const
    {
        m_db->transaction([&](Connection &conn) { conn.execute(sql, params); });
    }

    // The result row is dereferenced without a check, so the query must yield one. The aggregates
    // used here, such as COUNT and MIN, give a row even when no entry matches.
    qint64 scalar(const QString &sql, const QVariantList &params = {}) const
    {
        return m_db->connection([&](Connection &conn) { return conn.query_one(sql, params)->at(0).toLongLong(); });
    }

    // Gives the first column of every row. Tests that need several columns join them in SQL with
    // ||.
    QStringList texts(const QString &sql, const QVariantList &params = {}) const
    {
        QStringList all;
        m_db->connection([&](Connection &conn) {
            for (const Row &row : conn.query_all(sql, params))
                all.append(row.at(0).toString());
        });
        return all;
    }

    // Rows written directly, in one write block, the way an older run (or
    // resolutions since the last insert) left them.
    void seed(int count, const QString &kind, bool resolved, bool read = false) const
    {
        m_db->transaction([&](Connection &conn) {
            for (int i = 0; i < count; ++i) {
                conn.execute(QStringLiteral("INSERT INTO file_change_events (kind, old_path, is_resolved, is_read) "
                                            "VALUES (?, ?, ?, ?)"),
                             {kind, QStringLiteral("/seed/%1").arg(i), resolved ? 1 : 0, read ? 1 : 0});
            }
        });
    }

    // The details of SQLite's plan for one statement, joined by ";".
    QString queryPlan(const QString &statement) const
    {
        QStringList details;
        m_db->connection([&](Connection &conn) {
            for (const Row &row : conn.query_all(QStringLiteral("EXPLAIN QUERY PLAN ") + statement,
                                                 QVariantList(statement.count(u'?'), QStringLiteral("/x"))))
                details.append(row.value(u"detail").toString());
        });
        return details.join(u';');
    }

    // Compares with exactly 0, and settledCount() with exactly 1. A row whose is_resolved is 7 is
    // counted by neither.
    qint64 openCount() const { return scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE is_resolved = 0")); }
    qint64 settledCount() const { return scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE is_resolved = 1")); }

    std::shared_ptr<DatabaseManager> m_db;
};

// Keeps the order of the events, so a comparison of the result checks sorting as well as content.
// An event without an id shows up as -1, which matches none of the ids expected here.
QList<qint64> idsOf(const QList<FileChangeEvent> &events)
{
    QList<qint64> ids;
    for (const FileChangeEvent &event : events)
        ids.append(event.id.value_or(-1));
    return ids;
}

// ---- recording and pruning -------------------------------------------------

TEST_F(EngineHistory, RecordStoresEveryFieldAndReturnsTheNewId)
{
    // The ordered JSON type keeps insertion order, which is why the stored text below has vf_links
    // before score although the alphabet would put them the other way round.
    const Json payload = {{"vf_links", Json::array()}, {"score", 91}};
    const qint64 id = engine().record_file_change_event(
        QStringLiteral("renamed"), QStringLiteral("/a/old.txt"), QStringLiteral("/a/new.txt"), QStringLiteral("Renamed"),
        QStringLiteral("old.txt is now new.txt"), {QStringLiteral("Home")}, {QStringLiteral("Docs")}, &payload, false);
    EXPECT_GT(id, 0);

    const QList<FileChangeEvent> events = engine().list_file_change_events();
    // Stops the test on a wrong size, since first() on an empty list is not allowed.
    ASSERT_EQ(events.size(), 1);
    const FileChangeEvent &event = events.first();
    EXPECT_EQ(event.id, id);
    EXPECT_EQ(event.kind, QStringLiteral("renamed"));
    EXPECT_EQ(event.old_path, QStringLiteral("/a/old.txt"));
    EXPECT_EQ(event.new_path, QStringLiteral("/a/new.txt"));
    EXPECT_EQ(event.title, QStringLiteral("Renamed"));
    EXPECT_EQ(event.message, QStringLiteral("old.txt is now new.txt"));
    EXPECT_EQ(event.workspaces_json, QStringLiteral("[\"Home\"]"));
    EXPECT_EQ(event.virtual_folders_json, QStringLiteral("[\"Docs\"]"));
    EXPECT_EQ(event.payload_json, QStringLiteral("{\"vf_links\": [], \"score\": 91}"));
    EXPECT_FALSE(event.is_resolved);
    EXPECT_FALSE(event.is_read);
    // Has to be an ASSERT because the value is dereferenced right below.
    ASSERT_TRUE(event.created_at.has_value());
    // The stored text of the database's own time stamp, not a reformatting.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(*event.created_at)
                    .hasMatch())
        << event.created_at->toStdString();
}

// Pins the exact text of the three JSON columns: a blank after each comma and colon, no blanks
// inside the brackets, letters such as ü kept as they are, and keys in insertion order. A missing
// payload, a JSON null and an empty object all end up as {}.
TEST_F(EngineHistory, JsonColumnsUseCommaBlankColonBlankAndRawNonAscii)
{
    struct Case
    {
        const char *label;
        QStringList workspaces;
        QStringList folders;
        // Keeps "no payload" apart from "a payload that is JSON null": the first reaches the
        // engine as a null pointer, the second as a pointer to a null value.
        std::optional<Json> payload;
        QString workspacesJson;
        QString foldersJson;
        QString payloadJson;
    };
    const Case cases[] = {
        {"absent and empty", {}, {}, std::nullopt, QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral("{}")},
        {"empty payload object", {}, {}, Json::object(), QStringLiteral("[]"), QStringLiteral("[]"),
         QStringLiteral("{}")},
        {"null payload", {}, {}, Json(nullptr), QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral("{}")},
        {"non-ASCII names unescaped",
         {QStringLiteral("Büro"), QStringLiteral("私の")},
         {QStringLiteral("Privé")},
         std::nullopt,
         QStringLiteral("[\"Büro\", \"私の\"]"),
         QStringLiteral("[\"Privé\"]"),
         QStringLiteral("{}")},
        {"nested payload keeps key order",
         {},
         {},
         Json{{"z", 1}, {"a", Json::array({1, 2.5, true, nullptr})}, {"m", {{"k", "v"}}}},
         QStringLiteral("[]"),
         QStringLiteral("[]"),
         QStringLiteral("{\"z\": 1, \"a\": [1, 2.5, true, null], \"m\": {\"k\": \"v\"}}")},
        {"separators inside strings stay as written",
         {QStringLiteral("a,\nb")},
         {QStringLiteral("c: d, e")},
         Json{{"path", "/x/y \"q\"\\"}, {"tab", "\t"}},
         QStringLiteral("[\"a,\\nb\"]"),
         QStringLiteral("[\"c: d, e\"]"),
         QStringLiteral("{\"path\": \"/x/y \\\"q\\\"\\\\\", \"tab\": \"\\t\"}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Rows of earlier cases stay in the table, so each case reads back its own row by the
        // returned id. The entries are recorded as settled, but six of them are far below the
        // fifty that are kept.
        const qint64 id = engine().record_file_change_event(QStringLiteral("moved"), QStringLiteral("/p"), QString(),
                                                            QString(), QString(), c.workspaces, c.folders,
                                                            c.payload ? &*c.payload : nullptr, true);
        // Joins the three columns with | so that one comparison covers them all.
        const QStringList stored =
            texts(QStringLiteral("SELECT workspaces_json || '|' || virtual_folders_json || '|' || payload_json "
                                 "FROM file_change_events WHERE id = ?"),
                  {id});
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first(), c.workspacesJson + u'|' + c.foldersJson + u'|' + c.payloadJson);
        // What is stored must read back as the same JSON.
        EXPECT_TRUE(Json::accept(c.payloadJson.toStdString()));
    }
}

// The byte 0xff can never occur in UTF-8, so turning this payload into text throws.
TEST_F(EngineHistory, PayloadThatCannotBeWrittenFailsBeforeAnythingIsStored)
{
    const Json payload = {{"name", std::string("bad \xff byte")}};
    // Has to be in place before the call below, as lines logged earlier are not collected.
    const LogCapture logs;
    EXPECT_ANY_THROW(engine().record_file_change_event(QStringLiteral("missing"), QStringLiteral("/p"), QString(),
                                                       QString(), QString(), {}, {}, &payload, false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events")), 0);
    // The one rollback line shows that the exception passed through a transaction, which undid it
    // instead of leaving it open.
    EXPECT_EQ(logs.count(QStringLiteral("Transaction rolled back due to error")), 1);
}

TEST_F(EngineHistory, FiftySettledPlusOneDropsTheLowestId)
{
    QList<qint64> ids;
    // The call without a resolved argument records a settled entry, as the count of 50 below
    // confirms.
    for (int i = 0; i < 50; ++i)
        ids.append(engine().record_file_change_event(QStringLiteral("renamed"), QStringLiteral("/r/%1").arg(i)));
    ASSERT_EQ(settledCount(), 50);

    // The 51st settled entry pushes out the first: ids.at(0) is gone, ids.at(1) is the new minimum
    // and the count is 50 again.
    const qint64 newId = engine().record_file_change_event(QStringLiteral("renamed"), QStringLiteral("/r/50"));
    EXPECT_GT(newId, ids.last());
    EXPECT_EQ(settledCount(), 50);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE id = ?"), {ids.first()}), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(id) FROM file_change_events")), ids.at(1));
}

// Pruning also runs when the new entry is itself open, and it goes by id and not by the time an
// entry was resolved.
TEST_F(EngineHistory, AnOpenInsertPrunesSettledEntriesByIdAndKeepsEveryOpenOne)
{
    // Settled entries get ids 1 to 60, open ones 61 to 65. After the update below, 61 entries are
    // settled and 62 to 65 are open.
    seed(60, QStringLiteral("renamed"), true);
    seed(5, QStringLiteral("missing"), false);
    // A recently resolved old entry is still among the first to go.
    exec(QStringLiteral("UPDATE file_change_events SET is_resolved = 1 WHERE id = 61"));
    ASSERT_EQ(settledCount(), 61);

    const qint64 id = engine().record_file_change_event(QStringLiteral("missing"), QStringLiteral("/gone"), QString(),
                                                        QString(), QString(), {}, {}, nullptr, false);
    // The new open entry is 66, which makes five open ones: 62 to 65 and 66. Of the 61 settled,
    // the 11 lowest ids go, 1 to 11, so the smallest one left is 12 and entry 61 survives.
    EXPECT_EQ(id, 66);
    EXPECT_EQ(settledCount(), 50);
    EXPECT_EQ(openCount(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(id) FROM file_change_events WHERE is_resolved = 1")), 12);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE id = 61")), 1);
}

// The limit of fifty applies to settled entries alone. Open ones may grow past it, and then they
// push the settled ones out of the listing, though not out of the table.
TEST_F(EngineHistory, ManyOpenEntriesAreNeverPrunedAndFillTheList)
{
    // Settled entries take ids 1 to 30, open ones 31 to 230, and the one recorded next gets 231.
    seed(30, QStringLiteral("renamed"), true);
    seed(200, QStringLiteral("missing"), false);
    engine().record_file_change_event(QStringLiteral("missing"), QStringLiteral("/new"), QString(), QString(),
                                      QString(), {}, {}, nullptr, false);
    EXPECT_EQ(openCount(), 201);
    EXPECT_EQ(settledCount(), 30);

    const QList<FileChangeEvent> events = engine().list_file_change_events();
    ASSERT_EQ(events.size(), 50);
    QList<qint64> expected;
    // Fifty ids, from 231 down to 182: the newest open entries, with no room left for the 30
    // settled ones.
    for (qint64 id = 231; id > 181; --id)
        expected.append(id);
    EXPECT_EQ(idsOf(events), expected);
    for (const FileChangeEvent &event : events)
        EXPECT_FALSE(event.is_resolved);
}

// ---- listing ---------------------------------------------------------------

TEST_F(EngineHistory, ListPutsOpenEntriesFirstEachGroupNewestFirst)
{
    seed(3, QStringLiteral("renamed"), true);   // 1..3
    seed(2, QStringLiteral("missing"), false);  // 4..5
    seed(1, QStringLiteral("renamed"), true);   // 6
    exec(QStringLiteral("UPDATE file_change_events SET is_resolved = 7 WHERE id = 2")); // any non-zero is settled

    // The order follows the stored number in is_resolved, lowest first, and within one number the
    // id, highest first. That gives 5, 4 for state 0, then 6, 3, 1 for state 1, and last 2 with
    // its state 7. This is why 1 comes before 2. A limit below one is raised to one.
    struct Case
    {
        const char *label;
        qint64 limit;
        QList<qint64> ids;
    } const cases[] = {
        {"default", 50, {5, 4, 6, 3, 1, 2}},
        {"two", 2, {5, 4}},
        {"three", 3, {5, 4, 6}},
        {"zero asks for one", 0, {5}},
        {"negative asks for one", -5, {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(idsOf(engine().list_file_change_events(c.limit)), c.ids);
    }
    // Called without a limit to cover the default argument. The last entry is number 2, so this
    // also shows that a stored 7 reads back as true.
    const QList<FileChangeEvent> all = engine().list_file_change_events();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.last().is_resolved);
}

TEST_F(EngineHistory, ListGivesNullCreatedAtForARowWithoutOne)
{
    // The NULL has to be written out, since leaving the column away would let the table fill in a
    // time stamp. The JSON columns are left away on purpose and must still read as an empty list
    // and an empty object.
    exec(QStringLiteral("INSERT INTO file_change_events (kind, created_at) VALUES ('missing', NULL)"));
    const QList<FileChangeEvent> events = engine().list_file_change_events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().created_at, std::nullopt);
    EXPECT_EQ(events.first().workspaces_json, QStringLiteral("[]"));
    EXPECT_EQ(events.first().payload_json, QStringLiteral("{}"));
}

// ---- the open-entry test ---------------------------------------------------

TEST_F(EngineHistory, OpenEntryTestMatchesOnlyOpenMissingKindsByOldPath)
{
    exec(QStringLiteral("INSERT INTO file_change_events (kind, old_path, new_path, is_resolved) VALUES "
                        "('missing', '/Data/Report.txt', '', 0), "
                        "('app_uninstalled', '/Apps/Tool.app', '', 0), "
                        "('relink_offer', '/Data/Ölbild.png', '', 0), "
                        "('missing', '/Data/settled.txt', '', 1), "
                        "('renamed', '/Data/renamed.txt', '', 0), "
                        "('missing', '/Data/other.txt', '/Data/only-new.txt', 0)"));
    // The caseInsensitive column holds for mac and windows, caseSensitive for linux. Blanks around
    // the path are removed under every profile, so the padded case fails under linux because of
    // its letters. Case folding covers ASCII letters alone, so Ö and ö stay different even on mac.
    struct Case
    {
        const char *label;
        QString path;
        bool caseInsensitive;
        bool caseSensitive;
    } const cases[] = {
        {"exact", QStringLiteral("/Data/Report.txt"), true, true},
        {"padded and other ASCII case", QStringLiteral("  /data/REPORT.txt \t"), true, false},
        {"uninstalled program", QStringLiteral("/Apps/Tool.app"), true, true},
        {"relink offer", QStringLiteral("/Data/Ölbild.png"), true, true},
        {"accented capital is another letter", QStringLiteral("/Data/ölbild.png"), false, false},
        {"only match settled", QStringLiteral("/Data/settled.txt"), false, false},
        {"only match renamed", QStringLiteral("/Data/renamed.txt"), false, false},
        {"only in new_path", QStringLiteral("/Data/only-new.txt"), false, false},
        {"prefix is no match", QStringLiteral("/Data"), false, false},
        {"blank", QStringLiteral(" \t "), false, false},
        {"empty", QString(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        {
            // Each profile lives in a block of its own, so that one ends before the next is set.
            const ScopedProfile profile(PlatformProfile::mac);
            EXPECT_EQ(engine().has_unresolved_missing_event(c.path), c.caseInsensitive) << "mac";
        }
        {
            const ScopedProfile profile(PlatformProfile::windows);
            EXPECT_EQ(engine().has_unresolved_missing_event(c.path), c.caseInsensitive) << "windows";
        }
        {
            const ScopedProfile profile(PlatformProfile::linux);
            EXPECT_EQ(engine().has_unresolved_missing_event(c.path), c.caseSensitive) << "linux";
        }
    }
}

// Each look-up of one path goes through an index on (is_resolved, path)
// of the profile's case rule, never through every open entry: an import
// can leave 100 000 of them.
TEST_F(EngineHistory, LookUpsOfOnePathUseAnIndexUnderEitherCaseRule)
{
    seed(200, QStringLiteral("missing"), false);
    // One profile for each case rule: mac ignores case, linux does not.
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        const ScopedProfile scoped(profile);
        // Created after the seeding, so the inserts of seed() are not among the logged statements.
        kestrune::test::SqlStatementLog log(*m_db);
        engine().has_unresolved_missing_event(QStringLiteral("/seed/7"));
        engine().paths_without_unresolved_missing_event({QStringLiteral("/seed/8"), QStringLiteral("/elsewhere")});
        engine().resolve_file_change_events_for_path(QStringLiteral("/seed/9"));
        // Takes a copy of the texts before any plan is asked for. The log is still active during
        // the loop, and the plan queries themselves name the same table.
        const QStringList statements = log.statements().filter(QStringLiteral("file_change_events"));
        // Guards against a loop that checks nothing, for instance if the log stayed empty or the
        // table name in the filter no longer matched.
        ASSERT_GE(statements.size(), 4);
        for (const QString &statement : statements) {
            SCOPED_TRACE(statement.toStdString());
            const QString plan = queryPlan(statement);
            // Both terms on the index: the state alone walks every open entry.
            static const QRegularExpression onPath(
                QStringLiteral("USING INDEX idx_fce_resolved_(old|new)_path(_nocase)? \\(is_resolved=\\? AND "
                               "(old|new)_path=\\?\\)"));
            EXPECT_TRUE(onPath.match(plan).hasMatch()) << plan.toStdString();
            // A statement can have several plan steps, and one indexed step would satisfy the
            // match above. This makes sure that no other step reads a whole table or index.
            EXPECT_FALSE(plan.contains(QLatin1String("SCAN"))) << plan.toStdString();
        }
    }
}

// Dropping the four indexes imitates a database file that never had them. Opening it again must
// create them and leave the rows alone.
TEST_F(EngineHistory, ADatabaseWithoutTheHistoryIndexesGainsThemWhenOpened)
{
    const QString indexes = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                           "('idx_fce_resolved_old_path', 'idx_fce_resolved_old_path_nocase', "
                                           "'idx_fce_resolved_new_path', 'idx_fce_resolved_new_path_nocase')");
    // Checked before the drop as well, so that a misspelled name in the query cannot go unnoticed.
    EXPECT_EQ(scalar(indexes), 4);
    for (const char *name : {"idx_fce_resolved_old_path", "idx_fce_resolved_old_path_nocase",
                             "idx_fce_resolved_new_path", "idx_fce_resolved_new_path_nocase"})
        exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(name)));
    seed(3, QStringLiteral("missing"), false);
    const QString path = m_db->db_path();
    // The old manager is still alive while its successor is constructed in the next line, because
    // the assignment releases it afterwards. Closing its connections first means the file is
    // opened afresh.
    m_db->close_connections();
    m_db = std::make_shared<DatabaseManager>(path);
    EXPECT_EQ(scalar(indexes), 4);
    EXPECT_EQ(openCount(), 3) << "the rows of the earlier version stay";
}

// ---- many open entries in one block ----------------------------------------

kestrune::core::FileChangeDraft openDraft(const QString &old_path)
{
    return {.kind = QStringLiteral("missing"), .old_path = old_path, .title = QStringLiteral("Item Missing"),
            .message = old_path + QStringLiteral(" is gone"), .workspaces = {QStringLiteral("Work")}};
}

// Bulk storing skips a path that is already open or came earlier in the same list, then asks the
// callback for a closing entry, and prunes once at the end. All of it happens in one write block.
TEST_F(EngineHistory, ManyOpenEntriesGoInOneBlockEachPathOnceThenTheClosingEntry)
{
    struct Row
    {
        const char *label;
        PlatformProfile profile;
        // Seven drafts go in. On mac a.txt, settled.txt, b.txt and c.txt are stored, which makes
        // 4. On linux A.TXT and known.app count as paths of their own, which makes 6. The settled
        // entry for settled.txt blocks nothing, and the second a.txt is dropped under both.
        qint64 stored;
    } const rows[] = {
        // /d/a.txt and /d/A.TXT are one file where case does not count, and
        // /d/known.app is the program already reported open.
        {"mac", PlatformProfile::mac, 4},
        {"linux", PlatformProfile::linux, 6},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Both profiles use the same database, so the rows of the first round have to go. Ids are
        // not compared with fixed numbers here for that reason.
        exec(QStringLiteral("DELETE FROM file_change_events"));
        exec(QStringLiteral("INSERT INTO file_change_events (kind, old_path, is_resolved) VALUES "
                            "('app_uninstalled', '/d/Known.app', 0), ('missing', '/d/settled.txt', 1)"));
        // Together with /d/settled.txt this makes 61 settled entries, more than are kept, so that
        // pruning has something to do.
        seed(60, QStringLiteral("renamed"), true);
        const ScopedProfile profile(row.profile);
        const QList<kestrune::core::FileChangeDraft> drafts = {
            openDraft(QStringLiteral("/d/a.txt")),       openDraft(QStringLiteral("/d/A.TXT")),
            openDraft(QStringLiteral("/d/a.txt")),       openDraft(QStringLiteral("  /d/known.app ")),
            openDraft(QStringLiteral("/d/settled.txt")), openDraft(QStringLiteral("/d/b.txt")),
            openDraft(QStringLiteral("/d/c.txt"))};
        // Starts at a value no count can have, so a callback that is never called is noticed.
        qint64 told = -1;
        kestrune::test::SqlStatementLog log(*m_db);
        const kestrune::core::StoredOpenEntries stored =
            engine().record_new_open_file_change_events(drafts, [&](qint64 count) {
                told = count;
                return std::optional(kestrune::core::FileChangeDraft{.kind = QStringLiteral("reconcile_summary"),
                                                                     .title = QStringLiteral("Summary"),
                                                                     .is_resolved = true});
            });
        // Opening entries, closing entry and pruning share a single write block. Read before the
        // plan and check queries below, which are not part of the call.
        EXPECT_EQ(log.write_blocks(), 1);
        // The staged rows are checked through the index of the case rule.
        const QStringList inserts = log.statements().filter(QStringLiteral("INSERT INTO main.file_change_events"));
        // A single INSERT covers all drafts. One statement for each draft would make the size 4 or
        // more.
        ASSERT_EQ(inserts.size(), 1);
        EXPECT_TRUE(queryPlan(inserts[0]).contains(QLatin1String("SEARCH e USING INDEX idx_fce_resolved_old_path")))
            << queryPlan(inserts[0]).toStdString();
        EXPECT_EQ(stored.stored, row.stored);
        EXPECT_EQ(told, row.stored);
        EXPECT_EQ(stored.closing_id,
                  scalar(QStringLiteral("SELECT MAX(id) FROM file_change_events WHERE kind = 'reconcile_summary'")));
        // The 61 settled entries and the summary make 62, of which the 12 lowest ids are dropped.
        // The summary has the highest id and stays.
        EXPECT_EQ(settledCount(), 50) << "pruned once, as after every insert";
        // Under mac this also shows that the first spelling in the list is the one stored, not
        // /d/A.TXT.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE old_path = '/d/a.txt'")), 1);
        EXPECT_EQ(texts(QStringLiteral("SELECT workspaces_json || message FROM file_change_events "
                                       "WHERE old_path = '/d/b.txt'")),
                  QStringList{QStringLiteral(R"(["Work"]/d/b.txt is gone)")});
    }
}

// The closing entry belongs to the same unit as the open ones: if it cannot be stored, none of
// them may stay.
TEST_F(EngineHistory, ManyOpenEntriesAreStoredAllOrNone)
{
    // RAISE(ABORT) undoes just the statement that fired the trigger and leaves the transaction
    // open. The two drafts inserted before it disappear only if the whole block is rolled back,
    // which is what the count of 0 checks.
    exec(QStringLiteral("CREATE TRIGGER refuse_summary BEFORE INSERT ON file_change_events "
                        "WHEN NEW.kind = 'reconcile_summary' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const auto closing = [](qint64) {
        return std::optional(kestrune::core::FileChangeDraft{.kind = QStringLiteral("reconcile_summary")});
    };
    EXPECT_ANY_THROW(engine().record_new_open_file_change_events(
        {openDraft(QStringLiteral("/d/a.txt")), openDraft(QStringLiteral("/d/b.txt"))}, closing));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events")), 0);

    // Without a closing entry (nothing to sum up) nothing else is stored.
    const kestrune::core::StoredOpenEntries none = engine().record_new_open_file_change_events(
        {}, [](qint64) { return std::optional<kestrune::core::FileChangeDraft>(); });
    EXPECT_EQ(none.stored, 0);
    EXPECT_EQ(none.closing_id, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events")), 0);
}

// ---- resolving, reading, clearing ------------------------------------------

TEST_F(EngineHistory, ResolveByPathSettlesOpenEntriesOfOldOrNewPath)
{
    const ScopedProfile profile(PlatformProfile::mac);
    // Entry 1 matches by old_path and entry 2 by new_path in other case, which gives the 2 below.
    // Entry 3 is settled already, entry 4 lies beneath the path without being equal to it, and
    // entry 5 is another file.
    exec(QStringLiteral("INSERT INTO file_change_events (id, kind, old_path, new_path, is_resolved, is_read) VALUES "
                        "(1, 'missing', '/x/a.txt', '', 0, 0), "
                        "(2, 'moved', '/x/old.txt', '/X/A.TXT', 0, 1), "
                        "(3, 'renamed', '/x/a.txt', '', 1, 0), "
                        "(4, 'missing', '/x/a.txt/inner', '', 0, 0), "
                        "(5, 'missing', '/x/b.txt', '', 0, 0)"));

    EXPECT_EQ(engine().resolve_file_change_events_for_path(QStringLiteral("  /x/a.txt ")), 2);
    const QStringList states = texts(QStringLiteral(
        "SELECT id || ':' || is_resolved || is_read FROM file_change_events ORDER BY id"));
    // Entry 3 was settled already: it stays unread.
    EXPECT_EQ(states, (QStringList{QStringLiteral("1:11"), QStringLiteral("2:11"), QStringLiteral("3:10"),
                                   QStringLiteral("4:00"), QStringLiteral("5:00")}));

    // Entries 4 and 5 are still open and have an empty new_path. If a blank path were compared
    // after trimming, it would match and settle them, so it has to be turned away first.
    EXPECT_EQ(engine().resolve_file_change_events_for_path(QStringLiteral("   ")), 0);
    EXPECT_EQ(engine().resolve_file_change_events_for_path(QString()), 0);
    // A second call finds nothing, as settled entries are not counted again.
    EXPECT_EQ(engine().resolve_file_change_events_for_path(QStringLiteral("/x/a.txt")), 0);
}

// The two spellings are two files here, so one entry is settled and the other stays open. Under
// the mac profile both would match.
TEST_F(EngineHistory, ResolveByPathUnderLinuxComparesAsSpelled)
{
    const ScopedProfile profile(PlatformProfile::linux);
    exec(QStringLiteral("INSERT INTO file_change_events (kind, old_path) VALUES ('missing', '/x/A.txt'), "
                        "('missing', '/x/a.txt')"));
    EXPECT_EQ(engine().resolve_file_change_events_for_path(QStringLiteral("/x/a.txt")), 1);
    EXPECT_EQ(openCount(), 1);
}

// The answer is about existence, not about change: an entry that is settled and read already still
// gives true.
TEST_F(EngineHistory, ResolveOneEntryAnswersWhetherItExists)
{
    // The open entry gets id 1 and the settled, read one id 2, which the cases below refer to.
    seed(1, QStringLiteral("missing"), false);
    seed(1, QStringLiteral("renamed"), true, true);
    struct Case
    {
        const char *label;
        qint64 id;
        bool found;
    } const cases[] = {
        {"open entry", 1, true},
        {"settled and read already", 2, true},
        {"again", 1, true},
        {"unknown id", 99, false},
        {"zero", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(engine().resolve_file_change_event(c.id), c.found);
    }
    // Resolving also marks as read: entry 1 was seeded unread and now has both flags set.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE is_resolved = 1 AND is_read = 1")),
              2);
}

// An entry counts while it is open or unread, so just the settled and read ones are left out: 3 +
// 2 + 4 = 9.
TEST_F(EngineHistory, CountMarkReadAndClearFollowTheFourStates)
{
    seed(3, QStringLiteral("missing"), false, false);  // open, unseen
    seed(2, QStringLiteral("missing"), false, true);   // open, seen
    seed(4, QStringLiteral("renamed"), true, false);   // settled, unseen
    seed(6, QStringLiteral("renamed"), true, true);    // settled, seen: not counted
    EXPECT_EQ(engine().get_unread_or_unresolved_count(), 9);

    // Touches the read flag alone. The 4 settled entries drop out of the count, and the 5 open
    // ones remain in it although they are read now.
    engine().mark_all_file_change_events_read();
    EXPECT_EQ(engine().get_unread_or_unresolved_count(), 5);
    EXPECT_EQ(openCount(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE is_read = 0")), 0);

    // Deletes the 4 + 6 settled entries and returns their number. Open entries stay, whether read
    // or not.
    EXPECT_EQ(engine().clear_resolved_file_change_events(), 10);
    const QList<FileChangeEvent> left = engine().list_file_change_events();
    EXPECT_EQ(left.size(), 5);
    for (const FileChangeEvent &event : left)
        EXPECT_FALSE(event.is_resolved);
    EXPECT_EQ(engine().clear_resolved_file_change_events(), 0);
}

// An empty table is a normal state for all four calls: they give zero or an empty list and do not
// throw.
TEST_F(EngineHistory, EmptyHistoryCountsZero)
{
    EXPECT_EQ(engine().get_unread_or_unresolved_count(), 0);
    EXPECT_TRUE(engine().list_file_change_events().isEmpty());
    engine().mark_all_file_change_events_read();
    EXPECT_EQ(engine().clear_resolved_file_change_events(), 0);
}

// Uses one settled and one open entry with different contents, so that a change to the wrong row
// or the wrong column shows up in the comparison.
TEST_F(EngineHistory, RewriteChangesOnlyTheTextsOfOneEntry)
{
    const Json payload = {{"nested_count", 0}};
    const qint64 first = engine().record_file_change_event(
        QStringLiteral("renamed"), QStringLiteral("/a/old"), QStringLiteral("/a/new"), QStringLiteral("Item Renamed"),
        QStringLiteral("old was renamed to new."), {QStringLiteral("Home")}, {}, &payload, true);
    const qint64 second = engine().record_file_change_event(QStringLiteral("missing"), QStringLiteral("/b"), QString(),
                                                            QStringLiteral("Item Missing"), QStringLiteral("b"), {},
                                                            {}, nullptr, false);
    const QList<FileChangeEvent> before = engine().list_file_change_events();

    EXPECT_TRUE(engine().rewrite_file_change_event_texts(first, QStringLiteral("Burst"), QStringLiteral("3 items")));
    // The id after the last one given out belongs to no entry, so the answer is false and nothing
    // is changed.
    EXPECT_FALSE(engine().rewrite_file_change_event_texts(second + 1, QStringLiteral("x"), QStringLiteral("y")));

    const QList<FileChangeEvent> after = engine().list_file_change_events();
    // Equal ids in equal order let the loop compare both lists by index. Without this stop,
    // before[i] could be out of range or another entry.
    ASSERT_EQ(idsOf(after), idsOf(before));
    for (int i = 0; i < after.size(); ++i) {
        const FileChangeEvent &was = before[i];
        const FileChangeEvent &now = after[i];
        const bool rewritten = now.id == first;
        EXPECT_EQ(now.title, rewritten ? QStringLiteral("Burst") : was.title);
        EXPECT_EQ(now.message, rewritten ? QStringLiteral("3 items") : was.message);
        EXPECT_EQ(now.kind, was.kind);
        EXPECT_EQ(now.old_path, was.old_path);
        EXPECT_EQ(now.new_path, was.new_path);
        EXPECT_EQ(now.workspaces_json, was.workspaces_json);
        EXPECT_EQ(now.payload_json, was.payload_json);
        EXPECT_EQ(now.is_resolved, was.is_resolved);
        EXPECT_EQ(now.is_read, was.is_read);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

#include "core/storage/database.h"
#include "core/index/smart_rule_match.h"
#include "core/index/smart_rules.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <limits>
#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::FileRecord;
using kestrune::core::FileStatus;
using kestrune::core::RuleField;
using kestrune::core::RuleOperator;
using kestrune::core::SmartRule;
using kestrune::core::SmartViewRuleEngine;
using kestrune::test::makeTempDir;

double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

FileRecord file(const QString &filename, const QString &extension = {}, qint64 size = 0, double mtime = 0.0,
                const QString &path = {})
{
    FileRecord record;
    record.filename = filename;
    record.extension = extension;
    record.size_bytes = size;
    record.mtime = mtime;
    record.original_path = path.isEmpty() ? QStringLiteral("/home/u/Docs/") + filename : path;
    return record;
}

SmartRule rule(RuleField field, RuleOperator op, const QString &value)
{
    return SmartRule{.virtual_folder_id = 1, .field = field, .operator_ = op, .value = value};
}

struct Case
{
    const char *name;
    RuleField field;
    RuleOperator op;
    QString value;
    FileRecord file;
    bool expected;
};

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(SmartViewRuleEngine::evaluate_rule(rule(c.field, c.op, c.value), c.file), c.expected) << c.name;
}

TEST(SmartRuleEvaluation, Extensions)
{
    const QString list = QStringLiteral(" PDF, .docx ,..txt ");
    runCases({
        {"in list pdf", RuleField::EXTENSION, RuleOperator::IN_LIST, list, file("a.pdf", "pdf"), true},
        {"in list DOCX", RuleField::EXTENSION, RuleOperator::IN_LIST, list, file("a.DOCX", "DOCX"), true},
        {"equals txt", RuleField::EXTENSION, RuleOperator::EQUALS, list, file("a.txt", "txt"), true},
        {"equals other", RuleField::EXTENSION, RuleOperator::EQUALS, list, file("a.png", "png"), false},
        {"not equals other", RuleField::EXTENSION, RuleOperator::NOT_EQUALS, list, file("a.png", "png"), true},
        {"not equals empty ext", RuleField::EXTENSION, RuleOperator::NOT_EQUALS, list, file("bare"), true},
        {"not equals listed", RuleField::EXTENSION, RuleOperator::NOT_EQUALS, list, file("a.pdf", "pdf"), false},
        {"trailing comma holds empty", RuleField::EXTENSION, RuleOperator::IN_LIST, "pdf,", file("bare"), true},
        {"empty value holds empty", RuleField::EXTENSION, RuleOperator::EQUALS, "  ", file("bare"), true},
        {"empty value, ext present", RuleField::EXTENSION, RuleOperator::EQUALS, "", file("a.pdf", "pdf"), false},
        {"not equals empty value", RuleField::EXTENSION, RuleOperator::NOT_EQUALS, "", file("a.pdf", "pdf"), true},
        {"not equals empty value, bare", RuleField::EXTENSION, RuleOperator::NOT_EQUALS, "", file("bare"), false},
        {"blanks are no separator", RuleField::EXTENSION, RuleOperator::IN_LIST, "pdf docx", file("a.pdf", "pdf"), false},
        {"contains never", RuleField::EXTENSION, RuleOperator::CONTAINS, "pdf", file("a.pdf", "pdf"), false},
        {"regex never", RuleField::EXTENSION, RuleOperator::REGEX, "pdf", file("a.pdf", "pdf"), false},
    });
}

TEST(SmartRuleEvaluation, FileNames)
{
    runCases({
        {"equals ignores case", RuleField::FILENAME, RuleOperator::EQUALS, "readme.TXT", file("README.txt"), true},
        {"equals trims", RuleField::FILENAME, RuleOperator::EQUALS, "  readme.txt ", file("README.txt"), true},
        {"contains empty", RuleField::FILENAME, RuleOperator::CONTAINS, "", file("x"), true},
        {"starts empty", RuleField::FILENAME, RuleOperator::STARTS_WITH, " ", file("x"), true},
        {"ends empty", RuleField::FILENAME, RuleOperator::ENDS_WITH, "", file("x"), true},
        {"starts", RuleField::FILENAME, RuleOperator::STARTS_WITH, "ann", file("Annual.pdf"), true},
        {"ends", RuleField::FILENAME, RuleOperator::ENDS_WITH, ".PDF", file("Annual.pdf"), true},
        {"regex unanchored, case ignored", RuleField::FILENAME, RuleOperator::REGEX, "report", file("Annual REPORT.pdf"), true},
        {"regex empty matches all", RuleField::FILENAME, RuleOperator::REGEX, "", file("x"), true},
        {"regex invalid", RuleField::FILENAME, RuleOperator::REGEX, "[", file("["), false},
        {"regex trailing blank kept", RuleField::FILENAME, RuleOperator::REGEX, "report ", file("report.pdf"), false},
        {"regex trailing blank found", RuleField::FILENAME, RuleOperator::REGEX, "report ", file("report 1.pdf"), true},
        {"regex anchors work", RuleField::FILENAME, RuleOperator::REGEX, "^IMG_\\d{4}\\.jpe?g$", file("img_0042.JPG"), true},
        {"not equals never", RuleField::FILENAME, RuleOperator::NOT_EQUALS, "x", file("y"), false},
        {"in list never", RuleField::FILENAME, RuleOperator::IN_LIST, "y", file("y"), false},
    });
}

TEST(SmartRuleEvaluation, Paths)
{
    runCases({
        {"starts, any case", RuleField::ORIGINAL_PATH, RuleOperator::STARTS_WITH, "/HOME/u/docs", file("a"), true},
        {"contains", RuleField::ORIGINAL_PATH, RuleOperator::CONTAINS, "u/DOCS/", file("a"), true},
        {"equals never", RuleField::ORIGINAL_PATH, RuleOperator::EQUALS, "/home/u/Docs/a", file("a"), false},
        {"ends never", RuleField::ORIGINAL_PATH, RuleOperator::ENDS_WITH, "a", file("a"), false},
    });
}

TEST(SmartRuleEvaluation, SizesAsIntegersOfAnyLength)
{
    runCases({
        {"gt 501", RuleField::SIZE_BYTES, RuleOperator::GREATER_THAN, "500", file("a", {}, 501), true},
        {"gt 500", RuleField::SIZE_BYTES, RuleOperator::GREATER_THAN, "500", file("a", {}, 500), false},
        {"lt 499", RuleField::SIZE_BYTES, RuleOperator::LESS_THAN, "500", file("a", {}, 499), true},
        {"lt 500", RuleField::SIZE_BYTES, RuleOperator::LESS_THAN, "500", file("a", {}, 500), false},
        {"eq", RuleField::SIZE_BYTES, RuleOperator::EQUALS, " 500 ", file("a", {}, 500), true},
        {"fraction", RuleField::SIZE_BYTES, RuleOperator::GREATER_THAN, "1.5", file("a", {}, 5), false},
        {"unit", RuleField::SIZE_BYTES, RuleOperator::LESS_THAN, "10 KB", file("a", {}, 5), false},
        {"empty", RuleField::SIZE_BYTES, RuleOperator::EQUALS, "", file("a", {}, 0), false},
        {"minus one", RuleField::SIZE_BYTES, RuleOperator::GREATER_THAN, "-1", file("a", {}, 0), true},
        {"30 digits, lt", RuleField::SIZE_BYTES, RuleOperator::LESS_THAN, "123456789012345678901234567890",
         file("a", {}, std::numeric_limits<qint64>::max()), true},
        {"30 digits, gt", RuleField::SIZE_BYTES, RuleOperator::GREATER_THAN, "123456789012345678901234567890",
         file("a", {}, std::numeric_limits<qint64>::max()), false},
        {"30 digits, eq", RuleField::SIZE_BYTES, RuleOperator::EQUALS, "123456789012345678901234567890",
         file("a", {}, 0), false},
        {"negative 30 digits, gt", RuleField::SIZE_BYTES, RuleOperator::GREATER_THAN, "-123456789012345678901234567890",
         file("a", {}, std::numeric_limits<qint64>::min()), true},
        {"2^63 is above every size", RuleField::SIZE_BYTES, RuleOperator::LESS_THAN, "9223372036854775808",
         file("a", {}, std::numeric_limits<qint64>::max()), true},
        {"-2^63 equals the least", RuleField::SIZE_BYTES, RuleOperator::EQUALS, "-9223372036854775808",
         file("a", {}, std::numeric_limits<qint64>::min()), true},
        {"contains never", RuleField::SIZE_BYTES, RuleOperator::CONTAINS, "5", file("a", {}, 5), false},
    });
}

TEST(SmartRuleEvaluation, AgesInDays)
{
    const double t = now();
    const double day = 86400.0;
    runCases({
        {"lt 7: 6 days", RuleField::MTIME_DAYS, RuleOperator::LESS_THAN, "7", file("a", {}, 0, t - 6 * day), true},
        {"lt 7: 8 days", RuleField::MTIME_DAYS, RuleOperator::LESS_THAN, "7", file("a", {}, 0, t - 8 * day), false},
        {"gt 7: 8 days", RuleField::MTIME_DAYS, RuleOperator::GREATER_THAN, "7", file("a", {}, 0, t - 8 * day), true},
        {"gt 7: 6 days", RuleField::MTIME_DAYS, RuleOperator::GREATER_THAN, "7", file("a", {}, 0, t - 6 * day), false},
        {"half a day", RuleField::MTIME_DAYS, RuleOperator::GREATER_THAN, "0.5", file("a", {}, 0, t - 13 * 3600), true},
        {"future, lt 0", RuleField::MTIME_DAYS, RuleOperator::LESS_THAN, "0", file("a", {}, 0, t + day), true},
        {"abc", RuleField::MTIME_DAYS, RuleOperator::LESS_THAN, "abc", file("a", {}, 0, t), false},
        {"inf refused", RuleField::MTIME_DAYS, RuleOperator::LESS_THAN, "inf", file("a", {}, 0, t), false},
        {"equals never", RuleField::MTIME_DAYS, RuleOperator::EQUALS, "0", file("a", {}, 0, t), false},
    });
    // Exactly seven days is inside LESS_THAN: an age computed from a clock
    // read just before the evaluation cannot be below seven days.
    EXPECT_TRUE(SmartViewRuleEngine::evaluate_rule(rule(RuleField::MTIME_DAYS, RuleOperator::LESS_THAN, "7.0001"),
                                                   file("a", {}, 0, now() - 7 * day)));
    const kestrune::core::CompiledRule exact(rule(RuleField::MTIME_DAYS, RuleOperator::LESS_THAN, "7"));
    EXPECT_TRUE(exact.matches(file("a", {}, 0, 1000.0), 1000.0 + 7 * day));
    const kestrune::core::CompiledRule exactGt(rule(RuleField::MTIME_DAYS, RuleOperator::GREATER_THAN, "7"));
    EXPECT_FALSE(exactGt.matches(file("a", {}, 0, 1000.0), 1000.0 + 7 * day));
}

// Every search of a name stops after a bounded number of steps, so a
// pattern written to backtrack for ever ends, with no match, whatever the
// machine's speed; a pattern that would lift the bound, or is too long, or
// a name too long to search, is no match at once.
TEST(SmartRuleEvaluation, HostilePatternsEndAtTheStepLimitWithNoMatch)
{
    const QString victim = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    struct Row
    {
        const char *name;
        QString pattern;
        QString filename;
    };
    const Row rows[] = {
        {"nested quantifiers", QStringLiteral("(a+)+$"), victim},
        {"alternation blow-up", QStringLiteral("^(a|aa)+$"), victim},
        {"a value that raises the limit", QStringLiteral("(*LIMIT_MATCH=1000000000)(a+)+$"), victim},
        {"a pattern over the length cap", QString(SmartViewRuleEngine::kMaxPatternLength + 1, QLatin1Char('a')),
         QString(SmartViewRuleEngine::kMaxPatternLength + 1, QLatin1Char('a'))},
        {"a name over the subject cap", QStringLiteral("a"),
         QString(SmartViewRuleEngine::kMaxRegexSubjectLength + 1, QLatin1Char('a'))},
    };
    for (const Row &row : rows)
        EXPECT_FALSE(SmartViewRuleEngine::evaluate_rule(rule(RuleField::FILENAME, RuleOperator::REGEX, row.pattern),
                                                        file(row.filename)))
            << row.name;
    // The bound is what ends them: this name matches once tens of thousands
    // of steps of backtracking have failed its first branch. A search
    // without the bound finds it; the rule's search stops before.
    const QString backtracking = QStringLiteral("^(?:(a+)+x|a+!)");
    const QString name = QString(16, QLatin1Char('a')) + QLatin1Char('!');
    ASSERT_TRUE(QRegularExpression(backtracking).match(name).hasMatch());
    EXPECT_FALSE(
        SmartViewRuleEngine::evaluate_rule(rule(RuleField::FILENAME, RuleOperator::REGEX, backtracking), file(name)));
    // The limits leave ordinary searches of long names alone.
    const QString longName = QString(200, QLatin1Char('x')) + QStringLiteral(" final report 2024.pdf");
    EXPECT_TRUE(SmartViewRuleEngine::evaluate_rule(
        rule(RuleField::FILENAME, RuleOperator::REGEX, QStringLiteral(".*report\\s+\\d{4}\\.(pdf|docx)$")), file(longName)));
}

// ---- stored rules ------------------------------------------------------------

class SmartRuleStore : public ::testing::Test
{
protected:
    SmartRuleStore()
        : m_db(std::make_shared<DatabaseManager>(makeTempDir(QStringLiteral("rules")) + QStringLiteral("/k.db")))
        , m_engine(m_db)
    {
        m_folder = m_db->transaction([&](Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('W')"));
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, 'Smart')"),
                         {conn.last_insert_rowid()});
            return conn.last_insert_rowid();
        });
    }

    QString folderType() const
    {
        return m_db->connection([&](Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT folder_type FROM virtual_folders WHERE id = ?"), {m_folder})
                ->at(0)
                .toString();
        });
    }

    void indexed(const QString &filename, const QString &extension, const QString &status = QStringLiteral("ACTIVE"))
    {
        m_db->transaction([&](Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, mtime, "
                                        "ctime, status) VALUES (?, ?, ?, 0, 0, 0, ?)"),
                         {QStringLiteral("/d/") + filename, filename, extension, status});
        });
    }

    static QStringList names(const QList<FileRecord> &records)
    {
        QStringList out;
        for (const FileRecord &record : records)
            out.append(record.filename);
        return out;
    }

    std::shared_ptr<DatabaseManager> m_db;
    SmartViewRuleEngine m_engine;
    qint64 m_folder = 0;
};

TEST_F(SmartRuleStore, AddingTrimsStoresAndTurnsTheFolderSmart)
{
    EXPECT_EQ(folderType(), QStringLiteral("MANUAL"));
    const SmartRule added = m_engine.add_rule(m_folder, RuleField::EXTENSION, RuleOperator::IN_LIST, QStringLiteral(" pdf "));
    EXPECT_TRUE(added.id.has_value());
    EXPECT_EQ(added.value, QStringLiteral("pdf"));
    EXPECT_EQ(folderType(), QStringLiteral("SMART"));
    m_engine.add_rule(m_folder, RuleField::EXTENSION, RuleOperator::IN_LIST, QStringLiteral("pdf"));
    const QList<SmartRule> rules = m_engine.get_rules_for_folder(m_folder);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules.first(), added);
    EXPECT_LT(*rules.first().id, *rules.last().id);
    EXPECT_EQ(folderType(), QStringLiteral("SMART"));
}

TEST_F(SmartRuleStore, AMissingFolderStoresNothing)
{
    EXPECT_THROW(m_engine.add_rule(m_folder + 100, RuleField::FILENAME, RuleOperator::CONTAINS, QStringLiteral("x")),
                 kestrune::core::DatabaseError);
    EXPECT_EQ(m_db->connection([](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT COUNT(*) FROM smart_rules"))->at(0).toLongLong();
    }),
              0);
}

TEST_F(SmartRuleStore, DeletingAndDisabledRules)
{
    const SmartRule kept = m_engine.add_rule(m_folder, RuleField::EXTENSION, RuleOperator::IN_LIST, QStringLiteral("pdf"));
    const SmartRule off = m_engine.add_rule(m_folder, RuleField::EXTENSION, RuleOperator::IN_LIST, QStringLiteral("txt"));
    m_db->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("UPDATE smart_rules SET is_enabled = 0 WHERE id = ?"), {*off.id});
    });
    indexed(QStringLiteral("a.pdf"), QStringLiteral("pdf"));
    indexed(QStringLiteral("b.txt"), QStringLiteral("txt"));
    // The disabled rule would exclude a.pdf; only the enabled one counts.
    EXPECT_EQ(names(m_engine.get_matching_files(m_folder)), QStringList{QStringLiteral("a.pdf")});
    EXPECT_FALSE(m_engine.delete_rule(9999));
    EXPECT_TRUE(m_engine.delete_rule(*kept.id));
    EXPECT_TRUE(m_engine.get_matching_files(m_folder).isEmpty());
    EXPECT_TRUE(m_engine.get_matching_files(m_folder, QList<FileRecord>{file("a.pdf", "pdf")}).isEmpty());
    EXPECT_EQ(folderType(), QStringLiteral("SMART"));
}

TEST_F(SmartRuleStore, TheSourceDecidesStatusAndOrder)
{
    m_engine.add_rule(m_folder, RuleField::FILENAME, RuleOperator::CONTAINS, QStringLiteral("a"));
    indexed(QStringLiteral("b-a"), {});
    indexed(QStringLiteral("A-a"), {});
    indexed(QStringLiteral("gone-a"), {}, QStringLiteral("MISSING"));
    EXPECT_EQ(names(m_engine.get_matching_files(m_folder)), (QStringList{QStringLiteral("A-a"), QStringLiteral("b-a")}));
    FileRecord missing = file("z-a");
    missing.status = FileStatus::MISSING;
    const QList<FileRecord> given{missing, file("x"), file("c-a")};
    EXPECT_EQ(names(m_engine.get_matching_files(m_folder, given)), (QStringList{QStringLiteral("z-a"), QStringLiteral("c-a")}));
    // A rule that never holds empties the folder.
    m_engine.add_rule(m_folder, RuleField::MTIME_DAYS, RuleOperator::EQUALS, QStringLiteral("1"));
    EXPECT_TRUE(m_engine.get_matching_files(m_folder).isEmpty());
}

TEST_F(SmartRuleStore, DeletingTheFolderDeletesItsRules)
{
    m_engine.add_rule(m_folder, RuleField::FILENAME, RuleOperator::CONTAINS, QStringLiteral("a"));
    m_db->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM virtual_folders WHERE id = ?"), {m_folder});
    });
    EXPECT_TRUE(m_engine.get_rules_for_folder(m_folder).isEmpty());
}

} // namespace KESTRUNE_TEST_FILE

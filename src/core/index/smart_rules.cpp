/*
 * Keeps smart rules in the smart_rules table and finds the files that satisfy a folder's rules.
 * Adding and deleting run in a transaction, reading on a plain connection. For a match, the
 * enabled rules are read first, then the records are taken from the caller or the file index, and
 * each record is tested against the prepared rules until one fails. The engine holds no state but
 * the shared database, so each call sees the rules as they are stored at that moment.
 */
#include "core/index/smart_rules.h"

#include "base/textnum.h"
#include "core/storage/database.h"
#include "core/index/file_index.h"
#include "core/index/smart_rule_match.h"
#include "core/storage/sqlite.h"

#include <QDateTime>

#include <vector>

namespace kestrune::core {

namespace {

// Caps the records that are tested, not the matches: a file past the cap is left out even if it
// satisfies the rules.
constexpr int kDefaultSourceLimit = 10000;

double wallClockSeconds()
{
    // Milliseconds become seconds with a fraction, 1500 giving 1.5, the unit CompiledRule::matches
    // expects.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

SmartViewRuleEngine::SmartViewRuleEngine(std::shared_ptr<DatabaseManager> db) : m_db(std::move(db)) {}

SmartViewRuleEngine::~SmartViewRuleEngine() = default;

SmartRule SmartViewRuleEngine::add_rule(qint64 virtual_folder_id, RuleField field, RuleOperator operator_,
                                        const QString &value) const
{
    const QString trimmed = textnum::strip(value);
    return m_db->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO smart_rules (virtual_folder_id, field, operator, value, is_enabled) "
                                    "VALUES (?, ?, ?, ?, 1)"),
                     {virtual_folder_id, to_text(field), to_text(operator_), trimmed});
        // SQLite keeps the last row id per connection, so it is read on the connection that made
        // the insert, before anything else can insert there.
        const qint64 id = conn.last_insert_rowid();
        conn.execute(QStringLiteral("UPDATE virtual_folders SET folder_type = 'SMART' WHERE id = ?"), {virtual_folder_id});
        return SmartRule{.id = id,
                         .virtual_folder_id = virtual_folder_id,
                         .field = field,
                         .operator_ = operator_,
                         .value = trimmed,
                         .is_enabled = true};
    });
}

QList<SmartRule> SmartViewRuleEngine::get_rules_for_folder(qint64 virtual_folder_id) const
{
    return m_db->connection([&](Connection &conn) {
        QList<SmartRule> rules;
        // Disabled rules are filtered out here, so a folder with nothing but disabled rules looks
        // to get_matching_files like one without rules.
        for (const Row &row : conn.query_all(QStringLiteral("SELECT id, virtual_folder_id, field, operator, value, "
                                                            "is_enabled FROM smart_rules WHERE virtual_folder_id = ? "
                                                            "AND is_enabled = 1 ORDER BY id ASC"),
                                             {virtual_folder_id})) {
            rules.append(SmartRule{.id = row.value(u"id").toLongLong(),
                                   .virtual_folder_id = row.value(u"virtual_folder_id").toLongLong(),
                                   .field = require_from_text<RuleField>(row.value(u"field").toString()),
                                   .operator_ = require_from_text<RuleOperator>(row.value(u"operator").toString()),
                                   .value = row.value(u"value").toString(),
                                   .is_enabled = row.value(u"is_enabled").toLongLong() != 0});
        }
        return rules;
    });
}

bool SmartViewRuleEngine::delete_rule(qint64 rule_id) const
{
    return m_db->transaction([&](Connection &conn) {
        return conn.execute(QStringLiteral("DELETE FROM smart_rules WHERE id = ?"), {rule_id}) > 0;
    });
}

bool SmartViewRuleEngine::evaluate_rule(const SmartRule &rule, const FileRecord &file)
{
    // Prepares the rule and reads the clock on every call; for many files, get_matching_files does
    // both once.
    return CompiledRule(rule).matches(file, wallClockSeconds());
}

QList<FileRecord> SmartViewRuleEngine::get_matching_files(qint64 virtual_folder_id,
                                                          const std::optional<QList<FileRecord>> &all_files) const
{
    const QList<SmartRule> rules = get_rules_for_folder(virtual_folder_id);
    // Without this return the loop below would find no failing rule, and every file would match.
    if (rules.isEmpty())
        return {};
    // A list that is given but empty is used as it is; only an absent one falls back to the index.
    const QList<FileRecord> source =
        all_files ? *all_files : FileIndexManager(m_db).get_all_files(FileStatus::ACTIVE, kDefaultSourceLimit);
    // Each rule is made ready once for the whole list.
    std::vector<CompiledRule> compiled;
    compiled.reserve(size_t(rules.size()));
    for (const SmartRule &rule : rules)
        compiled.emplace_back(rule);
    // One time for the whole pass, so the age limit does not shift between the first file and the
    // last.
    const double now = wallClockSeconds();
    QList<FileRecord> matching;
    for (const FileRecord &file : source) {
        bool all = true;
        for (const CompiledRule &rule : compiled) {
            if (!rule.matches(file, now)) {
                all = false;
                break;
            }
        }
        if (all)
            matching.append(file);
    }
    return matching;
}

} // namespace kestrune::core

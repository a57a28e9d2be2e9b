#pragma once

// SmartViewRuleEngine stores, lists and deletes the rules of SMART virtual
// folders and decides which file records satisfy them: a file belongs to a
// SMART folder when every enabled rule of the folder holds for it.
//
// Rules come back from backups and shared imports, so a REGEX value is
// outside input: its length is capped, it is compiled once per evaluation,
// and every match runs under a step limit. A match that would go past the
// limit counts as no match, so a pattern written to backtrack for ever
// cannot hold the caller.

#include "base/models.h"

#include <QList>

#include <memory>
#include <optional>

namespace kestrune::core {

class DatabaseManager;

class SmartViewRuleEngine
{
public:
    // The longest REGEX value that is tried at all, in UTF-16 units.
    static constexpr qsizetype kMaxPatternLength = 512;
    // The longest file name a REGEX is run over; longer names never match.
    static constexpr qsizetype kMaxRegexSubjectLength = 1024;
    // PCRE2's match and depth limits for one search of one name.
    static constexpr int kRegexMatchLimit = 3000;
    static constexpr int kRegexDepthLimit = 1000;

    explicit SmartViewRuleEngine(std::shared_ptr<DatabaseManager> db);
    ~SmartViewRuleEngine();

    // Stores an enabled rule with its value trimmed and makes the folder
    // SMART, in one write block. A folder that does not exist fails the
    // foreign key: nothing is stored and the error reaches the caller.
    SmartRule add_rule(qint64 virtual_folder_id, RuleField field, RuleOperator operator_, const QString &value) const;
    // The folder's enabled rules, by ascending id.
    QList<SmartRule> get_rules_for_folder(qint64 virtual_folder_id) const;
    // Whether a row was deleted. The folder stays SMART.
    bool delete_rule(qint64 rule_id) const;

    // Whether `file` satisfies `rule`, enabled or not. Touches no database.
    static bool evaluate_rule(const SmartRule &rule, const FileRecord &file);

    // The records that satisfy every enabled rule of the folder, in the
    // order of the source: `all_files` as given, or else the first 10000
    // active records of the file index by name. No rule: no record.
    QList<FileRecord> get_matching_files(qint64 virtual_folder_id,
                                         const std::optional<QList<FileRecord>> &all_files = std::nullopt) const;

    const std::shared_ptr<DatabaseManager> &db() const { return m_db; }

private:
    std::shared_ptr<DatabaseManager> m_db;
};

} // namespace kestrune::core

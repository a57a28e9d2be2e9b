#pragma once

// One smart rule made ready to test many file records: its value trimmed,
// lower-cased, split or read as a number once, and a REGEX compiled once.

#include "base/models.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrune::core {

// An integer of any length read from text: compared with a file size by
// sign and magnitude, so a value beyond every file size still compares.
struct RuleInteger
{
    // The value when it fits in 64 bits; else `beyond` tells its side.
    std::optional<qint64> value;
    int beyond = 0; // +1 above every qint64, -1 below every qint64

    // -1, 0 or +1 as `size` is below, equal to or above this integer.
    int compare_size(qint64 size) const;
};

// Optional sign and ASCII decimal digits, nothing else; a fraction, a unit
// or an empty text gives nothing.
std::optional<RuleInteger> parse_rule_integer(const QString &trimmed);
// A finite decimal number: sign, digits, fraction, exponent. Spellings of
// infinity and not-a-number are refused, so they match nothing.
std::optional<double> parse_rule_number(const QString &trimmed);

class CompiledRule
{
public:
    explicit CompiledRule(const SmartRule &rule);

    // `now` is the wall clock in seconds since the epoch.
    bool matches(const FileRecord &file, double now) const;

private:
    bool matchExtension(const FileRecord &file) const;
    bool matchFilename(const FileRecord &file) const;
    bool matchPath(const FileRecord &file) const;
    bool matchSize(const FileRecord &file) const;
    bool matchAge(const FileRecord &file, double now) const;
    bool searchPattern(const QString &name) const;

    RuleField m_field;
    RuleOperator m_operator;
    QString m_low;
    QSet<QString> m_set;
    std::optional<RuleInteger> m_integer;
    std::optional<double> m_number;
    std::optional<QRegularExpression> m_pattern; // valid, or none
};

} // namespace kestrune::core

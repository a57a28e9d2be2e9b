/*
 * Prepares one smart rule and tests file records against it. The constructor does the work that
 * depends on the rule alone and fills the member its field needs; matches() then picks the matcher
 * for that field, which reads only prepared values. A number that cannot be read or a pattern that
 * is refused leaves its optional empty, and the rule then matches nothing instead of raising an
 * error. An operator that a field does not handle also gives false. Apart from the time passed in,
 * a result depends only on the rule and the record.
 */
#include "core/index/smart_rule_match.h"

#include "base/textnum.h"
#include "core/index/smart_rules.h"

#include <cmath>
#include <limits>

namespace kestrune::core {

namespace {

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' in
// parse_rule_integer gives a wrong digit.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The pattern as it is compiled: PCRE2's own limits lead it, so every
// search of a name stops after a bounded number of steps. A value that
// sets limits of its own would replace ours and is refused.
std::optional<QRegularExpression> compilePattern(const QString &value)
{
    if (value.size() > SmartViewRuleEngine::kMaxPatternLength || value.contains(QLatin1String("(*LIMIT_")))
        return std::nullopt;
    // PCRE2 reads such settings only at the very start of a pattern, so they go before the value.
    // The value is appended after the arg() calls, so a "%1" inside it stays as written.
    const QString guarded = QStringLiteral("(*LIMIT_MATCH=%1)(*LIMIT_DEPTH=%2)")
                                .arg(SmartViewRuleEngine::kRegexMatchLimit)
                                .arg(SmartViewRuleEngine::kRegexDepthLimit)
                            + value;
    QRegularExpression pattern(guarded, QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return std::nullopt;
    return pattern;
}

} // namespace

int RuleInteger::compare_size(qint64 size) const
{
    // Without a value, the side alone decides: every size is below an integer beyond the top and
    // above one beyond the bottom.
    if (!value)
        return beyond > 0 ? -1 : 1;
    return size < *value ? -1 : (size > *value ? 1 : 0);
}

std::optional<RuleInteger> parse_rule_integer(const QString &trimmed)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed.at(at) == QLatin1Char('+') || trimmed.at(at) == QLatin1Char('-')))
        negative = trimmed.at(at++) == QLatin1Char('-');
    // Reached by an empty text and by a lone sign: neither holds a digit.
    if (at == trimmed.size())
        return std::nullopt;
    // Magnitude up to 2^63 read exactly; anything longer lies beyond.
    unsigned long long magnitude = 0;
    bool overflow = false;
    constexpr unsigned long long kLimit = 9223372036854775808ull; // |INT64_MIN|
    // The loop goes on after an overflow, so that a stray character later in a long text still
    // refuses the whole of it.
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed.at(at);
        if (!isAsciiDigit(c))
            return std::nullopt;
        const unsigned digit = unsigned(c.unicode() - u'0');
        // Tests before multiplying, so the magnitude never passes 2^63. After 922337203685477580,
        // a digit 8 gives exactly 2^63 and is kept, while a 9 lowers the bound to
        // 922337203685477579 and sets the overflow.
        if (!overflow && magnitude > (kLimit - digit) / 10)
            overflow = true;
        if (!overflow)
            magnitude = magnitude * 10 + digit;
    }
    RuleInteger result;
    // 2^63 itself fits only with a minus sign: "9223372036854775808" lies beyond,
    // "-9223372036854775808" is the smallest qint64. That one is set directly, because its
    // magnitude has no positive qint64 to negate.
    if (overflow || (!negative && magnitude == kLimit))
        result.beyond = negative ? -1 : 1;
    else if (magnitude == kLimit)
        result.value = std::numeric_limits<qint64>::min();
    else
        result.value = negative ? -qint64(magnitude) : qint64(magnitude);
    return result;
}

std::optional<double> parse_rule_number(const QString &trimmed)
{
    const std::optional<double> number = textnum::parse_float(trimmed);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (!(c.unicode() < 128 && (isAsciiDigit(c) || QStringLiteral("+-.eE").contains(c))))
            return std::nullopt; // digit groups, other scripts' digits
    }
    return number;
}

CompiledRule::CompiledRule(const SmartRule &rule)
    : m_field(rule.field)
    , m_operator(rule.operator_)
{
    const QString trimmed = textnum::strip(rule.value);
    m_low = textnum::lower(trimmed);
    switch (m_field) {
    case RuleField::EXTENSION:
        // " .JPG, png" gives the set {"jpg", "png"}. Empty pieces are kept, so an empty value or a
        // trailing comma also lists files without an extension.
        for (const QString &piece : trimmed.split(QLatin1Char(','))) {
            QString part = textnum::strip(piece);
            while (part.startsWith(QLatin1Char('.')))
                part.remove(0, 1);
            m_set.insert(textnum::lower(part));
        }
        break;
    case RuleField::FILENAME:
        // The stored value, untrimmed: a blank in a pattern is meant.
        if (m_operator == RuleOperator::REGEX)
            m_pattern = compilePattern(rule.value);
        break;
    case RuleField::SIZE_BYTES:
        m_integer = parse_rule_integer(trimmed);
        break;
    case RuleField::MTIME_DAYS:
        m_number = parse_rule_number(trimmed);
        break;
    case RuleField::ORIGINAL_PATH:
        break;
    }
}

bool CompiledRule::matches(const FileRecord &file, double now) const
{
    switch (m_field) {
    case RuleField::EXTENSION:
        return matchExtension(file);
    case RuleField::FILENAME:
        return matchFilename(file);
    case RuleField::ORIGINAL_PATH:
        return matchPath(file);
    case RuleField::SIZE_BYTES:
        return matchSize(file);
    case RuleField::MTIME_DAYS:
        return matchAge(file, now);
    }
    return false;
}

bool CompiledRule::matchExtension(const FileRecord &file) const
{
    // The record's extension is only lower-cased here, while the rule's pieces lost their leading
    // dots, so the two meet only if the record holds its extension without one.
    const bool listed = m_set.contains(textnum::lower(file.extension));
    switch (m_operator) {
    case RuleOperator::EQUALS:
    case RuleOperator::IN_LIST:
        return listed;
    case RuleOperator::NOT_EQUALS:
        return !listed;
    default:
        return false;
    }
}

bool CompiledRule::matchFilename(const FileRecord &file) const
{
    // The pattern sees the name as stored; its case-insensitive option takes the place of the
    // lower-casing used for the other operators.
    if (m_operator == RuleOperator::REGEX)
        return searchPattern(file.filename);
    const QString name = textnum::lower(file.filename);
    switch (m_operator) {
    case RuleOperator::EQUALS:
        return name == m_low;
    case RuleOperator::CONTAINS:
        // An empty value is found in every non-empty name, here as in the two cases below.
        return name.contains(m_low);
    case RuleOperator::STARTS_WITH:
        return name.startsWith(m_low);
    case RuleOperator::ENDS_WITH:
        return name.endsWith(m_low);
    default:
        return false;
    }
}

bool CompiledRule::searchPattern(const QString &name) const
{
    if (!m_pattern || name.size() > SmartViewRuleEngine::kMaxRegexSubjectLength)
        return false;
    // A search stopped by the limits reports no match.
    return m_pattern->match(name).hasMatch();
}

bool CompiledRule::matchPath(const FileRecord &file) const
{
    const QString path = textnum::lower(file.original_path);
    switch (m_operator) {
    case RuleOperator::CONTAINS:
        return path.contains(m_low);
    case RuleOperator::STARTS_WITH:
        return path.startsWith(m_low);
    default:
        return false;
    }
}

bool CompiledRule::matchSize(const FileRecord &file) const
{
    if (!m_integer)
        return false;
    // The order is that of the file against the rule, so GREATER_THAN means the file is larger.
    // With "99999999999999999999" it is -1 for every file, and LESS_THAN holds for all of them.
    const int order = m_integer->compare_size(file.size_bytes);
    switch (m_operator) {
    case RuleOperator::EQUALS:
        return order == 0;
    case RuleOperator::GREATER_THAN:
        return order > 0;
    case RuleOperator::LESS_THAN:
        return order < 0;
    default:
        return false;
    }
}

bool CompiledRule::matchAge(const FileRecord &file, double now) const
{
    if (!m_number)
        return false;
    // Age in days with its fraction. A modification time in the future gives a negative age, which
    // LESS_THAN 0 accepts.
    const double age = (now - file.mtime) / 86400.0;
    switch (m_operator) {
    case RuleOperator::GREATER_THAN:
        return age > *m_number;
    case RuleOperator::LESS_THAN:
        // The boundary belongs to this side: with the value 7, a file changed exactly 604800
        // seconds ago matches LESS_THAN and not GREATER_THAN, so each file falls under one of the
        // two.
        return age <= *m_number;
    default:
        return false;
    }
}

} // namespace kestrune::core

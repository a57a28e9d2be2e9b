/*
 * Indexes a wording table by the first code unit of each entry, then uses that index to rewrite
 * texts in one scan. Stretches between matches are copied in one piece when the next match or the
 * end is reached.
 */
#include "core/text/wording_rewriter.h"

namespace kestrune::core {

WordingRewriter::WordingRewriter(std::span<const WordingPair> table)
{
    for (const WordingPair &pair : table) {
        // An empty Windows wording has no first unit to index by, and would
        // match at every position without moving on.
        if (pair.first.isEmpty())
            continue;
        const char16_t lead = pair.first.front().unicode();
        m_byLead[lead].push_back(&pair);
        m_leads.set(lead);
    }
}

const WordingPair *WordingRewriter::match(char16_t lead, QStringView rest) const
{
    // The lookup throws for a unit that begins no entry, so rewrite() tests m_leads first.
    for (const WordingPair *pair : m_byLead.at(lead)) {
        if (rest.startsWith(pair->first))
            return pair;
    }
    return nullptr;
}

QString WordingRewriter::rewrite(const QString &text) const
{
    if (text.isEmpty())
        return text;
    const QStringView view(text);
    QString result;
    qsizetype copiedUpTo = 0;
    for (qsizetype pos = 0; pos < view.size();) {
        const char16_t unit = view[pos].unicode();
        const WordingPair *hit = m_leads.test(unit) ? match(unit, view.sliced(pos)) : nullptr;
        if (!hit) {
            ++pos;
            continue;
        }
        if (result.isNull())
            result.reserve(text.size() + 16);
        result += view.sliced(copiedUpTo, pos - copiedUpTo);
        result += hit->second;
        pos += hit->first.size();
        copiedUpTo = pos;
    }
    // Indexed wordings are never empty, so a match, even at position 0, moves this past 0; zero
    // therefore means no match.
    if (copiedUpTo == 0)
        return text; // nothing replaced: share the original
    result += view.sliced(copiedUpTo);
    return result;
}

} // namespace kestrune::core

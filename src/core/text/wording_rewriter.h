#pragma once

// The one pass behind every wording table: interface texts are written in
// Windows wording and shown in another system's wording by rewriting them
// through a fixed, ordered table of (Windows wording, shown wording) pairs.

#include <QString>
#include <QStringView>

#include <bitset>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrune::core {

using WordingPair = std::pair<QStringView, QStringView>; // Windows wording, shown wording

class WordingRewriter
{
public:
    // The table must outlive the rewriter; its order is the match order.
    explicit WordingRewriter(std::span<const WordingPair> table);

    // One left-to-right pass: at each position the first entry in table
    // order that occurs there wins, and replaced text is never looked at
    // again. Matching is case-sensitive and ignores word boundaries. A text
    // with nothing to replace is returned shared, not copied. Safe from any
    // thread once constructed.
    QString rewrite(const QString &text) const;

private:
    // The first entry beginning with `lead` that `rest` starts with.
    const WordingPair *match(char16_t lead, QStringView rest) const;

    // For each code unit that begins some Windows wording, the entries
    // beginning with it, in table order. Every other position is copied
    // without trying the table, which keeps the pass cheap on ordinary texts.
    std::bitset<65536> m_leads;
    std::unordered_map<char16_t, std::vector<const WordingPair *>> m_byLead;
};

} // namespace kestrune::core

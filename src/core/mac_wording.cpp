/*
 * Rewrites Windows wording in a text to its Mac counterpart in one pass from left to right. macify
 * looks up each position in an index built once from MAC_TERMS, and the first entry that fits
 * there wins. Replacements are not scanned again, so one entry's output never triggers another.
 * Matching is case-sensitive and ignores word boundaries.
 */
#include "core/mac_wording.h"

#include <bitset>
#include <unordered_map>
#include <vector>

namespace kestrune::core {

// Order matters: a longer wording must stand before a shorter one that begins it. With "Windows"
// ahead of "Windows Explorer", the latter would turn into "macOS Finder". The array size must
// equal the number of entries, since an unfilled slot would be an empty wording, which LeadIndex
// cannot take a first character from.
const std::array<MacTerm, 31> MAC_TERMS = {{
    MacTerm{u"Windows & macOS", u"Mac & PC"},
    MacTerm{u"Neutral Windows 11 dark grey", u"Neutral dark grey"},
    MacTerm{u"your PC", u"your Mac"},
    MacTerm{u"Reveal in Windows Explorer", u"Reveal in Finder"},
    MacTerm{u"Visa i Utforskaren", u"Visa i Finder"},
    MacTerm{u"Windows Explorer", u"Finder"},
    MacTerm{u"Explorer", u"Finder"},
    MacTerm{u"Utforskaren", u"Finder"},
    MacTerm{u"Start with Windows", u"Open at Login"},
    MacTerm{u"when Windows starts", u"when you log in"},
    MacTerm{u"vid Windows-start", u"vid inloggning"},
    MacTerm{u"Windows + D-beteende", u"Visa skrivbord-beteende"},
    MacTerm{u"Windows + D Shortcut Behavior", u"Show Desktop Behavior"},
    MacTerm{u"Native Windows Desktop", u"macOS Desktop"},
    MacTerm{u"Windows Native Menu", u"Finder Menu"},
    MacTerm{u"Windows-systemikoner", u"macOS-systemikoner"},
    MacTerm{u"Windows System Icons", u"macOS System Icons"},
    MacTerm{u"Windows-skrivbordet", u"macOS-skrivbordet"},
    MacTerm{u"Windows-skrivbord", u"macOS-skrivbord"},
    MacTerm{u"Windows-meny", u"Finder-meny"},
    MacTerm{u"Recycle Bin", u"Trash"},
    MacTerm{u"This PC", u"Computer"},
    MacTerm{u"system tray", u"menu bar"},
    MacTerm{u"Win+D", u"Show Desktop"},
    MacTerm{u"عند بدء ويندوز", u"عند تسجيل الدخول"},
    MacTerm{u"ويندوز", u"macOS"},
    MacTerm{u"Windows", u"macOS"},
    MacTerm{u"Ctrl+Shift+F5", u"fn+Control+Shift+F5"},
    MacTerm{u"Ctrl+Alt+", u"Cmd+Option+"},
    MacTerm{u"Ctrl+Shift+", u"Control+Shift+"},
    MacTerm{u"Ctrl+", u"Cmd+"},
}};

namespace {

// For each code unit that begins some Windows wording, the table entries
// beginning with it, in table order. Every other position is copied without
// trying the table, which keeps the pass cheap on ordinary texts.
class LeadIndex
{
public:
    LeadIndex()
    {
        for (const MacTerm &term : MAC_TERMS) {
            const char16_t lead = term.first.front().unicode();
            auto &list = m_byLead[lead];
            list.push_back(&term);
            m_leads.set(lead);
        }
    }
    bool isLead(char16_t unit) const { return m_leads.test(unit); }
    // Call only after isLead() said true; at() throws for a unit that begins no entry.
    const std::vector<const MacTerm *> &termsFor(char16_t unit) const { return m_byLead.at(unit); }

private:
    // One bit for each possible UTF-16 unit, so no lookup can fall outside.
    std::bitset<65536> m_leads;
    std::unordered_map<char16_t, std::vector<const MacTerm *>> m_byLead;
};

const LeadIndex &leadIndex()
{
    // Built on first use, when MAC_TERMS is ready, and initialised once even if several threads
    // arrive together.
    static const LeadIndex index;
    return index;
}

} // namespace

QString macify(const QString &text)
{
    if (text.isEmpty())
        return text;
    const LeadIndex &index = leadIndex();
    const QStringView view(text);
    QString result;
    qsizetype copiedUpTo = 0;
    for (qsizetype pos = 0; pos < view.size();) {
        const char16_t unit = view[pos].unicode();
        const MacTerm *hit = nullptr;
        if (index.isLead(unit)) {
            const QStringView rest = view.sliced(pos);
            for (const MacTerm *term : index.termsFor(unit)) {
                if (rest.startsWith(term->first)) {
                    hit = term;
                    break;
                }
            }
        }
        if (!hit) {
            ++pos;
            continue;
        }
        if (result.isNull())
            result.reserve(text.size() + 16);
        // For "Press Ctrl+C" the hit is at 6: "Press " is copied, "Cmd+" added, and both positions
        // move to 11. The final copy after the loop adds the "C".
        result += view.sliced(copiedUpTo, pos - copiedUpTo);
        result += hit->second;
        pos += hit->first.size();
        copiedUpTo = pos;
    }
    // Every wording has at least one character, so even a hit at position 0 moves this past zero.
    if (copiedUpTo == 0)
        return text; // nothing replaced: share the original
    result += view.sliced(copiedUpTo);
    return result;
}

std::optional<QString> macify(const std::optional<QString> &text)
{
    if (!text)
        return text;
    return macify(*text);
}

} // namespace kestrune::core

#pragma once

// Captions cut and measured once per name. Cutting a name into lines and
// measuring them shapes its text many times over, while a workspace switch
// or a reload shows the same names again and again; the font of a caption
// kind never changes, so what a name gives can be kept by name. A table is
// emptied when it reaches its bound, so it never grows with the user's
// files. GUI thread only.

#include <QHash>
#include <QString>

#include <utility>

namespace kestrune::ui::desktop {

template <typename Entry>
class CaptionTable
{
public:
    explicit CaptionTable(qsizetype bound = 4096)
        : m_bound(bound)
    {
    }

    // What `make(name)` gives, made the first time a name is asked.
    template <typename Make>
    Entry entry_for(const QString &name, Make &&make)
    {
        if (const auto found = m_entries.constFind(name); found != m_entries.cend())
            return *found;
        Entry made = std::forward<Make>(make)(name);
        if (m_entries.size() >= m_bound)
            m_entries.clear();
        m_entries.insert(name, made);
        return made;
    }

    bool contains(const QString &name) const { return m_entries.contains(name); }
    qsizetype size() const { return m_entries.size(); }

private:
    QHash<QString, Entry> m_entries;
    qsizetype m_bound;
};

} // namespace kestrune::ui::desktop

#pragma once

// Which of many stored paths lead to one file: the test a send or an add
// makes against every target of a workspace, which may hold a hundred
// thousand of them.
//
// A stored path leads to the file when its canonical form (see
// canonical_path.h) is the file's, compared by same_path. Resolving each
// path in full costs a file-system look-up per step of it; here the folders
// the paths share are resolved once each, and a path's own last step is
// looked at only where it may be a link: once a folder has held many of
// the paths, its links are read from one listing of it instead of one
// look-up per path.

#include <QSet>
#include <QString>

#include <optional>
#include <unordered_map>

namespace kestrune::core {

class SameTargetTest
{
public:
    // `canonical`: a canonical path, as canonical_path gives it.
    explicit SameTargetTest(const QString &canonical);

    // Whether same_path(canonical_path_or_none(stored), canonical) holds,
    // for the disk as it is while the test lives.
    bool leads_there(const QString &stored);

private:
    struct Folder
    {
        // Where the folder as written resolves to; nothing where resolving
        // fails (a loop of links), so no path in it leads anywhere.
        std::optional<QString> resolved;
        int paths_seen = 0;
        // The names in the resolved folder that are links or of a kind its
        // listing does not tell; nothing until the folder is listed.
        std::optional<QSet<QString>> maybe_links;
        bool listing_failed = false;
    };

    bool leads_there_in_full(const QString &stored) const;
    Folder &folder_of(const QString &written);
    // Whether `name` in `folder` may be a link: from the listing when there
    // is one, else by looking at it.
    bool may_be_link(Folder &folder, const QString &name, const QString &path);

    QString m_canonical;
    // Node-based, so the last folder met stays where it is while others
    // are added; paths of one folder mostly come one after another.
    std::unordered_map<QString, Folder> m_folders;
    QString m_last_written;
    Folder *m_last = nullptr;
};

} // namespace kestrune::core

#include "core/workspace/same_target.h"

#include "core/workspace/canonical_path.h"
#include "base/fsname.h"
#include "base/profile.h"

#include <dirent.h>
#include <sys/stat.h>

namespace kestrune::core {

namespace {

// A folder listed once spares one look-up per path after this many paths
// in it; fewer are looked at one by one.
constexpr int kListAfterPaths = 32;

// Where the quick way may take `path`: an absolute path of this machine
// without a NUL, whose last step is a plain name; the position of the
// separator before that name. Anything that could name another machine by
// its first characters (two separators, "\??\", see netpath.cpp) and any
// name that is no valid text goes the full way.
std::optional<qsizetype> plain_last_step(const QString &path)
{
    if (path.size() < 2 || path.at(0) != QLatin1Char('/'))
        return std::nullopt;
    const QChar second = path.at(1);
    if (second == QLatin1Char('/') || second == QLatin1Char('\\') || second == QLatin1Char('?'))
        return std::nullopt;
    if (path.contains(QChar(0)))
        return std::nullopt;
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(path).mid(cut + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    for (const QChar c : name) {
        if (c.isSurrogate())
            return std::nullopt;
    }
    return cut;
}

QString joined(const QString &folder, QStringView name)
{
    QString path = folder;
    if (folder != QLatin1String("/"))
        path += QLatin1Char('/');
    return path.append(name);
}

bool is_link(const QString &path)
{
    struct stat info {};
    return ::lstat(encode_fs_name(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The names in `folder` that are links, or whose kind the listing does not
// give; nothing when the folder cannot be listed.
std::optional<QSet<QString>> maybe_links_in(const QString &folder)
{
    DIR *dir = ::opendir(encode_fs_name(folder).c_str());
    if (!dir)
        return std::nullopt;
    QSet<QString> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            names.insert(decode_fs_name(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

} // namespace

SameTargetTest::SameTargetTest(const QString &canonical)
    : m_canonical(canonical)
{
}

bool SameTargetTest::leads_there(const QString &stored)
{
    // Names that compare without case are left to the full test.
    if (platform::is_windows_profile())
        return leads_there_in_full(stored);
    const std::optional<qsizetype> cut = plain_last_step(stored);
    if (!cut)
        return leads_there_in_full(stored);
    Folder &folder = folder_of(*cut == 0 ? QStringLiteral("/") : stored.left(*cut));
    // The folder's steps come first on the way: where they fail, so does
    // the whole path.
    if (!folder.resolved)
        return false;
    ++folder.paths_seen;
    const QStringView name = QStringView(stored).mid(*cut + 1);
    const QString next = joined(*folder.resolved, name);
    // The last step is kept as written unless it is a link.
    if (next == m_canonical)
        return !is_link(next) || leads_there_in_full(stored);
    return may_be_link(folder, name.toString(), next) && leads_there_in_full(stored);
}

bool SameTargetTest::leads_there_in_full(const QString &stored) const
{
    const std::optional<QString> resolved = canonical_path_or_none(stored);
    return resolved && same_path(*resolved, m_canonical);
}

SameTargetTest::Folder &SameTargetTest::folder_of(const QString &written)
{
    if (m_last && written == m_last_written)
        return *m_last;
    auto found = m_folders.find(written);
    if (found == m_folders.end()) {
        Folder folder;
        folder.resolved = canonical_path_or_none(written);
        found = m_folders.emplace(written, std::move(folder)).first;
    }
    m_last_written = written;
    m_last = &found->second;
    return found->second;
}

bool SameTargetTest::may_be_link(Folder &folder, const QString &name, const QString &path)
{
    if (!folder.maybe_links && !folder.listing_failed && folder.paths_seen >= kListAfterPaths) {
        folder.maybe_links = maybe_links_in(*folder.resolved);
        folder.listing_failed = !folder.maybe_links;
    }
    if (folder.maybe_links)
        return folder.maybe_links->contains(name);
    return is_link(path);
}

} // namespace kestrune::core

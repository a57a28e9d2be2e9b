#include "core/index/file_index_presence.h"

#include "core/index/folder_chain.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrune::core {

namespace {

// What a failed step proves: nothing there, or no folder where one was.
bool provesGone(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

enum class Presence { present, gone, unknown };

Presence failed(int error)
{
    return provesGone(error) ? Presence::gone : Presence::unknown;
}

// The components below the root of one row's path, "" for the root.
QList<QByteArray> componentsBelow(const QString &path, qsizetype prefix)
{
    QList<QByteArray> parts;
    if (path.size() <= prefix)
        return parts;
    for (const QByteArray &part : path.mid(prefix).toUtf8().split('/')) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts;
}

// Walks the chain from where the previous row left it to this row's
// folder, then looks at the last component without following it.
Presence presenceOf(FolderChain &chain, const QList<QByteArray> &parts)
{
    if (parts.isEmpty())
        return Presence::present;
    const int folders = int(parts.size()) - 1;
    int common = 0;
    while (common < chain.depth() && common < folders && chain.name(common + 1) == parts.at(common))
        ++common;
    int error = 0;
    // A folder moved while it is looked at says nothing of this path.
    if (chain.cut_to(common, error) < 0)
        return Presence::unknown;
    for (int i = common; i < folders; ++i) {
        if (!chain.enter(parts.at(i), error))
            return failed(error);
    }
    struct stat info {};
    if (::fstatat(chain.fd(), parts.last().constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return Presence::present;
    return failed(errno);
}

} // namespace

QList<qint64> gone_from_root(const QString &root, QList<std::pair<QString, qint64>> rows)
{
    QList<qint64> gone;
    FolderChain chain;
    int error = 0;
    if (!chain.open_root(QFile::encodeName(root), true, error)) {
        if (provesGone(error)) {
            for (const auto &row : std::as_const(rows))
                gone.append(row.second);
        }
        return gone;
    }
    // In path order the rows of one folder come together, and the chain
    // goes down and back up each folder once.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const qsizetype prefix = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;
    for (const auto &[path, id] : std::as_const(rows)) {
        if (presenceOf(chain, componentsBelow(path, prefix)) == Presence::gone)
            gone.append(id);
    }
    return gone;
}

} // namespace kestrune::core

/*
 * Gathers suggestions for a search text from the file index and from a list of folders, index
 * records first. A non-empty query matches names in all the folders; an empty one shows a short
 * list of index records and the visible subfolders of the first two folders. Both ways share one
 * result list and one set of lower-cased paths, which the folder scans consult so as not to list a
 * path again. `superseded` is asked along the way, and a true answer ends the work with what has
 * been found so far.
 */
#include "core/index/search_add_query.h"

#include "base/profile.h"
#include "base/textnum.h"
#include "core/workspace/canonical_path.h"
#include "core/index/file_index.h"
#include "platform/linux/xdg_folders.h"
#include "platform/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace kestrune::core {

namespace {

constexpr int kQueryIndexLimit = 60;
constexpr int kEmptyIndexLimit = 30;
// How many entries a folder scan reads between two looks at `superseded`.
constexpr int kEntriesPerCheck = 256;

// Records are appended without a look at `listed`; they fill it for the folder scans that follow,
// so this has to run first.
void append_index_records(const QList<FileRecord> &records, QList<SearchAddResult> &results, QSet<QString> &listed)
{
    for (const FileRecord &record : records) {
        results.append(
            {record.filename, index_record_kind(record), record.original_path, search_add_resolved_key(record.original_path)});
        listed.insert(kestrune::textnum::lower(record.original_path));
    }
}

// Entries directly inside `folder`, in the order the file system lists
// them; an unreadable folder lists nothing and the others go on.
void scan_folder(const QString &folder, const QString &lowered_query, bool folders_only, QList<SearchAddResult> &results,
                 QSet<QString> &listed, const std::function<bool()> &superseded)
{
    if (!QFileInfo(folder).isDir())
        return;
    // Name searches also take hidden entries and those Qt counts as system ones, such as sockets
    // and broken links. The listing for an empty query leaves hidden folders out.
    const QDir::Filters filters = folders_only ? QDir::Dirs | QDir::NoDotAndDotDot
                                               : QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QDirIterator entries(folder, filters);
    int read = 0;
    while (entries.hasNext()) {
        // The count goes up first, so the question is asked at entries 256, 512 and so on; a
        // folder with fewer than 256 entries is read to its end without it.
        if (++read % kEntriesPerCheck == 0 && superseded())
            return;
        const QString listed_path = entries.next();
        const QString name = entries.fileName();
        if (folders_only && name.startsWith(QLatin1Char('.')))
            continue;
        if (!folders_only && !kestrune::textnum::lower(name).contains(lowered_query))
            continue;
        // Two entries with the same canonical path give one result, under the name met first. An
        // entry without a canonical path is still listed, by its absolute path.
        const QString path = canonical_path_or_none(listed_path).value_or(QFileInfo(listed_path).absoluteFilePath());
        const QString key = kestrune::textnum::lower(path);
        if (listed.contains(key))
            continue;
        const QString kind = folders_only ? QStringLiteral("FOLDER") : platform::paths::classify_path(listed_path);
        results.append({name, kind, path, key});
        listed.insert(key);
    }
}

} // namespace

// The order matters to a caller that passes this list on to run_search_add_query: with an empty
// query that function looks at the first two alone, here desktop and documents.
QStringList search_add_home_folders()
{
    QStringList folders;
    const QDir home = QDir::home();
    const std::pair<const char *, const char *> keys[] = {
        {"desktop", "Desktop"}, {"documents", "Documents"}, {"downloads", "Downloads"}, {"pictures", "Pictures"}};
    for (const auto &[key, name] : keys) {
        std::optional<QString> folder;
        // The folder set up for the user is asked for under the Linux profile only. Without an
        // answer, and under other profiles, the fixed English name below the home folder is used.
        if (platform::current_profile() == platform::PlatformProfile::linux)
            folder = platform::xdg::known_user_folder(QString::fromLatin1(key));
        folders << folder.value_or(home.filePath(QString::fromLatin1(name)));
    }
    return folders;
}

// The first match wins: "folder" comes before the link test, and a web address is a LINK even if
// it ends in "exe". Extensions are compared by case, so they have to be lower-case as
// scanned_extension makes them.
QString index_record_kind(const FileRecord &record)
{
    const QString &extension = record.extension;
    if (extension == QLatin1String("folder"))
        return QStringLiteral("FOLDER");
    if (extension == QLatin1String("url") || record.original_path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || record.original_path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QStringLiteral("LINK");
    for (const char *program : {"app", "exe", "bat", "cmd", "lnk"}) {
        if (extension == QLatin1String(program))
            return QStringLiteral("APP");
    }
    return QStringLiteral("FILE");
}

std::optional<QString> search_add_resolved_key(const QString &path)
{
    if (const std::optional<QString> canonical = canonical_path_or_none(path))
        return kestrune::textnum::lower(*canonical);
    return std::nullopt;
}

// `superseded` must hold a callable whenever there are folders, since calling an empty
// std::function throws. A null `index` is allowed and leaves the folder scans alone to answer.
QList<SearchAddResult> run_search_add_query(const FileIndexManager *index, const QString &query,
                                            const QStringList &folders, const std::function<bool()> &superseded)
{
    const QString trimmed = kestrune::textnum::strip(query);
    QList<SearchAddResult> results;
    QSet<QString> listed;
    if (!trimmed.isEmpty()) {
        if (index)
            append_index_records(index->search_files(trimmed, std::nullopt, kQueryIndexLimit), results, listed);
        // scan_folder lower-cases names but not the query, so it has to get it in this form:
        // "Report" becomes "report" and is found in "Annual Report.pdf".
        const QString lowered = kestrune::textnum::lower(trimmed);
        for (const QString &folder : folders) {
            // The list returned here looks like a complete one; a caller that must tell them apart
            // has to ask `superseded` itself.
            if (superseded())
                return results;
            scan_folder(folder, lowered, false, results, listed, superseded);
        }
        return results;
    }
    if (index)
        append_index_records(index->get_all_files(std::nullopt, kEmptyIndexLimit), results, listed);
    // mid copes with a list of fewer than two folders. The empty query text passed below is not
    // looked at when only folders are wanted.
    for (const QString &folder : folders.mid(0, 2)) {
        if (superseded())
            return results;
        scan_folder(folder, QString(), true, results, listed, superseded);
    }
    return results;
}

} // namespace kestrune::core

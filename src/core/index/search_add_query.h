#pragma once

// The search behind the search-and-add dialog: index records whose name
// holds the query, then the entries directly inside the user's Desktop,
// Documents, Downloads and Pictures folders whose name holds it (with an
// empty query, the first index records and the folders inside Desktop and
// Documents). It reads the disk and the database, so it runs on a worker;
// the dialog fills its table from the result.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrune::core {

class FileIndexManager;
struct FileRecord;

struct SearchAddResult
{
    QString name;
    QString kind; // "FILE", "FOLDER", "APP" or "LINK"
    QString path;
    // The path absolute with links resolved, lower-cased; nothing when it
    // cannot be resolved. Made here so the GUI thread never resolves.
    std::optional<QString> resolved_key;
    // What the row's icon is chosen by when files of one type share it
    // (see WindowsIntegration::icon_type_key); nothing: the path's own.
    std::optional<QString> icon_key{};

    bool operator==(const SearchAddResult &) const = default;
};

// The folders searched, in order: Desktop, Documents, Downloads, Pictures of
// the home folder (the XDG user folders under the linux profile).
QStringList search_add_home_folders();

// The kind of an index record: what the index stored for folders, bundles
// and web links, "APP" for the program extensions, else "FILE".
QString index_record_kind(const FileRecord &record);

// The lower-cased resolved form of a path, or nothing.
std::optional<QString> search_add_resolved_key(const QString &path);

// One search. `index` may be null (no database: no index part). `folders`
// as search_add_home_folders gives them. `superseded` is asked now and then;
// once it says true the search stops and what it found so far is dropped by
// the caller.
QList<SearchAddResult> run_search_add_query(const FileIndexManager *index, const QString &query,
                                            const QStringList &folders, const std::function<bool()> &superseded);

} // namespace kestrune::core

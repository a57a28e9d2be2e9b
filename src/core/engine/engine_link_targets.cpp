// Linking targets into virtual folders: a path, a web address, a Store or
// shell target or a web-shortcut file becomes one shared indexed entry plus
// one link of the folder to it, written together in one write block.

#include "core/engine/engine.h"
#include "core/engine/engine_link_batch.h"

#include "core/storage/database.h"
#include "core/engine/engine_log.h"
#include "base/fsname.h"
#include "base/netpath.h"
#include "base/path_parts.h"
#include "core/storage/sqlite.h"
#include "base/textnum.h"
#include "core/web/url_split.h"
#include "core/web/web_icons.h"
#include "base/web_shortcuts.h"
#include "platform/linux/desktop_entries.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QUuid>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace kestrune::core {

namespace fs = std::filesystem;
namespace paths = platform::paths;

namespace {

// These words go into the extension column in place of a file suffix. The SQL in
// rename_virtual_folder_item tests for 'url' literally, so a change here has to be made there too.
const QString kUrlKind = QStringLiteral("url");
const QString kAppKind = QStringLiteral("app");
const QString kFolderKind = QStringLiteral("folder");

double nowSeconds()
{
    // Seconds with a millisecond fraction, the same unit that readStatus makes of file times, so
    // both can share the mtime and ctime columns: 1500 ms become 1.5.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Looks at the prefix alone, in any letter case. Whether the rest is a usable address is decided
// in webLink.
bool startsWithWebScheme(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool holdsControlOrSpace(const QString &text)
{
    // Walks whole code points, not UTF-16 units, so a character outside the basic plane is judged
    // once and not as two surrogates.
    for (const char32_t c : text.toUcs4()) {
        if (c < 32 || textnum::is_space(c))
            return true;
    }
    return false;
}

QString pathText(const fs::path &path)
{
    return decode_fs_name(path.native());
}

// Shortcut files and application bundles are linked as themselves; anything
// else as what its symbolic links lead to.
bool linkedUnderOwnPath(const QString &absolutePath)
{
    // The suffix is lower-cased first, so "Tool.LNK" counts as a shortcut as well.
    const QString suffix = textnum::lower(name_suffix(path_name(absolutePath)));
    return suffix == QLatin1String(".lnk") || suffix == QLatin1String(".url") ||
           suffix == QLatin1String(".webloc") || suffix == QLatin1String(".app");
}

// The absolute, cleaned form of the text (relative to the working folder),
// with symbolic links followed unless the name says otherwise; nothing when
// it cannot be formed or nothing exists there.
std::optional<fs::path> concreteTarget(const QString &text)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(encode_fs_name(text)), ec);
    if (ec)
        return std::nullopt;
    // Works on the text alone, without reading the disk: "/a/./b/../c" becomes "/a/c". A trailing
    // slash survives it, which the next step deals with.
    absolute = absolute.lexically_normal();
    // A path that ends in a slash has no file name, and the name and suffix are later taken from
    // the last part. The root "/" has no relative part and stays as it is.
    if (!absolute.has_filename() && absolute.has_relative_path())
        absolute = absolute.parent_path(); // "a/b/" names "a/b"

    fs::path target = absolute;
    if (!linkedUnderOwnPath(pathText(absolute))) {
        // Follows the links of whatever part of the path exists and reports no error for a missing
        // rest. That is why existence is tested separately below.
        target = fs::weakly_canonical(absolute, ec);
        if (ec)
            return std::nullopt;
    }
    // This test follows symbolic links too, so a ".lnk" or ".app" name that is itself a dangling
    // link is refused even though its links were not resolved above.
    if (!fs::exists(target, ec) || ec)
        return std::nullopt;
    return target;
}

// Size in bytes and times in seconds since the epoch, as they go into the indexed entry.
struct TargetStatus
{
    qint64 size = 0;
    double mtime = 0.0;
    double ctime = 0.0;
};

TargetStatus readStatus(const fs::path &target, bool sized)
{
    struct stat info{};
    // The target existed a moment ago but may have vanished or become unreadable since. The link
    // is still made then, with size 0 and the current time for both stamps.
    if (::stat(target.c_str(), &info) != 0) {
        const double now = nowSeconds();
        return {0, now, now};
    }
    auto seconds = [](const timespec &ts) { return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9; };
    // Callers pass false for folders and applications, whose stored size is 0; the times are taken
    // from the disk either way.
    return {sized ? qint64(info.st_size) : 0, seconds(info.st_mtim), seconds(info.st_ctim)};
}

// A logged value keeps no credentials of an address and no raw line breaks,
// so a crafted name cannot forge or hide log lines.
QString loggable(const QString &value)
{
    QString text = value;
    if (startsWithWebScheme(text)) {
        const qsizetype hostStart = text.indexOf(QLatin1String("://")) + 3;
        qsizetype hostEnd = text.size();
        for (const QChar stop : {u'/', u'?', u'#'}) {
            const qsizetype at = text.indexOf(stop, hostStart);
            if (at >= 0 && at < hostEnd)
                hostEnd = at;
        }
        const qsizetype at = text.lastIndexOf(u'@', hostEnd - 1);
        if (at >= hostStart)
            text.remove(hostStart, at + 1 - hostStart);
    }
    // Backslashes must be doubled first. Done last, this would also double the ones that the two
    // replacements below put in, and a real line break could no longer be told from a backslash
    // followed by "n" in the name.
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u'\n', QLatin1String("\\n"));
    text.replace(u'\r', QLatin1String("\\r"));
    return text;
}

// An absent value is bound as NULL, which the COALESCE terms in writeEntryAndLink read as "keep
// what is stored".
QVariant optionalParam(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalParam(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

namespace {

// What linking a web address stores; nothing when it is refused.
std::optional<PreparedLink> webLink(const QString &url, const std::optional<QString> &display_name)
{
    // The normalized address becomes original_path, the key by which an entry is found again. All
    // checks therefore run on this form and not on the text that came in.
    const QString normalized = normalize_url(url);
    if (normalized.isEmpty() || holdsControlOrSpace(normalized))
        return std::nullopt;
    const auto parts = split_url(normalized);
    if (!parts || (parts->scheme != QLatin1String("http") && parts->scheme != QLatin1String("https")) ||
        parts->netloc.isEmpty())
        return std::nullopt;

    // The explicit name is kept apart from the name finally chosen. Without one, the name is the
    // title suggested by the address, then its host name, then the whole address. Only an explicit
    // name may replace the name of an entry that already exists.
    const QString explicitName = textnum::strip(display_name.value_or(QString()));
    QString name = explicitName;
    if (name.isEmpty())
        name = suggest_title_from_url(normalized);
    if (name.isEmpty())
        name = url_hostname(*parts).value_or(normalized);
    // No file stands behind an address, so the moment of linking serves as both times and the size
    // keeps its default of 0.
    const double now = nowSeconds();
    PreparedLink link;
    link.original_path = normalized;
    link.filename = name;
    link.extension = kUrlKind;
    link.mtime = now;
    link.ctime = now;
    link.explicit_display_name = explicitName;
    link.web_address = url;
    return link;
}

// What linking a path stores, its tracking data not yet captured; nothing
// when it is refused. A web-shortcut file whose address is refused is
// linked as a file.
std::optional<PreparedLink> pathLink(const QString &path_str, const std::optional<QString> &display_name)
{
    const QString text = textnum::strip(path_str);
    // Network paths are turned away here, before concreteTarget touches the disk for them.
    if (text.isEmpty() || _is_unc_or_network_path(text))
        return std::nullopt;
    if (startsWithWebScheme(text))
        return webLink(text, display_name);

    const QString explicitName = textnum::strip(display_name.value_or(QString()));
    // Such targets are not paths in the file system, so they must be caught before concreteTarget,
    // which would look for a file of that name. The text itself is stored as original_path.
    if (paths::is_store_app_target(text) || paths::is_virtual_shell_target(text)) {
        const QString name =
            explicitName.isEmpty() ? paths::extract_store_app_aumid(text).value_or(text) : explicitName;
        const double now = nowSeconds();
        // The values fill the members of PreparedLink in the order of their declaration; the uuid,
        // the tracking data and the web address keep their defaults. A member added in the middle
        // of the struct would shift the values here and in the other brace lists.
        return PreparedLink{text, name, kAppKind, 0, now, now, explicitName};
    }

    const auto target = concreteTarget(text);
    if (!target)
        return std::nullopt;
    // From here on the resolved path counts, not the text given. If "/home/a/link" leads to
    // "/data/x", the entry is stored for "/data/x", and linking either one reaches the same entry.
    const QString targetPath = pathText(*target);
    const QString name = path_name(targetPath);
    const QString suffix = textnum::lower(name_suffix(name));

    std::error_code ec;
    // A folder that happens to be called "x.url" is no shortcut file and goes on to be linked as a
    // folder.
    if ((suffix == QLatin1String(".url") || suffix == QLatin1String(".webloc")) &&
        fs::is_regular_file(*target, ec)) {
        const QString address = _extract_web_shortcut_url(targetPath);
        if (!address.isEmpty()) {
            // The file's stem is handed on as a display name, so webLink treats it as explicit:
            // linking "News.url" names the entry "News", even when the address was already stored
            // under another name. The entry's path is the address, not the shortcut file.
            const QString urlName = explicitName.isEmpty() ? name_stem(name) : explicitName;
            if (auto link = webLink(address, urlName)) {
                // A shortcut's address gets no icon fetched, as before.
                link->web_address.clear();
                return link;
            }
        }
    }

    // A launcher of the Linux desktop is the program its entry names, as on
    // the desktop.
    const std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(targetPath);
    QString kind;
    // The ".app" test precedes the folder test because an application bundle is a directory. For
    // the rest the lower-cased suffix loses its dot, so "Report.PDF" gives "pdf" and a name
    // without a suffix gives an empty kind.
    if (suffix == QLatin1String(".app") || launcher)
        kind = kAppKind;
    else if (fs::is_directory(*target, ec))
        kind = kFolderKind;
    else
        kind = suffix.mid(1);

    QString displayName = explicitName;
    if (displayName.isEmpty() && launcher)
        displayName = launcher->name;
    // Applications and ".lnk" files are shown without their suffix, other targets with it:
    // "Tool.lnk" becomes "Tool" while "report.pdf" stays whole.
    if (displayName.isEmpty())
        displayName = (kind == kAppKind || kind == QLatin1String("lnk")) ? name_stem(name) : name;
    if (displayName.isEmpty())
        displayName = name;

    const TargetStatus status = readStatus(*target, kind != kFolderKind && kind != kAppKind);
    return PreparedLink{targetPath, displayName, kind, status.size, status.mtime, status.ctime, explicitName};
}

// The indexed entry (insert, or refresh of the entry with the same
// original_path) and the folder's link to it, inside the caller's write
// block; the entry's id.
std::optional<qint64> writeEntryAndLink(Connection &conn, qint64 virtual_folder_id, const PreparedLink &link)
{
    // On a conflict an explicit name wins, then the stored name, then the new one. The stored uuid
    // is kept, NULL tracking values leave the stored ones alone, and ctime stays as first
    // inserted. A re-link also makes the entry active and clears its silencing marker. The last
    // parameter, explicit_display_name, belongs to the first CASE and not to VALUES, so it must
    // stay at the end of the list.
    conn.execute(
        QStringLiteral(
            "INSERT INTO indexed_files (original_path, filename, extension, size_bytes, mtime, ctime, "
            "status, item_uuid, vol_serial, file_index, dna) "
            "VALUES (?, ?, ?, ?, ?, ?, 'ACTIVE', ?, ?, ?, ?) "
            "ON CONFLICT(original_path) DO UPDATE SET "
            "filename = CASE WHEN COALESCE(?, '') <> '' THEN excluded.filename "
            "  WHEN COALESCE(indexed_files.filename, '') <> '' THEN indexed_files.filename "
            "  ELSE excluded.filename END, "
            "extension = excluded.extension, size_bytes = excluded.size_bytes, mtime = excluded.mtime, "
            "status = 'ACTIVE', "
            "item_uuid = CASE WHEN COALESCE(indexed_files.item_uuid, '') <> '' "
            "  THEN indexed_files.item_uuid ELSE excluded.item_uuid END, "
            "vol_serial = COALESCE(excluded.vol_serial, indexed_files.vol_serial), "
            "file_index = COALESCE(excluded.file_index, indexed_files.file_index), "
            "dna = COALESCE(excluded.dna, indexed_files.dna), "
            "missing_silenced_path = NULL"),
        {link.original_path, link.filename, link.extension, link.size_bytes, link.mtime, link.ctime, link.item_uuid,
         optionalParam(link.tracking.vol_serial), optionalParam(link.tracking.file_index),
         optionalParam(link.tracking.dna), link.explicit_display_name});

    // The id is looked up by path because the last inserted rowid does not identify the entry when
    // the statement above took its update branch.
    const auto row =
        conn.query_one(QStringLiteral("SELECT id FROM indexed_files WHERE original_path = ?"), {link.original_path});
    if (!row)
        return std::nullopt;
    const qint64 fileId = row->value(u"id").toLongLong();

    // A new link goes to the end of the folder: with orders 1, 2 and 5 it gets 6, in an empty
    // folder 1. OR IGNORE passes over a row that would break a uniqueness constraint, and the
    // entry's id is returned all the same.
    conn.execute(QStringLiteral("INSERT OR IGNORE INTO virtual_folder_items "
                                "(virtual_folder_id, file_id, manual_order) VALUES (?, ?, "
                                "(SELECT COALESCE(MAX(manual_order), 0) + 1 FROM virtual_folder_items "
                                "WHERE virtual_folder_id = ?))"),
                 {virtual_folder_id, fileId, virtual_folder_id});
    return fileId;
}

// A path keeps its uuid across re-links, so tracking data keyed by it
// stays valid.
QString uuidFor(Connection &conn, const QString &original_path)
{
    const auto existing = conn.query_one(
        QStringLiteral("SELECT id, item_uuid FROM indexed_files WHERE original_path = ?"), {original_path});
    // An entry without a uuid is treated like a path not yet stored and gets a new one. Nothing is
    // written here; the upsert stores the uuid, and only if the entry still has none by then.
    QString uuid = existing ? existing->value(u"item_uuid").toString() : QString();
    if (uuid.isEmpty())
        uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return uuid;
}

} // namespace

std::optional<qint64> VirtualEngine::link_path_to_virtual_folder(qint64 virtual_folder_id, const QString &path_str,
                                                                 const std::optional<QString> &display_name) const
{
    const std::optional<PreparedLink> link = pathLink(path_str, display_name);
    if (!link)
        return std::nullopt;
    // The link carries no uuid or tracking data yet; _link_indexed_entry obtains both inside its
    // transaction.
    return _link_indexed_entry(virtual_folder_id, link->original_path, link->filename, link->extension,
                               link->size_bytes, link->mtime, link->ctime, link->explicit_display_name);
}

std::optional<qint64> VirtualEngine::link_url_to_virtual_folder(qint64 virtual_folder_id, const QString &url,
                                                                const std::optional<QString> &display_name) const
{
    const std::optional<PreparedLink> link = webLink(url, display_name);
    if (!link)
        return std::nullopt;
    return _link_indexed_entry(virtual_folder_id, link->original_path, link->filename, link->extension,
                               link->size_bytes, link->mtime, link->ctime, link->explicit_display_name);
}

std::optional<PreparedLink> prepare_web_link(const QString &address)
{
    // Without a display name explicit_display_name stays empty, so an address that is already
    // stored keeps the name it has.
    return webLink(address, std::nullopt);
}

std::optional<PreparedLink> prepare_path_link(const VirtualEngine &engine, const QString &path)
{
    std::optional<PreparedLink> link = pathLink(path, std::nullopt);
    if (!link)
        return std::nullopt;
    // The uuid has to be known before the capture below, which takes it as an argument. If another
    // writer stores the same path before the write block runs, the upsert keeps that writer's
    // uuid.
    link->item_uuid = engine.db()->connection([&](Connection &conn) { return uuidFor(conn, link->original_path); });
    // The costly part of a link, done here and not in the write block.
    link->tracking =
        VirtualEngine::_capture_local_metadata(link->original_path, QStringLiteral("FILE"), link->item_uuid, true);
    return link;
}

namespace {

// Every link in one write block, in order: for each, the entry's id, or
// nothing when its row could not be read back. Nothing at all, logged, when
// the folder does not exist; a database error rolls the block back and
// reaches the caller.
std::optional<QList<std::optional<qint64>>> writeLinksInOneBlock(const VirtualEngine &engine, qint64 virtual_folder_id,
                                                                 const QList<PreparedLink> &links)
{
    auto written =
        engine.db()->transaction([&](Connection &conn) -> std::optional<QList<std::optional<qint64>>> {
            // Checked in the same transaction as the inserts, so the answer still holds when they
            // run.
            if (!conn.query_one(QStringLiteral("SELECT id FROM virtual_folders WHERE id = ?"), {virtual_folder_id})) {
                qCWarning(lcEngine).noquote()
                    << QStringLiteral("Cannot link items to deleted virtual folder ID %1").arg(virtual_folder_id);
                return std::nullopt;
            }
            QList<std::optional<qint64>> ids;
            ids.reserve(links.size());
            for (const PreparedLink &link : links)
                ids.append(writeEntryAndLink(conn, virtual_folder_id, link));
            return ids;
        });
    // The paths are noted only after the transaction has returned, and not at all when the folder
    // was missing. A database error leaves this function before it gets here.
    if (written) {
        QStringList linked;
        linked.reserve(links.size());
        for (const PreparedLink &link : links)
            linked.append(link.original_path);
        engine.db()->target_notes().note(linked);
    }
    return written;
}

} // namespace

QList<qint64> write_prepared_links(const VirtualEngine &engine, qint64 virtual_folder_id,
                                   const QList<PreparedLink> &links)
{
    if (links.isEmpty())
        return {};
    QList<qint64> ids;
    // Entries that could not be read back are dropped, so the result may be shorter than the links
    // and its positions need not match theirs.
    for (const std::optional<qint64> &id : writeLinksInOneBlock(engine, virtual_folder_id, links).value_or(
             QList<std::optional<qint64>>{})) {
        if (id)
            ids.append(*id);
    }
    return ids;
}

QList<std::optional<qint64>> VirtualEngine::link_paths_to_virtual_folder(qint64 virtual_folder_id,
                                                                         const QStringList &paths,
                                                                         const std::function<bool()> &stop) const
{
    const auto stopped = [&stop] { return stop && stop(); };
    // One slot per given path, all empty at first. A refused path leaves its slot empty: if the
    // second of three is refused, positions becomes {0, 2} and the two ids land in slots 0 and 2.
    QList<std::optional<qint64>> ids(paths.size());
    // Read first, outside the write block: what grows with the targets
    // (resolving, reading the disk, fingerprinting) holds no lock.
    QList<PreparedLink> links;
    QList<qsizetype> positions;
    for (qsizetype at = 0; at < paths.size(); ++at) {
        // A stop gives an empty list, which a caller can tell from a list of empty slots: nothing
        // was written.
        if (stopped())
            return {};
        if (std::optional<PreparedLink> link = prepare_path_link(*this, paths.at(at))) {
            links.append(std::move(*link));
            positions.append(at);
        }
    }
    // The last chance to stop. Once the write block has begun, stop is not asked again and the
    // links are written together or not at all.
    if (stopped())
        return {};
    if (links.isEmpty())
        return ids;
    try {
        const std::optional<QList<std::optional<qint64>>> written =
            writeLinksInOneBlock(*this, virtual_folder_id, links);
        // A missing folder still yields one empty slot per path, so the caller can match results
        // to its paths by position.
        if (!written)
            return QList<std::optional<qint64>>(paths.size());
        for (qsizetype i = 0; i < written->size(); ++i)
            ids[positions.at(i)] = written->at(i);
    } catch (const std::exception &error) {
        qCCritical(lcEngine).noquote() << QStringLiteral("Failed to link %1 item(s) to virtual folder %2: %3")
                                              .arg(links.size())
                                              .arg(virtual_folder_id)
                                              .arg(loggable(QString::fromUtf8(error.what())));
        // The block was rolled back, so no link of this call exists, and each path is reported as
        // not linked.
        return QList<std::optional<qint64>>(paths.size());
    } catch (...) {
        qCCritical(lcEngine).noquote() << QStringLiteral("Failed to link %1 item(s) to virtual folder %2: unknown error")
                                              .arg(links.size())
                                              .arg(virtual_folder_id);
        return QList<std::optional<qint64>>(paths.size());
    }
    return ids;
}

std::optional<qint64> VirtualEngine::_link_indexed_entry(qint64 virtual_folder_id, const QString &original_path,
                                                         const QString &filename, const QString &extension,
                                                         qint64 size_bytes, double mtime, double ctime,
                                                         const QString &explicit_display_name) const
{
    try {
        const std::optional<qint64> file_id = m_db->transaction([&](Connection &conn) -> std::optional<qint64> {
            if (!conn.query_one(QStringLiteral("SELECT id FROM virtual_folders WHERE id = ?"), {virtual_folder_id})) {
                qCWarning(lcEngine).noquote()
                    << QStringLiteral("Cannot link item to deleted virtual folder ID %1").arg(virtual_folder_id);
                return std::nullopt;
            }

            PreparedLink link{original_path, filename, extension, size_bytes, mtime, ctime, explicit_display_name};
            // The uuid lookup, the capture and the upsert share this one transaction, whereas
            // prepare_path_link does the first two before any write block opens.
            link.item_uuid = uuidFor(conn, original_path);
            link.tracking = _capture_local_metadata(original_path, QStringLiteral("FILE"), link.item_uuid, true);
            return writeEntryAndLink(conn, virtual_folder_id, link);
        });
        // Empty when the folder is missing or the entry could not be read back; then there is no
        // path to note.
        if (file_id)
            m_db->target_notes().note(original_path);
        return file_id;
    } catch (const std::exception &error) {
        qCCritical(lcEngine).noquote() << QStringLiteral("Failed to link %1 to virtual folder %2: %3")
                                              .arg(loggable(original_path))
                                              .arg(virtual_folder_id)
                                              .arg(loggable(QString::fromUtf8(error.what())));
    } catch (...) {
        qCCritical(lcEngine).noquote() << QStringLiteral("Failed to link %1 to virtual folder %2: %3")
                                              .arg(loggable(original_path))
                                              .arg(virtual_folder_id)
                                              .arg(QStringLiteral("unknown error"));
    }
    // A failure ends in the log and in an empty result, the same result a missing folder gives, so
    // callers need not catch anything from the write.
    return std::nullopt;
}

bool VirtualEngine::rename_virtual_folder_item(qint64 file_id, const QString &new_name) const
{
    const QString name = textnum::strip(new_name);
    if (name.isEmpty())
        return false;
    return m_db->transaction([&](Connection &conn) {
        // Only web entries can be renamed; for a file or folder no row matches and the result is
        // false. The name sits in the shared entry, so it changes in every folder that links it. A
        // later re-link without an explicit name keeps it.
        return conn.execute(QStringLiteral("UPDATE indexed_files SET filename = ? WHERE id = ? AND "
                                           "(LOWER(extension) = 'url' OR LOWER(original_path) LIKE 'http://%' "
                                           "OR LOWER(original_path) LIKE 'https://%')"),
                            {name, file_id}) > 0;
    });
}

} // namespace kestrune::core

/*
 * Finds a tracked file or folder again after it has moved, either by its stored volume serial and
 * file index or through a shortcut kept for it in the links folder. The identity path branches on
 * the platform profile, lists the drives whose serial matches and opens the index on each in turn.
 * The shortcut path runs from the uuid to a checked file name, then through the shell-link object,
 * which loads, resolves and reads the target. Failures are turned into absent or false answers at
 * the outer functions, while the inner helpers may throw. The one piece of state held here is the
 * flag that limits the link-tracking warning to a single line.
 */
#include "platform/linux/file_identity.h"

#include "platform/linux/identity_walk.h"

#include "base/config.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "base/uuid_text.h"
#include "platform/native/shell/shell_links.h"
#include "platform/windows/windows_com.h"
#include "platform/native/win32/win32_files.h"
#include "base/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <filesystem>

Q_LOGGING_CATEGORY(lcFileIdentity, "kestrune.platform.file_identity")

namespace kestrune::platform::windows {

namespace {

constexpr std::uint32_t kSLR_NO_UI = 0x1;
constexpr std::uint32_t kSLR_UPDATE = 0x4;
constexpr std::uint32_t kSLR_NOSEARCH = 0x10;
constexpr std::uint32_t kSLR_NOLINKINFO = 0x40;
// The time-out shares one 32-bit value with the flags and has the upper 16 bits to itself, so
// 65535 ms is the largest that fits.
constexpr int kMaxResolveTimeoutMs = 0xFFFF;

const QString kLnkSuffix = QStringLiteral(".lnk");

// Whether a failure of the link-tracking client has been logged in this run;
// one line is enough to explain why look-ups by shortcut stop finding moves.
std::atomic<bool> s_trkwksFailureLogged{false};

// Goes through UTF-16 so that std::filesystem does the conversion to its own native form.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString comparablePath(const QString &path)
{
    // The comparison is textual: a relative path is made absolute and "/data/links/../links"
    // becomes "/data/links", but symbolic links are not followed.
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return paths_case_insensitive() ? clean.toLower() : clean;
}

// A shortcut path the program may write or update: "<canonical uuid>.lnk"
// directly inside the links folder. Checked before anything is created.
bool isTrackingLnkPath(const QString &lnk_path)
{
    const QFileInfo info(lnk_path);
    const QString name = info.fileName();
    // The suffix test comes first, so the four characters cut off are known to be there. It is
    // case-sensitive: a name ending in ".LNK" is refused.
    if (!name.endsWith(kLnkSuffix) || !core::is_canonical_uuid(QStringView(name).chopped(kLnkSuffix.size())))
        return false;
    // Asking for the links folder creates it and may throw, so this comes after the name check and
    // callers keep the call inside their try block.
    return comparablePath(info.absolutePath()) == comparablePath(get_tracking_links_dir());
}

bool isExpectedKind(const QString &path, std::optional<bool> expected_is_dir)
{
    // QFileInfo follows symbolic links, so a link whose target is gone counts as not existing, and
    // the kind is that of the target.
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    return !expected_is_dir || info.isDir() == *expected_is_dir;
}

// The text of a wide-character buffer ends at its first NUL.
QString upToNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

void logTrackingFailureOnce(const char *what)
{
    // The exchange sets the flag and returns its old value in one step, so of several threads
    // failing at once just one writes the line.
    if (s_trkwksFailureLogged.exchange(true))
        return;
    qCWarning(lcFileIdentity).noquote()
        << "Tracking shortcut resolution failed; the link-tracking client service may be"
           " unavailable, so moved targets will not be followed through shortcuts:"
        << what;
}

// The drive letter a hint names ("E:", "e:\", "E://"), or nothing for a hint
// that names a folder or no drive.
std::optional<QChar> hintLetter(const std::optional<QString> &hint_drive)
{
    if (!hint_drive || hint_drive->isEmpty())
        return std::nullopt;
    // For example "e:\" loses its slash and becomes "E:", giving E. "C:\data" is longer than two
    // characters and gives nothing, as does "/", which is empty by then; the size test runs before
    // the characters are indexed.
    QString hint = *hint_drive;
    while (hint.endsWith(u'\\') || hint.endsWith(u'/'))
        hint.chop(1);
    hint = hint.toUpper();
    if (hint.size() != 2 || hint[1] != u':' || hint[0] < u'A' || hint[0] > u'Z')
        return std::nullopt;
    return hint[0];
}

bool isSearchedDriveType(unsigned type)
{
    return type == native::drive_type::removable || type == native::drive_type::fixed
        || type == native::drive_type::ramdisk;
}

} // namespace

QString get_tracking_links_dir()
{
    const QString dir = config::get_app_data_dir() + QStringLiteral("/links");
    std::filesystem::create_directories(fsPath(dir));
    return dir;
}

std::optional<QString> tracking_lnk_path(const std::optional<QString> &item_uuid)
{
    const QString uuid = textnum::strip(item_uuid.value_or(QString()));
    if (!core::is_canonical_uuid(uuid))
        return std::nullopt;
    return get_tracking_links_dir() + u'/' + uuid + kLnkSuffix;
}

void delete_tracking_lnk(const std::optional<QString> &item_uuid)
{
    try {
        const std::optional<QString> path = tracking_lnk_path(item_uuid);
        if (!path)
            return;
        std::error_code error;
        // Looks at the entry itself, not at what it points to, so a symbolic link is removed as a
        // link and its target stays.
        const auto status = std::filesystem::symlink_status(fsPath(*path), error);
        // Only a file (or a link) is a shortcut; a folder of that name is not ours to remove.
        if (!error && (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)))
            std::filesystem::remove(fsPath(*path), error);
    } catch (...) {
        // The folder could not be created: there is nothing to delete.
    }
}

std::optional<FileId> get_file_id(const QString &path)
{
    if (path.isEmpty() || core::is_network_path(path))
        return std::nullopt;
    if (current_profile() == PlatformProfile::linux)
        return posix_file_id(path);
    if (takes_mac_branch())
        return std::nullopt;
    try {
        const auto identity = _setup_win32_file_id_apis()->file_identity(path);
        if (!identity)
            return std::nullopt;
        return FileId{identity->vol_serial, identity->file_index};
    } catch (const std::exception &error) {
        qCWarning(lcFileIdentity) << "Reading a file identity failed:" << error.what();
        return std::nullopt;
    }
}

std::optional<QString> resolve_by_file_id(std::int64_t vol_serial, std::int64_t file_index,
                                          const std::optional<QString> &hint_drive,
                                          std::optional<bool> expected_is_dir)
{
    if (current_profile() == PlatformProfile::linux) {
        // Without the old path only the home's user folders are searched;
        // callers that know it ask resolve_file_ids themselves.
        IdentityLookup lookup;
        // The serial keeps its low 32 bits, the width FileId holds. The drive hint has no part in
        // this branch.
        lookup.id = FileId{static_cast<std::uint32_t>(vol_serial), static_cast<std::uint64_t>(file_index)};
        lookup.expected_is_dir = expected_is_dir;
        return resolve_file_ids({lookup}).value(0);
    }
    if (takes_mac_branch())
        return std::nullopt;
    try {
        const auto api = _setup_win32_file_id_apis();
        const auto index = static_cast<std::uint64_t>(file_index);
        // Several volumes can carry the same serial, for instance after a disk was cloned, so a
        // failed open, a wrong kind or an empty path moves on to the next root instead of ending
        // the search.
        for (const QString &root : _find_drive_roots_by_serial(vol_serial, hint_drive)) {
            const auto opened = api->open_by_file_index(root, index);
            if (!opened || (expected_is_dir && opened->is_directory != *expected_is_dir))
                continue;
            const QString path = _strip_win32_extended_prefix(opened->final_path);
            if (!path.isEmpty())
                return path;
        }
    } catch (const std::exception &error) {
        qCWarning(lcFileIdentity) << "Looking a file up by its identity failed:" << error.what();
    }
    return std::nullopt;
}

bool create_tracking_lnk(const QString &target_path, const QString &lnk_path)
{
    if (takes_mac_branch())
        return false;
    // A shortcut to another machine would make every later resolution reach
    // out to it; the program only tracks local targets.
    if (textnum::is_blank(target_path) || core::is_network_path(target_path))
        return false;
    try {
        if (!isTrackingLnkPath(lnk_path))
            return false;
        const ShellLinkObjects objects = _create_shell_link_natcall();
        const auto &link = objects.link;
        // Any success code is accepted here, whereas the save below must answer exactly S_OK to
        // count as written.
        if (native::hresult_failed(link->set_path(target_path)))
            return false;
        return link->save(lnk_path) == native::kS_OK;
    } catch (const std::exception &error) {
        qCWarning(lcFileIdentity) << "Writing a tracking shortcut failed:" << error.what();
        return false;
    }
}

std::optional<QString> resolve_tracking_lnk(const QString &lnk_path, std::optional<bool> expected_is_dir,
                                            int timeout_ms)
{
    if (takes_mac_branch())
        return std::nullopt;
    // An answer is only useful when it exists, is of the right kind and is
    // local; only such an answer is written back into the shortcut.
    const auto acceptable = [expected_is_dir](const QString &target) {
        // The prefix goes first, so that "\\?\UNC\server\share" reaches the network test as
        // "\\server\share".
        const QString path = _strip_win32_extended_prefix(target);
        return !path.isEmpty() && !core::is_network_path(path) && isExpectedKind(path, expected_is_dir);
    };
    try {
        if (!isTrackingLnkPath(lnk_path))
            return std::nullopt;
        const std::optional<QString> target = _com_resolve_lnk(lnk_path, timeout_ms, acceptable);
        // The test is repeated because _com_resolve_lnk uses it only to decide about saving and
        // returns the target even when it was refused.
        if (!target || !acceptable(*target))
            return std::nullopt;
        return _strip_win32_extended_prefix(*target);
    } catch (const native::NativeError &error) {
        // Covers both a shell-link object that could not be created and a failed Resolve. These
        // can recur with each look-up, hence the single warning.
        logTrackingFailureOnce(error.what());
    } catch (const std::exception &error) {
        qCWarning(lcFileIdentity) << "Resolving a tracking shortcut failed:" << error.what();
    }
    return std::nullopt;
}

std::optional<QString> resolve_lnk_target_strict(const QString &lnk_path)
{
    if (takes_mac_branch())
        return std::nullopt;
    const QString path = textnum::strip(lnk_path);
    if (path.isEmpty() || core::is_network_path(path))
        return std::nullopt;
    try {
        const ShellLinkObjects objects = _create_shell_link_natcall();
        const auto &link = objects.link;
        if (link->load(path) != native::kS_OK)
            return std::nullopt;
        QString buffer;
        // Must be S_OK, not merely a success: GetPath answers S_FALSE when the shortcut has no
        // file-system path. The raw form leaves environment variables in the text unexpanded.
        if (link->get_path(buffer, LNK_PATH_BUFFER_CHARS, native::kSLGP_RAWPATH) != native::kS_OK)
            return std::nullopt;
        const QString target = _strip_win32_extended_prefix(upToNul(buffer));
        if (target.isEmpty())
            return std::nullopt;
        return target;
    } catch (const std::exception &error) {
        qCWarning(lcFileIdentity) << "Reading a shortcut failed:" << error.what();
        return std::nullopt;
    }
}

std::shared_ptr<native::Win32FileApi> _setup_win32_file_id_apis()
{
    return native::win32_file_api();
}

QString _strip_win32_extended_prefix(const QString &path_str)
{
    static const QString uncPrefix = QStringLiteral("\\\\?\\UNC\\");
    static const QString plainPrefix = QStringLiteral("\\\\?\\");
    // The longer prefix has to be tested first, since it also begins with the plain one. Otherwise
    // "\\?\UNC\server\share" would come out as "UNC\server\share".
    if (path_str.startsWith(uncPrefix, Qt::CaseSensitive))
        return QStringLiteral("\\\\") + path_str.mid(uncPrefix.size());
    if (path_str.startsWith(plainPrefix, Qt::CaseSensitive))
        return path_str.mid(plainPrefix.size());
    return path_str;
}

QStringList _find_drive_roots_by_serial(std::int64_t vol_serial, const std::optional<QString> &hint_drive)
{
    const auto api = _setup_win32_file_id_apis();
    const std::uint32_t mask = api->get_logical_drives();

    QList<QChar> letters;
    // The hinted letter is added without consulting the drive mask; the type and serial checks
    // below still apply to it.
    if (const auto hint = hintLetter(hint_drive))
        letters.append(*hint);
    for (int bit = 0; bit < 26; ++bit) {
        const QChar letter(u'A' + bit);
        // Bit 0 stands for A. With mask 0xC (C and D) and the hint "D:", the list becomes D, C:
        // the hinted drive moves to the front and is not searched twice.
        if ((mask & (1u << bit)) && !letters.contains(letter))
            letters.append(letter);
    }

    QStringList roots;
    for (const QChar letter : std::as_const(letters)) {
        const QString root = QString(letter) + QStringLiteral(":\\");
        try {
            if (!isSearchedDriveType(api->get_drive_type(root)))
                continue;
            const std::optional<std::uint32_t> serial = api->get_volume_serial(root);
            // Compared as 64-bit numbers, so a serial of 0x80000000 matches a stored 2147483648
            // and a negative stored value matches no drive.
            if (serial && static_cast<std::int64_t>(*serial) == vol_serial)
                roots.append(root);
        } catch (const std::exception &) {
            // A drive whose type or serial cannot be read is not searched.
        }
    }
    return roots;
}

std::uint32_t lnk_resolve_flags(int timeout_ms)
{
    // 2500 ms is 0x9C4 and gives 0x09C40055. A time-out of -5 becomes 0 and gives 0x55, and 70000
    // becomes 65535 and gives 0xFFFF0055.
    const auto timeout = static_cast<std::uint32_t>(qBound(0, timeout_ms, kMaxResolveTimeoutMs));
    return kSLR_NO_UI | kSLR_UPDATE | kSLR_NOSEARCH | kSLR_NOLINKINFO | (timeout << 16);
}

std::optional<QString> _com_resolve_lnk(const QString &lnk_path, int timeout_ms,
                                        const std::function<bool(const QString &)> &should_save)
{
    // The link objects release their interfaces and balance COM on every way out.
    const ShellLinkObjects objects = _create_shell_link_natcall();
    const auto &link = objects.link;
    // A failing load code answers absent rather than throwing, so a shortcut that is merely
    // missing does not use up the one tracking warning.
    if (link->load(lnk_path) != native::kS_OK)
        return std::nullopt;

    const native::HResult resolved = link->resolve(lnk_resolve_flags(timeout_ms));
    if (native::hresult_failed(resolved))
        throw native::NativeError("IShellLinkW::Resolve failed: hr=" + native::format_hresult(resolved));

    QString buffer;
    if (link->get_path(buffer, LNK_PATH_BUFFER_CHARS, native::kSLGP_RAWPATH) != native::kS_OK)
        return std::nullopt;
    const QString target = upToNul(buffer);
    // Returned before the save, so a shortcut that resolved to nothing is not written back and
    // should_save is not asked about empty text.
    if (target.isEmpty())
        return target;

    // The callback gets the target as the shell gave it, possibly still with its extended prefix.
    // Without a callback the shortcut is saved.
    if (!should_save || should_save(target)) {
        try {
            link->save(lnk_path); // what Resolve updated reaches the file; a failed save changes nothing
        } catch (...) {
        }
    }
    return target;
}

void _forget_logged_tracking_failure()
{
    s_trkwksFailureLogged.store(false);
}

} // namespace kestrune::platform::windows

/*
 * Turns the entries of the system's desktop folders into candidates for desktop items. One folder
 * list feeds the scanner; inside it each directory entry passes the rule set of the running
 * profile, then the test against the known targets and names, and is remembered once accepted.
 * Those two sets start from the workspace's items and grow during the scan, so one scanner has to
 * serve all the folders for repeats between them to be noticed. Where two entries collide, the one
 * scanned first wins.
 */
#include "core/workspace/native_desktop_import.h"

#include "core/workspace/canonical_path.h"
#include "base/models.h"
#include "base/netpath.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/xdg_folders.h"
#include "platform/paths.h"
#include "base/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <filesystem>
#include <system_error>

namespace kestrune::core {

namespace {

Q_LOGGING_CATEGORY(lcNativeImport, "kestrune.core.native_desktop_import")

constexpr auto kDefaultPublic = "C:\\Users\\Public";

// Two decisions hang on this answer under the macOS rules: the type "LINK", and being let past the
// network-path test.
bool is_web_address(const QString &target)
{
    // As written: the scheme's letter case counts here.
    return target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://"));
}

// The file name without its last extension; a name that is only an
// extension (".url") keeps its text.
QString without_extension(const QString &file_name)
{
    // "report.v2.url" gives "report.v2". The dot of ".url" sits at 0 and a name without a dot
    // gives -1, so both come back whole.
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? file_name.left(dot) : file_name;
}

QString join(const QString &folder, const QString &name)
{
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

QString user_desktop_folder()
{
    using platform::PlatformProfile;
    // When XDG names no desktop folder, control falls through to home/Desktop, the answer of the
    // other profiles.
    if (platform::current_profile() == PlatformProfile::linux) {
        if (auto folder = platform::xdg::known_user_folder(QStringLiteral("desktop")))
            return *folder;
    }
    return join(QDir::homePath(), QStringLiteral("Desktop"));
}

} // namespace

QStringList native_desktop_folders()
{
    QStringList folders;
    // The user's folder goes in first: with one scanner run over the list in order, its entry
    // beats one of the same name on the public desktop.
    const QString user = user_desktop_folder();
    if (!is_network_path(user))
        folders << user;

    // The default is used only when PUBLIC is unset. Outside Windows it does not count as
    // absolute, since it has no leading slash, so the test below drops it.
    const QString public_root = qEnvironmentVariable("PUBLIC", QString::fromLatin1(kDefaultPublic));
    if (!QDir::isAbsolutePath(public_root)) {
        qCDebug(lcNativeImport) << "PUBLIC is no absolute path here; its Desktop is not read";
    } else if (is_network_path(public_root)) {
        qCInfo(lcNativeImport) << "PUBLIC lies on another machine; its Desktop is not read";
    } else {
        folders << join(public_root, QStringLiteral("Desktop"));
    }
    return folders;
}

NativeDesktopScanner::NativeDesktopScanner(const QList<DesktopItem> &existing, ShortcutResolver resolver)
    : m_resolver(std::move(resolver))
{
    // Targets and names go into separate sets, because a match in either is enough to pass an
    // entry over.
    for (const DesktopItem &item : existing) {
        m_known_targets.insert(target_key(item.target_path));
        m_known_names.insert(name_key(item.name));
    }
}

QString NativeDesktopScanner::name_key(const QString &name)
{
    // Names ignore letter case under every profile, unlike targets: "Notes" and "notes" are one
    // name.
    return name.toLower();
}

QString NativeDesktopScanner::target_key(const QString &target)
{
    // Targets are paths (or addresses): under linux two spellings are two
    // files, so they keep their letter case there.
    return duplicate_key(target);
}

NativeDesktopScanner::FolderScan NativeDesktopScanner::scan_folder(const QString &folder)
{
    FolderScan scan;
    // The network test stands before isDir, which would already reach for the folder. A refused or
    // missing folder returns with the error empty, just like an empty one.
    if (folder.isEmpty() || is_network_path(folder) || !QFileInfo(folder).isDir())
        return scan;

    namespace fs = std::filesystem;
    const fs::path root(QFile::encodeName(folder).toStdString());
    // With an error_code the iterator reports failures here instead of throwing. If opening fails
    // the loop body does not run, and the error is handed on below.
    std::error_code ec;
    // The listing's own order, as the directory gives it: never sorted.
    fs::directory_iterator it(root, ec);
    const bool mac_rules = platform::takes_mac_branch();
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const QString file_name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
        const QString lower = file_name.toLower();
        if (lower == QLatin1String("desktop.ini") || lower == QLatin1String("thumbs.db"))
            continue;
        const std::optional<NativeDesktopEntry> entry =
            mac_rules ? entry_by_mac_rules(folder, file_name) : entry_by_windows_rules(folder, file_name);
        // The test has to come before remember, or each entry would match itself.
        if (!entry || is_known(*entry))
            continue;
        remember(*entry);
        scan.entries << *entry;
    }
    if (ec) {
        scan.error = QString::fromStdString(ec.message());
        qCWarning(lcNativeImport).noquote() << "Stopped reading a desktop folder:" << scan.error;
    }
    return scan;
}

std::optional<NativeDesktopEntry> NativeDesktopScanner::entry_by_mac_rules(const QString &folder,
                                                                           const QString &file_name) const
{
    const QString lower = file_name.toLower();
    if (lower.startsWith(QLatin1Char('.')) || lower == QStringLiteral("icon\r")
        || lower == QLatin1String("$recycle.bin"))
        return std::nullopt;

    const QString path = join(folder, file_name);
    // Each entry that passed the name test is resolved, not only shortcuts; a target that differs
    // from the path shows that it led elsewhere.
    auto [target, name] = m_resolver(path);
    // A ".webloc" is read from a file anyone may have put on the desktop:
    // only a web address is taken from it, never one that would mount a
    // share or open a local file; otherwise the item opens the file itself.
    if (lower.endsWith(QLatin1String(".webloc")) && target != path && !is_web_address(target)
        && !QFileInfo(path).isSymLink()) {
        // A symbolic link does not get here, whatever its name ends in.
        qCInfo(lcNativeImport) << "A web shortcut names no web address; the file itself is imported";
        target = path;
    }
    if (!is_web_address(target) && is_network_path(target)) {
        qCInfo(lcNativeImport) << "A desktop entry points at another machine; passed over";
        return std::nullopt;
    }
    // A launcher, also one reached through a link, is the program its
    // entry names, as every other road adds it.
    if (const std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(target))
        return NativeDesktopEntry{launcher->item_type, launcher->name, target};
    // The type follows the resolved target, not the entry on the desktop.
    const QString type = is_web_address(target) ? QStringLiteral("LINK") : platform::paths::classify_path(target);
    return NativeDesktopEntry{type, name, target};
}

std::optional<NativeDesktopEntry> NativeDesktopScanner::entry_by_windows_rules(const QString &folder,
                                                                               const QString &file_name) const
{
    const QString lower = file_name.toLower();
    const bool lnk = lower.endsWith(QLatin1String(".lnk"));
    if (!lnk && !lower.endsWith(QLatin1String(".url")))
        return std::nullopt;

    const QFileInfo info(join(folder, file_name));
    QString shortcut = info.canonicalFilePath();
    // canonicalFilePath is empty when nothing exists at the path, as with a dangling link; the
    // absolute path then stands in.
    if (shortcut.isEmpty())
        shortcut = info.absoluteFilePath();
    // A ".url" file is not resolved: the item points at the file itself and is named after it. A
    // ".lnk" takes both target and name from the resolver.
    if (!lnk)
        return NativeDesktopEntry{QStringLiteral("APP"), without_extension(file_name), shortcut};
    auto [target, name] = m_resolver(shortcut);
    if (is_network_path(target)) {
        qCInfo(lcNativeImport) << "A desktop shortcut points at another machine; passed over";
        return std::nullopt;
    }
    return NativeDesktopEntry{QStringLiteral("APP"), name, target};
}

bool NativeDesktopScanner::is_known(const NativeDesktopEntry &entry) const
{
    // Either match suffices, so a second "Notes" is passed over even when it points at a different
    // file.
    return m_known_targets.contains(target_key(entry.target)) || m_known_names.contains(name_key(entry.name));
}

void NativeDesktopScanner::remember(const NativeDesktopEntry &entry)
{
    m_known_targets.insert(target_key(entry.target));
    m_known_names.insert(name_key(entry.name));
}

} // namespace kestrune::core

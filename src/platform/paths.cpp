#include "platform/paths.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/macos.h"
#include "platform/path_rules.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace kestrune::platform::paths {

namespace {

const QLatin1String kStoreAppsFolder("shell:appsfolder\\");
const QLatin1String kExplorerWithSpace("explorer.exe ");
const QLatin1String kSelect("/select,");

constexpr std::array<QLatin1String, 4> kShellPrefixes{
    QLatin1String("shell:"), QLatin1String("ms-settings:"), QLatin1String("::{"), QLatin1String("mac:")};

constexpr std::array<QLatin1String, 6> kSystemTools{
    QLatin1String("explorer.exe"), QLatin1String("control.exe"), QLatin1String("calc.exe"),
    QLatin1String("notepad.exe"), QLatin1String("taskmgr.exe"), QLatin1String("cmd.exe")};

constexpr std::array<QLatin1String, 3> kProgramFolderNames{
    QLatin1String("program files"), QLatin1String("program files (x86)"), QLatin1String("windowsapps")};

constexpr std::array<QLatin1String, 2> kMacApplicationRoots{
    QLatin1String("/Applications"), QLatin1String("/System/Applications")};

constexpr std::array<QLatin1String, 4> kNonLocalItemTypes{
    QLatin1String("VIRTUAL_FOLDER"), QLatin1String("VIRTUAL_WORKSPACE"), QLatin1String("WORKSPACE"),
    QLatin1String("LINK")};

constexpr std::array<QLatin1String, 2> kLinkSuffixes{QLatin1String(".url"), QLatin1String(".webloc")};

constexpr std::array<QLatin1String, 4> kInstalledProgramSuffixes{
    QLatin1String(".exe"), QLatin1String(".lnk"), QLatin1String(".app"), QLatin1String(".msi")};

template<std::size_t N>
bool isOneOf(const QString &text, const std::array<QLatin1String, N> &table)
{
    return std::any_of(table.begin(), table.end(), [&text](QLatin1String entry) { return text == entry; });
}

template<std::size_t N>
bool startsWithOneOf(const QString &text, const std::array<QLatin1String, N> &table)
{
    return std::any_of(table.begin(), table.end(), [&text](QLatin1String entry) { return text.startsWith(entry); });
}

QString lowerSuffix(const QString &path)
{
    return textnum::lower(path_rules::suffix(path, current_profile()));
}

// Removes every double quote at both ends, as the system's own strip('"').
QString stripQuotes(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char('"'))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('"'))
        --end;
    return text.mid(start, end - start);
}

enum class Presence { present, absent, unknown };

// One stat() that follows links. Only a genuine absence counts as absent: no
// such entry, a component on the way that is no folder, or a dangling or
// looping link. Anything else (access denied, a name too long, a NUL that
// would make the system test a different path) cannot tell.
Presence presenceOf(const QString &path, struct stat *info = nullptr)
{
    // An ASCII path is its own encoding: it goes over byte for byte, with
    // no string made for it (each icon of a reload asks about its own).
    QVarLengthArray<char, 512> name;
    bool ascii = true;
    for (const QChar c : path) {
        if (c.unicode() == 0)
            return Presence::unknown;
        ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            name.append(char(c.unicode()));
    }
    if (!ascii) {
        const QByteArray encoded = QFile::encodeName(path);
        name.clear();
        name.append(encoded.constData(), encoded.size());
    }
    name.append('\0');
    struct stat local {};
    struct stat *target = info ? info : &local;
    if (::stat(name.constData(), target) == 0)
        return Presence::present;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return Presence::absent;
    default:
        return Presence::unknown;
    }
}

bool isExistingFolder(const QString &path)
{
    struct stat info {};
    return presenceOf(path, &info) == Presence::present && S_ISDIR(info.st_mode);
}

bool isCommandSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Splits explorer arguments the way a command line is read: blanks separate
// tokens; a token that opens with a quote runs to the same quote and keeps
// both; a quote inside a word is an ordinary character. An unclosed opening
// quote makes the whole text unreadable (nullopt).
std::optional<QStringList> splitCommandLine(const QString &args)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = args.size();
    while (i < n) {
        if (isCommandSpace(args.at(i))) {
            ++i;
            continue;
        }
        const QChar first = args.at(i);
        if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
            const qsizetype close = args.indexOf(first, i + 1);
            if (close < 0)
                return std::nullopt;
            tokens.append(args.mid(i, close - i + 1));
            i = close + 1;
            continue;
        }
        qsizetype end = i;
        while (end < n && !isCommandSpace(args.at(end)))
            ++end;
        tokens.append(args.mid(i, end - i));
        i = end;
    }
    return tokens;
}

// An explorer argument that stays on this machine: a shell location, or a
// selection of a local path.
bool isSafeExplorerToken(const QString &token)
{
    const QString low = textnum::lower(token);
    if (low.startsWith(QLatin1String("shell:")))
        return true;
    if (!low.startsWith(kSelect))
        return false;
    const QString selected = stripQuotes(textnum::strip(token.mid(kSelect.size())));
    return !core::_is_unc_or_network_path(selected);
}

bool isSafeExplorerCommand(const QString &target)
{
    const QString args = textnum::strip(target.mid(QLatin1String("explorer.exe").size()));
    if (args.isEmpty())
        return false;
    const std::optional<QStringList> tokens = splitCommandLine(args);
    if (!tokens || tokens->isEmpty())
        return false;
    return std::all_of(tokens->begin(), tokens->end(), isSafeExplorerToken);
}

bool isBelow(const QString &path, const QString &folder, QChar separator)
{
    return path == folder || path.startsWith(folder + separator);
}

bool isInPerUserPrograms(const QString &norm, PlatformProfile profile)
{
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    if (localAppData.isEmpty())
        return false;
    const QString programs = path_rules::apply_case_rule(
        path_rules::normalise(path_rules::join(localAppData, QStringLiteral("Programs"), profile), profile),
        profile);
    return isBelow(norm, programs, path_rules::preferred_separator(profile));
}

bool isInMacApplications(const QString &norm, PlatformProfile profile)
{
    // Case-insensitive like the macOS file system; a Linux file system tells
    // "/Applications" from "/applications", so there the roots are compared
    // as spelled.
    const bool foldCase = paths_case_insensitive(profile);
    const QString text = foldCase ? textnum::lower(norm) : norm;
    return std::any_of(kMacApplicationRoots.begin(), kMacApplicationRoots.end(), [&](QLatin1String root) {
        const QString rootText = foldCase ? textnum::lower(QString(root)) : QString(root);
        return isBelow(text, rootText, QLatin1Char('/'));
    });
}

QString upperItemType(const QString &item_type)
{
    return item_type.toUpper();
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// A target that the general rules of is_local_fs_target and
// is_local_target_missing read as a plain absolute path of this machine,
// told by one look at its characters. Under the macOS and Linux profiles a
// text that the macOS translation gives back as it is (see
// macos::is_plain_posix_path: ASCII, one leading "/", no blank at its end,
// no ":", not ending in ".exe", not naming "ncpa.cpl") and that does not
// start with "//", "/\" or "/?" (which the network rules read as a share or
// a device) is left as it is by strip(), matches no prefix of a non-file
// target, is no network path, and is absolute: only its item type and the
// disk are left to decide.
bool isPlainPosixTarget(const QString &target)
{
    if (!takes_mac_branch() || target.size() < 2)
        return false;
    const QChar second = target.at(1);
    if (second == QLatin1Char('/') || second == QLatin1Char('\\') || second == QLatin1Char('?'))
        return false;
    return macos::is_plain_posix_path(target);
}

// Whether an ASCII item type names an item on the file system (ASCII's
// upper case is the rules' own); nothing for any other type, whose upper
// case may meet a non-local type ("l\u0131nk" upper-cases to "LINK").
std::optional<bool> asciiLocalItemType(const QString &item_type)
{
    if (!isAscii(item_type))
        return std::nullopt;
    return std::none_of(kNonLocalItemTypes.begin(), kNonLocalItemTypes.end(), [&](QLatin1String type) {
        return item_type.compare(type, Qt::CaseInsensitive) == 0;
    });
}

// The answer of the general rules for a plain target (see above), or
// nothing when they must be asked.
std::optional<bool> plainLocalTarget(const QString &item_type, const QString &target_path)
{
    if (!isPlainPosixTarget(target_path))
        return std::nullopt;
    return asciiLocalItemType(item_type);
}

} // namespace

const std::array<QLatin1String, 6> &APP_SUFFIXES()
{
    return takes_mac_branch() ? MAC_APP_SUFFIXES : WINDOWS_APP_SUFFIXES;
}

bool is_program_path(const QString &path)
{
    return isOneOf(lowerSuffix(path), ALL_PROGRAM_SUFFIXES);
}

QString classify_path(const QString &path)
{
    if (is_store_app_target(path) || is_virtual_shell_target(path))
        return QStringLiteral("APP");
    if (isOneOf(lowerSuffix(path), APP_SUFFIXES()))
        return QStringLiteral("APP");
    if (isExistingFolder(path))
        return QStringLiteral("FOLDER");
    return QStringLiteral("FILE");
}

bool is_recycle_bin_path(const QString &path_str)
{
    QString text = textnum::strip(path_str);
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    text = textnum::lower(text);
    if (text.isEmpty())
        return false;
    if (text.contains(QLatin1String("\\$recycle.bin\\")) || text.endsWith(QLatin1String("\\$recycle.bin")))
        return true;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text.contains(QLatin1String("/.trash/")) || text.contains(QLatin1String("/.trashes/"))
        || text.endsWith(QLatin1String("/.trash"));
}

std::optional<QString> extract_store_app_aumid(const QString &target_path)
{
    QString raw = textnum::strip(target_path);
    QString low = textnum::lower(raw);
    if (low.startsWith(kExplorerWithSpace)) {
        raw = stripQuotes(textnum::strip(raw.mid(kExplorerWithSpace.size())));
        low = textnum::lower(raw);
    }
    if (!low.startsWith(kStoreAppsFolder))
        return std::nullopt;
    const QString aumid = textnum::strip(raw.mid(kStoreAppsFolder.size()));
    if (aumid.isEmpty())
        return std::nullopt;
    return aumid;
}

bool is_store_app_target(const QString &target_path)
{
    // Asked of every entry a fence or folder shows, most of them paths and
    // addresses: one whose first character is printable ASCII other than
    // the first letter of either form is neither, and needs no copies.
    if (!target_path.isEmpty()) {
        const char16_t first = target_path.front().unicode();
        if (first > u' ' && first < 0x7F && first != u's' && first != u'S' && first != u'e' && first != u'E')
            return false;
    }
    return extract_store_app_aumid(target_path).has_value();
}

bool is_virtual_shell_target(const QString &target_path)
{
    const QString target = textnum::strip(target_path);
    if (target.isEmpty() || target.contains(QChar(u'\0')))
        return false;
    // A target on another machine is never treated as a shell thing, whatever
    // it looks like, so nothing below can hand it to the shell.
    if (core::_is_unc_or_network_path(target))
        return false;
    if (is_store_app_target(target))
        return true;
    const QString low = textnum::lower(target);
    if (startsWithOneOf(low, kShellPrefixes))
        return true;
    if (isOneOf(low, kSystemTools))
        return true;
    if (!low.startsWith(kExplorerWithSpace))
        return false;
    return isSafeExplorerCommand(target);
}

bool is_program_folder_path(const QString &path_str)
{
    const QString text = textnum::strip(path_str);
    if (text.isEmpty())
        return false;
    const PlatformProfile profile = current_profile();
    const QString norm = path_rules::apply_case_rule(path_rules::normalise(text, profile), profile);

    const QStringList parts = path_rules::components(norm, profile);
    if (std::any_of(parts.begin(), parts.end(),
                    [](const QString &part) { return isOneOf(textnum::lower(part), kProgramFolderNames); }))
        return true;
    if (isInPerUserPrograms(norm, profile))
        return true;
    return isInMacApplications(norm, profile);
}

bool is_uninstalled_program_target(const QString &item_type, const QString &target_path)
{
    const QString target = textnum::strip(target_path);
    if (target.isEmpty())
        return false;
    if (is_store_app_target(target))
        return true;
    const QString kind = upperItemType(item_type);
    const QString suffix = lowerSuffix(target);
    if (kind == QLatin1String("APP") && is_program_path(target) && !isOneOf(suffix, kLinkSuffixes))
        return true;
    return isOneOf(suffix, kInstalledProgramSuffixes) && is_program_folder_path(target);
}

bool is_local_fs_target(const QString &item_type, const QString &target_path)
{
    if (const std::optional<bool> local = plainLocalTarget(item_type, target_path))
        return *local;
    return _is_local_fs_target_by_rules(item_type, target_path);
}

bool _is_local_fs_target_by_rules(const QString &item_type, const QString &target_path)
{
    if (isOneOf(upperItemType(item_type), kNonLocalItemTypes))
        return false;
    const QString target = textnum::strip(target_path);
    if (target.isEmpty())
        return false;
    if (startsWithOneOf(textnum::lower(target), NON_FS_PREFIXES))
        return false;
    // Before the absolute test, so no later existence test can reach a share.
    if (core::_is_unc_or_network_path(target))
        return false;
    return path_rules::is_absolute(target, current_profile());
}

bool is_local_target_missing(const QString &item_type, const QString &target_path)
{
    // A desktop of a thousand items asks this for each of them on every
    // reload: most are plain paths, whose text rules cost as much as the stat.
    if (const std::optional<bool> local = plainLocalTarget(item_type, target_path))
        return *local && presenceOf(target_path) == Presence::absent;
    return _is_local_target_missing_by_rules(item_type, target_path);
}

bool _is_local_target_missing_by_rules(const QString &item_type, const QString &target_path)
{
    if (!_is_local_fs_target_by_rules(item_type, target_path))
        return false;
    // A target the macOS translation changes is a Windows target with a macOS
    // counterpart (or one written with blanks around it), not a lost file.
    if (takes_mac_branch() && macos::translate_windows_target(target_path) != target_path)
        return false;
    return presenceOf(target_path) == Presence::absent;
}

bool is_target_missing(const QString &item_type, const QString &target_path)
{
    // A plain path starts with "/", which no Store target does.
    if (const std::optional<bool> local = plainLocalTarget(item_type, target_path))
        return *local && presenceOf(target_path) == Presence::absent;
    if (is_store_app_target(target_path)) {
        const std::optional<bool> installed = windows::is_store_app_installed(target_path);
        return installed.has_value() && !*installed;
    }
    return is_local_target_missing(item_type, target_path);
}

} // namespace kestrune::platform::paths

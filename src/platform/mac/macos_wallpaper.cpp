// The desktop picture, the accent colour and the built-in wallpaper list of
// the macOS class.
//
// The current picture comes from the system's wallpaper store when there is
// one; its layout changes between system versions, so the store is searched
// rather than read by key. The wallpaper list adds the system's own
// pictures to the base list and is kept apart from the base class's list.
// Under the linux profile the desktop's answers come from GNOME's settings
// and background folders (native/gnome_wallpaper).

#include "platform/macos.h"
#include "platform/accent_colours.h"
#include "platform/wallpaper_list_cache.h"

#include "base/plist_reader.h"
#include "base/textnum.h"
#include "platform/file_url.h"
#include "platform/native/command_runner.h"
#include "platform/linux/gnome_wallpaper.h"
#include "base/profile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace kestrune::platform {

namespace macos {

namespace {

using namespace std::chrono_literals;

constexpr auto kOsascript = "/usr/bin/osascript";
constexpr auto kDesktopPictureScript = "tell application \"System Events\" to get picture of current desktop";
constexpr auto kDefaults = "/usr/bin/defaults";
constexpr auto kFallbackAccent = MAC_FALLBACK_ACCENT;
// A store far beyond this size is not the system's own; reading it whole
// would only cost memory.
constexpr qint64 kMaxStoreBytes = 64 * 1024 * 1024;

// Judges by the end of the name alone, in any letter case; the content of the file is not looked
// at.
bool has_image_suffix(const QString &path)
{
    const QString lower = path.toLower();
    return std::any_of(IMAGE_SUFFIXES.begin(), IMAGE_SUFFIXES.end(),
                       [&lower](const char *suffix) { return lower.endsWith(QLatin1String(suffix)); });
}

// One object serves one search, because neither the result nor the node count is ever reset.
class StoreSearch
{
public:
    std::optional<QString> run(const core::PlistValue &root)
    {
        walk(root, 0);
        return m_found;
    }

private:
    void walk(const core::PlistValue &node, int depth)
    {
        // Once a picture is found, the loops still open further up run on, but each of their calls
        // returns here at once. Visits are counted, not distinct nodes, so a sub-tree shared ten
        // times costs ten times its size.
        if (depth > WALLPAPER_STORE_MAX_DEPTH || m_found || m_visited >= WALLPAPER_STORE_MAX_NODES)
            return;
        ++m_visited;
        using Kind = core::PlistValue::Kind;
        switch (node.kind) {
        case Kind::Dict:
            for (const auto &[key, value] : node.dict) {
                if (value)
                    walk(*value, depth + 1);
            }
            break;
        case Kind::Array:
            for (const core::PlistValue::Ptr &element : node.array) {
                if (element)
                    walk(*element, depth + 1);
            }
            break;
        case Kind::Data:
            // "bplist" opens a binary property list. The embedded list carries on with the current
            // depth and count, so nesting lists inside one another cannot get round the limits.
            if (node.data.startsWith("bplist")) {
                // An embedded list that cannot be read is passed over.
                if (const core::PlistValue::Ptr embedded = core::parse_binary_plist(node.data))
                    walk(*embedded, depth + 1);
            }
            break;
        case Kind::String:
            if (node.string.startsWith(QLatin1String("file://"))) {
                const QString path = file_url_path(node.string);
                // A text that names a missing file or another kind of file leaves m_found empty,
                // and the search goes on to the next node.
                if (QFileInfo(path).isFile() && has_image_suffix(path))
                    m_found = path;
            }
            break;
        default:
            break;
        }
    }

    // Both the result and the signal to stop.
    std::optional<QString> m_found;
    int m_visited = 0;
};

// The desktop's own answer when there is no wallpaper store.
std::optional<QString> desktop_picture_from_system()
{
    if (current_profile() == PlatformProfile::linux)
        return gnome::desktop_picture();
    const std::optional<QString> path = native::answer_text(
        native::command_runner_api()->run(QLatin1String(kOsascript), {QStringLiteral("-e"), QLatin1String(kDesktopPictureScript)}, 4s));
    // osascript answers in plain text, so a reply such as "missing value" is turned away here
    // because it is no absolute path.
    if (!path || !QDir::isAbsolutePath(*path) || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

// Guards folders_override(). As a local static it is created on first use, whichever thread comes
// first.
std::mutex &folders_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to shared state: hold folders_mutex() for as long as it is used.
std::optional<QStringList> &folders_override()
{
    static std::optional<QStringList> folders;
    return folders;
}

// The key by which two entries count as the same picture: links are resolved and letter case is
// dropped. A missing file has no canonical path and goes by its absolute one. The key serves
// comparison only; the list keeps the path as found.
QString resolved_key(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toLower();
}

// Every entry below `folder`, as paths relative to it, ordered component
// by component.
QList<QStringList> listed_entries(const QString &folder)
{
    QList<QStringList> entries;
    // Hidden entries are listed too and dropped later by add_system_pictures. Links to folders are
    // not followed, so a link back to a parent cannot cause an endless walk.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()).split(QLatin1Char('/')));
    // The iterator promises no order, and the order decides which of two duplicates stays.
    // Comparing by component puts "a/z.jpg" before "a-b.jpg", because "a" sorts before "a-b.jpg";
    // as whole texts they would be the other way round, since "-" sorts before "/".
    std::sort(entries.begin(), entries.end(), [](const QStringList &a, const QStringList &b) {
        const qsizetype common = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (const int order = textnum::compare_code_points(a.at(i), b.at(i)))
                return order < 0;
        }
        // With all common components equal the shorter path goes first, so a folder comes before
        // its content.
        return a.size() < b.size();
    });
    return entries;
}

void add_system_pictures(const QString &folder, QSet<QString> &seen, QList<WallpaperEntry> &result)
{
    // A folder that does not exist adds nothing and is no error.
    if (!QFileInfo(folder).isDir())
        return;
    for (const QStringList &parts : listed_entries(folder)) {
        // One dotted component is enough to skip an entry, so "x/.thumbs/a.jpg" is left out. The
        // parts are relative to the folder, so a dot in the folder's own path does no harm.
        if (std::any_of(parts.begin(), parts.end(), [](const QString &part) { return part.startsWith(QLatin1Char('.')); }))
            continue;
        const QString path = QDir(folder).filePath(parts.join(QLatin1Char('/')));
        // The file test keeps out a folder that happens to be named like a picture.
        if (!QFileInfo(path).isFile() || !has_image_suffix(parts.last()))
            continue;
        // The first entry with a key wins, and `seen` is shared with the base list and the folders
        // scanned before.
        const QString key = resolved_key(path);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append({QStringLiteral("macOS - ") + path_stem(parts.last()), path});
    }
}

} // namespace

std::optional<QString> find_store_picture(const core::PlistValue &root)
{
    return StoreSearch().run(root);
}

QStringList system_picture_folders()
{
    {
        // The block ends the lock before the profile's own folders are asked for; the list put in
        // place is copied while the lock is still held.
        const std::lock_guard lock(folders_mutex());
        if (folders_override())
            return *folders_override();
    }
    if (current_profile() == PlatformProfile::linux)
        return gnome::background_folders();
    return {QStringLiteral("/System/Library/Desktop Pictures"), QStringLiteral("/Library/Desktop Pictures")};
}

// An empty list is still a list and means no folders at all; std::nullopt brings the profile's
// folders back.
void set_system_picture_folders(std::optional<QStringList> folders)
{
    const std::lock_guard lock(folders_mutex());
    folders_override() = std::move(folders);
}

} // namespace macos

// One cache for the whole process, used by both the static reader and the virtual accessor below.
WallpaperListCache &mac_wallpaper_list_cache()
{
    static WallpaperListCache cache;
    return cache;
}

std::optional<QString> MacIntegration::_wallpaper_from_store()
{
    const QString path = QDir::home().filePath(QLatin1String(macos::WALLPAPER_STORE));
    QFile file(path);
    // The size is checked before readAll() so that an oversized store is never loaded into memory.
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() > macos::kMaxStoreBytes)
        return std::nullopt;
    const core::PlistValue::Ptr root = core::parse_plist(file.readAll());
    if (!root)
        return std::nullopt;
    return macos::find_store_picture(*root);
}

std::optional<QString> MacIntegration::get_current_windows_wallpaper()
{
    // An empty path counts as no answer, so the caller gets either a usable text or nothing.
    if (std::optional<QString> picture = _wallpaper_from_store(); picture && !picture->isEmpty())
        return picture;
    // A store that names no usable picture is the final answer.
    if (QFileInfo::exists(QDir::home().filePath(QLatin1String(macos::WALLPAPER_STORE))))
        return std::nullopt;
    return macos::desktop_picture_from_system();
}

QString MacIntegration::get_windows_accent_color() const
{
    // The Linux desktop keeps no accent colour the program could read.
    if (current_profile() == PlatformProfile::linux)
        return QLatin1String(macos::kFallbackAccent);
    using namespace std::chrono_literals;
    const native::CommandResult result = native::command_runner_api()->run(
        QLatin1String(macos::kDefaults), {QStringLiteral("read"), QStringLiteral("-g"), QStringLiteral("AppleAccentColor")},
        2s);
    const std::optional<QString> value = native::answer_text(result);
    // defaults fails when the key was never set; there is then no value and the fallback colour is
    // used.
    if (value) {
        for (const auto &[key, colour] : ACCENTS) {
            // The whole text has to match: "5" gives "#A550A7", while "7" is not in the table and
            // ends in the fallback.
            if (*value == QLatin1String(key))
                return QLatin1String(colour);
        }
    }
    return QLatin1String(macos::kFallbackAccent);
}

std::optional<QList<WallpaperEntry>> MacIntegration::_cached_built_in_wallpapers()
{
    return mac_wallpaper_list_cache().get();
}

WallpaperListCache &MacIntegration::wallpaper_list_cache() const
{
    return mac_wallpaper_list_cache();
}

QList<WallpaperEntry> MacIntegration::scan_built_in_wallpapers()
{
    // The base list goes in first and fills `seen`, so a system folder holding one of its pictures
    // adds no second entry.
    QList<WallpaperEntry> result = WindowsIntegration::scan_built_in_wallpapers();
    QSet<QString> seen;
    for (WallpaperEntry &entry : result) {
        // Changes the shown name in place; the path in entry.second stays as it is.
        entry.first.replace(QLatin1String("Rizavav Urav"), QLatin1String("Kestrune Glow"));
        seen.insert(macos::resolved_key(entry.second));
    }
    for (const QString &folder : macos::system_picture_folders())
        macos::add_system_pictures(folder, seen, result);
    return result;
}

} // namespace kestrune::platform

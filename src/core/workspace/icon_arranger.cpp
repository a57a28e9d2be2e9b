/*
 * Turns a workspace's records into grid positions. arrange_icons first parts the expanded fences,
 * which become obstacles, from the movable items, then puts system items in front by rank, sorts
 * the rest by precomputed keys, and last walks the grid slots in order. Between these steps items
 * travel as pointers into the request, so its lists must stay alive and unchanged until the places
 * are copied out. Questions about size, time and folders go through FileFacts, after empty and
 * remote targets have been turned away. System folders are recognised by text: item targets and
 * folder paths both pass through arrange_path_key before they are compared.
 */
#include "core/workspace/icon_arranger.h"

#include "core/workspace/icon_grid.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/paths.h"
#include "base/profile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <array>
#include <tuple>

namespace kestrune::core {

namespace {

namespace grid = icon_grid;
// From this many columns on a slot is taken even under a fence, so a canvas
// covered by fences still gets every icon placed.
constexpr int kFenceAvoidColumns = 30;
// The fence size limits and the size of a fence that never stored one.
constexpr qint64 kFenceMinW = 240;
constexpr qint64 kFenceMaxW = 1200;
constexpr qint64 kFenceMinH = 170;
constexpr qint64 kFenceMaxH = 900;
constexpr qint64 kFenceDefaultW = 360;
constexpr qint64 kFenceDefaultH = 270;

// The match is case-sensitive, so callers hand over lower-cased text and lower-case prefixes.
// contains_any below expects the same.
bool starts_with_any(const QString &text, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char *prefix) { return text.startsWith(QLatin1String(prefix)); });
}

bool contains_any(const QString &text, std::initializer_list<const char *> parts)
{
    return std::any_of(
        parts.begin(), parts.end(), [&](const char *part) { return text.contains(QLatin1String(part)); });
}

QString trimmed_target(const DesktopItem &item)
{
    return textnum::strip(item.target_path);
}

// The lexical normal form of a POSIX path: repeated separators and "."
// segments dropped, "name/.." folded; exactly two leading slashes are kept
// as they are, as POSIX allows them a meaning of their own.
QString posix_normpath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral(".");
    int initial = path.startsWith(QLatin1Char('/')) ? 1 : 0;
    if (path.startsWith(QLatin1String("//")) && !path.startsWith(QLatin1String("///")))
        initial = 2;
    QStringList kept;
    for (const QString &comp : path.split(QLatin1Char('/'))) {
        if (comp.isEmpty() || comp == QLatin1String("."))
            continue;
        // A ".." is kept only where there is nothing to fold it into: "a/../../b" becomes "../b".
        // In an absolute path a surplus ".." is dropped instead, since nothing lies above the
        // root: "/a/../../b" becomes "/b".
        if (comp != QLatin1String("..") || (!initial && kept.isEmpty())
            || (!kept.isEmpty() && kept.last() == QLatin1String("..")))
            kept.append(comp);
        else if (!kept.isEmpty())
            kept.removeLast();
    }
    const QString joined = QString(initial, QLatin1Char('/')) + kept.join(QLatin1Char('/'));
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

// The same under Windows rules: either separator, a drive letter kept in
// front, ".." never climbing above the root.
QString windows_normpath(QString path)
{
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString drive;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        drive = path.left(2);
        path = path.mid(2);
    }
    // Any run of leading separators becomes a single root. Paths on another machine, whose double
    // separator matters, do not come this far because arrange_path_key returns before normalising
    // them. Without a root the path stays relative to its drive, so "C:a" is not turned into
    // "C:\a".
    QString root;
    if (path.startsWith(QLatin1Char('\\'))) {
        root = QStringLiteral("\\");
        while (path.startsWith(QLatin1Char('\\')))
            path.remove(0, 1);
    }
    QStringList kept;
    for (const QString &comp : path.split(QLatin1Char('\\'))) {
        if (comp.isEmpty() || comp == QLatin1String("."))
            continue;
        if (comp != QLatin1String("..")) {
            kept.append(comp);
        } else if (!kept.isEmpty() && kept.last() != QLatin1String("..")) {
            // With a root, a ".." that has nothing left to remove matches neither this branch nor
            // the next and vanishes: "C:/a/../../b" gives "C:\b".
            kept.removeLast();
        } else if (root.isEmpty()) {
            kept.append(comp);
        }
    }
    const QString prefix = drive + root;
    if (prefix.isEmpty() && kept.isEmpty())
        return QStringLiteral(".");
    return prefix + kept.join(QLatin1Char('\\'));
}

// Both separators are cut under every profile, and the root is not spared: "/" becomes empty and
// "C:\" becomes "C:".
QString strip_trailing_separators(QString text)
{
    while (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return text;
}

QString join_in(const QString &home, const char *name)
{
    const QChar sep = platform::is_windows_profile() ? QLatin1Char('\\') : QLatin1Char('/');
    return home + sep + QLatin1String(name);
}

// The file-name suffix of the target's last component, with its dot and
// lower-cased; empty when the last dot is the component's first character
// or there is none.
QString target_suffix(const QString &target)
{
    const QString path = strip_trailing_separators(target);
    // Start of the last component; lastIndexOf gives -1 when there is no separator, which makes
    // this 0. A dot before the start belongs to a folder, so "/a.b/c" has no suffix, and a dot
    // exactly at the start marks a hidden name such as ".profile". For "x.tar.gz" the result is
    // ".gz".
    qsizetype start = path.lastIndexOf(QLatin1Char('/')) + 1;
    if (platform::is_windows_profile())
        start = std::max(start, path.lastIndexOf(QLatin1Char('\\')) + 1);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= start)
        return {};
    return textnum::lower(QStringView(path).mid(dot));
}

// Targets that are addresses or shell names rather than plain disk paths. is_folder_item uses this
// to answer without asking the disk, so a new scheme of that kind belongs in this list too.
bool is_remote_or_special(const QString &lower_target)
{
    return starts_with_any(lower_target, {"http://", "https://", "virtual://", "workspace://", "shell:",
                                          "ms-settings:", "explorer.exe", "mac:", "::{"});
}

// The caller passes is_folder because it has already worked it out, which spares a second disk
// query. Folders, remote targets and unreadable files all count as 0.
qint64 item_size(const DesktopItem &item, bool is_folder, const FileFacts &facts)
{
    const QString target = trimmed_target(item);
    if (target.isEmpty() || is_network_path(target) || is_folder)
        return 0;
    return facts.regular_file_size(target).value_or(0);
}

// An unknown time counts as 0.0, the epoch, so such items come after those with later times in the
// normal date order and before them when reversed.
double item_mtime(const DesktopItem &item, const FileFacts &facts)
{
    const QString target = trimmed_target(item);
    if (target.isEmpty() || is_network_path(target))
        return 0.0;
    return facts.modified_time(target).value_or(0.0);
}

// One non-system item with the key its sort compares, computed once.
struct Keyed
{
    const DesktopItem *item = nullptr;
    // 0 for a folder, 1 otherwise. Filled in for the name and size orders only; the other orders
    // leave it at 1 and do not compare it.
    int folder_flag = 1;
    QString lower_name;
    double number = 0.0; // size or time, already negated when it runs downwards
    QString group;
};

enum class Order { name, size, type, date };

// Letter case does not matter, and an unknown or empty value falls back to sorting by name.
Order order_of(const QString &sort_by)
{
    const QString key = sort_by.toUpper();
    if (key == QLatin1String("SIZE"))
        return Order::size;
    if (key == QLatin1String("TYPE"))
        return Order::type;
    if (key == QLatin1String("DATE"))
        return Order::date;
    return Order::name;
}

// Gathers only the facts that the chosen order compares, so sorting by name asks for no size or
// time. Doing it once per item keeps disk queries out of the sort's comparisons, where they would
// repeat and could change their answer midway.
Keyed keyed(const DesktopItem &item, Order order, bool reverse, const FileFacts &facts)
{
    Keyed k{&item, 1, textnum::lower(item.name), 0.0, {}};
    switch (order) {
    case Order::name:
        k.folder_flag = is_folder_item(item, facts) ? 0 : 1;
        break;
    case Order::size: {
        const bool folder = is_folder_item(item, facts);
        k.folder_flag = folder ? 0 : 1;
        const double size = double(item_size(item, folder, facts));
        // Negating puts the largest first in an ascending sort: sizes 300 and 100 become -300 and
        // -100, so 300 leads. Reversed, the plain number puts 100 first. Dates work the same way,
        // newest first.
        k.number = reverse ? size : -size;
        break;
    }
    case Order::date: {
        const double time = item_mtime(item, facts);
        k.number = reverse ? time : -time;
        break;
    }
    case Order::type:
        k.group = type_group(item, facts);
        break;
    }
    return k;
}

// Negative, zero or positive, like a comparison of the key tuples.
int compare_keys(const Keyed &a, const Keyed &b, Order order)
{
    auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    int c = 0;
    switch (order) {
    case Order::name:
        c = three_way(a.folder_flag, b.folder_flag);
        break;
    case Order::size:
        // Folders have size 0, so they tie with empty files; the flag then places the folders
        // ahead of those files, in both directions.
        c = three_way(a.number, b.number);
        if (c == 0)
            c = three_way(a.folder_flag, b.folder_flag);
        break;
    case Order::date:
        c = three_way(a.number, b.number);
        break;
    case Order::type:
        c = textnum::compare_code_points(a.group, b.group);
        break;
    }
    // Items that tie on the main key are ordered by lower-cased name. Names that still match give
    // 0, which leaves their order to the stable sort.
    return c != 0 ? c : textnum::compare_code_points(a.lower_name, b.lower_name);
}

// The items are pointed at rather than copied: a record holds many texts.
QList<const DesktopItem *> sorted_others(const QList<const DesktopItem *> &items, const QString &sort_by,
                                         bool reverse, const FileFacts &facts)
{
    const Order order = order_of(sort_by);
    QList<Keyed> keyed_items;
    keyed_items.reserve(items.size());
    for (const DesktopItem *item : items)
        keyed_items.append(keyed(*item, order, reverse, facts));
    // Size and date only turn their own number round; name and type turn
    // the whole order. Either way equal keys keep the engine's order.
    const bool whole_reversed = reverse && (order == Order::name || order == Order::type);
    // Swapping the arguments reverses the order without disturbing equal items, which reversing
    // the finished list would do. Sorting by name in reverse therefore puts files before folders
    // and names from last to first, while size and date in reverse still list ties by ascending
    // name.
    std::stable_sort(keyed_items.begin(), keyed_items.end(), [&](const Keyed &a, const Keyed &b) {
        return whole_reversed ? compare_keys(b, a, order) < 0 : compare_keys(a, b, order) < 0;
    });
    QList<const DesktopItem *> out;
    out.reserve(keyed_items.size());
    for (const Keyed &k : keyed_items)
        out.append(k.item);
    return out;
}

// The fence rectangles, and the other items in their order.
void split_items(const QList<DesktopItem> &items, const QList<VirtualFolder> &folders, QList<QRect> &fences,
                 QList<const DesktopItem *> &movable)
{
    // Holds pointers into the caller's list, valid for this call. Folders without an id cannot be
    // referred to and are left out; if an id occurs twice, the later folder wins.
    QMap<qint64, const VirtualFolder *> by_id;
    for (const VirtualFolder &folder : folders) {
        if (folder.id)
            by_id.insert(*folder.id, &folder);
    }
    static const QLatin1String scheme("virtual://");
    for (const DesktopItem &item : items) {
        std::optional<long long> folder_id;
        if (item.item_type == QLatin1String("VIRTUAL_FOLDER") && item.target_path.startsWith(scheme)) {
            const qsizetype after = item.target_path.indexOf(QLatin1String("://")) + 3;
            folder_id = textnum::parse_int(QStringView(item.target_path).mid(after));
        }
        const VirtualFolder *folder = folder_id ? by_id.value(*folder_id, nullptr) : nullptr;
        if (!folder || !folder->is_expanded) {
            movable.append(&item);
            continue;
        }
        // A stored 0 means no size was set and takes the default. Other values are clamped when
        // the rectangle is built: a width of 100 becomes 240, and one of 5000 becomes 1200.
        const qint64 w = folder->fence_width ? folder->fence_width : kFenceDefaultW;
        const qint64 h = folder->fence_height ? folder->fence_height : kFenceDefaultH;
        fences.append(QRect(int(item.pos_x), int(item.pos_y), int(std::clamp(w, kFenceMinW, kFenceMaxW)),
                            int(std::clamp(h, kFenceMinH, kFenceMaxH))));
    }
}

bool intersects_any(const QRect &rect, const QList<QRect> &fences)
{
    return std::any_of(fences.begin(), fences.end(), [&](const QRect &fence) { return rect.intersects(fence); });
}

} // namespace

FileFacts::~FileFacts() = default;

bool FileFacts::is_dir(const QString &path) const
{
    return QFileInfo(path).isDir();
}

std::optional<qint64> FileFacts::regular_file_size(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return info.size();
}

std::optional<double> FileFacts::modified_time(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    // Milliseconds survive as a fraction: 1500 ms gives 1.5, so files changed within the same
    // second still sort apart.
    return double(modified.toMSecsSinceEpoch()) / 1000.0;
}

const FileFacts &disk_file_facts()
{
    static const FileFacts facts;
    return facts;
}

// The result is for comparison and not for opening files, since it is lower-cased under every
// profile and loses its trailing separators. With POSIX rules "/Home/Me/Docs/../Music/" becomes
// "/home/me/music".
QString arrange_path_key(QStringView text)
{
    const QString trimmed = textnum::strip(text);
    if (trimmed.isEmpty() || is_network_path(trimmed))
        return textnum::lower(trimmed);
    const QString normal =
        platform::is_windows_profile() ? textnum::lower(windows_normpath(trimmed)) : posix_normpath(trimmed);
    return textnum::lower(strip_trailing_separators(normal));
}

SystemFolderKeys system_folder_keys(const QString &home, const std::function<QString(const QString &)> &known_folder)
{
    SystemFolderKeys keys;
    keys.home = arrange_path_key(home);
    // The platform may place a folder elsewhere than under home, so both locations are kept. Where
    // the two agree, the set holds a single key.
    auto known = [&](const char *key) { return arrange_path_key(known_folder(QLatin1String(key))); };
    keys.documents = {arrange_path_key(join_in(home, "Documents")), known("documents")};
    keys.pictures = {arrange_path_key(join_in(home, "Pictures")), known("pictures")};
    keys.music = {arrange_path_key(join_in(home, "Music")), known("music")};
    keys.videos = {arrange_path_key(join_in(home, "Videos")), arrange_path_key(join_in(home, "Movies")),
                   known("videos")};
    keys.downloads = {arrange_path_key(join_in(home, "Downloads")), known("downloads")};
    return keys;
}

// Tests run in rank order and the first match decides. The target is lower-cased up front, so the
// markers compared with it must be written in lower case. Shell names and identifiers are searched
// for anywhere in the text, so "explorer.exe shell:MyComputerFolder" ranks 0.
int system_rank(const DesktopItem &item, const SystemFolderKeys &keys)
{
    const QString t = textnum::lower(trimmed_target(item));
    if (t.isEmpty() || item.item_type == QLatin1String("VIRTUAL_FOLDER") || t.startsWith(QLatin1String("virtual://")))
        return NOT_A_SYSTEM_ITEM;
    const QString n = arrange_path_key(t);
    if (contains_any(t, {"mycomputerfolder", "::{20d04fe0-3aea-1069-a2d8-08002b30309d}"})
        || t == QLatin1String("mac:computer"))
        return 0;
    // Home is tested before the standard folders, so a standard folder that the platform maps to
    // home itself ranks 1.
    if (n == keys.home || t.contains(QLatin1String("shell:profile")))
        return 1;
    if (contains_any(t, {"recyclebinfolder", "::{645ff040-5081-101b-9f08-00aa002f954e}"})
        || t == QLatin1String("mac:trash"))
        return 2;
    const std::array<std::tuple<const QSet<QString> *, const char *, int>, 5> folders{{
        {&keys.documents, "shell:personal", 3},
        {&keys.pictures, "shell:my pictures", 4},
        {&keys.music, "shell:my music", 5},
        {&keys.videos, "shell:my video", 6},
        {&keys.downloads, "shell:downloads", 7},
    }};
    for (const auto &[set, shell_name, rank] : folders) {
        if (set->contains(n) || t.contains(QLatin1String(shell_name)))
            return rank;
    }
    return NOT_A_SYSTEM_ITEM;
}

// The stored type decides first, without touching the disk. Only a target that is neither empty,
// remote, special nor an application bundle reaches is_dir, so a remote target cannot stall the
// sort here.
bool is_folder_item(const DesktopItem &item, const FileFacts &facts)
{
    if (item.item_type == QLatin1String("VIRTUAL_FOLDER") || item.item_type == QLatin1String("FOLDER"))
        return true;
    const QString target = trimmed_target(item);
    const QString lower_target = textnum::lower(target);
    if (target.isEmpty() || is_network_path(target) || is_remote_or_special(lower_target))
        return false;
    // Application bundles are folders on disk but programs to the user.
    if (lower_target.endsWith(QLatin1String(".app")))
        return false;
    return facts.is_dir(target);
}

// The leading digit sets the order of the groups when the texts are compared, so renaming a group
// can move it. The tests run from specific to general, and a folder is recognised first whatever
// its name looks like.
QString type_group(const DesktopItem &item, const FileFacts &facts)
{
    if (is_folder_item(item, facts))
        return QStringLiteral("0_folder");
    const QString target = trimmed_target(item);
    const QString t = textnum::lower(target);
    if (item.item_type == QLatin1String("VIRTUAL_WORKSPACE") || t.startsWith(QLatin1String("workspace://")))
        return QStringLiteral("1_workspace");
    if (item.item_type == QLatin1String("LINK") || starts_with_any(t, {"http://", "https://"}))
        return QStringLiteral("2_link");
    if (item.item_type == QLatin1String("APP") || platform::paths::is_program_path(target)
        || starts_with_any(t, {"shell:", "ms-settings:", "explorer.exe", "mac:", "::{"}))
        return QStringLiteral("3_app");
    // Each suffix forms its own group: "report.PDF" gives "4_.pdf", which sorts before "4_.txt".
    // Files without a suffix come last in the normal order.
    const QString suffix = target_suffix(target);
    if (!suffix.isEmpty())
        return QStringLiteral("4_") + suffix;
    return QStringLiteral("5_file");
}

int arrange_rows(int icon_area_height)
{
    return grid::rows_for_height(icon_area_height);
}

QList<ArrangedPlace> arrange_icons(const ArrangeRequest &request, const FileFacts &facts)
{
    QList<QRect> fences;
    QList<const DesktopItem *> movable;
    split_items(request.items, request.folders, fences, movable);
    if (movable.isEmpty())
        return {};
    // Asked only after the check above, so an empty arrangement costs no folder lookup. Without a
    // provider the keys stay empty, and shell names and identifiers still rank their items.
    const SystemFolderKeys keys = request.system_folders ? request.system_folders() : SystemFolderKeys{};

    QList<std::pair<int, const DesktopItem *>> system;
    QList<const DesktopItem *> others;
    for (const DesktopItem *item : std::as_const(movable)) {
        const int rank = system_rank(*item, keys);
        if (rank < NOT_A_SYSTEM_ITEM)
            system.append({rank, item});
        else
            others.append(item);
    }
    // System items ignore sort_by and reverse. Stability keeps several items of the same rank,
    // such as two Documents icons, in the order they arrived.
    std::stable_sort(system.begin(), system.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QList<const DesktopItem *> ordered;
    ordered.reserve(movable.size());
    for (const auto &entry : std::as_const(system))
        ordered.append(entry.second);
    ordered.append(sorted_others(others, request.sort_by, request.reverse, facts));

    const int rows = arrange_rows(request.icon_area_height);
    QList<ArrangedPlace> places;
    places.reserve(ordered.size());
    // Runs on across all items and never steps back, so no two items get the same slot; slots
    // skipped under a fence stay empty. With 5 rows, slot 7 is column 1, row 2, both counted from
    // 0.
    long long slot = 0;
    for (const DesktopItem *item : std::as_const(ordered)) {
        int x = 0;
        int y = 0;
        for (;;) {
            x = grid::column_x(slot / rows);
            y = grid::row_y(slot % rows);
            ++slot;
            // The slot number has already moved on by one here. With 5 rows the limit is 150, so
            // slot 150, the first of column 30, is the first accepted even under a fence; this
            // also guarantees that the loop ends.
            if (!intersects_any(QRect(x, y, grid::ICON_W, grid::ICON_H), fences) || slot > kFenceAvoidColumns * rows)
                break;
        }
        // The record is copied with its old position, which moved() compares with the new one, so
        // the answer no longer depends on the request.
        places.append({*item, x, y});
    }
    return places;
}

} // namespace kestrune::core

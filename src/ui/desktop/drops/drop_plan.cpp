/*
 * Turns what a drag carries into a plan of desktop records, without creating the items itself.
 * gather_drop_sources sorts the drag into paths and addresses; plan_desktop_drop then brings each
 * to its stored form, tests it against the known targets, and makes either a record or a
 * duplicate. The context is shared state: its known targets grow during planning, so a source
 * repeated within one drop meets the same test as one already on the workspace. Placing is a
 * separate pass over the finished records, run at once when the context has a free-place search
 * and left to the caller otherwise.
 */
#include "ui/desktop/drops/drop_plan.h"

#include "core/workspace/canonical_path.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "core/web/web_icons.h"
#include "base/profile.h"
#include "platform/linux/desktop_entries.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace kestrune::ui::desktop {

namespace {

constexpr int kRowStep = 116;
const QLatin1String kHttp("http://");
const QLatin1String kHttps("https://");

bool begins_with_web_scheme(const QString &lowered)
{
    return lowered.startsWith(kHttp) || lowered.startsWith(kHttps);
}

// Targets that are no paths of this machine: their text is all there is.
bool is_text_target(const QString &lowered)
{
    return begins_with_web_scheme(lowered) || lowered.startsWith(QLatin1String("virtual://"))
        || lowered.startsWith(QLatin1String("workspace://"));
}

QString final_component(const QString &path)
{
    // "/a/b.txt" gives "b.txt" and a bare "b.txt" comes back whole, but a path ending in a slash
    // gives an empty name, so paths should be cleaned first.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The suffix with its dot, lower-cased; empty when the name has none or
// the dot opens the name.
QString lowered_suffix(const QString &name)
{
    // "a.tar.GZ" gives ".gz"; ".app" alone gives nothing, as its dot is at index 0.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : textnum::lower(QStringView(name).mid(dot));
}

} // namespace

std::optional<std::pair<qint64, qint64>> parse_fence_tile_payload(const QByteArray &utf8)
{
    // Stateless makes a multi-byte character cut off at the end an error instead of something held
    // back for a next call. The conversion to QString does the decoding, so hasError() means
    // something only after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    const QString payload = textnum::strip(text);
    const qsizetype colon = payload.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    // "12:34" has its colon at 2 and gives 12 and 34. "1:2:3" leaves "2:3" as the second part,
    // which is no integer, so the payload is refused.
    const std::optional<long long> folder = textnum::parse_int(QStringView(payload).left(colon));
    const std::optional<long long> file = textnum::parse_int(QStringView(payload).mid(colon + 1));
    if (!folder || !file || *folder <= 0 || *file <= 0)
        return std::nullopt;
    return std::pair<qint64, qint64>(*folder, *file);
}

bool is_droppable_drag(bool has_urls, const QString &text)
{
    // This is a quick test for the drag, not a promise of an item: a URL of another scheme passes
    // here, yet gather_drop_sources keeps nothing of it.
    return has_urls || begins_with_web_scheme(textnum::lower(textnum::strip(text)));
}

DropSources gather_drop_sources(const QList<QUrl> &urls, const QString &text)
{
    DropSources sources;
    for (const QUrl &url : urls) {
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            if (!path.isEmpty())
                sources.paths << path;
            continue;
        }
        const QString scheme = textnum::lower(url.scheme());
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            sources.addresses << url.toString();
    }
    // The text is only a fallback, so a link carried both as URL and as text gives one address,
    // not two.
    if (sources.empty() && !text.isNull()) {
        const QString trimmed = textnum::strip(text);
        // The test needs the lowered copy, but the trimmed original is kept, since the path part
        // of an address can depend on letter case.
        if (begins_with_web_scheme(textnum::lower(trimmed)))
            sources.addresses << trimmed;
    }
    return sources;
}

QPoint tile_desktop_position(const QPoint &drop, int canvas_width, int icon_area_height)
{
    // std::clamp would be undefined on a canvas too small for both bounds;
    // written out, the lower bound wins there.
    const int x = std::max(10, std::min(drop.x() - 44, std::max(10, canvas_width - 96)));
    // With an icon area 600 high the range is 68 to 496: a drop at y 50 gives 2 and is raised to
    // 68, one at 590 gives 542 and is cut to 496. At height 100 the upper bound would be -4, so
    // the inner max lifts it to 68.
    const int y = std::max(68, std::min(drop.y() - 48, std::max(68, icon_area_height - 104)));
    return {x, y};
}

std::optional<qsizetype> find_tile_target_on_desktop(const QList<core::DesktopItem> &items, const QString &target,
                                                     bool web)
{
    const QString target_text = textnum::lower(textnum::strip(target));
    // A remote entry is judged by its text; it is never resolved.
    const bool by_text = web || core::is_network_path(target);
    bool entry_tried = false;
    std::optional<QString> entry_path;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &other = items[i].target_path;
        if (other.isEmpty())
            continue;
        if (by_text) {
            if (textnum::lower(textnum::strip(other)) == target_text)
                return i;
            continue;
        }
        // Web, folder and workspace targets never name a local path.
        if (is_text_target(textnum::lower(textnum::strip(other))))
            continue;
        // The entry is resolved once, and only when an item asks for it.
        if (!entry_tried) {
            entry_tried = true;
            entry_path = core::canonical_path_or_none(target);
        }
        // A target that cannot be resolved can equal no local item, so the search ends instead of
        // going on to the rest.
        if (!entry_path)
            return std::nullopt;
        const std::optional<QString> other_path = core::canonical_path_or_none(other);
        if (other_path && core::same_path(*entry_path, *other_path))
            return i;
    }
    return std::nullopt;
}

bool keeps_dropped_path(const QString &path)
{
    const QString suffix = lowered_suffix(final_component(path));
    return suffix == QLatin1String(".lnk") || suffix == QLatin1String(".url") || suffix == QLatin1String(".webloc")
        || suffix == QLatin1String(".app");
}

std::optional<QString> stored_drop_path(const QString &path)
{
    // The remote test comes first: nothing below may reach another machine.
    if (path.isEmpty() || core::is_network_path(path))
        return std::nullopt;
    // Cleaning also drops a trailing slash: "/x/Foo.app/" becomes "/x/Foo.app". Otherwise the
    // final component would be empty and the bundle's suffix missed.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (keeps_dropped_path(absolute))
        return absolute;
    // The path goes in as dropped, not in its cleaned form. With /a/b linked to /x/y, "/a/b/../c"
    // is /x/c on disk, while cleanPath would make it /a/c.
    return core::canonical_path(path);
}

QString dropped_item_type(const QString &stored)
{
    if (const std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(stored))
        return launcher->item_type;
    return platform::paths::classify_path(stored);
}

QString dropped_item_name(const QString &stored, const QString &item_type)
{
    // Asked before the type is looked at, so a launcher keeps its own name whatever type the
    // caller passes.
    if (const std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(stored))
        return launcher->name;
    const QString name = final_component(stored);
    if (item_type != QLatin1String("APP"))
        return name;
    const QString suffix = lowered_suffix(name);
    // Only the lowered suffix's length is used, so the name keeps its case: "Mail.App" becomes
    // "Mail". An APP item with another suffix keeps its full name.
    if (suffix == QLatin1String(".lnk") || suffix == QLatin1String(".app"))
        return name.left(name.size() - suffix.size());
    return name;
}

std::optional<QString> accepted_drop_address(const QString &address)
{
    const QString normalised = core::normalize_url(address);
    if (normalised.isEmpty())
        return std::nullopt;
    // Going by code points keeps a character outside the basic plane whole instead of testing its
    // two surrogates.
    for (const char32_t code : normalised.toUcs4()) {
        if (code < 0x20 || textnum::is_space(code))
            return std::nullopt;
    }
    return normalised;
}

void KnownTargets::add_item_target(const QString &target)
{
    if (target.isEmpty())
        return;
    const QString text = textnum::strip(target);
    const QString lowered = textnum::lower(text);
    m_addresses.insert(lowered);
    // The key of the text as stored is kept beside the canonical one: a shortcut is stored
    // unresolved, and a target that cannot be resolved has no other key.
    m_paths.insert(core::duplicate_key(text));
    // Web, folder and workspace targets are no paths; remote ones are never
    // resolved.
    if (is_text_target(lowered) || core::is_network_path(text))
        return;
    // An item stored through a link is thereby also found by the file the link leads to, which is
    // the form most drops are looked up in.
    if (const std::optional<QString> canonical = core::canonical_path_or_none(text))
        m_paths.insert(core::duplicate_key(*canonical));
}

bool KnownTargets::has_path(const QString &stored) const
{
    return m_paths.count(core::duplicate_key(stored)) != 0;
}

void KnownTargets::add_path(const QString &stored)
{
    m_paths.insert(core::duplicate_key(stored));
}

bool KnownTargets::has_address(const QString &address) const
{
    // Nothing is trimmed here, unlike in add_item_target: accepted_drop_address has already
    // refused white space.
    return m_addresses.count(textnum::lower(address)) != 0;
}

void KnownTargets::add_address(const QString &address)
{
    m_addresses.insert(textnum::lower(address));
}

DesktopDropPlan plan_desktop_drop(const DropSources &sources, const QPoint &drop, DesktopDropContext &context)
{
    // What each source becomes is decided first; where the records go does
    // not change that, so they are placed afterwards, in the same order.
    DesktopDropPlan plan;

    for (const QString &path : sources.paths) {
        std::optional<QString> stored;
        try {
            stored = context.stored_form ? context.stored_form(path) : stored_drop_path(path);
        } catch (const std::exception &) {
            // A loop of links or a NUL character: that path alone is left out.
            continue;
        }
        if (!stored)
            continue;
        // Tested before the relink offer, so the user is not asked about a file the workspace
        // already shows.
        if (context.known.has_path(*stored)) {
            plan.duplicates << final_component(*stored);
            continue;
        }
        if (context.offer_relink && context.offer_relink(*stored))
            continue;
        // Unlike the other callbacks, classify has no fallback: it must be set whenever the drop
        // brings paths, as calling an empty std::function throws, and this call is outside the try
        // block.
        const QString type = context.classify(*stored);
        core::DesktopItemSpec record;
        record.workspace_id = context.workspace_id;
        record.item_type = type;
        record.name = context.label ? context.label(*stored, type) : dropped_item_name(*stored, type);
        record.target_path = *stored;
        plan.records << record;
        // Makes a second path to the same file in this drop a duplicate instead of a second
        // record.
        context.known.add_path(*stored);
    }

    for (const QString &raw : sources.addresses) {
        const std::optional<QString> address = accepted_drop_address(raw);
        if (!address)
            continue;
        // Worked out before the duplicate test because the duplicates list needs it too.
        QString label = core::suggest_title_from_url(*address);
        if (label.isEmpty())
            label = *address;
        if (context.known.has_address(*address)) {
            plan.duplicates << label;
            continue;
        }
        core::DesktopItemSpec record;
        record.workspace_id = context.workspace_id;
        record.item_type = QStringLiteral("LINK");
        record.name = label;
        record.target_path = *address;
        plan.records << record;
        plan.favicon_addresses << *address;
        context.known.add_address(*address);
    }
    if (context.nearest)
        place_drop_records(plan.records, drop, context.occupied, context.nearest);
    return plan;
}

void place_drop_records(QList<core::DesktopItemSpec> &records, const QPoint &drop,
                        DesktopDropContext::Positions &occupied,
                        const std::function<std::pair<int, int>(int, int, const DesktopDropContext::Positions &)> &nearest)
{
    int wished_x = drop.x();
    int wished_y = drop.y();
    for (core::DesktopItemSpec &record : records) {
        const auto [x, y] = nearest(wished_x, wished_y, occupied);
        // Must happen before the next search, or two records could be given the same place.
        occupied.emplace(x, y);
        record.pos_x = x;
        record.pos_y = y;
        // The next wish starts from the place granted, not the one wished. If a drop at (200, 100)
        // is granted (210, 120), the next record wishes for (210, 236), so a column that was
        // pushed aside carries on from there.
        wished_x = x;
        wished_y = y + kRowStep;
    }
}

QString duplicates_message(const QStringList &duplicates)
{
    if (duplicates.isEmpty())
        return QString();
    if (duplicates.size() == 1)
        return QLatin1Char('\'') + duplicates.constFirst() + QStringLiteral("' is already on this workspace.");
    // Counts entries, not different targets: a known file listed twice in one drop counts as 2.
    return QString::number(duplicates.size()) + QStringLiteral(" items already exist on this workspace.");
}

} // namespace kestrune::ui::desktop

#pragma once

// The decisions behind a drop onto the canvas, free of widgets so they can
// be checked case by case: what a fence-tile payload holds, which paths and
// web addresses a drag brings, where a tile dropped on the wallpaper lands,
// and which desktop items a drop of files and addresses makes, in what
// order and at which places. The canvas feeds in what it knows (the
// workspace's targets and positions, its free-place search, the relink
// offer) and carries the plan out.

#include "core/engine/engine.h"
#include "base/models.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <utility>

class QByteArray;
class QUrl;

namespace kestrune::ui::desktop {

// (folder id, file id) of a payload "<folder id>:<file id>": trimmed, split
// at the first ":", each part read as one integer (blanks and a sign
// allowed), both above 0. Nothing for anything else, bad UTF-8 included.
std::optional<std::pair<qint64, qint64>> parse_fence_tile_payload(const QByteArray &utf8);

// Whether a drag that is no tile may be dropped: it carries URLs of any
// scheme, or text that begins with an http or https address.
bool is_droppable_drag(bool has_urls, const QString &text);

// What a drag of files and addresses brings, each in the drag's order.
struct DropSources
{
    QStringList paths;     // local paths of file URLs
    QStringList addresses; // http and https addresses
    bool empty() const { return paths.isEmpty() && addresses.isEmpty(); }
};

// Local paths and http(s) addresses of the URLs; only when they give
// nothing, the text (null when the drag has none) as one address when it
// begins with one, trimmed and with its letter case kept.
DropSources gather_drop_sources(const QList<QUrl> &urls, const QString &text);

// Where a fence tile dropped on the wallpaper at `drop` puts its icon: 44 px
// left of and 48 px above the pointer, kept within x 10 .. width - 96 and
// y 68 .. icon-area height - 104, the lower bound winning.
QPoint tile_desktop_position(const QPoint &drop, int canvas_width, int icon_area_height);

// The first item (in the order given) that already shows a tile's target,
// skipping items without one. A web link matches by trimmed lower-cased
// text; a path matches an item whose canonical form is the same path by the
// running system's rule, items that cannot be resolved passed over. Targets
// on another machine are compared by text and never resolved.
std::optional<qsizetype> find_tile_target_on_desktop(const QList<core::DesktopItem> &items, const QString &target,
                                                     bool web);

// Whether a dropped path is stored as dropped rather than resolved: web and
// program shortcuts and application bundles (.lnk, .url, .webloc, .app).
bool keeps_dropped_path(const QString &path);

// The target a dropped path is stored under: absolute and lexically clean
// for the kinds keeps_dropped_path names, the canonical form otherwise.
// Nothing for a path on another machine, which is never resolved or
// tested, and for an empty one. Throws as core::canonical_path does.
std::optional<QString> stored_drop_path(const QString &path);

// The type of a dropped path's item: APP for a Linux desktop launcher, as
// from every other road, else the shared path rule (FILE, FOLDER or APP).
QString dropped_item_type(const QString &stored);

// The label of a dropped path's item: a Linux desktop launcher's own name,
// else the file name, without its extension for an APP item stored as a
// .lnk or .app.
QString dropped_item_name(const QString &stored, const QString &item_type);

// The normalised address of a dropped web address, or nothing when the
// result is empty or holds a control character or white space.
std::optional<QString> accepted_drop_address(const QString &address);

// The targets a workspace already shows, as a drop compares them: web
// addresses as lower-cased text, paths by their duplicate key (see
// core::duplicate_key) of the text and of the canonical form.
class KnownTargets
{
public:
    // An existing item's target; an empty one is passed over.
    void add_item_target(const QString &target);
    bool has_path(const QString &stored) const;
    void add_path(const QString &stored);
    bool has_address(const QString &address) const;
    void add_address(const QString &address);

private:
    std::set<QString> m_paths;
    std::set<QString> m_addresses;
};

// What the canvas hands the planner of a drop onto the desktop.
struct DesktopDropContext
{
    using Positions = std::set<std::pair<int, int>>;

    qint64 workspace_id = 0;
    KnownTargets known;
    Positions occupied;
    // A free place near the wished one, the set left unchanged. Empty: the
    // plan's records are left unplaced, for place_drop_records later.
    std::function<std::pair<int, int>(int, int, const Positions &)> nearest;
    // FILE, FOLDER or APP for a stored path.
    std::function<QString(const QString &)> classify;
    // The label of a stored path's item when it was worked out beforehand;
    // empty: dropped_item_name.
    std::function<QString(const QString &stored, const QString &item_type)> label;
    // The stored form of a dropped path when it was worked out beforehand
    // (nothing: the path is left out); empty: stored_drop_path.
    std::function<std::optional<QString>(const QString &)> stored_form;
    // True when the user relinked a missing item to the path; empty when
    // no missing item could be relinked at all.
    std::function<bool(const QString &)> offer_relink;
};

struct DesktopDropPlan
{
    QList<core::DesktopItemSpec> records;
    QStringList favicon_addresses;
    QStringList duplicates;
};

// The items a drop of `sources` at `drop` makes: paths first, then
// addresses, the first at the drop point (or the nearest free place) and
// each next one wished one grid row (116 px) below the last. Targets
// already known, and those of this drop, become duplicates; a path
// relinked instead is skipped; a path on another machine and an address
// that normalises to nothing usable are left out without a word. Grows the
// context's known targets and occupied places.
DesktopDropPlan plan_desktop_drop(const DropSources &sources, const QPoint &drop, DesktopDropContext &context);

// Places a drop's records in their order: the first at the drop point (or
// the nearest free place), each next one wished one grid row (116 px) below
// the last. Grows `occupied` by every place taken.
void place_drop_records(QList<core::DesktopItemSpec> &records, const QPoint &drop,
                        DesktopDropContext::Positions &occupied,
                        const std::function<std::pair<int, int>(int, int, const DesktopDropContext::Positions &)> &nearest);

// The "Already Exists" message for the duplicates of a drop; empty text
// when there are none.
QString duplicates_message(const QStringList &duplicates);

} // namespace kestrune::ui::desktop

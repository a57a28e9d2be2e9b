#pragma once

// The decisions behind moving an entry out of a fence onto the desktop:
// whether it is a web link, what kind of desktop item it becomes and
// whether the desktop already shows its target. Targets on another machine
// are judged by their text alone: resolving them would reach out to the
// server (and may block for a long time or offer credentials).

#include "base/models.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kestrune::ui::desktop {

// Makes a local path absolute with "." and ".." steps and symbolic links
// resolved as far as the path exists; throws when it cannot.
using PathResolver = std::function<QString(const QString &)>;

// A web link by its kind text ("url", any case) or by its address.
bool is_web_entry(const QString &target, const QString &extension);

// The type of the desktop item made for the entry: LINK for a web link,
// otherwise APP, FOLDER or FILE. Only a local target is looked at on disk.
QString moved_out_item_type(const QString &target, bool web);

// The index of the first item (in the order given) that already shows the
// target, skipping items without one; nothing when none does. Web links,
// shell and Store targets and remote targets compare as trimmed lower-case
// text; local paths compare after resolving both sides, by text when either
// cannot be resolved.
std::optional<qsizetype> find_item_with_target(const QList<core::DesktopItem> &items, const QString &target,
                                               bool web, const PathResolver &resolve);

// The resolver the canvas passes to find_item_with_target. Tests put a
// counting one in place; an empty function puts the real one back.
PathResolver move_out_path_resolver();
void set_move_out_path_resolver(PathResolver resolver);

} // namespace kestrune::ui::desktop

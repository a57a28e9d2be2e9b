#pragma once

// Whether one entry of the platform's system-icon catalogue already stands
// on a desktop, judged against the targets and names of its items. The
// system-icons picker ticks the entries found present; the canvas skips
// them when it adds and deletes the items they match when they are
// unticked. Pure text rules: nothing here touches the disk.

#include <QHash>
#include <QSet>
#include <QString>

namespace kestrune::platform {
struct SystemIconDescriptor;
} // namespace kestrune::platform

namespace kestrune::ui::dialogs {

// A catalogue entry as the picker hands it over: "id", "name", "target",
// "icon_type" and "category"; a missing key reads as the empty text.
using SystemIconEntry = QHash<QString, QString>;

SystemIconEntry system_icon_entry(const platform::SystemIconDescriptor &descriptor);

// The comparison form of a target: trimmed and lower-cased; special
// targets (shell forms, settings pages, virtual-folder and workspace
// references, web addresses, "mac:" targets, class-id paths) as they are;
// any other path normalised lexically by the profile's path rules (and
// lower-cased under windows) with trailing separators removed.
QString _norm_target_path(const QString &raw);

// Both sets hold lower-cased, trimmed texts, as every caller builds them.
// The personal folders are recognised by their path or shell signature
// only, never by name; every other entry also by its name.
bool is_system_item_present(const SystemIconEntry &sys_item, const QSet<QString> &existing_targets,
                            const QSet<QString> &existing_names);

} // namespace kestrune::ui::dialogs

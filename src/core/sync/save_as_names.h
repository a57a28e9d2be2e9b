#pragma once

// Which names a newly saved file may have and still be offered after a
// Save As. Editors and browsers leave scratch, lock and partial files next
// to a document while they save; none of those is what the user saved.
// This list is the Save-As watch's own: target sync drops a different set
// of temporary names, and the two stay apart.

#include <optional>

class QString;

namespace kestrune::core {

// True when a file of this name is not offered: an office lock ("~$..."),
// a LibreOffice lock (".~..."), the opened document itself in any letter
// case (`original_lower` is its lower-cased name), a temporary, partial
// download, swap, backup, log or data file, or a bare name of exactly
// eight hexadecimal digits (the scratch file some office programs write).
bool is_ignored_save_as_name(const QString &name, const QString &original_lower);

// The path of an entry `name` directly inside the armed `folder` (a
// resolved absolute path), or none when the name would not place it there:
// an empty name, "." or "..", or one holding a separator. A Save-As report
// is only ever about a file whose new place is the folder itself, so a
// move is judged by where it ends, and one that ends elsewhere is no
// report, whatever the notification service hands over.
std::optional<QString> save_as_entry_path(const QString &folder, const QString &name);

} // namespace kestrune::core

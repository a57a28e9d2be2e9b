#pragma once

// Which names a newly saved file may have and still be offered after a
// Save As. Editors and browsers leave scratch, lock and partial files next
// to a document while they save; none of those is what the user saved.
// This list is the Save-As watch's own: target sync drops a different set
// of temporary names, and the two stay apart.

class QString;

namespace kestrune::core {

// True when a file of this name is not offered: an office lock ("~$..."),
// a LibreOffice lock (".~..."), the opened document itself in any letter
// case (`original_lower` is its lower-cased name), a temporary, partial
// download, swap, backup, log or data file, or a bare name of exactly
// eight hexadecimal digits (the scratch file some office programs write).
bool is_ignored_save_as_name(const QString &name, const QString &original_lower);

} // namespace kestrune::core

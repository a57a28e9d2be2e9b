#pragma once

// The workspace file type on the Linux desktop: the user's own MIME
// package and the MimeType= line of the user's desktop entry. The
// installed package declares the type; the program only takes its own
// declarations back.

namespace kestrune::platform::xdg {

// File names below data_home()/mime/packages and data_home()/applications.
inline constexpr auto MIME_PACKAGE_FILE = "kestrune.xml";
inline constexpr auto DESKTOP_ENTRY_FILE = "kestrune.desktop";

// Removes the MIME package and the entry's MimeType= line, then asks the
// desktop to re-read its caches (not awaited). False, logged, when a file
// could not be changed.
bool remove_file_association();

} // namespace kestrune::platform::xdg

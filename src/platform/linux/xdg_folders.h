#pragma once

// The user's folders on the Linux desktop, by the XDG rules: the base
// folders (configuration, data) and the user folders that
// user-dirs.dirs names (Desktop, Documents, Downloads, ...).

#include <QString>

#include <optional>

namespace kestrune::platform::xdg {

// $XDG_CONFIG_HOME, else ~/.config; $XDG_DATA_HOME, else ~/.local/share.
// A relative value is ignored, as the base-directory rules ask: taken as
// given it would name a folder below whatever the working folder is.
QString config_home();
QString data_home();

// The folder named NAME in the XDG_<NAME>_DIR lines of
// config_home()/user-dirs.dirs (DESKTOP, DOCUMENTS, DOWNLOAD, MUSIC,
// PICTURES, VIDEOS, ...): shell quoting and escapes removed, "$HOME"
// expanded, relative values refused; a later line wins. Nothing when the
// file or the line is missing or unusable.
std::optional<QString> user_dir(const QString &name);

// The user folder for a known-folder key ("desktop", "documents",
// "downloads", "music", "pictures", "videos"; lower case): user_dir(),
// else the folder of the usual name in the home folder. Nothing for any
// other key. Whether the folder exists is not tested.
std::optional<QString> known_user_folder(const QString &key);

} // namespace kestrune::platform::xdg

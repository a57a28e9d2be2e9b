#pragma once

// The desktop picture of the Linux desktop: what GNOME's settings
// (org.gnome.desktop.background picture-uri) name, read through gsettings,
// and the shared folders where the desktop's own backgrounds live.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::platform::gnome {

// The picture gsettings names, when it names an existing file by an
// absolute path or a "file://" address; nothing without gsettings, the key
// or the file. The tool runs through the native command runner.
std::optional<QString> desktop_picture();

// The absolute path gsettings names, whether or not a file is there; the
// part of desktop_picture() that runs the tool.
std::optional<QString> desktop_picture_setting();

// The shared background folders, in the order their pictures are listed.
QStringList background_folders();

} // namespace kestrune::platform::gnome

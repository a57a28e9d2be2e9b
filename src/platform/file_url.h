#pragma once

// The local path a "file://" address names, as the desktop's settings and
// the macOS wallpaper store write them.

#include <QString>

namespace kestrune::platform {

// The percent-decoded path of a "file://" address: host, query and
// fragment dropped. `url` must start with "file://".
QString file_url_path(const QString &url);

} // namespace kestrune::platform

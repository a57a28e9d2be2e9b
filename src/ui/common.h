#pragma once

// Small helpers every window of the program shares.

#include <QStringList>

#include <optional>

class QIcon;
class QPixmap;
class QString;

namespace kestrune::ui {

// The application icon: the icon file shipped with the program, else a
// painted 64 x 64 monogram tile. Found or painted once and then reused for
// the life of the process; never fails. Needs a running QGuiApplication.
QIcon get_app_icon();

// The asset folders the icon is looked up in, in order: the bundle's
// `assets` (packaged builds only), then the source tree's `assets`.
QStringList _app_icon_folders();

// The first icon file among `folders`: within a folder "kestrune_icon.ico"
// wins over "kestrune_icon.png". A file counts on its existence alone.
std::optional<QString> _find_app_icon_file(const QStringList &folders);

// The monogram tile used when no icon file ships with the program.
QPixmap _paint_fallback_app_icon();

} // namespace kestrune::ui

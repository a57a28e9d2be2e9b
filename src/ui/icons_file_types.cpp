/*
 * Chooses a file's icon from the desktop's icon theme by its name under the linux profile, and
 * leaves everything else to Qt's own provider.
 */
#include "ui/icons_file_types.h"

#include "base/profile.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace kestrune::ui {

QIcon file_type_theme_icon(const QString &file_name)
{
    // MatchExtension goes by the name alone, so the file is not opened and need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file_name, QMimeDatabase::MatchExtension);
    if (!type.isValid())
        return QIcon();
    // The type's own icon is tried before the broader generic one.
    for (const QString &name : {type.iconName(), type.genericIconName()}) {
        if (name.isEmpty())
            continue;
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    return QIcon();
}

QIcon FileTypeIconProvider::icon(const QFileInfo &info) const
{
    if (platform::current_profile() == platform::PlatformProfile::linux && !info.isDir() && !info.isRoot()) {
        QIcon typed = file_type_theme_icon(info.fileName());
        if (!typed.isNull())
            return typed;
    }
    return QFileIconProvider::icon(info);
}

} // namespace kestrune::ui

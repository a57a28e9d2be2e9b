#include "ui/icons/icons_file_types.h"

#include "base/profile.h"

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QMutex>

namespace kestrune::ui {

namespace {

QIcon theme_icon_of(const QMimeType &type)
{
    for (const QString &name : {type.iconName(), type.genericIconName()}) {
        if (name.isEmpty())
            continue;
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    return QIcon();
}

} // namespace

QIcon file_type_theme_icon(const QString &file_name)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file_name, QMimeDatabase::MatchExtension);
    if (!type.isValid())
        return QIcon();
    // The theme is searched once per type and theme: a desktop of hundreds
    // of files shows a handful of types, and each search walks the theme's
    // folders. The theme and where it is searched are part of the key, so a
    // change of either searches again.
    static QMutex guard;
    static QHash<QString, QIcon> by_type;
    const QString key = type.name() + QLatin1Char('\n') + QIcon::themeName() + QLatin1Char('\n') +
                        QIcon::themeSearchPaths().join(QLatin1Char('\n'));
    {
        const QMutexLocker lock(&guard);
        const auto found = by_type.constFind(key);
        if (found != by_type.cend())
            return *found;
    }
    const QIcon icon = theme_icon_of(type);
    const QMutexLocker lock(&guard);
    by_type.insert(key, icon);
    return icon;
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

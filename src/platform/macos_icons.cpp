// Icons of item targets on macOS and the Linux desktop.

#include "platform/macos.h"

#include "core/netpath.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

namespace kestrune::platform {

QIcon MacIntegration::get_icon_for_file(const QString &path)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || core::is_network_path(path))
        return QIcon();
    return cached_icon(path, [&path] {
        QAbstractFileIconProvider provider;
        if (path == QLatin1String(macos::MAC_COMPUTER))
            return provider.icon(QAbstractFileIconProvider::Computer);
        if (path == QLatin1String(macos::MAC_TRASH))
            return provider.icon(QAbstractFileIconProvider::Trashcan);
        if (path == QLatin1String(macos::MAC_NETWORK))
            return provider.icon(QAbstractFileIconProvider::Network);
        return provider.icon(QFileInfo(path));
    });
}

} // namespace kestrune::platform

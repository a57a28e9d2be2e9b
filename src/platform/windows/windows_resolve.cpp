#include "platform/windows/windows_resolve.h"

#include <QDir>
#include <QFileInfo>

namespace kestrune::platform::windows {

QString resolve_local_path(const QString &target)
{
    const QFileInfo info(target);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace kestrune::platform::windows

// Shortcuts: what a .lnk file points at.

#include "platform/windows.h"

#include "core/netpath.h"

#include <QFileInfo>

namespace kestrune::platform {

namespace {

// The final component of a Windows path: either separator counts, and
// trailing separators are ignored.
QString last_component(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && (path.at(end - 1) == QLatin1Char('\\') || path.at(end - 1) == QLatin1Char('/')))
        --end;
    qsizetype start = end;
    while (start > 0 && path.at(start - 1) != QLatin1Char('\\') && path.at(start - 1) != QLatin1Char('/'))
        --start;
    return path.mid(start, end - start);
}

} // namespace

QString WindowsIntegration::_resolve_lnk_natcall(const QString &)
{
    return QString();
}

ShortcutTarget WindowsIntegration::resolve_shortcut(const QString &lnk_path)
{
    const QFileInfo info(lnk_path);
    const QString name = path_stem(last_component(lnk_path));
    if (lnk_path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive) && !core::is_network_path(lnk_path)) {
        const QString link_target = info.symLinkTarget();
        if (!link_target.isEmpty() && QFileInfo::exists(link_target))
            return {link_target, name};
    }
    return {lnk_path, name};
}

} // namespace kestrune::platform

// Shortcut-like files on macOS and the Linux desktop: symbolic links,
// ".webloc" web shortcuts, application bundles and desktop entries.

#include "platform/macos.h"

#include "base/netpath.h"
#include "base/web_shortcuts.h"
#include "platform/linux/desktop_entries.h"

#include <QDir>
#include <QFileInfo>

namespace kestrune::platform {

namespace {

// A symbolic link followed as far as it leads; a link whose target is
// missing still gives the path it points to.
QString resolve_link_chain(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        current = QDir::cleanPath(info.symLinkTarget());
    }
    return current;
}

} // namespace

ShortcutTarget MacIntegration::resolve_shortcut(const QString &lnk_path)
{
    const QFileInfo info(lnk_path);
    const QString file_name = info.fileName();
    const QString suffix = info.suffix().toLower();
    const bool named_by_stem = !info.suffix().isEmpty() && file_name.size() > suffix.size() + 1
        && (suffix == QLatin1String("app") || suffix == QLatin1String("webloc") || suffix == QLatin1String("lnk"));
    const QString name = named_by_stem ? path_stem(file_name) : file_name;

    // A path on another machine is named, never opened.
    if (core::is_network_path(lnk_path))
        return {lnk_path, name};
    if (info.isSymLink())
        return {resolve_link_chain(lnk_path), name};
    if (suffix == QLatin1String("webloc")) {
        const QString url = core::_extract_web_shortcut_url(lnk_path);
        if (!url.isEmpty())
            return {url, name};
    }
    // A launcher on the Linux desktop goes by the name its entry gives.
    if (const std::optional<QString> launcher = desktop::launcher_name(lnk_path))
        return {lnk_path, *launcher};
    return {lnk_path, name};
}

} // namespace kestrune::platform

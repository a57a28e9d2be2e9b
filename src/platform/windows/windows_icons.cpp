// Icons of the platform object: shell icons, the desktop icon and the icon
// of any item target. Shell and GDI calls go through platform/native/; the
// choice of source is portable and runs under the windows profile in tests.

#include "platform/windows.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/icon_sources.h"
#include "platform/image_icon.h"
#include "platform/native/shell/gdi.h"
#include "platform/native/shell/shell_icons.h"
#include "base/profile.h"
#include "platform/windows/windows_gdi.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcWindowsIcons, "kestrune.platform.windows")

namespace kestrune::platform {

namespace {

using IconType = QAbstractFileIconProvider::IconType;

// The Settings app, whose icon stands for every "ms-settings:" page.
constexpr auto kSettingsAumid = "windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel";
constexpr auto kAppsFolderMarker = "shell:appsfolder\\";
constexpr auto kNetshellDll = "C:\\Windows\\System32\\netshell.dll";
// Shell images are asked for at this size; the canvas draws 44 px icons,
// twice that on high-density screens.
constexpr int kShellImageSize = 128;

struct SpecialLocation
{
    const char *contains;
    const char *equals;
    IconType icon;
};

// Tested in this order against the lower-cased target.
constexpr SpecialLocation kSpecialLocations[] = {
    {"shell:mycomputerfolder", "::{20d04fe0-3aea-1069-a2d8-08002b30309d}", QAbstractFileIconProvider::Computer},
    {"shell:networkplacesfolder", "::{f02c1a0d-be21-4350-88b0-7367fc96ef3c}", QAbstractFileIconProvider::Network},
    {"shell:recyclebinfolder", "::{645ff040-5081-101b-9f08-00aa002f954e}", QAbstractFileIconProvider::Trashcan},
};

struct SystemTool
{
    const char *name;
    const char *icon_file;
};

// A target matches when it is the tool's name or ends in "\" and the name.
constexpr SystemTool kSystemTools[] = {
    {"control.exe", "C:\\Windows\\System32\\control.exe"},
    {"calc.exe", "C:\\Windows\\System32\\calc.exe"},
    {"cmd.exe", "C:\\Windows\\System32\\cmd.exe"},
    {"taskmgr.exe", "C:\\Windows\\System32\\Taskmgr.exe"},
};

// Destroys an icon handle on every way out of the conversion.
struct OwnedIcon
{
    native::Handle handle = 0;
    ~OwnedIcon() { windows::_destroy_hicon(handle); }
};

struct OwnedBitmap
{
    native::Handle handle = 0;
    ~OwnedBitmap() { windows::_delete_gdi_object(handle); }
};

QIcon icon_of_hicon(native::Handle handle)
{
    const OwnedIcon owned{handle};
    return icon_from_image(native::gdi_api()->image_from_hicon(handle));
}

// The image the shell shows for an item, through its image factory.
QIcon shell_item_icon(const QString &parsing_name)
{
    try {
        OwnedBitmap bitmap;
        const native::HResult hr = native::shell_icon_api()->get_item_image(
            parsing_name, kShellImageSize, native::kSIIGBF_ICONONLY | native::kSIIGBF_BIGGERSIZEOK,
            &bitmap.handle);
        if (native::hresult_failed(hr) || !bitmap.handle)
            return {};
        return icon_from_image(windows::_hbitmap_to_qimage(bitmap.handle));
    } catch (const std::exception &e) {
        qCDebug(lcWindowsIcons).noquote() << "Failed to get shell image of" << parsing_name << ":" << e.what();
        return {};
    }
}

std::optional<IconType> special_location_icon(const QString &lower)
{
    for (const SpecialLocation &row : kSpecialLocations) {
        if (lower.contains(QLatin1String(row.contains)) || lower == QLatin1String(row.equals))
            return row.icon;
    }
    return std::nullopt;
}

const SystemTool *system_tool(const QString &lower)
{
    for (const SystemTool &row : kSystemTools) {
        const QLatin1String name(row.name);
        if (lower == name || lower.endsWith(QLatin1Char('\\') + name))
            return &row;
    }
    return nullptr;
}

// The application user model id behind "shell:AppsFolder\", in the letter
// case of the key, without surrounding blanks and double quotes.
QString appsfolder_id(const QString &key, const QString &lower)
{
    const qsizetype marker = lower.indexOf(QLatin1String(kAppsFolderMarker));
    QString id = textnum::strip(key.mid(marker + QLatin1String(kAppsFolderMarker).size()));
    while (id.startsWith(QLatin1Char('"')))
        id.remove(0, 1);
    while (id.endsWith(QLatin1Char('"')))
        id.chop(1);
    return id;
}

bool exists_quietly(const QString &path)
{
    try {
        return QFileInfo::exists(path);
    } catch (const std::exception &) {
        return false;
    }
}

QIcon settings_page_icon(WindowsIntegration &self)
{
    const QIcon app_icon = WindowsIntegration::_extract_appsfolder_icon(QLatin1String(kSettingsAumid));
    if (!app_icon.isNull())
        return app_icon;
    try {
        const GlyphIconProvider glyphs = glyph_icon_provider();
        if (!glyphs)
            throw std::runtime_error("no icon set is installed");
        return glyphs(QStringLiteral("settings"), QStringLiteral("#60A5FA"), 48);
    } catch (const std::exception &) {
        return self._icon_provider().icon(QAbstractFileIconProvider::Computer);
    }
}

QIcon file_system_icon(WindowsIntegration &self, const QString &key, const QString &lower, bool *keep)
{
    const QAbstractFileIconProvider &provider = self._icon_provider();
    const QFileInfo info(key);
    try {
        if (info.isDir()) {
            const QIcon icon = provider.icon(info);
            return icon.isNull() ? provider.icon(QAbstractFileIconProvider::Folder) : icon;
        }
    } catch (const std::exception &) {
    }
    const bool exists = exists_quietly(key);
    if (exists && lower.endsWith(QLatin1String(".lnk"))) {
        const QIcon own = WindowsIntegration::_extract_no_overlay_shell_icon(key);
        if (!own.isNull())
            return own;
        try {
            const QString target = self.resolve_shortcut(key).first;
            // The shortcut may point at another machine: never probe that.
            if (!target.isEmpty() && target != key && !core::is_network_path(target) && exists_quietly(target)) {
                const QIcon icon = provider.icon(QFileInfo(target));
                if (!icon.isNull())
                    return icon;
            }
        } catch (const std::exception &) {
        }
    }
    if (exists) {
        try {
            const QIcon icon = provider.icon(info);
            if (!icon.isNull())
                return icon;
        } catch (const std::exception &) {
        }
    }
    // The generic icon of a target that is not there now is not kept, so
    // the target's own icon shows once its file returns.
    *keep = exists;
    return provider.icon(QAbstractFileIconProvider::File);
}

QIcon icon_for_target(WindowsIntegration &self, const QString &key, bool *keep)
{
    const QString lower = key.toLower();
    const QAbstractFileIconProvider &provider = self._icon_provider();

    // A target on another machine is never probed: not even its existence.
    if (core::is_network_path(key))
        return provider.icon(QAbstractFileIconProvider::File);
    if (const std::optional<IconType> special = special_location_icon(lower))
        return provider.icon(*special);
    if (lower.startsWith(QLatin1String("ms-settings:")))
        return settings_page_icon(self);
    if (lower.contains(QLatin1String("ncpa.cpl")) || lower.contains(QLatin1String("network connections"))) {
        const QIcon icon = self._extract_shell_icon(QLatin1String(kNetshellDll), 0);
        return icon.isNull() ? provider.icon(QAbstractFileIconProvider::Network) : icon;
    }
    if (const SystemTool *tool = system_tool(lower))
        return provider.icon(QFileInfo(QLatin1String(tool->icon_file)));
    if (lower.contains(QLatin1String(kAppsFolderMarker))) {
        const QIcon icon = WindowsIntegration::_extract_appsfolder_icon(appsfolder_id(key, lower));
        if (!icon.isNull())
            return icon;
    }
    if (lower.startsWith(QLatin1String("shell:")) || lower.startsWith(QLatin1String("::")))
        return provider.icon(QAbstractFileIconProvider::Computer);
    return file_system_icon(self, key, lower, keep);
}

} // namespace

QIcon WindowsIntegration::_extract_no_overlay_shell_icon(const QString &path_str)
{
    if (!is_windows_profile() || core::is_network_path(path_str))
        return {};
    return shell_item_icon(path_str);
}

QIcon WindowsIntegration::_extract_appsfolder_icon(const QString &aumid)
{
    if (!is_windows_profile() || textnum::is_blank(aumid))
        return {};
    return shell_item_icon(QStringLiteral("shell:AppsFolder\\") + aumid);
}

QIcon WindowsIntegration::_extract_shell_icon(const QString &dll_path, int index)
{
    if (!is_windows() || core::is_network_path(dll_path))
        return {};
    try {
        const native::Handle handle = native::shell_icon_api()->extract_icon_ex(dll_path, index);
        if (!handle)
            return {};
        return icon_of_hicon(handle);
    } catch (const std::exception &e) {
        qCDebug(lcWindowsIcons).noquote() << QStringLiteral("Failed to extract shell icon %1#%2: %3")
                                                 .arg(dll_path)
                                                 .arg(index)
                                                 .arg(QString::fromUtf8(e.what()));
        return {};
    }
}

QIcon WindowsIntegration::get_desktop_icon()
{
    if (m_desktop_icon && !m_desktop_icon->isNull())
        return *m_desktop_icon;
    try {
        const QFileInfo desktop(QDir::home().filePath(QStringLiteral("Desktop")));
        if (desktop.exists()) {
            const QIcon icon = m_icon_provider->icon(desktop);
            if (!icon.isNull())
                return *(m_desktop_icon = icon);
        }
    } catch (const std::exception &) {
    }
    try {
        OwnedIcon stock;
        if (native::shell_icon_api()->get_stock_icon_info(native::kSIID_DESKTOPPC, native::kSHGSI_ICON, &stock.handle)
                == native::kS_OK
            && stock.handle) {
            const QIcon icon = icon_from_image(native::gdi_api()->image_from_hicon(stock.handle));
            if (!icon.isNull())
                return *(m_desktop_icon = icon);
        }
    } catch (const std::exception &) {
    }
    return *(m_desktop_icon = m_icon_provider->icon(QAbstractFileIconProvider::Computer));
}

std::optional<QString> WindowsIntegration::icon_type_key(const QString &) const
{
    // Shell icons belong to the file: a program or a shortcut has its own.
    return std::nullopt;
}

QIcon WindowsIntegration::get_icon_for_file(const QString &path)
{
    const QString key = textnum::strip(path);
    const auto cached = m_icon_cache.constFind(key);
    if (cached != m_icon_cache.constEnd())
        return *cached;
    bool keep = true;
    QIcon icon = icon_for_target(*this, key, &keep);
    if (keep)
        m_icon_cache.insert(key, icon);
    return icon;
}

} // namespace kestrune::platform

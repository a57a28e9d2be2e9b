#include "core/wallpaper/assets.h"

#include "base/runtime.h"
#include "base/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <filesystem>
#include <system_error>
#include <utility>

// Start folders, in the order every look-up asks them:
//  - a packaged build: its package folder `kestrune/ui/assets`, then the
//    bundle's own `assets`, then a copied source tree's
//    `src/kestrune/ui/assets`;
//  - a development run: the UI sources' `src/ui/assets` (the module folder),
//    then the project's top-level `assets`; built-in wallpapers are painted
//    by the build, so their generated folder is asked after those;
//  - the Windows theme folder comes last, and only under the windows profile:
//    elsewhere its drive path would be taken relative to the working folder.

namespace kestrune::core {

namespace {

const QString kAssets = QStringLiteral("assets");
const QString kWallpapers = QStringLiteral("wallpapers");
const QString kThumbs = QStringLiteral("thumbs");
const QString kCheckmark = QStringLiteral("checkmark.svg");
const QString kPackageAssets = QStringLiteral("kestrune/ui/assets");
const QString kCopiedSourceAssets = QStringLiteral("src/kestrune/ui/assets");
const QString kModuleAssets = QStringLiteral("src/ui/assets");

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    }
    return true;
}

// Names come from stored wallpaper values and from other people's catalogs:
// only one plain file name, or one under `thumbs/`, may reach the disk.
bool isAcceptedAssetName(const QString &name)
{
    const QString thumbsPrefix = kThumbs + QLatin1Char('/');
    if (name.startsWith(thumbsPrefix))
        return isPlainFileName(name.mid(thumbsPrefix.size()));
    return isPlainFileName(name);
}

QString withForwardSlashes(const QString &path)
{
    // On this system a backslash is an ordinary file-name character, so only
    // native separators are turned round.
    return QDir::fromNativeSeparators(path);
}

// The candidate's real path when it exists and, after symbolic links are
// followed, still lies inside `folder`; empty otherwise.
QString presentInside(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return {};
    const QString candidate = folder + QLatin1Char('/') + name;
    if (!QFileInfo(candidate).isAbsolute() || !QFileInfo::exists(candidate))
        return {};
    const QString real = QFileInfo(candidate).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || realFolder.isEmpty() || !real.startsWith(realFolder + QLatin1Char('/')))
        return {};
    return withForwardSlashes(real);
}

// For a candidate taken without a test: absolute and with the links that
// exist resolved, even when the file itself is missing.
QString resolvedWithoutTest(const QString &path)
{
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path.toStdString()), error);
    if (error)
        return withForwardSlashes(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return withForwardSlashes(QString::fromStdString(resolved.string()));
}

QString folderUnder(const QString &root, const QString &sub)
{
    return root.isEmpty() ? QString() : root + QLatin1Char('/') + sub;
}

QMutex &overrideMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<AssetFolders> &overrideFolders()
{
    static std::optional<AssetFolders> folders;
    return folders;
}

} // namespace

ScopedAssetFolders::ScopedAssetFolders(AssetFolders folders)
{
    QMutexLocker lock(&overrideMutex());
    m_previous = std::exchange(overrideFolders(), std::move(folders));
}

ScopedAssetFolders::~ScopedAssetFolders()
{
    QMutexLocker lock(&overrideMutex());
    overrideFolders() = std::move(m_previous);
}

AssetFolders AssetFolders::current()
{
    {
        QMutexLocker lock(&overrideMutex());
        if (overrideFolders())
            return *overrideFolders();
    }
    AssetFolders folders;
    folders.bundle = runtime::get_bundle_dir();
    folders.source_root = runtime::get_source_root().value_or(QString());
#ifdef KESTRUNE_GENERATED_ASSETS_DIR
    folders.generated_wallpapers = QStringLiteral(KESTRUNE_GENERATED_ASSETS_DIR) + QStringLiteral("/wallpapers");
#endif
    folders.windows_theme_folder = QStringLiteral("C:/Windows/Web/Wallpaper/ThemeC");
    return folders;
}

AssetLocator::AssetLocator(AssetFolders folders)
    : m_folders(std::move(folders))
{
}

QString AssetLocator::checkmark_svg_path() const
{
    if (m_folders.bundle) {
        const QString present = presentInside(folderUnder(*m_folders.bundle, kPackageAssets), kCheckmark);
        if (!present.isEmpty())
            return present;
        return resolvedWithoutTest(folderUnder(*m_folders.bundle, kCopiedSourceAssets) + QLatin1Char('/') + kCheckmark);
    }
    return resolvedWithoutTest(folderUnder(m_folders.source_root, kModuleAssets) + QLatin1Char('/') + kCheckmark);
}

QString AssetLocator::asset_path(const QString &fileName) const
{
    if (!isPlainFileName(fileName))
        return {};
    for (const QString &folder : assetFolders()) {
        const QString found = presentInside(folder, fileName);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString AssetLocator::builtin_wallpaper_path(const QString &filename) const
{
    if (!isAcceptedAssetName(filename))
        return {};
    for (const QString &folder : wallpaperFolders()) {
        const QString found = presentInside(folder, filename);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QStringList AssetLocator::assetFolders() const
{
    if (m_folders.bundle) {
        const QString &bundle = *m_folders.bundle;
        return {folderUnder(bundle, kPackageAssets), folderUnder(bundle, kAssets),
                folderUnder(bundle, kCopiedSourceAssets)};
    }
    return {folderUnder(m_folders.source_root, kModuleAssets), folderUnder(m_folders.source_root, kAssets)};
}

QStringList AssetLocator::wallpaperFolders() const
{
    QStringList folders;
    for (const QString &assets : assetFolders())
        folders << folderUnder(assets, kWallpapers);
    if (!m_folders.bundle)
        folders << m_folders.generated_wallpapers;
    if (platform::is_windows_profile())
        folders << m_folders.windows_theme_folder;
    return folders;
}

QString get_checkmark_svg_path()
{
    return AssetLocator(AssetFolders::current()).checkmark_svg_path();
}

QString get_kestrune_monogram_path()
{
    return AssetLocator(AssetFolders::current()).asset_path(QStringLiteral("kestrune_k_monogram.png"));
}

QString get_kestrune_brand_logo_path()
{
    return AssetLocator(AssetFolders::current()).asset_path(QStringLiteral("kestrune_brand_logo.png"));
}

QString get_builtin_wallpaper_path(const QString &filename)
{
    return AssetLocator(AssetFolders::current()).builtin_wallpaper_path(filename);
}

} // namespace kestrune::core

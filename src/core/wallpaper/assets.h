#pragma once

// Finds the picture files the program ships beside its code: the check mark
// of the dialogs' check boxes, the brand monogram and logo, and the built-in
// wallpapers with their thumbnails. Paths are handed out absolute, with
// symbolic links resolved and forward slashes only. Nothing is remembered
// between calls, and no call needs a Qt application.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::core {

// Where the look-up starts. A packaged build looks below its bundle folder
// (`kestrune/ui/assets`, then `assets`, then `src/kestrune/ui/assets`); a
// development run looks in the source tree (`src/ui/assets`, then the
// top-level `assets`) and, for wallpapers, in the folder the build paints
// them into.
struct AssetFolders
{
    std::optional<QString> bundle;     // packaged builds only
    QString source_root;               // development runs
    QString generated_wallpapers;      // development runs; may be empty
    QString windows_theme_folder;      // asked under the windows profile only

    // The folders of the running build, or those a ScopedAssetFolders set.
    static AssetFolders current();
};

// Points every look-up of this process at other folders for the object's
// lifetime (tests that need a shipped picture of their own).
class ScopedAssetFolders
{
public:
    explicit ScopedAssetFolders(AssetFolders folders);
    ~ScopedAssetFolders();
    ScopedAssetFolders(const ScopedAssetFolders &) = delete;
    ScopedAssetFolders &operator=(const ScopedAssetFolders &) = delete;

private:
    std::optional<AssetFolders> m_previous;
};

class AssetLocator
{
public:
    explicit AssetLocator(AssetFolders folders);

    QString checkmark_svg_path() const;
    QString asset_path(const QString &fileName) const;
    QString builtin_wallpaper_path(const QString &filename) const;

private:
    QStringList assetFolders() const;
    QStringList wallpaperFolders() const;

    AssetFolders m_folders;
};

// The check mark's path; never empty (a missing file leaves the indicator
// without its mark, which the dialogs tolerate).
QString get_checkmark_svg_path();
// Empty when the picture is not shipped.
QString get_kestrune_monogram_path();
QString get_kestrune_brand_logo_path();
// A built-in wallpaper (or `thumbs/<name>`, its shipped thumbnail); empty
// when no copy exists or when the name is not a plain file name.
QString get_builtin_wallpaper_path(const QString &filename = QStringLiteral("kestrune_work_focus.jpg"));

} // namespace kestrune::core

#pragma once

// The list of pictures the generator paints, read from a small text file so
// that adding a wallpaper is one line and needs no change to the tool.

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kestrune::tools {

enum class Scene { Folds, Planes, Waves, Orbs, Columns, Horizon };

struct Palette
{
    QColor deep;
    QColor middle;
    QColor light;
    QColor accent;
};

struct WallpaperSpec
{
    QString fileName; // bare "<stem>.jpg"; also seeds the shapes' placement
    Scene scene = Scene::Folds;
    Palette palette;
};

struct ListResult
{
    std::vector<WallpaperSpec> entries;
    QString error; // empty when the whole list was read
};

// Reads the list. Blank lines and lines starting with '#' are skipped. Any
// bad line fails the whole list: a build must not ship a partial set.
ListResult read_wallpaper_list(const QString &path);

// Parses the list's text (the file's content), for the same rules.
ListResult parse_wallpaper_list(const QString &text);

// A name becomes a path inside the output folder, so it must be a plain
// file name: letters, digits, '_', '-', '.', not starting with a dot, ending
// in ".jpg".
bool is_safe_picture_name(const QString &name);

// The file name without its last extension.
QString picture_stem(const QString &fileName);

} // namespace kestrune::tools

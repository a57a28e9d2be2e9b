/*
 * Turns the text of a picture list into WallpaperSpec entries, one per remaining line. The reader
 * loads the file and hands its whole text to the parser, which checks a line's fields from left to
 * right with the small helpers. The first bad line ends the parse with no entries and a message
 * carrying its line number, so a caller has to look at the error before using the entries.
 */
#include "wallpaper_list.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace kestrune::tools {

namespace {

std::optional<Scene> scene_from_name(const QString &name)
{
    static const std::array<std::pair<const char *, Scene>, 6> scenes{{
        {"folds", Scene::Folds},
        {"planes", Scene::Planes},
        {"waves", Scene::Waves},
        {"orbs", Scene::Orbs},
        {"columns", Scene::Columns},
        {"horizon", Scene::Horizon},
    }};
    for (const auto &[text, scene] : scenes) {
        if (name == QLatin1String(text))
            return scene;
    }
    return std::nullopt;
}

std::optional<QColor> colour_from_text(const QString &text)
{
    // Exactly six hex digits, because QColor::fromString also takes names such as "red" and short
    // forms such as "#fff".
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    return QColor::fromString(text);
}

QString line_error(int lineNumber, const QString &what)
{
    // The free text goes in last, so a "%1" inside a field quoted from the list is not replaced in
    // turn.
    return QStringLiteral("line %1: %2").arg(lineNumber).arg(what);
}

} // namespace

bool is_safe_picture_name(const QString &name)
{
    // A leading '-' is refused too, and the suffix must be lower case: "a.JPG" fails.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*\\.jpg$"));
    return safe.match(name).hasMatch();
}

QString picture_stem(const QString &fileName)
{
    // "a.b.jpg" gives "a.b"; with no dot, or with the only dot at index 0, the name comes back
    // whole.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

ListResult parse_wallpaper_list(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    ListResult result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const int lineNumber = index + 1;
        // Trimming also drops the carriage return of a CRLF ending.
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;

        // Only a '#' at the start of a line makes a comment; a remark after the colours adds
        // fields and fails the line.
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() != 6)
            return {{}, line_error(lineNumber, QStringLiteral("expected a name, a scene and four colours"))};

        WallpaperSpec spec;
        spec.fileName = fields.at(0);
        if (!is_safe_picture_name(spec.fileName))
            return {{}, line_error(lineNumber, QStringLiteral("not a plain .jpg file name: ") + spec.fileName)};
        for (const auto &earlier : result.entries) {
            if (earlier.fileName == spec.fileName)
                return {{}, line_error(lineNumber, QStringLiteral("listed twice: ") + spec.fileName)};
        }

        const auto scene = scene_from_name(fields.at(1));
        if (!scene)
            return {{}, line_error(lineNumber, QStringLiteral("unknown scene: ") + fields.at(1))};
        spec.scene = *scene;

        std::array<QColor, 4> colours;
        for (int c = 0; c < 4; ++c) {
            const auto colour = colour_from_text(fields.at(2 + c));
            if (!colour)
                return {{}, line_error(lineNumber, QStringLiteral("not a #rrggbb colour: ") + fields.at(2 + c))};
            colours[c] = *colour;
        }
        spec.palette = {colours[0], colours[1], colours[2], colours[3]};
        result.entries.push_back(spec);
    }
    // A list of nothing but blanks and comments is an error too.
    if (result.entries.empty())
        result.error = QStringLiteral("the list names no picture");
    return result;
}

ListResult read_wallpaper_list(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return parse_wallpaper_list(QString::fromUtf8(file.readAll()));
}

} // namespace kestrune::tools

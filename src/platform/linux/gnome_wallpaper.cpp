/*
 * Turns the picture address that gsettings prints into an absolute local path. Running the tool
 * and parsing its output stays apart from the check that a file is there, so a caller can keep the
 * setting and test the file again later without another process.
 */
#include "platform/linux/gnome_wallpaper.h"

#include "platform/file_url.h"
#include "platform/native/command_runner.h"

#include <QDir>
#include <QFileInfo>

namespace kestrune::platform::gnome {

namespace {

constexpr auto kGsettings = "/usr/bin/gsettings";

} // namespace

std::optional<QString> desktop_picture()
{
    const std::optional<QString> path = desktop_picture_setting();
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

std::optional<QString> desktop_picture_setting()
{
    using namespace std::chrono_literals;
    // gsettings prints the address as a quoted GVariant string.
    const std::optional<QString> uri = native::answer_text(native::command_runner_api()->run(
        QLatin1String(kGsettings),
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri")}, 4s));
    if (!uri)
        return std::nullopt;
    QString text = *uri;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2);
    const QString path = text.startsWith(QLatin1String("file://")) ? file_url_path(text) : text;
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

QStringList background_folders()
{
    return {QStringLiteral("/usr/share/backgrounds"), QStringLiteral("/usr/share/wallpapers")};
}

} // namespace kestrune::platform::gnome

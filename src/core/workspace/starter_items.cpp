#include "core/workspace/starter_items.h"

#include "core/workspace/icon_grid.h"
#include "base/textnum.h"

#include <algorithm>
#include <initializer_list>

namespace kestrune::core {

namespace {

namespace grid = icon_grid;
// Below this icon-area height the screen size is not trusted.
constexpr int kTrustedHeight = 200;
constexpr int kFallbackRows = 5;

// One starter item before its place and type are known. `application`
// marks a system application looked up by its macOS name, `known_folder`
// one of the user's known folders.
struct Entry
{
    QString name;
    QString target;
    bool application = false;
    bool known_folder = false;
};

using Entries = QList<Entry>;

Entries base_entries(const StarterSources &sources)
{
    if (sources.table == StarterTable::windows) {
        return {{QStringLiteral("This PC"), QStringLiteral("explorer.exe shell:MyComputerFolder")},
                {QStringLiteral("User Files"), sources.home},
                {QStringLiteral("Recycle Bin"), QStringLiteral("explorer.exe shell:RecycleBinFolder")}};
    }
    return {{QStringLiteral("Computer"), QStringLiteral("mac:computer")},
            {QStringLiteral("Home"), sources.home},
            {QStringLiteral("Trash"), QStringLiteral("mac:trash")}};
}

Entry known(const StarterSources &sources, const char *name, const char *key)
{
    return {QLatin1String(name), sources.known_folder(QLatin1String(key)), false, true};
}

// The first keyword of the Windows table found in the name, tried in the
// table's order, and its items.
std::optional<Entries> windows_keyword_entries(const QString &name, const StarterSources &sources)
{
    if (name.contains(QLatin1String("work")))
        return Entries{known(sources, "Documents", "documents")};
    if (name.contains(QLatin1String("project")))
        return Entries{{QStringLiteral("Command Prompt"), QStringLiteral("C:\\Windows\\System32\\cmd.exe")},
                       {QStringLiteral("Task Manager"), QStringLiteral("C:\\Windows\\System32\\Taskmgr.exe")}};
    if (name.contains(QLatin1String("media")))
        return Entries{known(sources, "Pictures", "pictures"), known(sources, "Videos", "videos")};
    if (name.contains(QLatin1String("personal")))
        return Entries{known(sources, "Downloads", "downloads")};
    if (name.contains(QLatin1String("ai")))
        return Entries{{QStringLiteral("Calculator"), QStringLiteral("C:\\Windows\\System32\\calc.exe")}};
    return std::nullopt;
}

// The system applications by their macOS names; one the system does not
// have is left out.
Entries applications(const StarterSources &sources, std::initializer_list<std::pair<const char *, const char *>> apps)
{
    Entries out;
    for (const auto &[name, app] : apps) {
        if (const std::optional<QString> target = sources.system_app(QLatin1String(app)))
            out.append({QLatin1String(name), *target, true});
    }
    return out;
}

QString in_home(const QString &home, const char *name)
{
    return home.endsWith(QLatin1Char('/')) ? home + QLatin1String(name) : home + QLatin1Char('/') + QLatin1String(name);
}

Entries media_entries(const StarterSources &sources)
{
    // The Linux desktop names its picture and video folders by the XDG
    // user-dirs, which need not be the home's Pictures and Movies.
    if (sources.table == StarterTable::linux_desktop)
        return {known(sources, "Pictures", "pictures"), known(sources, "Videos", "videos")};
    return {{QStringLiteral("Pictures"), in_home(sources.home, "Pictures")},
            {QStringLiteral("Movies"), in_home(sources.home, "Movies")}};
}

// The macOS keywords come first; when none of them is in the name the
// Windows table's items remain, which can then only be those of "work" or
// "personal".
std::optional<Entries> mac_keyword_entries(const QString &name, const StarterSources &sources)
{
    if (name.contains(QLatin1String("project")))
        return applications(
            sources, {{"Terminal", "Utilities/Terminal"}, {"Activity Monitor", "Utilities/Activity Monitor"}});
    if (name.contains(QLatin1String("media")))
        return media_entries(sources);
    if (name.contains(QLatin1String("ai")))
        return applications(sources, {{"Calculator", "Calculator"}});
    return windows_keyword_entries(name, sources);
}

} // namespace

int starter_rows(int icon_area_height)
{
    if (icon_area_height <= kTrustedHeight)
        return kFallbackRows;
    return grid::rows_for_height(icon_area_height);
}

QString starter_item_type(const QString &target, const std::function<QString(const QString &)> &classify)
{
    const QString t = textnum::lower(textnum::strip(target));
    for (const char *prefix : {"explorer.exe", "shell:", "ms-settings:", "::{", "mac:"}) {
        if (t.startsWith(QLatin1String(prefix)))
            return QStringLiteral("APP");
    }
    return classify(target);
}

QList<StarterItem> plan_starter_items(const QString &workspace_name, int icon_area_height,
                                      const StarterSources &sources)
{
    const QString name = textnum::lower(workspace_name);
    const int rows = starter_rows(icon_area_height);
    Entries entries = base_entries(sources);
    const std::optional<Entries> keyword = sources.table == StarterTable::windows
        ? windows_keyword_entries(name, sources)
        : mac_keyword_entries(name, sources);
    if (keyword)
        entries.append(*keyword);
    // An item of a folder that is not there would only show as missing.
    if (sources.table == StarterTable::linux_desktop && sources.folder_exists) {
        entries.removeIf([&sources](const Entry &entry) {
            return entry.known_folder && !sources.folder_exists(entry.target);
        });
    }

    QList<StarterItem> plan;
    plan.reserve(entries.size());
    for (qsizetype n = 0; n < entries.size(); ++n) {
        const Entry &entry = entries.at(n);
        // A desktop entry is an application although the path rule sees a
        // plain file in it.
        const QString type = entry.application && sources.table == StarterTable::linux_desktop
            ? QStringLiteral("APP")
            : starter_item_type(entry.target, sources.classify);
        plan.append({entry.name, entry.target, type, grid::column_x(n / rows),
                     grid::row_y(n % rows)});
    }
    return plan;
}

} // namespace kestrune::core

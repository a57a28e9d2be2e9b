#include "ui/desktop/fence/fence_move_out.h"

#include "base/netpath.h"
#include "base/path_resolve.h"
#include "base/textnum.h"
#include "platform/linux/desktop_entries.h"
#include "platform/paths.h"

#include <exception>

namespace kestrune::ui::desktop {

namespace paths = kestrune::platform::paths;

namespace {

PathResolver &resolver_slot()
{
    static PathResolver resolver;
    return resolver;
}

// The lower-cased suffix of the last component ("" when it has none or the
// dot opens the name), read from the text alone.
QString text_suffix(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    return textnum::lower(name.mid(dot));
}

bool compares_as_text(const QString &target, bool web)
{
    return web || paths::is_virtual_shell_target(target) || paths::is_store_app_target(target)
        || core::is_network_path(target);
}

std::optional<QString> resolved(const QString &path, const PathResolver &resolve)
{
    try {
        return resolve(path);
    } catch (const std::exception &) {
        // A loop of links or a path the system refuses: the caller falls
        // back to comparing the text.
        return std::nullopt;
    }
}

} // namespace

bool is_web_entry(const QString &target, const QString &extension)
{
    if (textnum::lower(extension) == QLatin1String("url"))
        return true;
    const QString low = textnum::lower(target);
    return low.startsWith(QLatin1String("http://")) || low.startsWith(QLatin1String("https://"));
}

QString moved_out_item_type(const QString &target, bool web)
{
    if (web)
        return QStringLiteral("LINK");
    if (!core::is_network_path(target)) {
        // A launcher is a program on the desktop, as from every road.
        if (const auto launcher = platform::desktop::launcher_item(target))
            return launcher->item_type;
        return paths::classify_path(target);
    }
    // The folder test would ask the server: a remote target is an app by
    // its text, a file otherwise.
    if (paths::is_store_app_target(target) || paths::is_virtual_shell_target(target))
        return QStringLiteral("APP");
    const QString suffix = text_suffix(target);
    for (const QLatin1String &app : paths::APP_SUFFIXES()) {
        if (!suffix.isEmpty() && suffix == app)
            return QStringLiteral("APP");
    }
    return QStringLiteral("FILE");
}

std::optional<qsizetype> find_item_with_target(const QList<core::DesktopItem> &items, const QString &target,
                                               bool web, const PathResolver &resolve)
{
    const QString target_text = textnum::lower(target);
    const bool text_only = compares_as_text(target, web);
    // The entry's side is resolved once, and only when a local item needs it.
    bool entry_tried = false;
    std::optional<QString> entry_path;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &other = items[i].target_path;
        if (other.isEmpty())
            continue;
        const bool same_text = textnum::lower(textnum::strip(other)) == target_text;
        if (text_only || core::is_network_path(other)) {
            if (same_text)
                return i;
            continue;
        }
        if (!entry_tried) {
            entry_tried = true;
            entry_path = resolved(target, resolve);
        }
        const std::optional<QString> other_path = entry_path ? resolved(other, resolve) : std::nullopt;
        const bool same = entry_path && other_path ? *entry_path == *other_path : same_text;
        if (same)
            return i;
    }
    return std::nullopt;
}

PathResolver move_out_path_resolver()
{
    const PathResolver &set = resolver_slot();
    if (set)
        return set;
    return [](const QString &path) { return core::resolve_path_lenient(path); };
}

void set_move_out_path_resolver(PathResolver resolver)
{
    resolver_slot() = std::move(resolver);
}

} // namespace kestrune::ui::desktop

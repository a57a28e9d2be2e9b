// The helpers every view of virtual-folder entries shares: what a target
// is, its icon, and the one entry context menu.

#include "ui/dialogs/folder_window/folder_window.h"

#include "base/entry_guard.h"
#include "core/text/platform_wording.h"
#include "core/web/web_favicon_worker.h"
#include "platform/paths.h"
#include "platform/windows.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/icons/web_tiles.h"

#include <QAction>
#include <QLoggingCategory>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcEntryMenu, "kestrune.ui.dialogs.entries")

const QString kEntryMenuSheet = QStringLiteral(
    "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
    " border-radius: 8px; padding: 4px; }"
    " QMenu::item { padding: 6px 18px; border-radius: 4px; }"
    " QMenu::item:selected { background-color: #2563EB; }");

// The action is copied into the connection, so the options it came from may be gone by the time
// the entry is clicked. The menu is the connection's context, so the connection ends with the
// menu. An empty action still gives a visible entry, one that does nothing when clicked.
void add_entry(QMenu *menu, const QString &text, const std::function<void()> &action)
{
    QAction *entry = menu->addAction(text);
    if (action)
        QObject::connect(entry, &QAction::triggered, menu,
                         core::guard_entry(lcEntryMenu(), "entry menu", [action] { action(); }));
}

} // namespace

bool _is_web_url(const QString &path)
{
    // Asked for every tile a fence shows, so read in place: past the leading
    // blanks trimmed() drops, the scheme's letters in either case. No other
    // letter lower-cases to an ASCII one of "https", so this is the test on
    // the trimmed, lower-cased text.
    const QStringView text(path);
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    const QStringView rest = text.sliced(at);
    const auto scheme = [&rest](QLatin1StringView prefix) {
        // Keeps at() below within the text, which may be shorter than the scheme.
        if (rest.size() < prefix.size())
            return false;
        for (qsizetype i = 0; i < prefix.size(); ++i) {
            const char16_t c = rest.at(i).unicode();
            const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
            if (lower != char16_t(prefix.at(i).unicode()))
                return false;
        }
        return true;
    };
    return scheme(QLatin1StringView("http://")) || scheme(QLatin1StringView("https://"));
}

// The size counts for web tiles only; a file's icon comes as the platform object gives it, and
// without that object the icon is null.
QIcon _get_item_icon(platform::WindowsIntegration *win, const QString &target_path, int size)
{
    if (_is_web_url(target_path)) {
        const std::optional<QPixmap> tile = get_web_icon_pixmap(target_path, size);
        if (tile && !tile->isNull())
            return QIcon(*tile);
        // The caller gets the fallback tile at once; a view that wants the fetched icon has to ask
        // for it again later.
        core::async_fetch_favicon(target_path);
        return QIcon(create_fallback_web_pixmap(size));
    }
    return win ? win->get_icon_for_file(target_path) : QIcon();
}

// Web addresses are not sorted out here: one passed in would be checked as a file.
bool _is_entry_missing(const QString &target_path)
{
    const QString type = platform::paths::is_store_app_target(target_path) ? QStringLiteral("APP") : QStringLiteral("FILE");
    return platform::paths::is_target_missing(type, target_path);
}

// A web address also answers true, which does no harm in the menu below: its web branch never
// reads can_reveal.
bool _can_reveal_entry(const QString &target_path)
{
    if (platform::paths::is_store_app_target(target_path))
        return false;
    return !platform::paths::is_virtual_shell_target(target_path);
}

// The menu is only built here, not shown, and belongs to the parent if there is one.
SmoothMenu *_build_item_context_menu(QWidget *parent, const ItemMenuOptions &options)
{
    auto *menu = new SmoothMenu(parent);
    menu->setStyleSheet(kEntryMenuSheet);
    if (options.is_web) {
        add_entry(menu, QStringLiteral("🌐 Open in Browser"), options.on_open);
        add_entry(menu, QStringLiteral("📋 Copy URL"), options.on_copy);
        add_entry(menu, QStringLiteral("✏️ Rename Website Shortcut"), options.on_rename);
    } else {
        add_entry(menu, QStringLiteral("⚡ Open / Launch"), options.on_open);
        if (options.can_reveal)
            add_entry(menu, core::platform_wording(QStringLiteral("🔍 Reveal in Finder")), options.on_reveal);
        add_entry(menu, QStringLiteral("📋 Copy Original Path"), options.on_copy);
    }
    // Extra entries keep the caller's order and come in both kinds of menu, ahead of the separator
    // that sets removal apart.
    for (const auto &[label, action] : options.extra_actions)
        add_entry(menu, label, action);
    menu->addSeparator();
    add_entry(menu, options.remove_label, options.on_remove);
    return menu;
}

} // namespace kestrune::ui::dialogs

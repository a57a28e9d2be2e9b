// The Store applications of the shell's Applications folder, as program
// entries that start them through the file manager, cached on the class.

#include "platform/windows.h"

#include "base/textnum.h"
#include "platform/native/store/apps_folder.h"
#include "platform/windows/windows_com.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_program_lists.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace kestrune::platform {

using windows::log_value;

namespace {

// Unlike the Start Menu scan, "website" is kept: Store applications are
// not installed with companion web links.
constexpr QLatin1String STORE_SKIP_WORDS[] = {
    QLatin1String("uninstall"),
    QLatin1String("help"),
    QLatin1String("readme"),
    QLatin1String("documentation"),
};

QString store_target(const QString &parsing_name)
{
    return QStringLiteral("explorer.exe shell:AppsFolder\\") + parsing_name;
}

// One display name of an item, trimmed; empty when the shell gave none.
QString display_name(native::ShellItem &item, std::uint32_t sigdn)
{
    std::optional<QString> name;
    if (item.get_display_name(sigdn, &name) != native::kS_OK || !name)
        return QString();
    return textnum::strip(*name);
}

// The entry for one item of the folder, or nothing when it is no packaged
// application, has no name, is a helper or repeats a name taken before.
std::optional<ApplicationEntry> store_entry(native::ShellItem &item, QSet<QString> &taken)
{
    const QString parsing_name = display_name(item, native::kSIGDN_PARENTRELATIVEPARSING);
    if (!parsing_name.contains(QLatin1Char('!')))
        return std::nullopt;
    const QString name = display_name(item, native::kSIGDN_NORMALDISPLAY);
    if (name.isEmpty())
        return std::nullopt;
    const QString key = name.toLower();
    if (taken.contains(key))
        return std::nullopt;
    if (std::any_of(std::begin(STORE_SKIP_WORDS), std::end(STORE_SKIP_WORDS),
                    [&key](const QLatin1String &word) { return key.contains(word); }))
        return std::nullopt;
    taken.insert(key);
    return ApplicationEntry{name, store_target(parsing_name)};
}

native::NativeError walk_error(const char *call, native::HResult hr)
{
    return native::NativeError(std::string(call) + " failed: hr=" + native::format_hresult(hr));
}

} // namespace

QList<ApplicationEntry> WindowsIntegration::get_store_applications(bool use_cache)
{
    if (!is_windows())
        return {};
    if (use_cache) {
        const auto cached = windows::detail::read_program_lists(true).store;
        if (cached && monotonic_seconds() - cached->ts < _store_apps_cache_ttl)
            return cached->apps;
    }
    bool completed = false;
    QList<ApplicationEntry> apps = scan_store_applications(&completed);
    windows::detail::sort_by_lower_name(apps);
    // Only a walk that reached the end of the folder replaces the cache: a
    // failed one would hide applications for the next five minutes.
    if (completed)
        windows::detail::publish_store(true, {apps, monotonic_seconds()});
    return apps;
}

QList<ApplicationEntry> WindowsIntegration::scan_store_applications(bool *completed)
{
    *completed = false;
    QList<ApplicationEntry> apps;
    QSet<QString> taken;
    try {
        const windows::ComTable &com = windows::_get_com();
        // Declared in this order so that the enumerator and the folder are
        // released before COM is balanced on this thread.
        const windows::ComApartment apartment(com);
        std::unique_ptr<native::ShellItem> folder;
        std::unique_ptr<native::ShellItemEnumerator> items;

        native::HResult hr = native::apps_folder_api()->create_item_from_parsing_name(
            QStringLiteral("shell:AppsFolder"), com.IID_IShellItem.bytes(), &folder);
        if (hr != native::kS_OK || !folder)
            throw walk_error("SHCreateItemFromParsingName(shell:AppsFolder)", hr);
        hr = folder->bind_to_handler(com.BHID_EnumItems.bytes(), com.IID_IEnumShellItems.bytes(), &items);
        if (hr != native::kS_OK || !items)
            throw walk_error("IShellItem::BindToHandler(BHID_EnumItems)", hr);

        for (;;) {
            std::unique_ptr<native::ShellItem> item;
            std::uint32_t fetched = 0;
            // S_FALSE is the normal end; an error code ends the walk the
            // same way, with what was delivered before it.
            if (items->next(&item, &fetched) != native::kS_OK || fetched == 0)
                break;
            if (!item)
                continue;
            try {
                if (const std::optional<ApplicationEntry> entry = store_entry(*item, taken))
                    apps.append(*entry);
            } catch (const std::exception &) {
                // One item that cannot be read is dropped; the walk goes on.
            }
        }
        *completed = true;
    } catch (const std::exception &error) {
        qCWarning(lcPlatformWindows).noquote()
            << QStringLiteral("Native COM shell:AppsFolder discovery failed: ") + log_value(QString::fromUtf8(error.what()));
    }
    return apps;
}

} // namespace kestrune::platform

#pragma once

// The shell's Applications folder ("shell:AppsFolder") as the Store listing
// walks it: a shell item made from a parsing name, its item enumerator and
// each item's display names. Methods return the HRESULT of the COM call
// they stand for, so the walk's decisions (what ends it, what fails it,
// which item is dropped) stay portable and testable. Destroying an object
// releases its interface reference exactly once.

#include "platform/native/shell/com_runtime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrune::platform::native {

// SIGDN values of IShellItem::GetDisplayName.
inline constexpr std::uint32_t kSIGDN_NORMALDISPLAY = 0x00000000;
inline constexpr std::uint32_t kSIGDN_PARENTRELATIVEPARSING = 0x80018001;

class ShellItemEnumerator;

class ShellItem
{
public:
    virtual ~ShellItem() = default;

    // IShellItem::GetDisplayName; `name` receives the returned string (the
    // caller's CoTaskMemFree is part of the call), or stays absent when
    // the shell handed back a null pointer.
    virtual HResult get_display_name(std::uint32_t sigdn, std::optional<QString> *name) = 0;
    // IShellItem::BindToHandler with no bind context; `handler` and
    // `interface_id` are the 16 bytes of the GUIDs. `enumerator` may stay
    // empty even when the call reports success.
    virtual HResult bind_to_handler(const QByteArray &handler, const QByteArray &interface_id,
                                    std::unique_ptr<ShellItemEnumerator> *enumerator) = 0;
};

class ShellItemEnumerator
{
public:
    virtual ~ShellItemEnumerator() = default;

    // IEnumShellItems::Next asking for one item; `fetched` receives how many
    // came back, `item` the item (which may be null all the same).
    virtual HResult next(std::unique_ptr<ShellItem> *item, std::uint32_t *fetched) = 0;
};

class AppsFolderApi
{
public:
    virtual ~AppsFolderApi() = default;

    // SHCreateItemFromParsingName with no bind context; `interface_id` is
    // the 16 bytes of the asked interface. COM must already be initialised
    // on the thread.
    virtual HResult create_item_from_parsing_name(const QString &name, const QByteArray &interface_id,
                                                  std::unique_ptr<ShellItem> *item) = 0;
};

// The implementation in use; the default one for this desktop has no shell
// namespace (every item creation fails as "class not registered"). nullptr
// restores it.
std::shared_ptr<AppsFolderApi> apps_folder_api();
void set_apps_folder_api(std::shared_ptr<AppsFolderApi> api);

} // namespace kestrune::platform::native

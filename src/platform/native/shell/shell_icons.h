#pragma once

// The shell32 calls that hand out icons: an icon resource of a module or icon
// file (ExtractIconExW), a stock icon (SHGetStockIconInfo) and the image the
// shell shows for an item (SHCreateItemFromParsingName with
// IShellItemImageFactory::GetImage). Handles they give belong to the caller,
// who destroys icons and deletes bitmaps through native/gdi.h. The default
// implementation for this desktop has none of them; tests install the
// stand-in.

#include "platform/native/shell/gdi.h"
#include "platform/native/shell/shell_links.h"

#include <QString>

namespace kestrune::platform::native {

// SHGetStockIconInfo: SHSTOCKICONID of the desktop, and the flag asking for
// an icon handle in the shell's large size.
inline constexpr unsigned kSIID_DESKTOPPC = 34;
inline constexpr unsigned kSHGSI_ICON = 0x100;

// IShellItemImageFactory::GetImage flags.
inline constexpr unsigned kSIIGBF_BIGGERSIZEOK = 0x1;
inline constexpr unsigned kSIIGBF_ICONONLY = 0x4;

class ShellIconApi
{
public:
    virtual ~ShellIconApi() = default;

    // ExtractIconExW(file, index, &large, nullptr, 1): the large icon's
    // handle, 0 when none came back.
    virtual Handle extract_icon_ex(const QString &file, int index) = 0;
    // SHGetStockIconInfo(id, flags, &info) with cbSize set; `icon` receives
    // info.hIcon.
    virtual HResult get_stock_icon_info(unsigned id, unsigned flags, Handle *icon) = 0;
    // The shell item of `parsing_name` asked for its image of `size` pixels
    // square; `bitmap` receives the HBITMAP.
    virtual HResult get_item_image(const QString &parsing_name, int size, unsigned flags, Handle *bitmap) = 0;
};

// The implementation in use; nullptr restores the default. Safe to call
// from any thread.
std::shared_ptr<ShellIconApi> shell_icon_api();
void set_shell_icon_api(std::shared_ptr<ShellIconApi> api);

} // namespace kestrune::platform::native

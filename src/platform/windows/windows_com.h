#pragma once

// The COM access layer of the Windows module: one table per process with
// the COM entry points and the shell's class and interface identifiers, the
// rule by which a user initialises and balances COM on its thread, and the
// shell-link object that shortcut reading and the tracking shortcuts share.
//
// Interface references are owned by RAII holders (the native objects
// release on destruction), so each is released exactly once on every path;
// nothing here calls through raw function-pointer tables.

#include "platform/native/shell/com_runtime.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>

namespace kestrune::platform::native {
class ShellLink;
}

namespace kestrune::platform::windows {

// A GUID in the system's layout: Data1 to Data3 little-endian in memory,
// Data4 in the order written.
struct ComGuid
{
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    bool operator==(const ComGuid &) const = default;
    // The 16 bytes as they lie in memory.
    QByteArray bytes() const;
};

ComGuid _guid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const std::array<std::uint8_t, 8> &d4);

struct ComTable
{
    // ole32's apartment calls (shell32's are reached through the shell
    // interfaces of platform/native).
    std::shared_ptr<native::ComRuntimeApi> ole32;
    ComGuid CLSID_ShellLink;
    ComGuid IID_IShellLinkW;
    ComGuid IID_IPersistFile;
    ComGuid IID_IShellItem;
    ComGuid BHID_EnumItems;
    ComGuid IID_IEnumShellItems;
    ComGuid IID_IShellItemImageFactory;
};

// The table, built on the first successful call and the same on every later
// one (a new native layer put in place by tests gets a new table). Throws
// native::NativeError where the COM libraries cannot be loaded; the next
// call then tries again. A table reference stays valid until the native
// layer is replaced.
const ComTable &_get_com();
// Whether a table has been built (tests).
bool com_table_built();

// COM initialised on the calling thread, apartment-threaded, for the life
// of the object. Only when this call's CoInitializeEx answered S_OK or
// S_FALSE did it initialise COM, and only then is CoUninitialize called at
// the end; any other answer (a thread already in another apartment) leaves
// the thread as it was. Create and destroy on the same thread.
class ComApartment
{
public:
    explicit ComApartment(const ComTable &com);
    ~ComApartment();
    ComApartment(ComApartment &&other) noexcept;
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ComApartment &operator=(ComApartment &&) = delete;

    native::HResult result() const { return m_result; }
    bool initialized() const { return m_initialized; }

private:
    std::shared_ptr<native::ComRuntimeApi> m_ole32;
    native::HResult m_result = native::kE_FAIL;
    bool m_initialized = false;
};

// A shell-link object ready to load a .lnk file into, with the COM table it
// was made through. Destruction releases the file interface, then the shell
// link, then balances COM, in that order and on the creating thread.
struct ShellLinkObjects
{
    const ComTable *com = nullptr;
    ComApartment apartment;
    std::unique_ptr<native::ShellLink> link;

    ShellLinkObjects(const ComTable &table, ComApartment &&com_apartment, std::unique_ptr<native::ShellLink> object);
    ShellLinkObjects(ShellLinkObjects &&) noexcept;
    ~ShellLinkObjects();
    bool com_initialized() const { return apartment.initialized(); }
};

// Creates the shell's ShellLink object with its IShellLinkW and IPersistFile
// references. Throws native::NativeError "CoCreateInstance(CLSID_ShellLink)
// failed: hr=<hr>" or "QueryInterface(IID_IPersistFile) failed: hr=<hr>";
// nothing stays referenced or initialised then. A failure to build the COM
// table passes on unchanged.
ShellLinkObjects _create_shell_link_natcall();

} // namespace kestrune::platform::windows

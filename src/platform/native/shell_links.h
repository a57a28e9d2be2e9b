#pragma once

// The COM shell-link object (IShellLinkW with its IPersistFile) behind the
// tracking shortcuts, as one small interface. Methods return the HRESULT of
// the COM call they stand for, so the caller's decisions (what counts as
// success, which errors are raised) stay portable and testable. Destroying a
// ShellLink releases both interfaces and balances the COM initialisation of
// its creation.

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrune::platform::native {

using HResult = std::int32_t;

inline constexpr HResult kS_OK = 0;
inline constexpr HResult kS_FALSE = 1;
inline constexpr HResult kE_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult kE_FILE_NOT_FOUND = static_cast<HResult>(0x80070002u);
inline constexpr HResult kREGDB_E_CLASSNOTREG = static_cast<HResult>(0x80040154u);

inline bool hresult_failed(HResult hr) { return hr < 0; }

// "0x1", "-0x7ffbfeac": the result as a signed number in hexadecimal, the
// form every native error text carries.
std::string format_hresult(HResult hr);

// An error reported by the operating system layer.
class NativeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// IShellLinkW::GetPath flag for the path as stored, without expanding
// environment variables.
inline constexpr std::uint32_t kSLGP_RAWPATH = 0x4;

class ShellLink
{
public:
    virtual ~ShellLink() = default;

    virtual HResult load(const QString &lnk_path) = 0;   // IPersistFile::Load, STGM_READ
    virtual HResult resolve(std::uint32_t flags) = 0;    // IShellLinkW::Resolve, no window
    // IShellLinkW::GetPath into a buffer of `buffer_chars` wide characters,
    // no find-data record. `path` receives the text up to the NUL.
    virtual HResult get_path(QString &path, int buffer_chars, std::uint32_t flags) = 0;
    virtual HResult set_path(const QString &target_path) = 0; // IShellLinkW::SetPath
    virtual HResult save(const QString &lnk_path) = 0;        // IPersistFile::Save, fRemember FALSE
};

class ShellLinkApi
{
public:
    virtual ~ShellLinkApi() = default;

    // Initialises COM on the calling thread (apartment-threaded) and creates
    // a shell-link object. Throws NativeError with the text
    // "CoCreateInstance(CLSID_ShellLink) failed: hr=<hr>" or
    // "QueryInterface(IID_IPersistFile) failed: hr=<hr>".
    virtual std::unique_ptr<ShellLink> create_shell_link() = 0;
};

// The implementation in use; the default one for this desktop has no shell
// links (creation fails as "class not registered"). nullptr restores it.
std::shared_ptr<ShellLinkApi> shell_link_api();
void set_shell_link_api(std::shared_ptr<ShellLinkApi> api);

} // namespace kestrune::platform::native

#pragma once

// The COM shell-link object (IShellLinkW with its IPersistFile) behind
// shortcuts, as one small interface. Methods return the HRESULT of the COM
// call they stand for, so the caller's decisions (what counts as success,
// which errors are raised, when COM is balanced) stay portable and
// testable. Destroying a ShellLink releases the file interface, when it was
// obtained, and then the shell link: each reference exactly once.

#include "platform/native/shell/com_runtime.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kestrune::platform::native {

// IShellLinkW::GetPath flag for the path as stored, without expanding
// environment variables.
inline constexpr std::uint32_t kSLGP_RAWPATH = 0x4;

class ShellLink
{
public:
    virtual ~ShellLink() = default;

    // IUnknown::QueryInterface(IID_IPersistFile); `obtained` tells whether
    // an interface pointer came back. The file interface is then held by
    // this object and used by load and save.
    virtual HResult query_persist_file(bool *obtained) = 0;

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

    // CoCreateInstance(CLSID_ShellLink, no outer object,
    // CLSCTX_INPROC_SERVER, IID_IShellLinkW). `link` receives the object
    // with its one IShellLinkW reference; it may stay empty even when the
    // call reports success. COM must already be initialised on the thread.
    virtual HResult co_create_instance(std::unique_ptr<ShellLink> *link) = 0;
};

// The implementation in use; the default one for this desktop has no shell
// links (creation fails as "class not registered"). nullptr restores it.
std::shared_ptr<ShellLinkApi> shell_link_api();
void set_shell_link_api(std::shared_ptr<ShellLinkApi> api);

} // namespace kestrune::platform::native

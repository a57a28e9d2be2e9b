#pragma once

// The few operations every Store call is made of: a GUID from its text,
// combase itself, a method called by its v-table slot, Release,
// QueryInterface and the reading of a Windows Runtime string. Nothing here
// keeps state between calls. Failing HRESULTs are raised as NativeError
// with the call named and the code in its eight-digit form; a malformed
// argument as std::invalid_argument.

#include "platform/native/store/winrt_runtime.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrune::platform::native::winrt {

// The interfaces the Store path asks for by identifier (the activation
// factory and QueryInterface). Kept as text, the way they are published.
inline constexpr std::string_view _IID_ISTORE_CONTEXT_STATICS = "9c06ee5f-15c0-4e72-9330-d6191cebd19c";
inline constexpr std::string_view _IID_IINITIALIZE_WITH_WINDOW = "3E68D4BD-7135-4D10-8018-9FB6D9F33FA1";
inline constexpr std::string_view _IID_IASYNC_INFO = "00000036-0000-0000-C000-000000000046";
inline constexpr std::string_view _IID_IITERABLE_STORE_PACKAGE_UPDATE = "6b076c51-849e-5ec5-aed5-9b0585591902";

using Combase = std::shared_ptr<CombaseApi>;

// "80010106": the code's 32 bits as eight upper-case hexadecimal digits;
// messages put the "0x" in front themselves.
QString hresult_hex8(HResult hr);

// The record of "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (either case);
// std::invalid_argument for any other text.
_GUID _make_guid(std::string_view guid_str);

// combase's exports; std::runtime_error where there is no combase.
Combase _get_combase();

// The object's v-table; a null pointer is refused before anything is read.
const VtblEntry *_vtbl(void *ptr);

// Calls slot `slot` of `ptr` as `R method(ptr, args...)`.
template <class R, class... Args>
R call_slot(void *ptr, int slot, Args... args)
{
    const VtblEntry entry = _vtbl(ptr)[slot];
    if (!entry)
        throw NativeError("v-table slot " + std::to_string(slot) + " is empty");
    using Method = R(KESTRUNE_STDCALL *)(void *, Args...);
    return reinterpret_cast<Method>(entry)(ptr, args...);
}

// Gives back the reference `ptr` holds, once, and leaves it null; a null
// pointer calls nothing, and a failing Release is not passed on.
void _release(void *&ptr) noexcept;

// A new reference to the interface `iid_str` of `ptr`; NativeError when
// QueryInterface fails or hands back nothing. `ptr` keeps its own.
void *_qi(void *ptr, std::string_view iid_str);

// The text of `hstr`, which is deleted on every path (a failure of the
// delete is not passed on, one of the read is, after the delete). A null
// handle is the empty text.
QString _hstring_to_str(CombaseApi &combase, HString hstr);

// A pointer variable that releases what it still holds when it goes out of
// scope, so every path of an operation gives its interfaces back once.
class ComHolder
{
public:
    ComHolder() = default;
    explicit ComHolder(void *ptr)
        : m_ptr(ptr)
    {
    }
    ~ComHolder() { _release(m_ptr); }
    ComHolder(const ComHolder &) = delete;
    ComHolder &operator=(const ComHolder &) = delete;

    void *get() const { return m_ptr; }
    void **out() { return &m_ptr; }
    void reset() { _release(m_ptr); }
    void *take()
    {
        void *ptr = m_ptr;
        m_ptr = nullptr;
        return ptr;
    }

private:
    void *m_ptr = nullptr;
};

} // namespace kestrune::platform::native::winrt

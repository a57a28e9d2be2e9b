#include "platform/native/store/winrt_runtime_calls.h"

#include <string>

namespace kestrune::platform::native::winrt {

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 16 bytes of a hyphenated GUID text in text order.
bool guid_bytes(std::string_view text, std::uint8_t (&bytes)[16])
{
    constexpr std::size_t kLength = 36;
    if (text.size() != kLength)
        return false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < kLength; i += 2) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
            ++i;
        }
        const int high = hex_digit(text[i]);
        const int low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[next++] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return next == 16;
}

std::uint32_t big_endian(const std::uint8_t *bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

QString hresult_hex8(HResult hr)
{
    return QStringLiteral("%1").arg(static_cast<std::uint32_t>(hr), 8, 16, QLatin1Char('0')).toUpper();
}

_GUID _make_guid(std::string_view guid_str)
{
    std::uint8_t bytes[16];
    if (!guid_bytes(guid_str, bytes))
        throw std::invalid_argument("badly formed GUID text: " + std::string(guid_str));
    _GUID guid;
    guid.Data1 = big_endian(bytes, 4);
    guid.Data2 = static_cast<std::uint16_t>(big_endian(bytes + 4, 2));
    guid.Data3 = static_cast<std::uint16_t>(big_endian(bytes + 6, 2));
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return guid;
}

Combase _get_combase()
{
    Combase combase = combase_api();
    if (!combase || !combase->loaded())
        throw std::runtime_error("Windows Runtime StoreContext is only supported on Windows.");
    return combase;
}

const VtblEntry *_vtbl(void *ptr)
{
    if (!ptr)
        throw std::invalid_argument("a null interface pointer has no v-table");
    return *static_cast<const VtblEntry *const *>(ptr);
}

void _release(void *&ptr) noexcept
{
    if (!ptr)
        return;
    try {
        (void)call_slot<std::uint32_t>(ptr, 2);
    } catch (...) {
        // The reference is gone either way; nothing could use it again.
    }
    ptr = nullptr;
}

void *_qi(void *ptr, std::string_view iid_str)
{
    const _GUID iid = _make_guid(iid_str);
    void *result = nullptr;
    const HResult hr = call_slot<HResult>(ptr, 0, &iid, &result);
    if (hresult_failed(hr) || !result) {
        throw NativeError("QueryInterface(" + std::string(iid_str) + ") failed with HRESULT 0x" +
                          hresult_hex8(hr).toStdString());
    }
    return result;
}

QString _hstring_to_str(CombaseApi &combase, HString hstr)
{
    if (!hstr)
        return QString();
    QString text;
    std::exception_ptr failure;
    try {
        std::uint32_t length = 0;
        const char16_t *buffer = combase.WindowsGetStringRawBuffer(hstr, &length);
        if (buffer)
            text = QString::fromUtf16(buffer);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        (void)combase.WindowsDeleteString(hstr);
    } catch (...) {
        // The text is already copied out; a handle that will not go away
        // is the platform's to mind.
    }
    if (failure)
        std::rethrow_exception(failure);
    return text;
}

} // namespace kestrune::platform::native::winrt

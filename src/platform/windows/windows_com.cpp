/*
 * Builds and caches a table of COM entry points and shell identifiers, and creates shell-link
 * objects with COM initialised on the calling thread. Creating a link fetches the table, opens an
 * apartment, obtains the object and then its file interface, and hands them to the caller in one
 * holder. The cached table is shared between threads behind a mutex, while an apartment belongs to
 * the thread that opened it.
 */
#include "platform/windows/windows_com.h"

#include "platform/native/shell/shell_links.h"

#include <QtEndian>

#include <mutex>

namespace kestrune::platform::windows {

namespace {

struct TableSlot
{
    std::mutex mutex;
    std::unique_ptr<const ComTable> table;
};

TableSlot &table_slot()
{
    static TableSlot slot;
    return slot;
}

ComTable build_table(std::shared_ptr<native::ComRuntimeApi> ole32)
{
    QString error;
    if (!ole32->load_libraries(&error))
        throw native::NativeError(error.toStdString());
    ComTable table;
    table.ole32 = std::move(ole32);
    table.CLSID_ShellLink = _guid(0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
    table.IID_IShellLinkW = _guid(0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
    table.IID_IPersistFile = _guid(0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
    table.IID_IShellItem = _guid(0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE});
    table.BHID_EnumItems = _guid(0x94F60519, 0x2850, 0x4924, {0xAA, 0x5A, 0xD1, 0x5E, 0x84, 0x86, 0x80, 0x39});
    table.IID_IEnumShellItems = _guid(0x70629033, 0xE363, 0x4A28, {0xA5, 0x67, 0x0D, 0xB7, 0x80, 0x06, 0xE6, 0xD7});
    table.IID_IShellItemImageFactory =
        _guid(0xBCC18B79, 0xBA16, 0x442F, {0x80, 0xC4, 0x8A, 0x59, 0xC3, 0x0C, 0x46, 0x3B});
    return table;
}

native::NativeError creation_error(const char *call, native::HResult hr)
{
    return native::NativeError(std::string(call) + " failed: hr=" + native::format_hresult(hr));
}

} // namespace

QByteArray ComGuid::bytes() const
{
    // For CLSID_ShellLink, Data1 of 0x00021401 comes out as the bytes 01 14 02 00, while Data4 is
    // copied in order, C0 first and 46 last.
    QByteArray out(16, '\0');
    qToLittleEndian<std::uint32_t>(Data1, out.data());
    qToLittleEndian<std::uint16_t>(Data2, out.data() + 4);
    qToLittleEndian<std::uint16_t>(Data3, out.data() + 6);
    for (int i = 0; i < 8; ++i)
        out[8 + i] = static_cast<char>(Data4[i]);
    return out;
}

ComGuid _guid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const std::array<std::uint8_t, 8> &d4)
{
    return ComGuid{d1, d2, d3, d4};
}

const ComTable &_get_com()
{
    std::shared_ptr<native::ComRuntimeApi> ole32 = native::com_runtime_api();
    TableSlot &slot = table_slot();
    const std::lock_guard lock(slot.mutex);
    // The table follows the native layer in use: when tests put another
    // one in place, the next call builds a table for it.
    if (slot.table && slot.table->ole32 == ole32)
        return *slot.table;
    // Emptying the slot first means a build that throws leaves no table of the previous layer
    // behind, and the next call starts again.
    slot.table.reset();
    slot.table = std::make_unique<const ComTable>(build_table(std::move(ole32)));
    return *slot.table;
}

bool com_table_built()
{
    TableSlot &slot = table_slot();
    const std::lock_guard lock(slot.mutex);
    return slot.table != nullptr;
}

ComApartment::ComApartment(const ComTable &com)
    : m_ole32(com.ole32)
{
    m_result = m_ole32->co_initialize_ex(native::kCOINIT_APARTMENTTHREADED);
    // S_FALSE means COM was already initialised on this thread, but it still counts as an
    // initialisation and needs its own CoUninitialize.
    m_initialized = m_result == native::kS_OK || m_result == native::kS_FALSE;
}

ComApartment::ComApartment(ComApartment &&other) noexcept
    : m_ole32(std::move(other.m_ole32))
    , m_result(other.m_result)
    , m_initialized(other.m_initialized)
{
    // Only one object may balance the initialisation, and the source's runtime pointer has been
    // moved out, so its destructor must not use it.
    other.m_initialized = false;
}

ComApartment::~ComApartment()
{
    if (m_initialized)
        m_ole32->co_uninitialize();
}

ShellLinkObjects::ShellLinkObjects(const ComTable &table, ComApartment &&com_apartment,
                                   std::unique_ptr<native::ShellLink> object)
    : com(&table)
    , apartment(std::move(com_apartment))
    , link(std::move(object))
{
}

ShellLinkObjects::ShellLinkObjects(ShellLinkObjects &&) noexcept = default;

ShellLinkObjects::~ShellLinkObjects()
{
    // The interfaces go before COM is balanced.
    link.reset();
}

ShellLinkObjects _create_shell_link_natcall()
{
    const ComTable &com = _get_com();
    // Declared before the link, so a throw further down releases the link while COM is still
    // initialised.
    ComApartment apartment(com);
    std::unique_ptr<native::ShellLink> link;
    const native::HResult created = native::shell_link_api()->co_create_instance(&link);
    // S_OK without an object counts as a failure too, so the message can carry a success code.
    if (created != native::kS_OK || !link)
        throw creation_error("CoCreateInstance(CLSID_ShellLink)", created);
    bool obtained = false;
    const native::HResult queried = link->query_persist_file(&obtained);
    if (queried != native::kS_OK || !obtained)
        throw creation_error("QueryInterface(IID_IPersistFile)", queried);
    return ShellLinkObjects(com, std::move(apartment), std::move(link));
}

} // namespace kestrune::platform::windows

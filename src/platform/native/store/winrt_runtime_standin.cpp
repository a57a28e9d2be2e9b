#include "platform/native/store/winrt_runtime_standin.h"

#include "platform/native/store/winrt_runtime_calls.h"

#include <array>
#include <cstring>
#include <string>

namespace kestrune::platform::native {

// The first word is the v-table, as in every COM object.
struct StandInWinRt::Object
{
    const VtblEntry *vtbl = nullptr;
    StandInWinRt *world = nullptr;
    Kind kind = Kind::Factory;
    int refs = 1;
    int entry = -1;            // list index of an entry, its package and id
    Object *operation = nullptr; // what an IAsyncInfo reports on
    int status_reads = 0;      // of an operation
};

struct StandInWinRt::String
{
    std::u16string text;
    bool deleted = false;
    bool raises = false;
};

namespace {

using Object = StandInWinRt::Object;
using Kind = StandInWinRt::Kind;

constexpr HResult kE_NOINTERFACE = static_cast<HResult>(0x80004002u);
constexpr HResult kE_BOUNDS = static_cast<HResult>(0x8000000Bu);
constexpr int kSlots = 26;

template <auto Method, class... Args>
HResult KESTRUNE_STDCALL thunk(void *self, Args... args)
{
    auto &object = *static_cast<Object *>(self);
    return (object.world->*Method)(object, args...);
}

HResult KESTRUNE_STDCALL query_thunk(void *self, const _GUID *iid, void **out)
{
    auto &object = *static_cast<Object *>(self);
    return object.world->query_interface(object, iid, out);
}

std::uint32_t KESTRUNE_STDCALL release_thunk(void *self)
{
    auto &object = *static_cast<Object *>(self);
    return object.world->release(object);
}

template <class F>
VtblEntry slot_entry(F function)
{
    return reinterpret_cast<VtblEntry>(function);
}

using StandInTable = std::array<VtblEntry, kSlots>;

StandInTable make_table(Kind kind)
{
    using W = StandInWinRt;
    StandInTable table{};
    table[0] = slot_entry(&query_thunk);
    table[2] = slot_entry(&release_thunk);
    switch (kind) {
    case Kind::Factory:
        table[6] = slot_entry(&thunk<&W::get_default, void **>);
        break;
    case Kind::StoreContext:
        table[23] = slot_entry(&thunk<&W::start_query, void **>);
        table[25] = slot_entry(&thunk<&W::start_install, void *, void **>);
        break;
    case Kind::WithWindow:
        table[3] = slot_entry(&thunk<&W::initialize, void *>);
        break;
    case Kind::QueryOperation:
        table[8] = slot_entry(&thunk<&W::get_results, void **>);
        break;
    case Kind::InstallOperation:
        table[10] = slot_entry(&thunk<&W::get_results, void **>);
        break;
    case Kind::AsyncInfo:
        table[7] = slot_entry(&thunk<&W::get_status, std::int32_t *>);
        table[8] = slot_entry(&thunk<&W::get_error_code, std::int32_t *>);
        table[9] = slot_entry(&thunk<&W::cancel>);
        break;
    case Kind::UpdateList:
        table[6] = slot_entry(&thunk<&W::get_at, std::uint32_t, void **>);
        table[7] = slot_entry(&thunk<&W::get_size, std::uint32_t *>);
        break;
    case Kind::UpdateIterable:
        break;
    case Kind::UpdateEntry:
        table[6] = slot_entry(&thunk<&W::get_package, void **>);
        table[7] = slot_entry(&thunk<&W::get_mandatory, std::uint8_t *>);
        break;
    case Kind::Package:
        table[6] = slot_entry(&thunk<&W::get_id, void **>);
        break;
    case Kind::PackageId:
        table[6] = slot_entry(&thunk<&W::get_name, HString *>);
        table[7] = slot_entry(&thunk<&W::get_version, _PackageVersion *>);
        break;
    case Kind::UpdateResult:
        table[6] = slot_entry(&thunk<&W::get_overall_state, std::int32_t *>);
        break;
    }
    return table;
}

const VtblEntry *table_of(Kind kind)
{
    static const std::array<StandInTable, 12> tables = [] {
        std::array<StandInTable, 12> made{};
        for (int i = 0; i < 12; ++i)
            made[i] = make_table(static_cast<Kind>(i));
        return made;
    }();
    return tables[static_cast<int>(kind)].data();
}

QString kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Factory:
        return QStringLiteral("Factory");
    case Kind::StoreContext:
        return QStringLiteral("StoreContext");
    case Kind::WithWindow:
        return QStringLiteral("WithWindow");
    case Kind::QueryOperation:
        return QStringLiteral("QueryOperation");
    case Kind::InstallOperation:
        return QStringLiteral("InstallOperation");
    case Kind::AsyncInfo:
        return QStringLiteral("AsyncInfo");
    case Kind::UpdateList:
        return QStringLiteral("UpdateList");
    case Kind::UpdateIterable:
        return QStringLiteral("UpdateIterable");
    case Kind::UpdateEntry:
        return QStringLiteral("UpdateEntry");
    case Kind::Package:
        return QStringLiteral("Package");
    case Kind::PackageId:
        return QStringLiteral("PackageId");
    case Kind::UpdateResult:
        return QStringLiteral("UpdateResult");
    }
    return QString();
}

// "UpdateEntry1", "AsyncInfo(QueryOperation)".
QString name_of(const Object &object)
{
    QString name = kind_name(object.kind);
    if (object.entry >= 0)
        name += QString::number(object.entry);
    if (object.operation)
        name += QLatin1Char('(') + kind_name(object.operation->kind) + QLatin1Char(')');
    return name;
}

bool same_guid(const _GUID *iid, std::string_view text)
{
    const _GUID wanted = winrt::_make_guid(text);
    return iid && std::memcmp(iid, &wanted, sizeof wanted) == 0;
}

QString guid_text(const _GUID *iid)
{
    if (!iid)
        return QStringLiteral("null");
    QString text = QStringLiteral("%1-%2-%3-")
                       .arg(iid->Data1, 8, 16, QLatin1Char('0'))
                       .arg(iid->Data2, 4, 16, QLatin1Char('0'))
                       .arg(iid->Data3, 4, 16, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(iid->Data4[i], 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

StandInWinRt::StandInWinRt(std::shared_ptr<CallLog> log)
    : m_log(std::move(log))
{
}

StandInWinRt::~StandInWinRt() = default;

int StandInWinRt::live_objects() const
{
    const std::lock_guard lock(m_mutex);
    int live = 0;
    for (const auto &object : m_objects)
        live += object->refs > 0 ? 1 : 0;
    return live;
}

int StandInWinRt::over_releases() const
{
    const std::lock_guard lock(m_mutex);
    return m_over_releases;
}

int StandInWinRt::objects_made() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_objects.size());
}

int StandInWinRt::live_strings() const
{
    const std::lock_guard lock(m_mutex);
    int live = 0;
    for (const auto &string : m_strings)
        live += string->deleted ? 0 : 1;
    return live;
}

int StandInWinRt::double_deletes() const
{
    const std::lock_guard lock(m_mutex);
    return m_double_deletes;
}

void *StandInWinRt::make_object(Kind kind)
{
    const std::lock_guard lock(m_mutex);
    return make_locked(kind, -1);
}

HString StandInWinRt::make_string(const QString &text)
{
    const std::lock_guard lock(m_mutex);
    return make_string_locked(text, false);
}

int StandInWinRt::references(void *object) const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<const Object *>(object)->refs;
}

void *StandInWinRt::make_locked(Kind kind, int entry)
{
    auto object = std::make_unique<Object>();
    object->vtbl = table_of(kind);
    object->world = this;
    object->kind = kind;
    object->entry = entry;
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

HString StandInWinRt::make_string_locked(const QString &text, bool raises)
{
    auto string = std::make_unique<String>();
    string->text = text.toStdU16String();
    string->raises = raises;
    m_strings.push_back(std::move(string));
    return m_strings.back().get();
}

StandInAsyncScript &StandInWinRt::async_of(const Object &self)
{
    const Object &operation = self.operation ? *self.operation : self;
    return operation.kind == Kind::InstallOperation ? m_script.install : m_script.query;
}

const StandInUpdateEntry *StandInWinRt::entry_of(const Object &self) const
{
    if (self.entry < 0 || self.entry >= m_script.entries.size())
        return nullptr;
    return &m_script.entries[self.entry];
}

bool StandInWinRt::loaded() const
{
    const std::lock_guard lock(m_mutex);
    return m_script.loaded;
}

HResult StandInWinRt::RoInitialize(std::int32_t init_type)
{
    const std::lock_guard lock(m_mutex);
    record(QStringLiteral("RoInitialize(%1)").arg(init_type));
    return m_script.ro_initialize;
}

void StandInWinRt::RoUninitialize()
{
    const std::lock_guard lock(m_mutex);
    record(QStringLiteral("RoUninitialize"));
}

HResult StandInWinRt::WindowsCreateString(const char16_t *text, std::uint32_t length, HString *string)
{
    const std::lock_guard lock(m_mutex);
    const QString value = QString::fromUtf16(text, length);
    record(QStringLiteral("WindowsCreateString(%1,%2)").arg(value).arg(length));
    if (hresult_failed(m_script.create_string) || m_script.string_null)
        return m_script.create_string;
    *string = make_string_locked(value, false);
    return m_script.create_string;
}

HResult StandInWinRt::RoGetActivationFactory(HString class_id, const _GUID *iid, void **factory)
{
    const std::lock_guard lock(m_mutex);
    const auto *name = static_cast<const String *>(class_id);
    record(QStringLiteral("RoGetActivationFactory(%1,%2)")
               .arg(name ? QString::fromStdU16String(name->text) : QString(), guid_text(iid)));
    if (hresult_failed(m_script.activation) || m_script.factory_null)
        return m_script.activation;
    *factory = make_locked(Kind::Factory, -1);
    return m_script.activation;
}

HResult StandInWinRt::WindowsDeleteString(HString string)
{
    const std::lock_guard lock(m_mutex);
    record(QStringLiteral("WindowsDeleteString"));
    auto *held = static_cast<String *>(string);
    if (held) {
        if (held->deleted)
            ++m_double_deletes;
        held->deleted = true;
    }
    if (m_script.delete_string_raises)
        throw NativeError("WindowsDeleteString raised");
    return kS_OK;
}

const char16_t *StandInWinRt::WindowsGetStringRawBuffer(HString string, std::uint32_t *length)
{
    const std::lock_guard lock(m_mutex);
    record(QStringLiteral("WindowsGetStringRawBuffer"));
    const auto *held = static_cast<const String *>(string);
    if (held->raises)
        throw NativeError("WindowsGetStringRawBuffer raised");
    if (m_script.raw_buffer_null)
        return nullptr;
    if (length)
        *length = static_cast<std::uint32_t>(held->text.size());
    return held->text.c_str();
}

HResult StandInWinRt::query_interface(Object &self, const _GUID *iid, void **out)
{
    const std::lock_guard lock(m_mutex);
    record(QStringLiteral("QueryInterface(%1,%2)").arg(name_of(self), guid_text(iid)));
    HResult answer = kE_NOINTERFACE;
    bool null = true;
    Kind made = Kind::AsyncInfo;
    if (self.kind == Kind::StoreContext && same_guid(iid, winrt::_IID_IINITIALIZE_WITH_WINDOW)) {
        answer = m_script.with_window_query;
        null = m_script.with_window_null;
        made = Kind::WithWindow;
    } else if ((self.kind == Kind::QueryOperation || self.kind == Kind::InstallOperation) &&
               same_guid(iid, winrt::_IID_IASYNC_INFO)) {
        answer = async_of(self).info_query;
        null = false;
    } else if (self.kind == Kind::UpdateList && same_guid(iid, winrt::_IID_IITERABLE_STORE_PACKAGE_UPDATE)) {
        answer = m_script.iterable_query;
        null = m_script.iterable_null;
        made = Kind::UpdateIterable;
    }
    if (hresult_failed(answer) || null)
        return answer;
    auto *object = static_cast<Object *>(make_locked(made, -1));
    if (made == Kind::AsyncInfo)
        object->operation = &self;
    *out = object;
    return answer;
}

std::uint32_t StandInWinRt::release(Object &self)
{
    const std::lock_guard lock(m_mutex);
    record(QStringLiteral("Release(%1)").arg(name_of(self)));
    if (self.refs <= 0)
        ++m_over_releases;
    else
        --self.refs;
    if (m_script.release_raises)
        throw NativeError("Release raised");
    return static_cast<std::uint32_t>(self.refs);
}

HResult StandInWinRt::get_default(Object &self, void **out)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".GetDefault"));
    if (hresult_failed(m_script.get_default) || m_script.context_null)
        return m_script.get_default;
    *out = make_locked(Kind::StoreContext, -1);
    return m_script.get_default;
}

HResult StandInWinRt::initialize(Object &self, void *hwnd)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".Initialize(%1)").arg(reinterpret_cast<std::intptr_t>(hwnd)));
    return m_script.initialize;
}

HResult StandInWinRt::start_query(Object &self, void **out)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".GetAppAndOptionalStorePackageUpdatesAsync"));
    if (hresult_failed(m_script.query_start) || m_script.query_null)
        return m_script.query_start;
    *out = make_locked(Kind::QueryOperation, -1);
    return m_script.query_start;
}

HResult StandInWinRt::start_install(Object &self, void *iterable, void **out)
{
    const std::lock_guard lock(m_mutex);
    const QString given = iterable ? name_of(*static_cast<Object *>(iterable)) : QStringLiteral("null");
    record(name_of(self) + QStringLiteral(".RequestDownloadAndInstallStorePackageUpdatesAsync(%1)").arg(given));
    if (hresult_failed(m_script.install_start) || m_script.install_null)
        return m_script.install_start;
    *out = make_locked(Kind::InstallOperation, -1);
    return m_script.install_start;
}

HResult StandInWinRt::get_status(Object &self, std::int32_t *status)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_Status"));
    const StandInAsyncScript &async = async_of(self);
    if (hresult_failed(async.status_read))
        return async.status_read;
    Object &operation = self.operation ? *self.operation : self;
    if (!async.statuses.isEmpty()) {
        const qsizetype at = std::min<qsizetype>(operation.status_reads, async.statuses.size() - 1);
        *status = async.statuses[at];
    }
    ++operation.status_reads;
    return async.status_read;
}

HResult StandInWinRt::get_error_code(Object &self, std::int32_t *code)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_ErrorCode"));
    const StandInAsyncScript &async = async_of(self);
    if (!hresult_failed(async.error_code_read))
        *code = async.error_code;
    return async.error_code_read;
}

HResult StandInWinRt::cancel(Object &self)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".Cancel"));
    return async_of(self).cancel;
}

HResult StandInWinRt::get_results(Object &self, void **out)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".GetResults"));
    const StandInAsyncScript &async = async_of(self);
    if (hresult_failed(async.results) || async.results_null)
        return async.results;
    const Kind made = self.kind == Kind::InstallOperation ? Kind::UpdateResult : Kind::UpdateList;
    *out = make_locked(made, -1);
    return async.results;
}

HResult StandInWinRt::get_size(Object &self, std::uint32_t *size)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_Size"));
    if (!hresult_failed(m_script.size_read))
        *size = static_cast<std::uint32_t>(m_script.entries.size());
    return m_script.size_read;
}

HResult StandInWinRt::get_at(Object &self, std::uint32_t index, void **out)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".GetAt(%1)").arg(index));
    if (index >= static_cast<std::uint32_t>(m_script.entries.size()))
        return kE_BOUNDS;
    const StandInUpdateEntry &entry = m_script.entries[index];
    if (hresult_failed(entry.get_at) || entry.entry_null)
        return entry.get_at;
    *out = make_locked(Kind::UpdateEntry, static_cast<int>(index));
    return entry.get_at;
}

HResult StandInWinRt::get_package(Object &self, void **out)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_Package"));
    const StandInUpdateEntry *entry = entry_of(self);
    if (!entry || hresult_failed(entry->package_read) || entry->package_null)
        return entry ? entry->package_read : kE_FAIL;
    *out = make_locked(Kind::Package, self.entry);
    return entry->package_read;
}

HResult StandInWinRt::get_mandatory(Object &self, std::uint8_t *mandatory)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_Mandatory"));
    const StandInUpdateEntry *entry = entry_of(self);
    if (!entry)
        return kE_FAIL;
    if (!hresult_failed(entry->mandatory_read))
        *mandatory = entry->mandatory ? 1 : 0;
    return entry->mandatory_read;
}

HResult StandInWinRt::get_id(Object &self, void **out)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_Id"));
    const StandInUpdateEntry *entry = entry_of(self);
    if (!entry || hresult_failed(entry->id_read) || entry->id_null)
        return entry ? entry->id_read : kE_FAIL;
    *out = make_locked(Kind::PackageId, self.entry);
    return entry->id_read;
}

HResult StandInWinRt::get_name(Object &self, HString *name)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_Name"));
    const StandInUpdateEntry *entry = entry_of(self);
    if (!entry || hresult_failed(entry->name_read) || entry->name_null)
        return entry ? entry->name_read : kE_FAIL;
    *name = make_string_locked(entry->name, entry->name_raises);
    return entry->name_read;
}

HResult StandInWinRt::get_version(Object &self, _PackageVersion *version)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_Version"));
    const StandInUpdateEntry *entry = entry_of(self);
    if (!entry)
        return kE_FAIL;
    if (!hresult_failed(entry->version_read))
        *version = entry->version;
    return entry->version_read;
}

HResult StandInWinRt::get_overall_state(Object &self, std::int32_t *state)
{
    const std::lock_guard lock(m_mutex);
    record(name_of(self) + QStringLiteral(".get_OverallState"));
    if (!hresult_failed(m_script.overall_state_read))
        *state = m_script.overall_state;
    return m_script.overall_state_read;
}

} // namespace kestrune::platform::native

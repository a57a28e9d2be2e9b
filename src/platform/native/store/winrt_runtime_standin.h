#pragma once

// In-process stand-in for combase and the Store's Windows Runtime objects.
// The objects have the real layout (the first word points at a table of
// function addresses), so the Store path runs unchanged against them. What
// each call answers comes from a script; every call is recorded in a call
// log ("RoInitialize(1)", "Release(StoreContext)", ...), every object
// counts its references and every string handle its deletes, so a test
// can check that each interface is given back once and in which order.

#include "platform/native/call_log.h"
#include "platform/native/store/winrt_runtime.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace kestrune::platform::native {

// One asynchronous operation: the answers of its IAsyncInfo and GetResults.
struct StandInAsyncScript
{
    // get_Status answers these in turn; the last one repeats.
    QList<std::int32_t> statuses{1};
    HResult status_read = kS_OK;
    std::int32_t error_code = 0;
    HResult error_code_read = kS_OK;
    HResult info_query = kS_OK; // QueryInterface for IAsyncInfo
    HResult cancel = kS_OK;
    HResult results = kS_OK; // GetResults
    bool results_null = false;
};

// One entry of the update list.
struct StandInUpdateEntry
{
    HResult get_at = kS_OK;
    bool entry_null = false;
    HResult mandatory_read = kS_OK;
    bool mandatory = false;
    HResult package_read = kS_OK;
    bool package_null = false;
    HResult id_read = kS_OK;
    bool id_null = false;
    HResult name_read = kS_OK;
    QString name{};
    bool name_null = false;
    bool name_raises = false; // reading the name's buffer raises
    HResult version_read = kS_OK;
    _PackageVersion version{};
};

struct StandInWinRtScript
{
    bool loaded = true;
    HResult ro_initialize = kS_OK;
    HResult create_string = kS_OK;
    bool string_null = false;
    HResult activation = kS_OK;
    bool factory_null = false;
    HResult get_default = kS_OK;
    bool context_null = false;
    HResult with_window_query = kS_OK;
    bool with_window_null = false;
    HResult initialize = kS_OK;
    HResult query_start = kS_OK; // GetAppAndOptionalStorePackageUpdatesAsync
    bool query_null = false;
    StandInAsyncScript query{};
    HResult size_read = kS_OK;
    QList<StandInUpdateEntry> entries{};
    HResult iterable_query = kS_OK;
    bool iterable_null = false;
    HResult install_start = kS_OK; // RequestDownloadAndInstallStorePackageUpdatesAsync
    bool install_null = false;
    StandInAsyncScript install{};
    HResult overall_state_read = kS_OK;
    std::int32_t overall_state = 3;
    bool release_raises = false;
    bool delete_string_raises = false;
    bool raw_buffer_null = false;
};

class StandInWinRt final : public CombaseApi
{
public:
    // Which interface an object stands for; also its name in the log.
    enum class Kind {
        Factory,
        StoreContext,
        WithWindow,
        QueryOperation,
        InstallOperation,
        AsyncInfo,
        UpdateList,
        UpdateIterable,
        UpdateEntry,
        Package,
        PackageId,
        UpdateResult,
    };

    explicit StandInWinRt(std::shared_ptr<CallLog> log = std::make_shared<CallLog>());
    ~StandInWinRt() override;

    // The answers of the calls to come; set before a run.
    StandInWinRtScript &script() { return m_script; }
    std::shared_ptr<CallLog> log() const { return m_log; }

    // Handed-out objects still holding a reference, and Release calls made
    // on an object that had none left.
    int live_objects() const;
    int over_releases() const;
    int objects_made() const;
    // String handles not yet deleted, and deletes of a handle already gone.
    int live_strings() const;
    int double_deletes() const;
    int count(const QString &call) const { return m_log->count(call); }

    // An object or a string handle for a test of the primitives alone.
    void *make_object(Kind kind);
    HString make_string(const QString &text);
    int references(void *object) const;

    bool loaded() const override;
    HResult RoInitialize(std::int32_t init_type) override;
    void RoUninitialize() override;
    HResult WindowsCreateString(const char16_t *text, std::uint32_t length, HString *string) override;
    HResult RoGetActivationFactory(HString class_id, const _GUID *iid, void **factory) override;
    HResult WindowsDeleteString(HString string) override;
    const char16_t *WindowsGetStringRawBuffer(HString string, std::uint32_t *length) override;

    struct Object;
    struct String;

    // The v-table methods, reached through the objects.
    HResult query_interface(Object &self, const _GUID *iid, void **out);
    std::uint32_t release(Object &self);
    HResult get_default(Object &self, void **out);
    HResult initialize(Object &self, void *hwnd);
    HResult start_query(Object &self, void **out);
    HResult start_install(Object &self, void *iterable, void **out);
    HResult get_status(Object &self, std::int32_t *status);
    HResult get_error_code(Object &self, std::int32_t *code);
    HResult cancel(Object &self);
    HResult get_results(Object &self, void **out);
    HResult get_size(Object &self, std::uint32_t *size);
    HResult get_at(Object &self, std::uint32_t index, void **out);
    HResult get_package(Object &self, void **out);
    HResult get_mandatory(Object &self, std::uint8_t *mandatory);
    HResult get_id(Object &self, void **out);
    HResult get_name(Object &self, HString *name);
    HResult get_version(Object &self, _PackageVersion *version);
    HResult get_overall_state(Object &self, std::int32_t *state);

private:
    void *make_locked(Kind kind, int entry);
    HString make_string_locked(const QString &text, bool raises);
    StandInAsyncScript &async_of(const Object &self);
    const StandInUpdateEntry *entry_of(const Object &self) const;
    void record(const QString &call) { m_log->append(call); }

    mutable std::mutex m_mutex;
    std::shared_ptr<CallLog> m_log;
    StandInWinRtScript m_script;
    std::vector<std::unique_ptr<Object>> m_objects;
    std::vector<std::unique_ptr<String>> m_strings;
    int m_over_releases = 0;
    int m_double_deletes = 0;
};

} // namespace kestrune::platform::native

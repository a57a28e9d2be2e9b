// The Windows Runtime steps under the Store path, against the stand-in:
// GUIDs, Release, QueryInterface, runtime strings, joining the runtime,
// the Store context and the reading of an asynchronous operation.

#include "core/update/store_update_context.h"
#include "platform/native/store/winrt_runtime_calls.h"
#include "support/worlds/store_update_world.h"

#include <gtest/gtest.h>

#include <cstring>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core::store;
using platform::native::HResult;
using platform::native::StandInWinRt;
using Kind = StandInWinRt::Kind;
namespace winrt = platform::native::winrt;

// Copies the record as it lies in memory, so a test can see the byte order that a Windows call
// would receive and not just the field values.
std::vector<std::uint8_t> bytes_of(const platform::native::_GUID &guid)
{
    std::vector<std::uint8_t> bytes(sizeof guid);
    std::memcpy(bytes.data(), &guid, sizeof guid);
    return bytes;
}

// The text of a caught failure, and whether it was an argument refusal.
template <class F>
std::pair<QString, bool> failure_of(F &&call)
{
    try {
        // The order of the handlers matters: std::invalid_argument is itself a std::exception, so
        // the general handler would take it if it stood first, and the flag would never be true.
        call();
    } catch (const std::invalid_argument &error) {
        return {QString::fromUtf8(error.what()), true};
    } catch (const std::exception &error) {
        return {QString::fromUtf8(error.what()), false};
    }
    // A marker rather than an empty text, so that a call which wrongly succeeds shows up clearly
    // when the message is compared.
    return {QStringLiteral("<no failure>"), false};
}

// ---- GUIDs and codes -----------------------------------------------------------

TEST(WinRtGuids, TheFieldsLieInMachineOrderAndEitherCaseGivesTheSameRecord)
{
    // The first three fields are little-endian numbers, so 9C06EE5F lies in memory as 5F EE 06 9C.
    // The last eight bytes keep the order in which the text writes them.
    const std::vector<std::uint8_t> statics{0x5F, 0xEE, 0x06, 0x9C, 0xC0, 0x15, 0x72, 0x4E,
                                            0x93, 0x30, 0xD6, 0x19, 0x1C, 0xEB, 0xD1, 0x9C};
    const auto guid = winrt::_make_guid(winrt::_IID_ISTORE_CONTEXT_STATICS);
    EXPECT_EQ(guid.Data1, 0x9C06EE5Fu);
    EXPECT_EQ(guid.Data2, 0x15C0u);
    EXPECT_EQ(guid.Data3, 0x4E72u);
    EXPECT_EQ(bytes_of(guid), statics);

    const std::vector<std::uint8_t> info{0x36, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(bytes_of(winrt::_make_guid("00000036-0000-0000-C000-000000000046")), info);
    EXPECT_EQ(bytes_of(winrt::_make_guid("00000036-0000-0000-c000-000000000046")), info);
}

TEST(WinRtGuids, MalformedTextsMakeNoRecord)
{
    // The texts are one digit short, one digit long, not hexadecimal, without the first hyphen,
    // and empty. The one without the hyphen has an extra digit at the end, so counting characters
    // is not enough to refuse it.
    for (const char *text : {"00000036-0000-0000-C000-00000000004", "00000036-0000-0000-C000-0000000000466",
                             "00000036-0000-0000-C000-00000000004G", "000000360000-0000-C000-0000000000046",
                             ""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(winrt::_make_guid(text), std::invalid_argument);
    }
}

TEST(WinRtGuids, CodesAreWrittenAsEightUpperCaseDigitsOfTheUnsignedValue)
{
    // HRESULTs are signed here, but are written as their unsigned 32-bit value: -2147417850 +
    // 4294967296 = 2147549446, which is 80010106.
    EXPECT_EQ(winrt::hresult_hex8(-2147417850), QStringLiteral("80010106"));
    EXPECT_EQ(winrt::hresult_hex8(1), QStringLiteral("00000001"));
    EXPECT_EQ(winrt::hresult_hex8(0), QStringLiteral("00000000"));
    EXPECT_EQ(winrt::hresult_hex8(-2147012867), QStringLiteral("80072EFD"));
}

// ---- combase, Release, QueryInterface, strings ----------------------------------

TEST(WinRtCalls, ThereIsNoCombaseOnThisSystem)
{
    // Clears the table of runtime functions first, so the result does not depend on what an
    // earlier test installed.
    platform::native::set_combase_api(nullptr);
    const auto [message, argument] = failure_of([] { (void)winrt::_get_combase(); });
    EXPECT_EQ(message, QStringLiteral("Windows Runtime StoreContext is only supported on Windows."));
    EXPECT_FALSE(argument);
}

TEST(WinRtCalls, ReleaseGivesBackOnceAndAlwaysLeavesNull)
{
    test::StoreUpdateWorld world;
    void *none = nullptr;
    winrt::_release(none);
    EXPECT_EQ(world.calls(), QStringList());

    void *context = world.winrt->make_object(Kind::StoreContext);
    // _release takes its pointer by reference and sets it to null. The second variable keeps the
    // address, which is needed to ask for the object's count afterwards.
    void *held = context;
    winrt::_release(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(world.winrt->references(context), 0);
    // The pointer is null by now, so this adds no call: the log still has a single Release.
    winrt::_release(held);
    EXPECT_EQ(world.calls(), QStringList{QStringLiteral("Release(StoreContext)")});

    // Release is often called while another failure is being handled, so its own exception must
    // not escape. The pointer becomes null even then, which prevents a second release.
    world.script().release_raises = true;
    void *raising = world.winrt->make_object(Kind::Package);
    EXPECT_NO_THROW(winrt::_release(raising));
    EXPECT_EQ(raising, nullptr);
    EXPECT_EQ(world.winrt->over_releases(), 0);
}

TEST(WinRtCalls, VtableOfNullIsRefusedBeforeAnythingIsRead)
{
    EXPECT_THROW((void)winrt::_vtbl(nullptr), std::invalid_argument);
}

// A row sets the code and the pointer that QueryInterface answers with. They are set apart because
// a success code can come with a null pointer.
struct QueryRow
{
    const char *name;
    HResult answer;
    bool null;
    QString failure; // empty: success
};

// QueryInterface is judged by its code and by what it hands back.
TEST(WinRtCalls, QueryInterfaceNeedsASuccessCodeAndAPointer)
{
    // The code 1 is a success too, as failures are negative. A null pointer with code 0 is a
    // failure, and its message shows 0x00000000, the code that really came back.
    const std::vector<QueryRow> rows{
        {"ok", 0, false, {}},
        {"s_false", 1, false, {}},
        {"ok_but_null", 0, true,
         QStringLiteral("QueryInterface(3E68D4BD-7135-4D10-8018-9FB6D9F33FA1) failed with HRESULT 0x00000000")},
        {"no_interface", static_cast<HResult>(0x80004002u), true,
         QStringLiteral("QueryInterface(3E68D4BD-7135-4D10-8018-9FB6D9F33FA1) failed with HRESULT 0x80004002")},
    };
    for (const QueryRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row, so that the call log and the reference counts start from
        // nothing.
        test::StoreUpdateWorld world;
        world.script().with_window_query = row.answer;
        world.script().with_window_null = row.null;
        void *context = world.winrt->make_object(Kind::StoreContext);
        if (row.failure.isEmpty()) {
            void *with_window = winrt::_qi(context, winrt::_IID_IINITIALIZE_WITH_WINDOW);
            ASSERT_NE(with_window, nullptr);
            // The interface comes with a reference of its own, which the caller must release. The
            // context's count stays at 1 on both branches, as checked below.
            EXPECT_EQ(world.winrt->references(with_window), 1);
            winrt::_release(with_window);
        } else {
            const auto [message, argument] =
                failure_of([&] { (void)winrt::_qi(context, winrt::_IID_IINITIALIZE_WITH_WINDOW); });
            EXPECT_EQ(message, row.failure);
            EXPECT_FALSE(argument);
            // Nothing was handed out, so nothing may be released.
            EXPECT_TRUE(world.calls_starting(QStringLiteral("Release")).isEmpty());
        }
        EXPECT_EQ(world.winrt->references(context), 1);
        winrt::_release(context);
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST(WinRtCalls, AStringIsReadThenDeletedOnEveryPath)
{
    test::StoreUpdateWorld world;
    // A null handle is an empty string and makes no runtime call.
    EXPECT_EQ(winrt::_hstring_to_str(*world.winrt, nullptr), QString());
    EXPECT_EQ(world.calls(), QStringList());

    EXPECT_EQ(winrt::_hstring_to_str(*world.winrt, world.winrt->make_string(QStringLiteral("abc"))),
              QStringLiteral("abc"));
    EXPECT_EQ(winrt::_hstring_to_str(*world.winrt, world.winrt->make_string(QString())), QString());
    // A string whose buffer is null reads as empty, but its handle must still be deleted.
    world.script().raw_buffer_null = true;
    EXPECT_EQ(winrt::_hstring_to_str(*world.winrt, world.winrt->make_string(QStringLiteral("abc"))), QString());
    world.script().raw_buffer_null = false;
    // Deleting comes after the text has been copied, so a failure to delete must not lose the text
    // or reach the caller.
    world.script().delete_string_raises = true;
    EXPECT_EQ(winrt::_hstring_to_str(*world.winrt, world.winrt->make_string(QStringLiteral("kept"))),
              QStringLiteral("kept"));
    // One delete for each of the four handles: "abc", the empty string, the one with the null
    // buffer and "kept". The null handle at the start adds none.
    EXPECT_EQ(world.winrt->count(QStringLiteral("WindowsDeleteString")), 4);
    EXPECT_EQ(world.winrt->live_strings(), 0);
    EXPECT_EQ(world.winrt->double_deletes(), 0);
}

// ---- joining the runtime, the Store context ---------------------------------------

struct InitRow
{
    bool multithreaded;
    HResult answer;
    bool initialized;
    // True if this call must be matched by a RoUninitialize later. It differs from initialized
    // when the runtime can be used but this call did not add to the thread's count.
    bool must_uninitialize;
};

TEST(WinRtContext, RoInitializeAnswersMapToUseAndBalance)
{
    // Codes 0 and 1 both count as joined and must be balanced. The code 80010106 means that the
    // thread has already joined in another mode: the runtime can be used, but an uninitialize
    // would undo somebody else's join. Code 2 is refused although it is not negative, so testing
    // the sign would not be enough.
    const std::vector<InitRow> rows{
        {true, 0, true, true},
        {false, 1, true, true},
        {true, -2147417850, true, false},
        {false, -2147467259, false, false},
        {true, 2, false, false},
    };
    for (const InitRow &row : rows) {
        SCOPED_TRACE(row.answer);
        test::StoreUpdateWorld world;
        world.script().ro_initialize = row.answer;
        const RoInitialized init = _ro_initialize(*world.winrt, row.multithreaded);
        EXPECT_EQ(init.initialized, row.initialized);
        EXPECT_EQ(init.must_uninitialize, row.must_uninitialize);
        EXPECT_EQ(world.calls(), QStringList{QStringLiteral("RoInitialize(%1)").arg(row.multithreaded ? 1 : 0)});
    }
}

struct ContextRow
{
    const char *name;
    // Changes the world's script before the call. The lambdas capture nothing, so they convert to
    // this plain function pointer.
    void (*script)(platform::native::StandInWinRtScript &);
    QString failure;
    int deletes;
    int factory_releases;
};

TEST(WinRtContext, TheStoreContextComesThroughItsFactoryAndTheRestIsGivenBack)
{
    // The counts follow how far the creation got. Without a string there is nothing to give back
    // (0, 0); if the factory fails, the string alone is deleted (1, 0); once the factory exists,
    // both are given back (1, 1), whether or not a context comes out.
    const std::vector<ContextRow> rows{
        {"created", [](auto &) {}, {}, 1, 1},
        {"string_null", [](auto &s) { s.string_null = true; }, QStringLiteral("WindowsCreateString failed: 0x00000000"),
         0, 0},
        {"string_failed", [](auto &s) { s.create_string = platform::native::kE_FAIL; },
         QStringLiteral("WindowsCreateString failed: 0x80004005"), 0, 0},
        {"factory_failed", [](auto &s) { s.activation = static_cast<HResult>(0x80040154u); },
         QStringLiteral("RoGetActivationFactory(StoreContext) failed: 0x80040154"), 1, 0},
        {"default_null", [](auto &s) { s.context_null = true; },
         QStringLiteral("StoreContext.GetDefault() failed: 0x00000000"), 1, 1},
    };
    for (const ContextRow &row : rows) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        row.script(world.script());
        void *context = nullptr;
        const auto [message, argument] = failure_of([&] { context = _create_store_context(*world.winrt); });
        if (row.failure.isEmpty()) {
            EXPECT_EQ(message, QStringLiteral("<no failure>"));
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(world.winrt->references(context), 1);
            // 35 is the length of the class name in characters, without a terminating null.
            EXPECT_EQ(world.calls_starting(QStringLiteral("WindowsCreateString")),
                      QStringList{QStringLiteral("WindowsCreateString(Windows.Services.Store.StoreContext,35)")});
            EXPECT_EQ(world.calls_starting(QStringLiteral("RoGetActivationFactory")),
                      QStringList{QStringLiteral("RoGetActivationFactory(Windows.Services.Store.StoreContext,"
                                                 "9c06ee5f-15c0-4e72-9330-d6191cebd19c)")});
            // The new context carries one reference that belongs to the caller; the string and the
            // factory were given back before the function returned.
            winrt::_release(context);
        } else {
            EXPECT_EQ(message, row.failure);
        }
        EXPECT_EQ(world.winrt->count(QStringLiteral("WindowsDeleteString")), row.deletes);
        EXPECT_EQ(world.winrt->count(QStringLiteral("Release(Factory)")), row.factory_releases);
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST(WinRtContext, TyingToAWindowNeedsAHandleAndGivesTheInterfaceBack)
{
    test::StoreUpdateWorld world;
    void *context = world.winrt->make_object(Kind::StoreContext);
    // A zero handle is the caller's mistake, so it is refused as an argument error before any
    // runtime call; the log stays empty.
    const auto [refused, argument] = failure_of([&] { _initialize_with_window(context, 0); });
    EXPECT_EQ(refused,
              QStringLiteral("A valid top-level window handle (HWND) is required for StoreContext UI operations."));
    EXPECT_TRUE(argument);
    EXPECT_EQ(world.calls(), QStringList());

    world.script().initialize = 1;
    EXPECT_NO_THROW(_initialize_with_window(context, 77));
    world.script().initialize = platform::native::kE_FAIL;
    const auto [failed, kind] = failure_of([&] { _initialize_with_window(context, 77); });
    EXPECT_EQ(failed, QStringLiteral("IInitializeWithWindow::Initialize failed: 0x80004005"));
    // Both calls reached Initialize, one with the success code 1 and one with a failure, and both
    // released the interface they had queried. The context keeps its single reference, as the
    // function only borrows it.
    EXPECT_EQ(world.winrt->count(QStringLiteral("WithWindow.Initialize(77)")), 2);
    EXPECT_EQ(world.winrt->count(QStringLiteral("Release(WithWindow)")), 2);
    EXPECT_EQ(world.winrt->references(context), 1);
    winrt::_release(context);
    EXPECT_TRUE(world.all_given_back());
}

// ---- asynchronous operations ---------------------------------------------------------

struct StatusRow
{
    const char *name;
    std::int32_t status;
    // The result of reading the status, as opposed to the status itself. The next field is the
    // same for the error code.
    HResult status_read;
    HResult error_code_read;
    _AsyncStatus expected;
    std::int32_t code;
    bool reads_code;
};

TEST(WinRtAsync, StatusAndErrorCodeAreReadOnlyAsFarAsNeeded)
{
    // The error code is asked for only after a canceled or failed status. If that read fails, the
    // status stays ERROR with code 0; if the status itself cannot be read, the answer is ERROR
    // with the code of the failed read.
    const std::vector<StatusRow> rows{
        {"started", 0, 0, 0, _AsyncStatus::STARTED, 0, false},
        {"completed", 1, 0, 0, _AsyncStatus::COMPLETED, 0, false},
        {"canceled", 2, 0, 0, _AsyncStatus::CANCELED, -2147023673, true},
        {"error", 3, 0, 0, _AsyncStatus::ERROR, -2147023673, true},
        {"error_code_unreadable", 3, 0, platform::native::kE_FAIL, _AsyncStatus::ERROR, 0, true},
        {"status_unreadable", 1, -2147417850, 0, _AsyncStatus::ERROR, -2147417850, false},
    };
    for (const StatusRow &row : rows) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        auto &query = world.script().query;
        query.statuses = {row.status};
        query.status_read = row.status_read;
        // Set in every row, even for started and completed, so that their expected 0 shows the
        // code was left alone and was not just zero by chance.
        query.error_code = -2147023673;
        query.error_code_read = row.error_code_read;
        void *operation = world.winrt->make_object(Kind::QueryOperation);
        const auto [status, code] = _async_get_status_and_error(operation);
        EXPECT_EQ(status, row.expected);
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(world.winrt->count(QStringLiteral("AsyncInfo(QueryOperation).get_ErrorCode")), row.reads_code ? 1 : 0);
        // The status is read through a second interface, which must be released once whichever way
        // the reading ends.
        EXPECT_EQ(world.winrt->count(QStringLiteral("Release(AsyncInfo(QueryOperation))")), 1);
        winrt::_release(operation);
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST(WinRtAsync, AnUnknownStatusOrAMissingInterfaceIsAFailureThatGivesBackWhatItGot)
{
    test::StoreUpdateWorld world;
    void *operation = world.winrt->make_object(Kind::QueryOperation);
    // The known values run from 0 to 3, so 4 is the first that cannot be mapped. It raises an
    // argument error after the interface has been obtained, and the final check proves that this
    // interface was still released.
    world.script().query.statuses = {4};
    const auto [unknown, argument] = failure_of([&] { (void)_async_get_status_and_error(operation); });
    EXPECT_TRUE(argument) << unknown.toStdString();
    world.script().query.info_query = static_cast<HResult>(0x80004002u);
    const auto [missing, kind] = failure_of([&] { (void)_async_get_status_and_error(operation); });
    EXPECT_EQ(missing,
              QStringLiteral("QueryInterface(00000036-0000-0000-C000-000000000046) failed with HRESULT 0x80004002"));
    winrt::_release(operation);
    EXPECT_TRUE(world.all_given_back());
}

// Cancelling is a request made while giving up, so neither a failing Cancel nor a missing
// interface may raise an exception. The operation keeps its one reference, and its owner must
// still release it.
TEST(WinRtAsync, CancelAsksThroughAsyncInfoSwallowsFailuresAndLeavesTheOperation)
{
    test::StoreUpdateWorld world;
    _async_cancel(nullptr);
    EXPECT_EQ(world.calls(), QStringList());

    void *operation = world.winrt->make_object(Kind::InstallOperation);
    world.script().install.cancel = platform::native::kE_FAIL;
    _async_cancel(operation);
    EXPECT_EQ(world.winrt->count(QStringLiteral("AsyncInfo(InstallOperation).Cancel")), 1);
    world.script().install.info_query = static_cast<HResult>(0x80004002u);
    EXPECT_NO_THROW(_async_cancel(operation));
    EXPECT_EQ(world.winrt->references(operation), 1);
    winrt::_release(operation);
    EXPECT_TRUE(world.all_given_back());
}

} // namespace KESTRUNE_TEST_FILE

// The COM access layer against the stand-ins: the identifiers' byte layout,
// one table per native layer, the rule for balancing COM on a thread, and
// the shell-link object released in order on every path.

#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "platform/windows/windows_com.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform;
using native::CallLog;
using native::HResult;

namespace {

struct ComWorld
{
    ComWorld()
        : log(std::make_shared<CallLog>())
        , com(std::make_shared<native::StandInComRuntime>(log))
        , links(std::make_shared<native::StandInShellLinkApi>())
    {
        links->set_call_log(log);
        native::set_com_runtime_api(com);
        native::set_shell_link_api(links);
    }
    ~ComWorld()
    {
        native::set_com_runtime_api(nullptr);
        native::set_shell_link_api(nullptr);
    }
    std::shared_ptr<CallLog> log;
    std::shared_ptr<native::StandInComRuntime> com;
    std::shared_ptr<native::StandInShellLinkApi> links;
};

// Compares field by field with Qt's own parse of the published text, so a digit mistyped in the
// table's numeric form shows up as a mismatch.
bool same_guid(const windows::ComGuid &guid, const char *text)
{
    const QUuid uuid(QString::fromLatin1(text));
    return guid.Data1 == uuid.data1 && guid.Data2 == uuid.data2 && guid.Data3 == uuid.data3
        && std::equal(guid.Data4.begin(), guid.Data4.end(), uuid.data4);
}

// The value does not fit a positive signed 32-bit number, so the cast makes it negative. That is
// why it appears as -0x7fffbffe in the expected message further down: 0x100000000 - 0x80004002 =
// 0x7fffbffe.
constexpr HResult kE_NOINTERFACE = static_cast<HResult>(0x80004002u);

} // namespace

TEST(WindowsCom, GuidsLieInMemoryAsTheSystemLaysThemOut)
{
    const windows::ComGuid shell_link = windows::_guid(0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
    // The first three fields are little-endian, so 0x00021401 reads 01 14 02 00, while the last
    // eight bytes keep the order in which they were written.
    EXPECT_EQ(shell_link.bytes().toHex(' '), QByteArray("01 14 02 00 00 00 00 00 c0 00 00 00 00 00 00 46"));
    EXPECT_EQ(windows::_guid(0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}),
              windows::_guid(0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}));
}

TEST(WindowsCom, TheTableHoldsThePublishedIdentifiers)
{
    ComWorld world;
    const windows::ComTable &com = windows::_get_com();
    struct Row
    {
        const char *name;
        windows::ComGuid guid;
        const char *text;
    };
    const Row rows[] = {
        {"CLSID_ShellLink", com.CLSID_ShellLink, "{00021401-0000-0000-C000-000000000046}"},
        {"IID_IShellLinkW", com.IID_IShellLinkW, "{000214F9-0000-0000-C000-000000000046}"},
        {"IID_IPersistFile", com.IID_IPersistFile, "{0000010B-0000-0000-C000-000000000046}"},
        {"IID_IShellItem", com.IID_IShellItem, "{43826D1E-E718-42EE-BC55-A1E261C37BFE}"},
        {"BHID_EnumItems", com.BHID_EnumItems, "{94F60519-2850-4924-AA5A-D15E84868039}"},
        {"IID_IEnumShellItems", com.IID_IEnumShellItems, "{70629033-E363-4A28-A567-0DB78006E6D7}"},
        {"IID_IShellItemImageFactory", com.IID_IShellItemImageFactory, "{BCC18B79-BA16-442F-80C4-8A59C30C463B}"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(same_guid(row.guid, row.text));
    }
}

TEST(WindowsCom, TwoCallsGiveTheSameTable)
{
    ComWorld world;
    // Compares addresses rather than contents: the table is built once and callers may hold on to
    // the reference, as ShellLinkObjects does with its pointer.
    EXPECT_EQ(&windows::_get_com(), &windows::_get_com());
    EXPECT_TRUE(windows::com_table_built());
    // The layer itself initialises nothing.
    EXPECT_TRUE(world.log->calls().isEmpty());
}

TEST(WindowsCom, WithoutTheLibrariesTheTableIsNotBuilt)
{
    // No ComWorld exists yet, so this call runs with no native layer installed. It depends on
    // earlier tests having cleared theirs.
    EXPECT_THROW(windows::_get_com(), native::NativeError);
    EXPECT_FALSE(windows::com_table_built());

    ComWorld world;
    world.com->set_libraries_available(false);
    // With the layer installed but its libraries missing, the failure must leave no half-built
    // table behind, or the retry below would be answered from it.
    EXPECT_THROW(windows::_get_com(), native::NativeError);
    EXPECT_FALSE(windows::com_table_built());
    // The next call tries again.
    world.com->set_libraries_available(true);
    EXPECT_NO_THROW(windows::_get_com());
}

TEST(WindowsCom, OnlyAnInitialisationThatTookPlaceIsBalanced)
{
    struct Row
    {
        const char *name;
        HResult answer;
        bool initialized;
    };
    // S_FALSE means that COM was already initialised on this thread, yet it still counts as a
    // success that needs its own CoUninitialize. The two failing answers took no reference, so
    // balancing them would undo somebody else's initialisation.
    const Row rows[] = {
        {"S_OK", native::kS_OK, true},
        {"S_FALSE", native::kS_FALSE, true},
        {"RPC_E_CHANGED_MODE", native::kRPC_E_CHANGED_MODE, false},
        {"E_FAIL", native::kE_FAIL, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row starts the call counters at zero again.
        ComWorld world;
        world.com->set_initialize_result(row.answer);
        {
            // The inner block ends the apartment's life before the counters are read, because
            // CoUninitialize comes from its destructor.
            const windows::ComApartment apartment(windows::_get_com());
            EXPECT_EQ(apartment.initialized(), row.initialized);
            EXPECT_EQ(apartment.result(), row.answer);
        }
        EXPECT_EQ(world.com->initialize_calls(), 1);
        EXPECT_EQ(world.com->uninitialize_calls(), row.initialized ? 1 : 0);
    }
}

TEST(WindowsCom, ShellLinkObjectsReleaseFileThenLinkThenCom)
{
    ComWorld world;
    {
        const windows::ShellLinkObjects objects = windows::_create_shell_link_natcall();
        EXPECT_TRUE(objects.com_initialized());
        EXPECT_EQ(objects.com, &windows::_get_com());
        // Two interface pointers are held here, but both belong to a single object, hence one and
        // not two.
        EXPECT_EQ(world.links->live_objects(), 1);
    }
    // Both interfaces have to be released while COM is still initialised, so CoUninitialize comes
    // last. The file interface was obtained from the link and goes before it.
    EXPECT_EQ(world.log->calls(),
              QStringList({"CoInitializeEx(2)", "CoCreateInstance", "QueryInterface(IPersistFile)",
                           "Release(IPersistFile)", "Release(IShellLinkW)", "CoUninitialize"}));
    EXPECT_EQ(world.links->live_objects(), 0);
}

TEST(WindowsCom, FailedCreationLeavesNothingBehind)
{
    struct Row
    {
        const char *name;
        // An empty optional leaves that step unscripted, so it succeeds.
        std::optional<HResult> creation_failure;
        bool creation_null;
        // Setting this to S_OK scripts a query that reports success but hands out no interface,
        // which has to be treated as a failure too.
        std::optional<HResult> query_failure;
        HResult com_answer;
        const char *message;
        QStringList calls;
    };
    // The expected calls show how far each attempt got. A failed creation has nothing to release,
    // a failed query still releases the link, and CoUninitialize is absent where the thread was in
    // another apartment. Codes are printed as signed hex: 0x80040154 becomes -0x7ffbfeac.
    const Row rows[] = {
        {"class not registered", native::kREGDB_E_CLASSNOTREG, false, std::nullopt, native::kS_OK,
         "CoCreateInstance(CLSID_ShellLink) failed: hr=-0x7ffbfeac",
         {"CoInitializeEx(2)", "CoCreateInstance", "CoUninitialize"}},
        {"success without an object", std::nullopt, true, std::nullopt, native::kS_OK,
         "CoCreateInstance(CLSID_ShellLink) failed: hr=0x0", {"CoInitializeEx(2)", "CoCreateInstance", "CoUninitialize"}},
        {"no file interface", std::nullopt, false, kE_NOINTERFACE, native::kS_FALSE,
         "QueryInterface(IID_IPersistFile) failed: hr=-0x7fffbffe",
         {"CoInitializeEx(2)", "CoCreateInstance", "QueryInterface(IPersistFile)", "Release(IShellLinkW)", "CoUninitialize"}},
        {"file interface missing on success", std::nullopt, false, native::kS_OK, native::kS_OK,
         "QueryInterface(IID_IPersistFile) failed: hr=0x0",
         {"CoInitializeEx(2)", "CoCreateInstance", "QueryInterface(IPersistFile)", "Release(IShellLinkW)", "CoUninitialize"}},
        {"thread in another apartment", native::kE_FAIL, false, std::nullopt, native::kRPC_E_CHANGED_MODE,
         "CoCreateInstance(CLSID_ShellLink) failed: hr=-0x7fffbffb", {"CoInitializeEx(2)", "CoCreateInstance"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ComWorld world;
        world.links->set_creation_failure(row.creation_failure);
        world.links->set_creation_gives_null(row.creation_null);
        world.links->set_query_failure(row.query_failure);
        world.com->set_initialize_result(row.com_answer);
        try {
            windows::_create_shell_link_natcall();
            // Reached when no exception was thrown. It records a failure without leaving the test,
            // so the call log is still compared below.
            ADD_FAILURE() << "creation succeeded";
        } catch (const native::NativeError &error) {
            EXPECT_STREQ(error.what(), row.message);
        }
        EXPECT_EQ(world.log->calls(), row.calls);
        EXPECT_EQ(world.links->live_objects(), 0);
    }
}

TEST(WindowsCom, ATableFailurePassesOnAndInitialisesNothing)
{
    ComWorld world;
    world.com->set_libraries_available(false);
    EXPECT_THROW(windows::_create_shell_link_natcall(), native::NativeError);
    // An empty log shows that the table is fetched before the thread is initialised. In the other
    // order, CoInitializeEx would appear here.
    EXPECT_TRUE(world.log->calls().isEmpty());
}

} // namespace KESTRUNE_TEST_FILE

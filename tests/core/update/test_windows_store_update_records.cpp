// The Store path's records and the message for each way an update ends.

#include "core/update/store_update_records.h"
#include "core/update/update_checks.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;

// Shared by the states without a text of their own and by the integers that are no state at all.
const QString kGeneral = QStringLiteral(
    "The Microsoft Store could not complete the update right now. You can also update directly in the Microsoft "
    "Store app.");

struct StateMessageRow
{
    // A plain integer, not the enumeration, so that rows can hold 9 and -1.
    int state;
    QString message;
};

// Every state and two integers outside the enumeration, with no translation
// loaded: the English text of each, the general one where a state has none.
TEST(StoreUpdateStateMessages, EachStateGetsItsOwnMessageOrTheGeneralOne)
{
    // 0, 1, 2 and 5 are valid states that fall back to the general text; 9 and -1 take the same
    // text because they convert to no state.
    const std::vector<StateMessageRow> rows{
        {0, kGeneral},
        {1, kGeneral},
        {2, kGeneral},
        {3, QStringLiteral("Microsoft Store update downloaded and installed successfully. Restart Kestrune if it "
                           "does not relaunch automatically.")},
        {4, QStringLiteral("Update download was canceled.")},
        {5, kGeneral},
        {6, QStringLiteral("Battery is too low to download and install the update. Connect your charger and try "
                           "again.")},
        {7, QStringLiteral("A Wi-Fi connection is recommended before downloading this Microsoft Store update.")},
        {8, QStringLiteral("A Wi-Fi connection is required to download this Microsoft Store update.")},
        {9, kGeneral},
        {-1, kGeneral},
    };
    for (const StateMessageRow &row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(format_store_update_state_message(row.state), row.message);
        // The condition asks whether a state is present, not whether it is non-zero, so state 0
        // goes in as well. For 9 and -1 there is none, and the overload taking a state is left
        // out.
        if (const auto state = store_update_state_from_int(row.state)) {
            EXPECT_EQ(format_store_update_state_message(*state), row.message);
        }
    }
}

TEST(StoreUpdateStateMessages, AStateIsItsIntegerAndOnlyZeroToEightConvert)
{
    // A state compares directly with an integer, without a cast on the caller's side.
    EXPECT_TRUE(StorePackageUpdateState::COMPLETED == 3);
    EXPECT_FALSE(StorePackageUpdateState::COMPLETED == 4);
    // An empty optional equals no value, so a refused conversion fails here too and needs no check
    // of its own.
    for (int value = 0; value <= 8; ++value)
        EXPECT_EQ(store_update_state_from_int(value), static_cast<StorePackageUpdateState>(value)) << value;
    EXPECT_FALSE(store_update_state_from_int(9));
    EXPECT_FALSE(store_update_state_from_int(-1));
}

TEST(StoreUpdateRecords, TheStorePageAddressIsTheProductIdAfterTheFixedPrefix)
{
    ASSERT_EQ(STORE_PRODUCT_ID.size(), 12);
    // The ranges are spelled out because QChar's own letter and digit tests also accept characters
    // outside ASCII. On failure the code of the offending character is printed.
    for (const QChar c : STORE_PRODUCT_ID)
        EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) << int(c.unicode());
    EXPECT_EQ(STORE_PDP_URI, QStringLiteral("ms-windows-store://pdp/?ProductId=") + STORE_PRODUCT_ID);
}

TEST(StoreUpdateRecords, CheckResultsKeepTheirOwnListsAndAFailureHasDefaultsElsewhere)
{
    StoreUpdateCheckResult first;
    const StoreUpdateCheckResult second;
    // Changes one result after both exist; a list shared between results would show up in the
    // other.
    first.packages.append(StoreUpdatePackageInfo(QStringLiteral("Kestrune"), QStringLiteral("2.0.0.0"), true));
    EXPECT_TRUE(second.packages.isEmpty());

    StoreUpdateCheckResult failed;
    // Only the error is set, as a failing check would do. Readers can then look at the other
    // fields without testing the error first.
    failed.error = QStringLiteral("Store update check was canceled.");
    EXPECT_FALSE(failed.update_available);
    EXPECT_FALSE(failed.mandatory);
    EXPECT_EQ(failed.package_count, 0);
    EXPECT_TRUE(failed.packages.isEmpty());
    EXPECT_EQ(failed.latest_version, QString());
}

TEST(StoreUpdateRecords, APackageKeepsItsValuesAndItsFieldsCannotBeAssigned)
{
    const StoreUpdatePackageInfo info(QStringLiteral("Kestrune"), QStringLiteral("2.1.0.0"), true);
    EXPECT_EQ(info.package_name(), QStringLiteral("Kestrune"));
    EXPECT_EQ(info.version(), QStringLiteral("2.1.0.0"));
    EXPECT_TRUE(info.mandatory());
    // Not const, so the assertions below test the accessors and not the constness of the object.
    // They hold at compile time: an accessor giving out a modifiable reference would stop the
    // build.
    StoreUpdatePackageInfo copy = info;
    static_assert(!std::is_assignable_v<decltype(copy.version()), QString>);
    static_assert(!std::is_assignable_v<decltype(copy.package_name()), QString>);
    EXPECT_EQ(copy, info);
    // Differs in the mandatory flag alone, which shows that the comparison includes it.
    EXPECT_NE(copy, StoreUpdatePackageInfo(QStringLiteral("Kestrune"), QStringLiteral("2.1.0.0"), false));
}

TEST(StoreUpdateRecords, AnInstallResultNeedsItsStateAndOutcomeAndComparesByValue)
{
    // No default exists, so nobody can pass on a result without saying how the update ended.
    static_assert(!std::is_default_constructible_v<StoreUpdateInstallResult>);
    const StoreUpdateInstallResult result(StorePackageUpdateState::CANCELED, false, true, QStringLiteral("m"), -5);
    EXPECT_EQ(result, StoreUpdateInstallResult(StorePackageUpdateState::CANCELED, false, true, QStringLiteral("m"), -5));
    // Only the code differs, -5 against 0, and that is enough to make two results unequal.
    EXPECT_NE(result, StoreUpdateInstallResult(StorePackageUpdateState::CANCELED, false, true, QStringLiteral("m"), 0));
    // The last three arguments may be left out and then mean not canceled, no message and code 0.
    const StoreUpdateInstallResult plain(StorePackageUpdateState::COMPLETED, true);
    EXPECT_FALSE(plain.canceled);
    EXPECT_EQ(plain.message, QString());
    EXPECT_EQ(plain.hresult, 0);
}

} // namespace KESTRUNE_TEST_FILE

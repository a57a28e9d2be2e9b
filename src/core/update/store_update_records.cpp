/*
 * Supplies the Store product id and page address, turns a raw state number into an enumeration
 * member, and picks the user's text for a state. The conversion answers nothing for an unknown
 * number, while the message lookup takes whatever integer it gets and falls back to a general
 * text.
 */
#include "core/update/store_update_records.h"

#include "core/text/i18n.h"

// Fixed by the Store when the product is registered; a packaging build
// passes its own.
#ifndef KESTRUNE_STORE_PRODUCT_ID
#define KESTRUNE_STORE_PRODUCT_ID "9PKESTRUNE12"
#endif

namespace kestrune::core {

const QString STORE_PRODUCT_ID = QStringLiteral(KESTRUNE_STORE_PRODUCT_ID);
// Reads the constant above while it is itself being initialized, so it has to stay below it.
const QString STORE_PDP_URI = QStringLiteral("ms-windows-store://pdp/?ProductId=") + STORE_PRODUCT_ID;

std::optional<StorePackageUpdateState> store_update_state_from_int(int value)
{
    // The range test relies on the members having no gaps: 8 converts, 9 and -1 do not. A state
    // added after the last one needs the upper bound moved with it.
    if (value < static_cast<int>(StorePackageUpdateState::PENDING) ||
        value > static_cast<int>(StorePackageUpdateState::ERROR_WIFI_REQUIRED))
        return std::nullopt;
    return static_cast<StorePackageUpdateState>(value);
}

QString format_store_update_state_message(int state)
{
    using S = StorePackageUpdateState;
    if (S::COMPLETED == state) {
        return t(QStringLiteral("update.store_state_completed"),
                 QStringLiteral("Microsoft Store update downloaded and installed successfully. Restart Kestrune if "
                                "it does not relaunch automatically."));
    }
    if (S::CANCELED == state)
        return t(QStringLiteral("update.store_state_canceled"), QStringLiteral("Update download was canceled."));
    if (S::ERROR_LOW_BATTERY == state) {
        return t(QStringLiteral("update.store_state_low_battery"),
                 QStringLiteral("Battery is too low to download and install the update. Connect your charger and "
                                "try again."));
    }
    if (S::ERROR_WIFI_REQUIRED == state) {
        return t(QStringLiteral("update.store_state_wifi_required"),
                 QStringLiteral("A Wi-Fi connection is required to download this Microsoft Store update."));
    }
    if (S::ERROR_WIFI_RECOMMENDED == state) {
        return t(QStringLiteral("update.store_state_wifi_recommended"),
                 QStringLiteral("A Wi-Fi connection is recommended before downloading this Microsoft Store update."));
    }
    // Reached by OTHER_ERROR, by the unfinished states 0 to 2 and by numbers outside the
    // enumeration, such as 42.
    return t(QStringLiteral("update.store_state_other_error"),
             QStringLiteral("The Microsoft Store could not complete the update right now. You can also update "
                            "directly in the Microsoft Store app."));
}

QString format_store_update_state_message(StorePackageUpdateState state)
{
    // The cast selects the int overload; without it this function would call itself forever.
    return format_store_update_state_message(static_cast<int>(state));
}

} // namespace kestrune::core

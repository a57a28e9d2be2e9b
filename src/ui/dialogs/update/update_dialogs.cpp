/*
 * Chooses the update window that fits the running build and unpacks a Store result from a
 * QVariant.
 */
#include "ui/dialogs/update/update_dialogs.h"

namespace kestrune::ui::dialogs {

std::optional<core::StoreUpdateCheckResult> store_result_of(const QVariant &value)
{
    // The type must match exactly; value() alone would turn a foreign type into a default-made
    // result.
    if (value.metaType() != QMetaType::fromType<core::StoreUpdateCheckResult>())
        return std::nullopt;
    return value.value<core::StoreUpdateCheckResult>();
}

QDialog *create_update_dialog(QWidget *parent, const std::optional<core::StoreUpdateCheckResult> &preloaded_store_result)
{
    if (core::is_store_managed_updates())
        return new StoreUpdateDialog(parent, preloaded_store_result);
    return new UpdateKestruneDialog(parent);
}

} // namespace kestrune::ui::dialogs

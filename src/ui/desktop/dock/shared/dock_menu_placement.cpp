#include "ui/desktop/dock/shared/dock_menu_placement.h"

#include "core/text/i18n.h"

#include <QVariantMap>

namespace kestrune::ui {

QString dock_menu_entry_text(const QString &text, bool checked)
{
    return checked ? QStringLiteral("\u2713 ") + text : text;
}

QString dock_update_entry_text(bool store_managed, const QVariant &store_result,
                               const std::optional<QString> &update_version)
{
    // The two "Update Available" texts are fixed English.
    if (store_managed) {
        const QVariantMap found = store_result.toMap();
        if (!found.value(QStringLiteral("update_available")).toBool())
            return core::t(QStringLiteral("dock.check_updates"), QStringLiteral("Check for Updates..."));
        const QString version = found.value(QStringLiteral("latest_version")).toString();
        if (version.isEmpty())
            return core::t(QStringLiteral("update.store_menu_available"),
                           QStringLiteral("Microsoft Store Update Available..."));
        return QStringLiteral("Store Update Available (v") + version + QStringLiteral(")...");
    }
    if (update_version && !update_version->isEmpty())
        return QStringLiteral("Update Available (v") + *update_version + QStringLiteral(")...");
    return core::t(QStringLiteral("dock.check_updates"), QStringLiteral("Check for Updates..."));
}

int dock_menu_x(int click_x, int menu_width, const std::optional<QRect> &available,
                Qt::LayoutDirection direction)
{
    int x = direction == Qt::RightToLeft ? click_x - menu_width + 1 : click_x;
    if (!available)
        return x;
    if (x + menu_width > available->right() - DOCK_MENU_SCREEN_MARGIN)
        x = available->right() - menu_width - DOCK_MENU_SCREEN_MARGIN;
    // For a menu wider than the area the left margin wins.
    if (x < available->left() + DOCK_MENU_SCREEN_MARGIN)
        x = available->left() + DOCK_MENU_SCREEN_MARGIN;
    return x;
}

} // namespace kestrune::ui

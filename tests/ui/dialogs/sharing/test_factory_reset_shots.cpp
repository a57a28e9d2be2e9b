// Pictures of the factory reset window for people to look at, fresh and
// confirmed, under the glass theme and a recolouring one.

#include "core/storage/database.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/dialogs/sharing/factory_reset_dialog.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::FactoryResetDialog;

TEST(FactoryResetShots, FreshAndConfirmedUnderTwoThemes)
{
    auto db = std::make_shared<core::DatabaseManager>(test::makeTempDir(QStringLiteral("reset-shots"))
                                                      + QStringLiteral("/kestrune.db"));
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        FactoryResetDialog dialog(db);
        const QImage fresh = dialog.grab().toImage();
        // The column between the 18 px margins is at least 424 px.
        EXPECT_GE(fresh.width(), 460);
        EXPECT_EQ(dialog.confirm_card->width(), dialog.width() - 36);
        EXPECT_EQ(dialog.btn_reset->height(), 30);
        EXPECT_EQ(dialog.btn_cancel->height(), 30);
        test::save_shot(fresh, QStringLiteral("factory_reset_fresh_%1").arg(theme));

        dialog.chk_confirm->setChecked(true);
        const QImage confirmed = dialog.grab().toImage();
        EXPECT_EQ(confirmed.size(), fresh.size());
        test::save_shot(confirmed, QStringLiteral("factory_reset_confirmed_%1").arg(theme));
    }
    ui::styles::set_active_theme(std::nullopt);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

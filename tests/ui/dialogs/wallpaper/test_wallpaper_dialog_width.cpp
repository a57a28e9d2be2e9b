// The background picker keeps its 760 px width whatever the font: its
// screen-quality box gives up room first and shows its entry cut short
// with an ellipsis, never clipped, and looks as a plain combo box where it
// has its room.

#include "ui/dialogs/wallpaper/eliding_combo_box.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/styles/palette.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::ElidingComboBox;
using ui::dialogs::WallpaperSelectionDialog;

const QString kTierSheet = QStringLiteral(
    "QComboBox { background-color: #1E293B; color: #FFFFFF; border: 1px solid #38BDF8; border-radius: 6px; "
    "padding: 5px 10px; font-size: 12px; font-weight: 600; }");

template <typename Box>
void fill(Box &box)
{
    box.addItem(QStringLiteral("Auto (Small 1080p)"));
    box.addItem(QStringLiteral("Small Screen (1920×1080)"));
    box.setStyleSheet(kTierSheet);
    box.ensurePolished();
}

class WallpaperDialogWidth : public test::WallpaperDialogStage
{
};

// Laid out and painted, the window is still 760 x 640 under both themes,
// with the quality box inside it showing its entry cut short.
TEST_F(WallpaperDialogWidth, TheWindowKeepsItsWidthOnceLaidOut)
{
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        WallpaperSelectionDialog dialog(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"),
                                        QStringLiteral("Home & Garden"));
        const QImage shown = dialog.grab().toImage();
        EXPECT_EQ(shown.size(), QSize(760, 640)) << theme.data();
        EXPECT_EQ(dialog.size(), QSize(760, 640)) << theme.data();
        auto *box = static_cast<ElidingComboBox *>(dialog.cmb_tier);
        const QRect in_window(box->mapTo(&dialog, QPoint(0, 0)), box->size());
        EXPECT_TRUE(dialog.rect().contains(in_window)) << theme.data();
        const QString full = box->currentText();
        if (box->width() < box->sizeHint().width()) {
            EXPECT_NE(box->shown_text(), full);
            EXPECT_TRUE(box->shown_text().endsWith(QChar(0x2026))) << box->shown_text().toStdString();
        }
        // Given room, the entry is shown whole.
        dialog.resize(1100, 640);
        dialog.grab();
        EXPECT_EQ(box->shown_text(), full) << theme.data();
    }
}

// Cut short in the box, the entries are whole in the list it opens.
TEST_F(WallpaperDialogWidth, TheListShowsEveryEntryWhole)
{
    WallpaperSelectionDialog dialog(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"), QStringLiteral("Home & Garden"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QComboBox *box = dialog.cmb_tier;
    box->showPopup();
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    for (int row = 0; row < box->count(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const int needed = list->fontMetrics().horizontalAdvance(index.data().toString());
        EXPECT_LE(list->visualRect(index).left() + needed, list->viewport()->width()) << row;
    }
    box->hidePopup();
}

struct BoxWidthRow
{
    const char *name;
    int less_than_hint;  // pixels below the preferred width
    bool whole;
};

class ElidingComboWidth : public ::testing::TestWithParam<BoxWidthRow>
{
};

// At its preferred width the box paints exactly as a plain combo box; below
// it the entry ends in an ellipsis and fits the box.
TEST_P(ElidingComboWidth, TheEntryIsWholeOrCutShortWithAnEllipsis)
{
    const BoxWidthRow row = GetParam();
    ElidingComboBox box;
    QComboBox plain;
    fill(box);
    fill(plain);
    const QSize size(box.sizeHint().width() - row.less_than_hint, box.sizeHint().height());
    box.resize(size);
    plain.resize(size);
    if (row.whole) {
        EXPECT_EQ(box.shown_text(), box.currentText());
        EXPECT_EQ(box.grab().toImage(), plain.grab().toImage());
    } else {
        EXPECT_TRUE(box.shown_text().endsWith(QChar(0x2026))) << box.shown_text().toStdString();
        EXPECT_TRUE(box.currentText().startsWith(box.shown_text().chopped(1)));
        EXPECT_NE(box.grab().toImage(), plain.grab().toImage());
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ElidingComboWidth,
                         ::testing::Values(BoxWidthRow{"preferred", 0, true},
                                           BoxWidthRow{"much_narrower", 110, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

// Pictures of the settings window's theme tiles, live dock preview and
// workspace order rows for people to look at, under the glass theme and a
// recolouring one, each on a card like the window's. Written when
// KESTRUNE_SHOT_DIR names a folder; the sizes are checked either way.

#include "support/shots.h"
#include "ui/common.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/dialogs/settings/settings_dock_preview.h"
#include "ui/dialogs/settings/settings_order_rows.h"
#include "ui/dialogs/settings/settings_theme_card.h"
#include "ui/styles/dock_themes.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::_WorkspaceOrderItemDelegate;
using ui::dialogs::DockLivePreviewWidget;
namespace styles = ui::styles;

// A card of the window's card column, 640 px wide, on the window's ground.
std::unique_ptr<QWidget> card_host(int height)
{
    // The caller owns the host, and through it the card and everything put on that card.
    auto host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("shotHost"));
    // Both rules select by object name, so the ground and the card frame do not spread to the
    // tiles, labels and lists inside. The names must match the one set above and the one card_in
    // gives its frame.
    host->setStyleSheet(QStringLiteral("QWidget#shotHost { background: #0B1120; }"
                                       "QFrame#settingCard { background: #111827;"
                                       " border: 1px solid rgba(255, 255, 255, 0.08); border-radius: 12px; }"));
    // The 672 px leave 640 for the card once card_in has taken its 16 px margin on each side.
    host->resize(672, height);
    return host;
}

// Gives the host its only layout and puts one card in it, so it may be called once for each host.
// The layout makes the card a child of the host: callers must not delete it, and the pointer dies
// with the host.
QFrame *card_in(QWidget &host)
{
    auto *outer = new QVBoxLayout(&host);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("settingCard"));
    outer->addWidget(card);
    return card;
}

// Four is more than the three workspaces the standard preview shows and fewer than the five of the
// icon-only one, so the two densities give different pictures.
QList<core::Workspace> four_workspaces()
{
    // Qt reads a lone ampersand in button text as a shortcut marker, so R&D would lose it in the
    // picture if the name reached a button unescaped.
    const char *names[] = {"Work", "Home", "R&D", "Games"};
    const char *colours[] = {"#3B82F6", "#10B981", "#F59E0B", "#EC4899"};
    QList<core::Workspace> list;
    for (int i = 0; i < 4; ++i) {
        core::Workspace workspace;
        workspace.id = i + 1;
        workspace.name = QString::fromLatin1(names[i]);
        workspace.icon = QStringLiteral("folder");
        workspace.color = QString::fromLatin1(colours[i]);
        list << workspace;
    }
    return list;
}

// Runs each picture case once for each theme key. The active theme is shared by the whole process,
// so it is set before a case builds widgets and cleared again after it.
class SettingsWidgetShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { styles::set_active_theme(theme()); }
    void TearDown() override { styles::set_active_theme(std::nullopt); }

    QString theme() const { return QString::fromLatin1(GetParam()); }
    // For example, settings_order_list under mica_dark becomes settings_order_list_mica_dark, so
    // the runs do not overwrite each other's pictures.
    QString shot_name(const char *what) const { return QStringLiteral("%1_%2").arg(QLatin1String(what), theme()); }

    // A failed ASSERT here leaves only this helper. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that the case stops too instead of photographing a window that
    // never appeared.
    static void show_themed(QWidget &host)
    {
        ui::apply_window_theme(&host);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Lets pending layout and paint events run before sizes are read or a picture is taken.
        QCoreApplication::processEvents();
    }
};

// The grid of the appearance card: the glass tile chosen, the Mica Dark one
// under the mouse, the last cell of the second row empty.
TEST_P(SettingsWidgetShots, ThemeTilesSelectedAndHovered)
{
    auto host = card_host(128);
    QFrame *card = card_in(*host);
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setSpacing(6);
    // Sorted by key, not by grid position; the swatch strip further down therefore goes back to
    // THEME_GRID_ORDER.
    std::map<QString, ThemeCard *> tiles;
    for (std::size_t i = 0; i < styles::THEME_GRID_ORDER.size(); ++i) {
        const QLatin1StringView key = styles::THEME_GRID_ORDER[i];
        auto *tile = new ThemeCard(QString(key), *styles::find_dock_theme(key), key == styles::LIQUID_GLASS);
        // Three tiles to a row: index 4 lands in row 1, column 1.
        grid->addWidget(tile, int(i / 3), int(i % 3));
        tiles[QString(key)] = tile;
    }
    // The tiles ignore their width hint, so the equal stretch is what makes the columns alike.
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    ASSERT_NO_FATAL_FAILURE(show_themed(*host));
    ThemeCard *hovered = tiles[QString(styles::MICA_DARK)];
    // From outside the tiles, wherever an earlier case left the pointer.
    QTest::mouseMove(host->windowHandle(), QPoint(2, 2));
    // Sent to the window in its own coordinates, so Qt finds the tile under the pointer and
    // delivers the enter event itself.
    QTest::mouseMove(host->windowHandle(), hovered->mapTo(host.get(), hovered->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hovered->underMouse(); }));
    QCoreApplication::processEvents();

    for (const auto &[key, tile] : tiles) {
        EXPECT_EQ(tile->height(), 36) << qPrintable(key);
        EXPECT_EQ(tile->preview_pill()->size(), QSize(26, 18));
        // One pixel of slack, because a width that does not divide by three leaves columns of
        // unequal size.
        EXPECT_LE(qAbs(tile->width() - tiles.begin()->second->width()), 1) << "three equal columns";
    }
    test::save_shot(host->grab().toImage(), shot_name("settings_theme_tiles"));

    // The five swatches side by side, eight times their size, to look at
    // the capsule and the dot pixel by pixel.
    QImage swatches(5 * 26 * 8, 18 * 8, QImage::Format_ARGB32_Premultiplied);
    swatches.fill(Qt::black);
    QPainter painter(&swatches);
    // Each swatch takes a slot 208 px wide (26 * 8), so index 3 starts at x = 624.
    for (std::size_t i = 0; i < styles::THEME_GRID_ORDER.size(); ++i) {
        const QImage swatch = tiles[QString(styles::THEME_GRID_ORDER[i])]->preview_pill()->grab().toImage();
        // The default scaling does not smooth, so every source pixel becomes a plain 8 by 8 block.
        painter.drawImage(int(i) * 26 * 8, 0, swatch.scaled(26 * 8, 18 * 8));
    }
    // The painter has to let go of the image before it is read for saving.
    painter.end();
    test::save_shot(swatches, shot_name("settings_theme_swatches_x8"));
}

TEST_P(SettingsWidgetShots, LivePreviewInBothDensities)
{
    for (const char *density : {"standard", "icon_only"}) {
        auto host = card_host(100);
        QFrame *card = card_in(*host);
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(14, 10, 14, 10);
        auto *stage = new DockLivePreviewWidget;
        layout->addWidget(stage);
        // The state goes in before the host is shown, so the capsule is already there for the
        // first layout.
        stage->set_preview_state(theme(), QString::fromLatin1(density), four_workspaces());
        ASSERT_NO_FATAL_FAILURE(show_themed(*host));
        EXPECT_EQ(stage->height(), 54);
        ASSERT_NE(stage->capsule(), nullptr);
        EXPECT_EQ(stage->capsule()->height(), 48);
        // Only the first letter is compared: 's' is standard, anything else in the loop above is
        // icon_only.
        test::save_shot(host->grab().toImage(),
                        shot_name(density[0] == 's' ? "settings_preview_standard" : "settings_preview_icon_only"));
    }
}

TEST_P(SettingsWidgetShots, WorkspaceOrderList)
{
    auto host = card_host(220);
    QFrame *card = card_in(*host);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("stOrderList"));
    // The sheet asks for rows at least 24 px high; the 28 checked below come from the delegate.
    list->setStyleSheet(QStringLiteral(
        "QListWidget#stOrderList { background: rgba(15, 23, 42, 0.6); border: 1px solid rgba(255, 255, 255, 0.08);"
        " border-radius: 8px; padding: 4px; outline: none; }"
        "QListWidget#stOrderList::item { color: #E2E8F0; min-height: 24px; padding-left: 6px; padding-right: 24px;"
        " border-radius: 6px; }"
        "QListWidget#stOrderList::item:selected { background: rgba(37, 99, 235, 0.35); color: #FFFFFF; }"));
    list->setIconSize(QSize(15, 15));
    list->setUniformItemSizes(true);
    // A view does not take ownership of its delegate, so the list is made its parent as well.
    list->setItemDelegate(new _WorkspaceOrderItemDelegate(list));
    for (const core::Workspace &workspace : four_workspaces())
        list->addItem(workspace.name);
    layout->addWidget(list);
    ASSERT_NO_FATAL_FAILURE(show_themed(*host));
    // Puts a selected row between plain ones in the picture.
    list->setCurrentRow(1);
    QCoreApplication::processEvents();
    for (int row = 0; row < list->count(); ++row)
        EXPECT_EQ(list->visualItemRect(list->item(row)).height(), 28) << row;
    test::save_shot(host->grab().toImage(), shot_name("settings_order_list"));
}

// The key becomes the end of the case name, which works because it holds only letters and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Themes, SettingsWidgetShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

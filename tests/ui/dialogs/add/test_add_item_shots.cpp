// Pictures of the add-item dialogs and the presets chooser under two themes,
// written only when KESTRUNE_SHOT_DIR names a folder: the new-folder dialog,
// the add-website dialog with favicons, a selected row and the preview, the
// search-and-add dialog with added and available rows under each of its
// three outcome colours, and the chooser with ticks and badges.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/web/web_icons.h"
#include "support/prompts/prompt_script.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/add/new_folder_dialog.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/dialogs/workspace/workspace_presets_dialog.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

// Renders dialogs off screen, hands the pictures to save_shot and checks their sizes, once per
// theme name. SetUp picks the theme and opens a database in a temporary folder before a test body
// builds its dialog, so the dialog is styled and filled from known state. The test then drives the
// dialog to the state worth seeing and passes it to shot(). The size checks hold whether or not a
// picture is written.
class AddItemShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        core::set_favicon_fetching_enabled(false);
        ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
        m_dir = test::makeTempDir(QStringLiteral("add_item_shots"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
    }
    void TearDown() override
    {
        // The theme and the favicon switch are set through free functions rather than on the
        // fixture, so they are put back here or later tests would inherit them.
        ui::styles::set_active_theme(std::nullopt);
        core::set_favicon_fetching_enabled(true);
    }

    // QWidget::grab renders a widget that was not shown, so most tests can skip show().
    QImage shot(QWidget &widget, const QString &name)
    {
        const QImage image = widget.grab().toImage();
        // The theme suffix keeps the two runs apart, as in new_folder_mica_dark.
        test::save_shot(image, name + QLatin1Char('_') + QString::fromLatin1(GetParam()));
        return image;
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
};

TEST_P(AddItemShots, NewFolder)
{
    ui::dialogs::NewFolderDialog dialog;
    dialog.name_edit()->setText(QStringLiteral("Invoices"));
    // QImage::size counts device pixels, so these numbers assume a device pixel ratio of 1.
    EXPECT_EQ(shot(dialog, QStringLiteral("new_folder")).size(), QSize(440, 240));
}

TEST_P(AddItemShots, AddWebsite)
{
    // The icons are in the cache before the dialog exists, so it can find them without a download.
    ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(QStringLiteral("github.com")),
                                test::solid_favicon_png(32, 32, QColor(0x24, 0x29, 0x2f))));
    ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(QStringLiteral("google.com")),
                                test::solid_favicon_png(32, 32, QColor(0x42, 0x85, 0xF4))));
    ui::dialogs::AddWebFolderDialog dialog;
    dialog.address_edit()->setText(QStringLiteral("g"));
    QListWidgetItem *github = nullptr;
    for (int row = 0; row < dialog.site_list()->count(); ++row) {
        if (dialog.site_list()->item(row)->text().startsWith(QStringLiteral("GitHub")))
            github = dialog.site_list()->item(row);
    }
    ASSERT_NE(github, nullptr);
    dialog.site_list()->setCurrentItem(github);
    // setCurrentItem does not emit itemClicked, so the click handler is called by hand.
    dialog._on_site_clicked(github);
    dialog.site_list()->scrollToItem(github);
    EXPECT_EQ(shot(dialog, QStringLiteral("add_website")).size(), QSize(540, 520));
}

TEST_P(AddItemShots, SearchAndAdd)
{
    const QString home = m_dir + QStringLiteral("/home");
    // Three matching files here and the archive folder below make the four rows expected later;
    // Downloads and Pictures stay empty.
    for (const char *entry : {"Desktop/Budget 2026.xlsx", "Desktop/Budget notes.txt", "Documents/Budget.txt"})
        ASSERT_TRUE(test::writeFile(home + QLatin1Char('/') + QString::fromLatin1(entry), "x"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents/Budget archive")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Downloads")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Pictures")));
    ui::dialogs::SearchAndAddDialog dialog(m_db, nullptr, {home + QStringLiteral("/Desktop/Budget notes.txt")}, {});
    // The folders are replaced before the text is typed, because typing starts the search.
    dialog.set_home_folders({home + QStringLiteral("/Desktop"), home + QStringLiteral("/Documents"),
                             home + QStringLiteral("/Downloads"), home + QStringLiteral("/Pictures")});
    QSignalSpy finished(&dialog, &ui::dialogs::SearchAndAddDialog::search_finished);
    dialog.search_input()->setText(QStringLiteral("budget"));
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(dialog.table()->rowCount(), 4);
    EXPECT_EQ(dialog.size(), QSize(780, 540));

    // Called before the test selects a row, which gives the grey message.
    dialog._on_add_selected();
    shot(dialog, QStringLiteral("search_add_grey"));
    // The order matters: the first double click on row 0 gives the green message, and repeating it
    // on the same row gives the amber one.
    dialog._on_table_double_clicked(dialog.table()->model()->index(0, 0));
    shot(dialog, QStringLiteral("search_add_green"));
    dialog._on_table_double_clicked(dialog.table()->model()->index(0, 0));
    dialog.table()->selectRow(1);
    shot(dialog, QStringLiteral("search_add_amber"));
}

TEST_P(AddItemShots, PresetsChooser)
{
    core::VirtualEngine engine(m_db);
    // The items go into the third workspace before the dialog is built, so its count differs from
    // an empty one.
    for (int i = 0; i < 3; ++i) {
        engine.add_desktop_item(*engine.list_workspaces().at(2).id, QStringLiteral("FILE"),
                                QStringLiteral("f%1").arg(i), m_dir + QStringLiteral("/f%1.txt").arg(i));
    }
    ui::dialogs::WorkspacePresetsDialog dialog(m_db);
    // The counts arrive after construction; a picture taken earlier could lack the badges.
    ASSERT_TRUE(dialog.wait_for_counts(30000));
    EXPECT_EQ(shot(dialog, QStringLiteral("presets")).size(), QSize(620, 540));
    // Every card, the ones below the fold too.
    QWidget *cards = dialog.checkboxes().first().second->parentWidget()->parentWidget();
    EXPECT_FALSE(shot(*cards, QStringLiteral("presets_cards")).isNull());
    // Shown, the window's rounded cards are prepared for painting first.
    dialog.show();
    // Delivers the pending show and paint events before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(shot(dialog, QStringLiteral("presets_shown")).size(), QSize(620, 540));
    dialog.close();
}

INSTANTIATE_TEST_SUITE_P(Themes, AddItemShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

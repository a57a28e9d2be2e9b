// The small dialogs behind the canvas's add entries: what each accepts and
// hands back, and how they look under two themes. With KESTRUNE_SHOTS_DIR
// set the pictures are saved there as PNG files to be looked at.

#include "support/prompts/prompt_script.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "support/net/http_test_server.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/add/new_folder_dialog.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/styles/palette.h"

#include "support/prompts/prompt_script.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::AddWebFolderDialog;
using ui::dialogs::NewFolderDialog;
using ui::dialogs::NewWorkspaceDialog;
using ui::dialogs::WallpaperSelectionDialog;

// Fills the small add dialogs through their own widgets, calls accept() directly instead of
// running a modal loop, and reads back what they return. Warnings go to a PromptScript, which has
// to be told of each one beforehand and keeps what was asked. A separate test replaces the modal
// loop with nested runners and checks which one answers. The last test renders four dialogs under
// two themes, with the wallpaper catalogue served from a local server that must outlive the sync.
struct AddressRow
{
    const char *name;
    const char *typed;
    const char *handed_back;
};

// GoogleTest finds this by argument type and prints the row's name in a failure, where it would
// otherwise dump the struct's bytes.
void PrintTo(const AddressRow &row, std::ostream *os)
{
    *os << row.name;
}

class WebAddress : public ::testing::TestWithParam<AddressRow>
{
};

TEST_P(WebAddress, IsTrimmedAndGetsHttpsWhenItHasNoKnownScheme)
{
    const AddressRow &row = GetParam();
    AddWebFolderDialog dialog;
    dialog.name_edit()->setText(QStringLiteral("  Docs "));
    dialog.address_edit()->setText(QString::fromUtf8(row.typed));

    // Nothing was accepted before this: get_data() does the trimming and prefixing itself, from
    // the current text of the fields.
    const auto [name, address] = dialog.get_data();

    EXPECT_EQ(name, QStringLiteral("Docs"));
    EXPECT_EQ(address, QString::fromUtf8(row.handed_back));
}

// A scheme is recognised in any case and handed back as typed. "mailto:" is not among the known
// ones, so it is treated as a bare address and prefixed. Blanks trim to nothing, and nothing gets
// no prefix, so an empty address can still be told from a real one.
INSTANTIATE_TEST_SUITE_P(Rows, WebAddress,
                         ::testing::Values(AddressRow{"bare", " example.org/docs ", "https://example.org/docs"},
                                           AddressRow{"http_kept", "http://example.org", "http://example.org"},
                                           AddressRow{"https_kept", "https://example.org", "https://example.org"},
                                           AddressRow{"ftp_kept", "ftp://files.example", "ftp://files.example"},
                                           AddressRow{"other_scheme_prefixed", "mailto:a@example.org",
                                                      "https://mailto:a@example.org"},
                                           AddressRow{"upper_case_scheme_kept", "HTTPS://example.com",
                                                      "HTTPS://example.com"},
                                           AddressRow{"mixed_case_http_kept", "Http://example.com/a",
                                                      "Http://example.com/a"},
                                           AddressRow{"empty_stays_empty", "   ", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AddWebFolderDialog, AcceptsOnlyWithAnAddressAndNamesItFromTheAddress)
{
    test::PromptScript script;
    // One warning is scripted for two accept() calls: the first has no address and asks, the
    // second must go through without asking.
    script->expect(ui::PromptKind::Warning);
    AddWebFolderDialog dialog;
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().at(0).title, QStringLiteral("Web Address Required"));

    dialog.address_edit()->setText(QStringLiteral("github.com"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.get_data().first.isEmpty()) << "a blank name is filled from the address";
}

TEST(NewFolderDialog, AcceptsOnlyANameAndHandsItBackTrimmed)
{
    NewFolderDialog dialog;
    // The refused accept() leaves the dialog usable, so the same object is filled again below.
    dialog.name_edit()->setText(QStringLiteral("   "));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.name_edit()->setText(QStringLiteral("  Projects  "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_name(), QStringLiteral("Projects"));
}

TEST(NewWorkspaceDialog, HandsBackAResultOnlyWhenAcceptedWithAFreeName)
{
    NewWorkspaceDialog dialog;
    // The taken name is in lower case and " STUDIO " is typed further down, so the clash is found
    // only if blanks and case are both ignored.
    dialog.taken_names = {QStringLiteral("studio")};
    dialog.name_input()->setText(QStringLiteral("Garden"));
    EXPECT_FALSE(dialog.get_result()) << "not accepted yet";

    test::PromptScript script;
    script->expect(ui::PromptKind::Warning, ui::PromptAnswer::press(QMessageBox::Ok));
    dialog.name_input()->setText(QStringLiteral(" STUDIO "));
    dialog.accept();
    // A refused name gives no result at all, not one holding the refused text.
    EXPECT_FALSE(dialog.get_result());
    EXPECT_EQ(script.asked().size(), 1);

    dialog.name_input()->setText(QStringLiteral(" Garden "));
    dialog.accept();
    const auto result = dialog.get_result();
    ASSERT_TRUE(result);
    // Only the name was set, and it comes back trimmed; the other four values are what the dialog
    // starts with.
    EXPECT_EQ(*result, (ui::dialogs::NewWorkspaceResult{QStringLiteral("Garden"), QStringLiteral("desktop_layers"),
                                                         QStringLiteral("#3B82F6"), QStringLiteral("COLOR"),
                                                         QStringLiteral("#0D0F18")}))
        << "the starting choice when nothing else was chosen";
}

TEST(ModalRunner, ScopesNestAndRestoreTheModalLoop)
{
    NewFolderDialog dialog;
    int outer = 0;
    int inner = 0;
    {
        // While second is alive it alone answers: 10 + 1 = 11, and outer stays 0. When its block
        // ends, first is back and returns 1. The final counts of 1 and 1 show that neither call
        // reached both runners.
        ui::dialogs::ScopedModalRunner first([&](QDialog &) { return ++outer; });
        {
            ui::dialogs::ScopedModalRunner second([&](QDialog &) { return 10 + ++inner; });
            EXPECT_EQ(ui::dialogs::run_modal(dialog), 11);
        }
        EXPECT_EQ(ui::dialogs::run_modal(dialog), 1);
    }
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

// ---- the look --------------------------------------------------------------------

class AddDialogShots : public ::testing::Test
{
protected:
    // The theme is shared by the whole process, so it is reset even when an assertion ends the
    // test early.
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }
};

TEST_F(AddDialogShots, EachDialogDrawsUnderTwoThemes)
{
    // Without the variable this is empty: the dialogs are still drawn and checked, but no file is
    // written.
    const QString dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    // The background picker syncs the catalogue when it opens: from a
    // loopback server, not the public one.
    test::HttpTestServer server;
    // Declared after the server and so destroyed before it: the addresses never point at a server
    // that is already gone.
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", server.base_url() + "/_kz_cdn/w"}};
    // These are factories, not finished dialogs, because each dialog has to be built after the
    // theme is set, once for each theme.
    const std::pair<const char *, std::function<std::unique_ptr<QDialog>()>> dialogs[] = {
        {"new_folder",
         [] {
             auto dialog = std::make_unique<NewFolderDialog>();
             dialog->name_edit()->setText(QStringLiteral("Projects"));
             return dialog;
         }},
        {"new_workspace",
         [] {
             auto dialog = std::make_unique<NewWorkspaceDialog>();
             dialog->taken_names = {QStringLiteral("home")};
             dialog->name_input()->setText(QStringLiteral("Home")); // shows the taken name as typed
             return dialog;
         }},
        {"add_website",
         [] {
             auto dialog = std::make_unique<AddWebFolderDialog>();
             dialog->address_edit()->setText(QStringLiteral("example.org/docs"));
             return dialog;
         }},
        {"wallpaper",
         [] {
             // The last argument contains markup, so the picture shows whether it is drawn as
             // typed or turned into bold text.
             return std::make_unique<WallpaperSelectionDialog>(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"),
                                                               QStringLiteral("<b>Home</b>"));
         }},
    };
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::OLED_BLACK}) {
        ui::styles::set_active_theme(QString(theme));
        // If a theme name were not taken, the pictures would silently show another theme, so this
        // stops the test first.
        ASSERT_EQ(ui::styles::active_theme(), QString(theme));
        for (const auto &[name, make] : dialogs) {
            const std::unique_ptr<QDialog> dialog = make();
            // The dialog is never shown, so it is given its size here; grab() can draw a hidden
            // widget.
            dialog->adjustSize();
            const QImage shot = dialog->grab().toImage();
            EXPECT_FALSE(shot.isNull()) << name;
            // The image is measured in device pixels and the minimum in logical ones, so on a
            // scaled display the image is larger; only a lower bound holds everywhere.
            EXPECT_GE(shot.width(), dialog->minimumWidth()) << name;
            if (!dir.isEmpty()) {
                EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("%1_%2.png").arg(name, theme))));
            }
        }
    }
    // Waits while the local server and its addresses still exist; a sync still running after this
    // scope would lose both.
    core::WallpaperCatalogSyncService::instance().wait_until_idle();
}

} // namespace
} // namespace kestrune

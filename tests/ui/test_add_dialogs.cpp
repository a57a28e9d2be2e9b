// The small dialogs behind the canvas's add entries: what each accepts and
// hands back, and how they look under two themes. With KESTRUNE_SHOTS_DIR
// set the pictures are saved there as PNG files to be looked at.

#include "core/wallpaper_guards.h"
#include "core/wallpaper_sync.h"
#include "support/http_test_server.h"
#include "ui/dialogs/add_web_folder_dialog.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/new_folder_dialog.h"
#include "ui/dialogs/new_workspace_dialog.h"
#include "ui/dialogs/wallpaper_selection_dialog.h"
#include "ui/styles/palette.h"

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

// An address as typed and as get_data() must return it.
struct AddressRow
{
    const char *name;
    const char *typed;
    const char *handed_back;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in messages
// instead of its raw bytes.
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

    const auto [name, address] = dialog.get_data();

    EXPECT_EQ(name, QStringLiteral("Docs"));
    EXPECT_EQ(address, QString::fromUtf8(row.handed_back));
}

// The row names become part of the test names, so they must be unique and free of blanks and
// hyphens.
INSTANTIATE_TEST_SUITE_P(Rows, WebAddress,
                         ::testing::Values(AddressRow{"bare", " example.org/docs ", "https://example.org/docs"},
                                           AddressRow{"http_kept", "http://example.org", "http://example.org"},
                                           AddressRow{"https_kept", "https://example.org", "https://example.org"},
                                           AddressRow{"ftp_kept", "ftp://files.example", "ftp://files.example"},
                                           AddressRow{"other_scheme_prefixed", "mailto:a@example.org",
                                                      "https://mailto:a@example.org"},
                                           AddressRow{"empty_stays_empty", "   ", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AddWebFolderDialog, AcceptsOnlyWithAnAddressAndNamesItFromTheAddress)
{
    AddWebFolderDialog dialog;
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The dialog is never shown, so isVisible() would be false either way. isVisibleTo() tells
    // whether the label would appear along with the dialog.
    EXPECT_TRUE(dialog.error_label()->isVisibleTo(&dialog));

    dialog.address_edit()->setText(QStringLiteral("github.com"));
    // The same dialog is used again, which shows that a refused attempt does not block a later
    // one.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.get_data().first.isEmpty()) << "a blank name is filled from the address";
}

TEST(NewFolderDialog, AcceptsOnlyANameAndHandsItBackTrimmed)
{
    NewFolderDialog dialog;
    // Blanks alone count as no name, so the check has to work on the trimmed text.
    dialog.name_edit()->setText(QStringLiteral("   "));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.name_edit()->setText(QStringLiteral("  Projects  "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_name(), QStringLiteral("Projects"));
}

// The result stays empty until an accept succeeds. " STUDIO " collides with "studio", so names are
// compared trimmed and without regard to case.
TEST(NewWorkspaceDialog, HandsBackAResultOnlyWhenAcceptedWithAFreeName)
{
    NewWorkspaceDialog dialog;
    dialog.taken_names = {QStringLiteral("studio")};
    dialog.name_edit()->setText(QStringLiteral("Garden"));
    EXPECT_FALSE(dialog.get_result()) << "not accepted yet";

    dialog.name_edit()->setText(QStringLiteral(" STUDIO "));
    dialog.accept();
    EXPECT_FALSE(dialog.get_result());
    EXPECT_TRUE(dialog.error_label()->isVisibleTo(&dialog));

    dialog.name_edit()->setText(QStringLiteral(" Garden "));
    dialog.accept();
    const auto result = dialog.get_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, QStringLiteral("Garden"));
    EXPECT_FALSE(result->wallpaper_type) << "no background chosen";
    EXPECT_FALSE(result->wallpaper_value);
}

// The three ask-and-accept dialogs share their frame: OK runs the dialog's
// own check, Cancel rejects, and the error line shows what was typed as text.
struct FrameRow
{
    const char *name;
    // A factory instead of a ready dialog, because the test needs two fresh ones per row.
    std::function<std::unique_ptr<QDialog>()> make;
    // Makes the entries acceptable; the dialog arrives blank.
    std::function<void(QDialog &)> fill;
};

void PrintTo(const FrameRow &row, std::ostream *os)
{
    *os << row.name;
}

class AddDialogFrame : public ::testing::TestWithParam<FrameRow>
{
protected:
    // Returns null when the dialog does not have exactly one button box, or when the box lacks
    // that button. Callers must assert on the result before clicking.
    static QPushButton *button(QDialog &dialog, QDialogButtonBox::StandardButton which)
    {
        const QList<QDialogButtonBox *> boxes = dialog.findChildren<QDialogButtonBox *>();
        if (boxes.size() != 1)
            return nullptr;
        return boxes[0]->button(which);
    }
};

// Clicks the real buttons instead of calling accept(), so the wiring between the button box and
// each dialog's own check is tested too.
TEST_P(AddDialogFrame, OkRunsTheDialogsCheckAndCancelRejects)
{
    const FrameRow &row = GetParam();
    const std::unique_ptr<QDialog> dialog = row.make();
    EXPECT_TRUE(dialog->isModal());
    QPushButton *ok = button(*dialog, QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    const QList<QLabel *> errors = dialog->findChildren<QLabel *>(QStringLiteral("addDialogError"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0]->isVisibleTo(dialog.get())) << "no error before a try";
    // Plain text keeps typed markup from being interpreted when the error line repeats it.
    EXPECT_EQ(errors[0]->textFormat(), Qt::PlainText);

    // The spy must exist before the first click, since it records only signals sent after its
    // construction.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ok->click();
    EXPECT_EQ(finished.count(), 0) << "a blank entry keeps the dialog open";
    EXPECT_TRUE(errors[0]->isVisibleTo(dialog.get()));

    row.fill(*dialog);
    ok->click();
    // Asserted, not merely expected, because the next line reads the first recorded signal.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);

    // Cancel gets a new dialog, as the first has already finished as accepted.
    const std::unique_ptr<QDialog> other = row.make();
    QSignalSpy rejected(other.get(), &QDialog::rejected);
    QPushButton *cancel = button(*other, QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(rejected.count(), 1);
}

// The casts in the fill functions are valid because each one only receives dialogs made by the
// factory in its own row.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, AddDialogFrame,
    ::testing::Values(
        FrameRow{"new_folder", [] { return std::make_unique<NewFolderDialog>(); },
                 [](QDialog &d) { static_cast<NewFolderDialog &>(d).name_edit()->setText(QStringLiteral("Projects")); }},
        FrameRow{"new_workspace", [] { return std::make_unique<NewWorkspaceDialog>(); },
                 [](QDialog &d) {
                     static_cast<NewWorkspaceDialog &>(d).name_edit()->setText(QStringLiteral("Garden"));
                 }},
        FrameRow{"add_website", [] { return std::make_unique<AddWebFolderDialog>(); },
                 [](QDialog &d) {
                     static_cast<AddWebFolderDialog &>(d).address_edit()->setText(QStringLiteral("example.org"));
                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// A runner replaces the modal loop while its scope lasts, so run_modal() returns at once with the
// runner's number. The innermost scope wins: the first call gives 10 + 1 = 11 and leaves outer at
// 0. Once that scope ends, the outer runner answers with 1.
TEST(ModalRunner, ScopesNestAndRestoreTheModalLoop)
{
    NewFolderDialog dialog;
    int outer = 0;
    int inner = 0;
    {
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
    // The active theme is process-wide. Setting no key selects the default again, so later tests
    // do not inherit the last theme drawn here.
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }
};

TEST_F(AddDialogShots, EachDialogDrawsUnderTwoThemes)
{
    // Empty when the variable is unset, in which case the dialogs are still drawn and checked but
    // no file is written.
    const QString dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    // The background picker syncs the catalogue when it opens: from a
    // loopback server, not the public one.
    test::HttpTestServer server;
    // Declared after the server, so it is destroyed first and the addresses never outlast the
    // server they point to.
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", server.base_url() + "/_kz_cdn/w"}};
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
             dialog->name_edit()->setText(QStringLiteral("Home"));
             dialog->accept(); // shows its error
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
             // The name contains markup so that the picture shows how the dialog draws such text.
             return std::make_unique<WallpaperSelectionDialog>(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"),
                                                               QStringLiteral("<b>Home</b>"));
         }},
    };
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::OLED_BLACK}) {
        // Set before the dialogs are built, so that they are created under the theme being drawn.
        ui::styles::set_active_theme(QString(theme));
        // An unknown key would quietly fall back to the default, and the pictures would then show
        // the wrong theme.
        ASSERT_EQ(ui::styles::active_theme(), QString(theme));
        for (const auto &[name, make] : dialogs) {
            const std::unique_ptr<QDialog> dialog = make();
            // A dialog that is never shown has not been laid out by a window system, so it is
            // sized to its contents before the grab.
            dialog->adjustSize();
            const QImage shot = dialog->grab().toImage();
            EXPECT_FALSE(shot.isNull()) << name;
            EXPECT_GE(shot.width(), dialog->minimumWidth()) << name;
            if (!dir.isEmpty()) {
                // Names look like new_folder_liquid_glass.png. The directory must already exist,
                // otherwise saving fails and so does the test.
                EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("%1_%2.png").arg(name, theme))));
            }
        }
    }
    // A sync started by a background picker may still be running. It has to end before the address
    // override and the local server are destroyed on return.
    core::WallpaperCatalogSyncService::instance().wait_until_idle();
}

} // namespace
} // namespace kestrune

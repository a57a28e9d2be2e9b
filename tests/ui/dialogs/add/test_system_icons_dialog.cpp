// The system-icons picker: its grid over the platform's catalogue, boxes
// checked by the presence rule, and what Apply reports; and how the rule
// meets each entry of the Windows and macOS catalogues.

#include "base/profile.h"
#include "base/textnum.h"
#include "platform/macos.h"
#include "platform/windows.h"
#include "support/qt_printers.h"
#include "ui/dialogs/add/system_icons_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::SystemIconDescriptor;
using ui::dialogs::SystemIconEntry;
using ui::dialogs::WindowsSystemIconsDialog;

namespace {

// A platform object answering a fixed catalogue and plain icons.
class CatalogueWindows final : public platform::WindowsIntegration
{
public:
    // get_windows_system_icons() hands this back as it stands; open() fills it before it builds
    // the dialog, so the dialog never meets a half-set list.
    QList<SystemIconDescriptor> catalogue;
    // Holds the paths passed to get_icon_for_file() in call order, repeats kept, so a test can
    // count the lookups as well as read the targets.
    QStringList icons_asked;

    QList<SystemIconDescriptor> get_windows_system_icons() const override { return catalogue; }
    // A null icon is a valid answer for a check box, which keeps its text and icon size without a
    // picture, so the tests don't depend on the icons of the machine they run on.
    QIcon get_icon_for_file(const QString &path) override
    {
        icons_asked << path;
        return QIcon();
    }
};

// The strings are read as UTF-8. The last two fields are the same for each descriptor made here,
// as the checks in this file don't look at them.
SystemIconDescriptor descriptor(const char *id, const char *name, const char *target)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(target), QStringLiteral("App"),
            QStringLiteral("System")};
}

// Two "mac:" targets and one path, so both ways of comparing a target are met. The path is written
// with capitals while the clear_all row below gives it in lower case, so that row rests on the
// comparison ignoring case. The order of this list is the order in which Apply's ids are expected.
const QList<SystemIconDescriptor> kThree{descriptor("this_pc", "Computer", "mac:computer"),
                                         descriptor("recycle_bin", "Trash", "mac:trash"),
                                         descriptor("mac_terminal", "Terminal", "/Apps/Terminal.app")};

// Keeps order and repeats, so comparing the result with a list also checks that an entry is
// reported once and in its place.
QStringList ids_of(const QList<SystemIconEntry> &entries)
{
    QStringList ids;
    for (const SystemIconEntry &entry : entries)
        ids << entry.value(QStringLiteral("id"));
    return ids;
}

class SystemIconsDialogTest : public ::testing::Test
{
protected:
    // A new platform object is made for each dialog, so icons_asked counts the lookups of the
    // dialog opened last. The caller owns the dialog and has to show it itself when a test depends
    // on visibility.
    std::unique_ptr<WindowsSystemIconsDialog> open(const QList<SystemIconDescriptor> &catalogue,
                                                   const QSet<QString> &targets, const QSet<QString> &names = {})
    {
        m_win = std::make_shared<CatalogueWindows>();
        m_win->catalogue = catalogue;
        return std::make_unique<WindowsSystemIconsDialog>(nullptr, targets, names, m_win);
    }

    // Puts the fixture's tests under the macOS rules whatever system runs them; a test that needs
    // other rules sets a second profile in its own scope.
    platform::ScopedProfile m_profile{PlatformProfile::mac};
    std::shared_ptr<CatalogueWindows> m_win;
};

TEST_F(SystemIconsDialogTest, TheGridHoldsTheCatalogueInTwoColumns)
{
    // Asked of the Windows class directly, so the real catalogue comes back although the fixture's
    // profile is mac; the recording object then serves it to the dialog.
    const QList<SystemIconDescriptor> windows_catalogue = platform::WindowsIntegration().get_windows_system_icons();
    ASSERT_EQ(windows_catalogue.size(), 15);
    const auto dialog = open(windows_catalogue, {});
    auto *grid = dialog->findChild<QGridLayout *>();
    ASSERT_NE(grid, nullptr);
    // Fifteen entries in two columns need eight rows: the last index, 14, falls in row 14 / 2 = 7,
    // column 14 % 2 = 0, and the cell beside it stays free.
    EXPECT_EQ(grid->rowCount(), 8);
    EXPECT_EQ(grid->horizontalSpacing(), 14);
    EXPECT_EQ(grid->verticalSpacing(), 8);
    for (int i = 0; i < windows_catalogue.size(); ++i) {
        QCheckBox *box = dialog->check_box(windows_catalogue[i].id);
        ASSERT_NE(box, nullptr);
        // getItemPosition() leaves its arguments alone when the index is invalid, so a box that is
        // not in the grid keeps -1 and fails the comparison instead of passing as row 0, column 0.
        int row = -1, column = -1, row_span = 0, column_span = 0;
        grid->getItemPosition(grid->indexOf(box), &row, &column, &row_span, &column_span);
        // The grid fills row by row: index 5 is expected at row 2, column 1.
        EXPECT_EQ(std::pair(row, column), std::pair(i / 2, i % 2)) << windows_catalogue[i].id.toStdString();
        EXPECT_EQ(box->text(), windows_catalogue[i].name);
        EXPECT_EQ(box->iconSize(), QSize(28, 28));
        EXPECT_TRUE(box->isEnabled());
    }
    EXPECT_EQ(m_win->icons_asked.size(), 15) << "one icon per entry, for its target";
    EXPECT_EQ(m_win->icons_asked.first(), "explorer.exe shell:MyComputerFolder");
    EXPECT_EQ(dialog->windowTitle(), "Windows System Icons");
    // Both names must point to one button, so a click through either of them applies the changes.
    EXPECT_EQ(dialog->btn_add, dialog->btn_apply);
    EXPECT_EQ(dialog->btn_apply->text(), " Apply Changes");
    EXPECT_EQ(dialog->btn_apply->iconSize(), QSize(16, 16));
}

TEST_F(SystemIconsDialogTest, PresentEntriesOpenCheckedWithTheirToolTip)
{
    // Sets given in capitals and with blanks reach the rule folded.
    const auto dialog = open(kThree, {QStringLiteral("  MAC:Computer ")}, {QStringLiteral(" TERMINAL")});
    // Found by its target alone: "  MAC:Computer " folds to "mac:computer", and no name given
    // matches "Computer".
    EXPECT_TRUE(dialog->check_box("this_pc")->isChecked());
    EXPECT_FALSE(dialog->check_box("recycle_bin")->isChecked());
    // Found by its name alone: " TERMINAL" folds to "terminal", while the entry's path is not
    // among the targets.
    EXPECT_TRUE(dialog->check_box("mac_terminal")->isChecked());
    // This set is the starting state against which Apply's result is told: an entry in it that
    // ends unchecked counts as removed, one outside it that ends checked counts as added.
    EXPECT_EQ(dialog->initial_checked_ids(), (QSet<QString>{"this_pc", "mac_terminal"}));
    // The tool tip is stored as rich text, so the expected value goes through the same conversion;
    // comparing with the bare sentence would fail.
    EXPECT_EQ(dialog->check_box("this_pc")->toolTip(),
              Qt::convertFromPlainText("'Computer' is currently on this desktop. Uncheck to remove it.",
                                       Qt::WhiteSpaceNormal));
    EXPECT_EQ(dialog->check_box("recycle_bin")->toolTip(),
              Qt::convertFromPlainText("Check to add 'Trash' to this desktop workspace.", Qt::WhiteSpaceNormal));
}

TEST_F(SystemIconsDialogTest, ANameThatLooksLikeMarkupStaysText)
{
    // Qt takes a tool tip that looks like markup for rich text, so the name has to be escaped
    // there, while the check box shows its text as given and needs no escaping.
    const auto dialog = open({descriptor("mac_terminal", "<b>Term</b>", "/opt/term.desktop")}, {});
    EXPECT_EQ(dialog->check_box("mac_terminal")->text(), "<b>Term</b>");
    EXPECT_TRUE(dialog->check_box("mac_terminal")->toolTip().contains("&lt;b&gt;Term&lt;/b&gt;"));
}

// One run of the dialog over kThree: targets decides which boxes open checked, act changes them,
// and added and removed are the ids Apply must then report, in catalogue order.
struct ApplyRow
{
    // Also used as the test's name in the suite, so it must be unique among the rows and hold
    // nothing but letters, digits and underscores.
    const char *name;
    QSet<QString> targets;
    // Runs after the dialog is shown and the signals are connected, and before Apply is clicked.
    std::function<void(WindowsSystemIconsDialog &)> act;
    QStringList added;
    QStringList removed;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside ApplyRow; without it
// a failing row is printed as raw bytes.
void PrintTo(const ApplyRow &row, std::ostream *os) { *os << row.name; }

// Dereferences the lookup without a check, so the id must be one of those in the catalogue the
// dialog was opened with.
QCheckBox &box(WindowsSystemIconsDialog &dialog, const char *id)
{
    return *dialog.check_box(QString::fromLatin1(id));
}

// The expected lists hold differences from the opening state, not the final state. In select_all
// the trash is already present, so its box ends checked and is still not among the added; in
// clear_all the computer was absent, so it is not among the removed.
const ApplyRow kApplyRows[] = {
    {"unchanged", {"mac:trash"}, [](WindowsSystemIconsDialog &) {}, {}, {}},
    {"present_unchecked", {"mac:trash"}, [](WindowsSystemIconsDialog &d) { box(d, "recycle_bin").setChecked(false); },
     {}, {"recycle_bin"}},
    {"absent_checked", {"mac:trash"}, [](WindowsSystemIconsDialog &d) { box(d, "this_pc").setChecked(true); },
     {"this_pc"}, {}},
    {"checked_and_unchecked_again", {},
     [](WindowsSystemIconsDialog &d) {
         // The box ends where it began, so neither list may name it: what counts is the final
         // state against the opening one, not the clicks in between.
         box(d, "this_pc").setChecked(true);
         box(d, "this_pc").setChecked(false);
     },
     {}, {}},
    {"select_all", {"mac:trash"}, [](WindowsSystemIconsDialog &d) { d.btn_sel_all->click(); },
     {"this_pc", "mac_terminal"}, {}},
    {"clear_all", {"mac:trash", "/apps/terminal.app"}, [](WindowsSystemIconsDialog &d) { d.btn_clear_all->click(); },
     {}, {"recycle_bin", "mac_terminal"}},
    {"mixed_in_catalogue_order", {"mac:computer"},
     [](WindowsSystemIconsDialog &d) {
         // The terminal is checked before the trash on purpose of order: the report must still
         // list recycle_bin first, as the catalogue does. The computer opens checked because its
         // target is present, so unchecking it makes it the one removal.
         box(d, "mac_terminal").setChecked(true);
         box(d, "this_pc").setChecked(false);
         box(d, "recycle_bin").setChecked(true);
     },
     {"recycle_bin", "mac_terminal"}, {"this_pc"}},
};

// Joins the fixture's open() and mac profile with the row parameter; TestWithParam can't be used
// here, as it brings its own Test base.
class SystemIconsApply : public SystemIconsDialogTest, public ::testing::WithParamInterface<ApplyRow>
{
};

// Apply must send icons_updated with both lists, then icons_selected with the added ones, and
// close as accepted afterwards. A row without changes still gets both signals, with empty lists.
TEST_P(SystemIconsApply, ReportsTheChangeThenCloses)
{
    const ApplyRow &row = GetParam();
    const auto dialog = open(kThree, row.targets);
    dialog->show();
    QStringList order;
    // Starts false, so a signal that never comes fails the check just as one sent after closing
    // does.
    bool open_while_reported = false;
    QObject::connect(dialog.get(), &WindowsSystemIconsDialog::icons_updated, dialog.get(), [&] {
        order << "updated";
        // Visibility has to be read inside the slot; once click() returns the dialog is already
        // closed.
        open_while_reported = dialog->isVisible();
    });
    QObject::connect(dialog.get(), &WindowsSystemIconsDialog::icons_selected, dialog.get(),
                     [&] { order << "selected"; });
    QSignalSpy updated(dialog.get(), &WindowsSystemIconsDialog::icons_updated);
    QSignalSpy selected(dialog.get(), &WindowsSystemIconsDialog::icons_selected);
    row.act(*dialog);
    dialog->btn_apply->click();

    // The count is asserted, not just expected, because the next lines index the first emission
    // and would run past the end of an empty spy.
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(ids_of(updated[0][0].value<QList<SystemIconEntry>>()), row.added);
    EXPECT_EQ(ids_of(updated[0][1].value<QList<SystemIconEntry>>()), row.removed);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(ids_of(selected[0][0].value<QList<SystemIconEntry>>()), row.added);
    EXPECT_EQ(order, (QStringList{"updated", "selected"}));
    EXPECT_TRUE(open_while_reported);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, SystemIconsApply, ::testing::ValuesIn(kApplyRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SystemIconsDialogTest, AnEmptyCatalogueAppliesTwoEmptyLists)
{
    const auto dialog = open({}, {});
    // No boxes may be built for an empty catalogue, and applying must still report and close as it
    // does with entries.
    EXPECT_EQ(dialog->findChildren<QCheckBox *>().size(), 0);
    QSignalSpy updated(dialog.get(), &WindowsSystemIconsDialog::icons_updated);
    dialog->_on_add_selected();
    ASSERT_EQ(updated.count(), 1);
    EXPECT_TRUE(updated[0][0].value<QList<SystemIconEntry>>().isEmpty());
    EXPECT_TRUE(updated[0][1].value<QList<SystemIconEntry>>().isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SystemIconsDialogTest, CancelEscAndCloseReportNothing)
{
    // Each way gets its own dialog in the loop below, since a dialog that was closed can't show
    // that the next way closes it too.
    const std::vector<std::pair<const char *, std::function<void(WindowsSystemIconsDialog &)>>> ways = {
        {"cancel",
         [](WindowsSystemIconsDialog &d) {
             for (QPushButton *button : d.findChildren<QPushButton *>()) {
                 // The button is found by its visible text. If none carries it, nothing is clicked
                 // and the visibility check below fails.
                 if (button->text() == QLatin1String("Cancel"))
                     button->click();
             }
         }},
        {"esc",
         [](WindowsSystemIconsDialog &d) {
             // Sent straight to the dialog, so the result doesn't depend on which widget has the
             // focus or on the window being active.
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &esc);
         }},
        {"close", [](WindowsSystemIconsDialog &d) { d.close(); }},
    };
    for (const auto &[name, way] : ways) {
        SCOPED_TRACE(name);
        const auto dialog = open(kThree, {});
        dialog->show();
        // Leaves three pending changes, so a report that slipped out on closing would have
        // something to say.
        dialog->btn_sel_all->click();
        QSignalSpy updated(dialog.get(), &WindowsSystemIconsDialog::icons_updated);
        QSignalSpy selected(dialog.get(), &WindowsSystemIconsDialog::icons_selected);
        way(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(updated.count() + selected.count(), 0);
    }
}

TEST_F(SystemIconsDialogTest, WithoutAPlatformObjectTheProfilesCatalogueIsShown)
{
    // Overrides the fixture's mac profile until the end of this test, and must come before the
    // dialog, which chooses its catalogue while it is built.
    platform::ScopedProfile windows{PlatformProfile::windows};
    WindowsSystemIconsDialog dialog(nullptr, {}, {});
    EXPECT_EQ(dialog.catalog().size(), 15);
    EXPECT_NE(dialog.check_box("calc"), nullptr);
}

// ---- the rule over both catalogues ----------------------------------------------------

struct CatalogueRow
{
    const char *name;
    // Selects both the path rules in force and the catalogue that is walked.
    PlatformProfile profile;
};

void PrintTo(const CatalogueRow &row, std::ostream *os) { *os << row.name; }

class CatalogueAgainstRule : public ::testing::TestWithParam<CatalogueRow>
{
};

// Every entry is found by its own target, under the path rules of its
// system; by its name alone only where it is not a personal folder.
TEST_P(CatalogueAgainstRule, EachEntryIsFoundByItsOwnTarget)
{
    // Set before the catalogue and the rule are used, so that both work under the row's system.
    platform::ScopedProfile profile{GetParam().profile};
    const bool windows = GetParam().profile == PlatformProfile::windows;
    // Any profile but windows gets the macOS catalogue, so the linux row runs the macOS entries
    // under Linux path rules.
    const QList<SystemIconDescriptor> catalogue = windows ? platform::WindowsIntegration().get_windows_system_icons()
                                                          : platform::MacIntegration().get_windows_system_icons();
    // An empty catalogue would skip the loop and let the test pass without checking anything.
    ASSERT_FALSE(catalogue.isEmpty());
    // Holds the personal folders of both catalogues. Their names are common enough for an ordinary
    // folder, so a name alone must not mark them as present.
    const QSet<QString> path_only{"documents",     "pictures",     "music",     "videos",     "downloads",
                                  "user_files",    "mac_documents", "mac_pictures", "mac_music", "mac_videos",
                                  "mac_downloads"};
    for (const SystemIconDescriptor &entry : catalogue) {
        SCOPED_TRACE(entry.id.toStdString());
        const SystemIconEntry item = ui::dialogs::system_icon_entry(entry);
        // The rule is handed folded text, as the dialog does with its own sets, so target and name
        // are stripped and lowered here first.
        const QString target = textnum::lower(textnum::strip(entry.target));
        const QString name = textnum::lower(textnum::strip(entry.name));
        EXPECT_TRUE(ui::dialogs::is_system_item_present(item, {target}, {}));
        // Shell forms, settings pages and "mac:" targets are compared whole.
        static const QStringList kWhole{"explorer.exe", "shell:", "ms-settings:", "mac:"};
        // A target such as "explorer.exe shell:mycomputerfolder" starts with the first prefix and
        // counts as whole; a separator added to it would make another target, so that check is
        // left out for it.
        const bool whole = std::any_of(kWhole.cbegin(), kWhole.cend(),
                                       [&target](const QString &prefix) { return target.startsWith(prefix); });
        if (!whole) {
            EXPECT_TRUE(ui::dialogs::is_system_item_present(item, {target + (windows ? "\\" : "/")}, {}))
                << "a trailing separator plays no part in a path";
        }
        // The unrelated target keeps the first set from being empty, so the answer has to come
        // from the name: true for an ordinary entry, false for a personal folder.
        EXPECT_EQ(ui::dialogs::is_system_item_present(item, {QStringLiteral("/unrelated")}, {name}),
                  !path_only.contains(entry.id));
        // The counterpart of the checks above: with neither target nor name given the entry must
        // be absent, which shows that the rule doesn't simply accept everything.
        EXPECT_FALSE(ui::dialogs::is_system_item_present(item, {QStringLiteral("/unrelated")}, {}));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CatalogueAgainstRule,
                         ::testing::Values(CatalogueRow{"windows", PlatformProfile::windows},
                                           CatalogueRow{"mac", PlatformProfile::mac},
                                           CatalogueRow{"linux", PlatformProfile::linux}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE

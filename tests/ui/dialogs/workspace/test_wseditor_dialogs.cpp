// The create and edit dialogs of the workspace editor, driven as the user
// drives them: their opening state, the name check with its warning box,
// the accent, icon and background choices, Browse, the results, and the
// dock storing a chosen picture through the engine.

#include "base/profile.h"
#include "core/engine/engine.h"
#include "platform/macos.h"
#include "platform/windows.h"
#include "support/prompts/prompt_script.h"
#include "ui/widgets/color_swatch_button.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper/desktop_preview_stage.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/workspace/rename_workspace_dialog.h"
#include "ui/dialogs/wallpaper/wallpaper_grid.h"
#include "ui/dialogs/workspace/workspace_catalog.h"
#include "ui/thumbs/wallpaper_list_request.h"
#include "wseditor_world.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

#include <sys/stat.h>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::NewWorkspaceDialog;
using ui::dialogs::RenameWorkspaceDialog;
using ui::dialogs::WorkspaceEditorBase;
using ui::dialogs::WorkspaceEditorResult;

// Counts the checked swatches instead of looking for one, so that none and two at once both differ
// from the expected 1.
int checked_count(const QList<ui::ColorSwatchButton *> &swatches)
{
    return static_cast<int>(std::count_if(swatches.begin(), swatches.end(), [](auto *s) { return s->isChecked(); }));
}

// Gives the index of the solid colour marked as chosen, or -1 when none is, as with a picture
// background. A second marked swatch is recorded as a failure, and the last one found is returned.
int bordered_swatch(const WorkspaceEditorBase &dialog)
{
    int found = -1;
    for (int i = 0; i < dialog.bg_swatch_buttons().size(); ++i) {
        // The choice is read from the text of the style sheet, so a new border width or colour in
        // the editor has to be carried over to this string.
        if (dialog.bg_swatch_buttons().at(i)->styleSheet().contains(QStringLiteral("2px solid #3B82F6"))) {
            EXPECT_EQ(found, -1) << "only one swatch is bordered";
            found = i;
        }
    }
    return found;
}

// Like the swatches, the button shows its state only through its sheet here: this fill colour must
// be present when a picture of the user's own is the background.
bool browse_is_active(const WorkspaceEditorBase &dialog)
{
    return dialog.btn_browse_bg()->styleSheet().contains(QStringLiteral("#2563EB"));
}

// Puts six pictures in the wallpaper list before each test, so the cards 0 to 5 exist as soon as a
// dialog is built and can be addressed by index.
class WsEditorDialogs : public WsEditorWorld
{
protected:
    void SetUp() override
    {
        WsEditorWorld::SetUp();
        list_pictures(6);
    }
};

// ---- a list not yet known ------------------------------------------------------

// The platform's own list, with no test source: system picture folders of
// our own and empty class caches, so the first grid finds the list unknown,
// as a dialog opened before the start-up pre-warm does.
class WsEditorUnlisted : public WsEditorWorld
{
protected:
    // The base set-up runs first and the state it left is then cleared. All of this has to be done
    // before a test builds its first dialog, because that starts the scan.
    void SetUp() override
    {
        WsEditorWorld::SetUp();
        ui::_set_built_in_wallpaper_source({});
        platform::WindowsIntegration::reset_class_state();
        const QString system = QDir(dir()).filePath(QStringLiteral("system"));
        // Five small pictures, Scene 0 to Scene 4, in hues 60 degrees apart. Their paths are kept
        // so that the tests can look for them in the scanned list.
        for (int i = 0; i < 5; ++i)
            m_system << picture(QStringLiteral("system/Scene %1.png").arg(i), QColor::fromHsv(i * 60, 150, 200));
        platform::macos::set_system_picture_folders(QStringList{system});
    }
    void TearDown() override
    {
        // The scan runs off the GUI thread, so it has to end before the folders and caches it
        // works with are put back. The events after it take in results that are still queued.
        ASSERT_TRUE(ui::_wait_for_built_in_wallpaper_scan(10000));
        QCoreApplication::processEvents();
        platform::macos::set_system_picture_folders(std::nullopt);
        platform::WindowsIntegration::reset_class_state();
        WsEditorWorld::TearDown();
    }

    // Reads the grid's entries and not its cards, so it includes the rows that have no card
    // because they are off screen. Positions in the result are grid indexes.
    static QStringList listed_paths(const ui::dialogs::WallpaperGridView &grid)
    {
        QStringList paths;
        for (int i = 0; i < grid.count(); ++i)
            paths << grid.file_path(i);
        return paths;
    }

    // As a member it takes effect before SetUp() and lasts until the fixture is destroyed, so the
    // clean-up in TearDown() still runs under the mac profile.
    platform::ScopedProfile m_profile{platform::PlatformProfile::mac};
    QStringList m_system;
};

TEST_F(WsEditorUnlisted, TheGridShowsItsCardsWhenTheScanEndsWithTheChoiceMadeMeanwhile)
{
    // Opened with a colour, so no picture is chosen at first and any active card later must come
    // from the choice made below.
    RenameWorkspaceDialog dialog(QStringLiteral("Work"), QStringLiteral("briefcase"), QStringLiteral("#3B82F6"),
                                 nullptr, QStringLiteral("COLOR"), QStringLiteral("#0D0F18"));
    ui::dialogs::WallpaperGridView *grid = dialog.wallpaper_grid();
    EXPECT_EQ(grid->count(), 0) << "the list is scanned off the GUI thread";
    EXPECT_TRUE(dialog.wallpaper_cards().isEmpty());
    // The event is handed to the filter directly because its return value is what matters: false
    // means that the key was not swallowed and goes on to the scroll area.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(dialog.wp_scroll()->findChild<ui::dialogs::WallpaperArrowNavFilter *>()->eventFilter(
        dialog.wp_scroll(), &down))
        << "no card yet: the keys pass";

    // Chosen while the grid is still empty. There is no card to mark yet, so the dialog has to
    // remember the path and apply it when the list comes in.
    dialog._select_wallpaper_card(m_system.at(3), QStringLiteral("Scene 3"));
    ASSERT_TRUE(wait_for([&] { return grid->count() > 0; }));
    // A missing cache becomes an empty list, so the comparison of sizes fails with a message
    // instead of the test reading an absent value.
    const QList<platform::WallpaperEntry> known =
        platform::platform_class().class_built_in_wallpapers_cache().value_or(QList<platform::WallpaperEntry>{});
    EXPECT_EQ(grid->count(), known.size()) << "the platform kept the list it scanned";
    const QStringList paths = listed_paths(*grid);
    for (const QString &path : m_system)
        EXPECT_TRUE(paths.contains(path)) << path.toStdString();
    // Looked up by path, because the order of the list is the platform's own and it may hold more
    // than the five pictures made here.
    const int chosen = static_cast<int>(paths.indexOf(m_system.at(3)));
    EXPECT_EQ(grid->first_active(), chosen) << "the picture chosen while the list was on its way";
    ASSERT_NE(grid->card(0), nullptr) << "the rows on screen get their cards";
    EXPECT_FALSE(grid->card(0)->is_active());
    // Cards are made for the rows in view; the list may be longer than the number of card widgets.
    EXPECT_LE(dialog.wallpaper_cards().size(), 16) << "and only those";
    QTest::keyClick(dialog.wp_scroll(), Qt::Key_Right);
    EXPECT_EQ(grid->first_active(), chosen + 1) << "the arrows walk the list that arrived";

    // No waiting here: the list scanned for the first dialog is kept, so a new grid must be filled
    // already at construction.
    NewWorkspaceDialog second;
    EXPECT_EQ(second.wallpaper_grid()->count(), known.size()) << "a later grid has the list at once";
}

TEST_F(WsEditorUnlisted, ADialogClosedOrDestroyedBeforeTheListArrivesIsLeftAlone)
{
    // Two ways for a dialog to go while its list is being scanned: this one is rejected but stays
    // alive, the other is deleted outright.
    NewWorkspaceDialog closed;
    auto destroyed = std::make_unique<NewWorkspaceDialog>();
    closed.reject();
    destroyed.reset();
    ASSERT_TRUE(ui::_wait_for_built_in_wallpaper_scan(10000));
    // The end of the scan and the arrival of its list are separate steps. Only once the cache is
    // filled could a grid have been served, so the checks below would prove nothing earlier.
    ASSERT_TRUE(wait_for([] { return platform::platform_class().class_built_in_wallpapers_cache().has_value(); }));
    // Gives any remaining delivery the chance to reach the closed dialog before it is checked for
    // being empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.wallpaper_grid()->count(), 0);
    EXPECT_TRUE(closed.wallpaper_cards().isEmpty());
    EXPECT_EQ(closed.wallpaper_grid()->thumbnail_requests(), 0) << "no thumbnail was asked for";

    NewWorkspaceDialog later;
    // At least the five pictures, not exactly five. It also shows that the list was kept although
    // both dialogs that wanted it were gone.
    EXPECT_GE(later.wallpaper_grid()->count(), m_system.size());
}

// ---- the create dialog ---------------------------------------------------------

TEST_F(WsEditorDialogs, TheCreateDialogOpensOnTheFirstRowOfEachCatalogue)
{
    NewWorkspaceDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Virtual Workspace"));
    EXPECT_EQ(dialog.minimumSize(), QSize(580, 540));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.isModal());
    // Button ids are catalogue positions: 0 is the first icon, and with 26 buttons the last id is
    // 25.
    EXPECT_EQ(dialog.icon_group()->checkedId(), 0);
    EXPECT_EQ(dialog.icon_buttons().size(), 26);
    EXPECT_EQ(checked_count(dialog.color_buttons()), 1);
    EXPECT_TRUE(dialog.color_buttons().front()->isChecked());
    EXPECT_EQ(bordered_swatch(dialog), 0);
    EXPECT_EQ(dialog.bg_swatch_buttons().at(0)->toolTip(), QStringLiteral("Obsidian Midnight (#0D0F18)"));
    EXPECT_EQ(dialog.bg_status_lbl()->text(), QStringLiteral("Obsidian Midnight"));
    EXPECT_EQ(dialog.wallpaper_cards().size(), 6);
    for (auto *card : dialog.wallpaper_cards())
        EXPECT_FALSE(card->is_active());
    EXPECT_EQ(dialog.preview_text()->text(), QStringLiteral("Workspace Preview"));
    EXPECT_EQ(dialog.name_feedback_lbl()->text(), QStringLiteral("Enter a name for your workspace"));
    EXPECT_TRUE(dialog.name_input()->hasFocus());
    EXPECT_FALSE(dialog.btn_win_wp()->isVisible());
    // Showing a dialog does not end it. A result exists only after it has been accepted.
    EXPECT_EQ(dialog.get_result(), std::nullopt) << "never run";
}

TEST_F(WsEditorDialogs, ReturnAcceptsAFreeNameWithTheStartingChoice)
{
    NewWorkspaceDialog dialog;
    dialog.show();
    // The blanks around the name are typed on purpose: both the preview and the result must carry
    // the trimmed "Work".
    QTest::keyClicks(dialog.name_input(), QStringLiteral("  Work "));
    EXPECT_EQ(dialog.preview_text()->text(), QStringLiteral("Work"));
    QTest::keyClick(dialog.name_input(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Apart from the name, each value is the first entry of its catalogue, as nothing else was
    // touched before Return.
    EXPECT_EQ(dialog.get_result(),
              (WorkspaceEditorResult{QStringLiteral("Work"), QStringLiteral("desktop_layers"), QStringLiteral("#3B82F6"),
                                     QStringLiteral("COLOR"), QStringLiteral("#0D0F18")}));
}

TEST_F(WsEditorDialogs, ATakenNameIsRefusedWithTheWarningBoxAsPlainTextAndFocusReturns)
{
    NewWorkspaceDialog dialog;
    // Taken names are given in lower case. The typed " <b>WORK</b>" has to be trimmed and lowered
    // before it can match this entry.
    dialog.taken_names = {QStringLiteral("<b>work</b>")};
    dialog.show();
    // Waits for the window to be active and not just visible, since hasFocus() at the end is true
    // only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    PromptScript script;
    // The answer is scripted before the click, because the warning is asked from inside it.
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok));
    QTest::keyClicks(dialog.name_input(), QStringLiteral(" <b>WORK</b>"));
    EXPECT_EQ(dialog.name_feedback_lbl()->text(), QStringLiteral("\u26A0 A workspace named '<b>WORK</b>' already exists."));
    dialog.btn_create()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().front().title, QStringLiteral("Name in use"));
    // The expected text goes through the same conversion as the dialog's, so a name that looks
    // like markup must appear in the box as typed.
    EXPECT_EQ(script->asked().front().text, ui::plain_prompt_text(QStringLiteral(
                                                "A workspace named '<b>WORK</b>' already exists.\nPlease choose another name.")));
    EXPECT_TRUE(dialog.name_input()->hasFocus());
}

TEST_F(WsEditorDialogs, AnEmptyNameErrorLastsUntilTheNextKeyAndShowsNoBox)
{
    NewWorkspaceDialog dialog;
    dialog.show();
    PromptScript script; // any box would be a failure
    // Three blanks count as no name: the check works on the trimmed text.
    QTest::keyClicks(dialog.name_input(), QStringLiteral("   "));
    dialog.btn_create()->click();
    EXPECT_EQ(dialog.name_feedback_lbl()->text(), QStringLiteral("\u26A0 Please type a workspace name first."));
    // The amber colour marks the field itself, in addition to the message under it.
    EXPECT_TRUE(dialog.name_input()->styleSheet().contains(QStringLiteral("#F59E0B")));
    QTest::keyClick(dialog.name_input(), Qt::Key_A);
    // Typing a letter and deleting it leaves the same three blanks, yet the error is gone: it is
    // raised by the attempt to create and cleared by the next edit.
    QTest::keyClick(dialog.name_input(), Qt::Key_Backspace);
    EXPECT_EQ(dialog.name_feedback_lbl()->text(), QStringLiteral("Enter a name for your workspace"));
    EXPECT_TRUE(script->asked().isEmpty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// Runs the name check from inside an editor's construction: at the first
// child added once the name field and its hint exist but the submit button
// does not yet, with names that would put the field in an error state.
class EarlyNameCheck : public QObject
{
public:
    // The filter goes on the application because the editor does not exist yet; it is about to be
    // constructed.
    explicit EarlyNameCheck(QSet<QString> taken)
        : m_taken(std::move(taken))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EarlyNameCheck() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool ran = false;
    // The field's sheet and the hint are copied right after the early call, since the rest of the
    // construction goes on to change both.
    QString field_sheet;
    QString hint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ran || event->type() != QEvent::ChildAdded)
            return false;
        // While a constructor runs, an object reports the class being built at that point.
        // Children added by the QDialog part are therefore skipped, and the cast works from
        // WorkspaceEditorBase's own part on.
        auto *editor = qobject_cast<WorkspaceEditorBase *>(watched);
        // Relies on the three accessors giving null until their widget has been made. That picks
        // the moment between the hint label and the submit button.
        if (!editor || !editor->name_input() || !editor->name_feedback_lbl() || editor->submit_button())
            return false;
        // Set before the check is called, so that a child added by the check itself cannot start
        // it again.
        ran = true;
        editor->taken_names = m_taken;
        editor->_update_name_validation_ui(true);
        field_sheet = editor->name_input()->styleSheet();
        hint = editor->name_feedback_lbl()->text();
        // The event goes on to the editor as usual; its construction must not notice the filter.
        return false;
    }

private:
    QSet<QString> m_taken;
};

// The dialog is given as a function and not as an object, because it must be constructed while the
// event filter is already watching.
struct EarlyCheckRow
{
    const char *name;
    std::function<std::unique_ptr<WorkspaceEditorBase>()> make;
    QSet<QString> taken;
    const char *hint_once_built;
};

void PrintTo(const EarlyCheckRow &row, std::ostream *os)
{
    *os << row.name;
}

class EarlyCheck : public WsEditorWorld, public ::testing::WithParamInterface<EarlyCheckRow>
{
};

TEST_P(EarlyCheck, ACallBeforeTheButtonExistsChangesNothingAndTheBuiltDialogChecksAsUsual)
{
    // Declared before the filter, so the filter is destroyed first and does not see the dialog
    // being taken down.
    std::unique_ptr<WorkspaceEditorBase> dialog;
    EarlyNameCheck early(GetParam().taken);
    dialog = GetParam().make();
    // Guards the two checks below: their strings are empty from the start, so they would also pass
    // if the early call had never happened.
    ASSERT_TRUE(early.ran) << "the check was called while the dialog was being built";
    EXPECT_EQ(early.field_sheet, QString()) << "no amber or red field";
    EXPECT_EQ(early.hint, QString()) << "no hint yet";
    // The taken names set during the construction remain in the dialog, so the check at its end
    // has to report the conflict that the early one passed over.
    EXPECT_EQ(dialog->name_feedback_lbl()->text(), QString::fromUtf8(GetParam().hint_once_built));
}

// The two rows cover both kinds of error: no name at all, and " Work ", which becomes "work" when
// trimmed and lowered and so meets the taken name.
INSTANTIATE_TEST_SUITE_P(
    BothDialogs, EarlyCheck,
    ::testing::Values(EarlyCheckRow{"create_with_an_empty_name",
                                    [] { return std::unique_ptr<WorkspaceEditorBase>(new NewWorkspaceDialog); },
                                    {},
                                    "Enter a name for your workspace"},
                      EarlyCheckRow{"edit_with_its_name_taken",
                                    [] {
                                        return std::unique_ptr<WorkspaceEditorBase>(
                                            new RenameWorkspaceDialog(QStringLiteral(" Work ")));
                                    },
                                    {QStringLiteral("work")},
                                    "\u26A0 A workspace named 'Work' already exists."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WsEditorDialogs, AReclickedAccentStaysCheckedAndColoursTheChosenIconAndPill)
{
    NewWorkspaceDialog dialog;
    dialog.color_buttons().at(2)->click();
    EXPECT_EQ(dialog.selected_color(), QStringLiteral("#10B981"));
    dialog.color_buttons().at(2)->click(); // Qt unchecks it first
    EXPECT_TRUE(dialog.color_buttons().at(2)->isChecked());
    EXPECT_EQ(checked_count(dialog.color_buttons()), 1);
    // The first icon is the chosen one by default, so it is the one that has to take on the new
    // accent, together with the pill in the preview.
    EXPECT_TRUE(dialog.icon_buttons().front()->styleSheet().contains(QStringLiteral("2px solid #10B981")));
    EXPECT_TRUE(dialog.preview_card()->styleSheet().contains(QStringLiteral("border-bottom: 3px solid #10B981")));
    EXPECT_EQ(dialog.selected_wallpaper_type(), QStringLiteral("COLOR")) << "the accent leaves the background";
}

TEST_F(WsEditorDialogs, IconIdsOutsideTheCatalogueChangeNothing)
{
    NewWorkspaceDialog dialog;
    // 25 is the last valid id. Starting from a choice other than the default shows that a bad id
    // neither moves the selection nor resets it.
    dialog.icon_buttons().at(25)->click();
    EXPECT_EQ(dialog.selected_icon(), QStringLiteral("growth"));
    const QString sheet = dialog.icon_buttons().at(25)->styleSheet();
    // The values on either side of the valid range 0 to 25. -1 is also what QButtonGroup gives
    // when no button is checked.
    for (const int id : {-1, 26}) {
        dialog._on_icon_selected(id);
        EXPECT_EQ(dialog.selected_icon(), QStringLiteral("growth"));
        EXPECT_EQ(dialog.icon_buttons().at(25)->styleSheet(), sheet);
    }
}

TEST_F(WsEditorDialogs, APictureTakesTheFocusToTheGridAColourDoesNot)
{
    NewWorkspaceDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *card = dialog.wallpaper_cards().at(2);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(dialog.selected_wallpaper_type(), QStringLiteral("IMAGE"));
    // The selection holds the path with links resolved, so the card's own path is resolved before
    // the two are compared.
    EXPECT_EQ(dialog.selected_wallpaper_value(), QFileInfo(card->file_path()).canonicalFilePath());
    EXPECT_TRUE(card->is_active());
    // Picture and colour exclude each other: choosing the card must take the border off the colour
    // that was marked at opening.
    EXPECT_EQ(bordered_swatch(dialog), -1);
    EXPECT_TRUE(browse_is_active(dialog));
    EXPECT_EQ(dialog.bg_status_lbl()->text(), card->label_text());
    EXPECT_TRUE(dialog.wp_scroll()->hasFocus());

    QTest::keyClick(dialog.wp_scroll(), Qt::Key_Right);
    EXPECT_TRUE(dialog.wallpaper_cards().at(3)->is_active()) << "the arrow goes on from the clicked card";

    // Focus is moved away from the grid first; otherwise the last check could not tell whether the
    // colour click had left it alone.
    dialog.name_input()->setFocus();
    dialog.bg_swatch_buttons().at(1)->click();
    EXPECT_EQ(dialog.get_wallpaper(), std::make_pair(QStringLiteral("COLOR"), QStringLiteral("#1E293B")));
    EXPECT_EQ(bordered_swatch(dialog), 1);
    EXPECT_FALSE(browse_is_active(dialog));
    for (auto *each : dialog.wallpaper_cards())
        EXPECT_FALSE(each->is_active());
    EXPECT_TRUE(dialog.name_input()->hasFocus());
}

// Counts the style changes the watched widgets receive: each one re-polishes
// the widget, and a shown editor's rounded widgets are polished twice.
class StyleChangeCounter : public QObject
{
public:
    // One counter can watch several widgets and adds up their events, so a total of 0 speaks for
    // all of them at once.
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++m_count;
        // Returning false lets the change take effect in the widget; the counter only takes note.
        return false;
    }

private:
    int m_count = 0;
};

TEST_F(WsEditorDialogs, AStepFromPictureToPictureRestylesNoButtonAndAColourOnlyWhatChanged)
{
    NewWorkspaceDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The first step goes from a colour to a picture, which rightly restyles Browse and the marked
    // swatch. It is taken before the counting starts, so that only a step between two pictures is
    // measured.
    QTest::keyClick(dialog.wp_scroll(), Qt::Key_Right);
    ASSERT_TRUE(dialog.wallpaper_cards().at(0)->is_active());

    StyleChangeCounter unchanged;
    unchanged.watch(dialog.btn_browse_bg());
    unchanged.watch(dialog.btn_win_wp());
    unchanged.watch(dialog.preview_card());
    // The solid colours and the icons are joined into one list, so all of them are watched by the
    // same counter.
    for (QPushButton *button : dialog.bg_swatch_buttons() + dialog.icon_buttons())
        unchanged.watch(button);
    QTest::keyClick(dialog.wp_scroll(), Qt::Key_Right);
    EXPECT_TRUE(dialog.wallpaper_cards().at(1)->is_active());
    EXPECT_EQ(unchanged.count(), 0) << "the buttons, swatches and pill look as before the step";
    EXPECT_TRUE(browse_is_active(dialog));

    // A second counter, because the first must stay at 0 for the step while this one is expected
    // to rise.
    StyleChangeCounter chosen;
    chosen.watch(dialog.bg_swatch_buttons().at(2));
    dialog.bg_swatch_buttons().at(2)->click();
    EXPECT_GT(chosen.count(), 0) << "the chosen swatch gets its border";
    EXPECT_EQ(bordered_swatch(dialog), 2);
    EXPECT_FALSE(browse_is_active(dialog));
    // The second click finds the swatch already chosen. An update that only touches what changed
    // must not lose the border here.
    dialog.bg_swatch_buttons().at(2)->click();
    EXPECT_EQ(bordered_swatch(dialog), 2) << "a re-clicked swatch keeps its border";
}

TEST_F(WsEditorDialogs, CancelGivesNoResultButKeepsTheLastBackground)
{
    NewWorkspaceDialog dialog;
    // With a valid name in place, the missing result can only come from the cancel and not from a
    // failed name check.
    dialog.name_input()->setText(QStringLiteral("Studio"));
    dialog.bg_swatch_buttons().at(4)->click();
    dialog.reject();
    EXPECT_EQ(dialog.get_result(), std::nullopt);
    // The background is read separately from the result, and it is still the last choice after the
    // dialog was rejected.
    EXPECT_EQ(dialog.get_wallpaper(), std::make_pair(QStringLiteral("COLOR"), QStringLiteral("#064E3B")));
}

TEST_F(WsEditorDialogs, TheSystemWallpaperCountsByItsNameOrItsLabelNotAsAnOwnPicture)
{
    NewWorkspaceDialog dialog;
    // Both the file name and the label carry img31 here, in different case. Such a picture counts
    // as the system's, so btn_win_wp is marked and Browse is not.
    dialog._select_wallpaper_card(picture(QStringLiteral("IMG31.jpg")), QStringLiteral("Glow (img31)"));
    EXPECT_TRUE(dialog.btn_win_wp()->styleSheet().contains(QStringLiteral("#2563EB")));
    EXPECT_FALSE(browse_is_active(dialog));

    // An ordinary picture has to turn both buttons round, which also shows that the earlier mark
    // does not stay behind.
    dialog._select_wallpaper_card(picture(QStringLiteral("beach.jpg")), QStringLiteral("Beach"));
    EXPECT_FALSE(dialog.btn_win_wp()->styleSheet().contains(QStringLiteral("#2563EB")));
    EXPECT_TRUE(browse_is_active(dialog));

    // The system's picture, or the shipped one when the system names none.
    dialog._select_windows_wallpaper();
    EXPECT_EQ(dialog.selected_wallpaper_type(), QStringLiteral("IMAGE"));
    // Which file it is depends on the machine the test runs on, so only its presence is checked.
    EXPECT_FALSE(dialog.selected_wallpaper_value().isEmpty());
    EXPECT_EQ(dialog.selected_bg_label(), QStringLiteral("Windows Desktop Wallpaper"));
    EXPECT_TRUE(dialog.btn_win_wp()->styleSheet().contains(QStringLiteral("#2563EB")));
    EXPECT_FALSE(browse_is_active(dialog));
    // isHidden() is asked because this dialog was never shown: isVisible() would be false for any
    // of its buttons.
    EXPECT_TRUE(dialog.btn_win_wp()->isHidden()) << "the button itself is never shown";
}

// ---- Browse -----------------------------------------------------------------------

TEST_F(WsEditorDialogs, BrowseTakesARegularFileWithLinksResolvedAndCutsItsCaption)
{
    const QString real = picture(QStringLiteral("real/holiday_photo_2024.png"));
    // The link replaces the folder and not the file, so the whole path has to be resolved, not
    // just its last part.
    ASSERT_TRUE(QFile::link(QFileInfo(real).absolutePath(), QDir(dir()).filePath(QStringLiteral("linked"))));
    const QString through_link = QDir(dir()).filePath(QStringLiteral("linked/holiday_photo_2024.png"));
    NewWorkspaceDialog dialog;
    PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({through_link}));
    dialog.btn_browse_bg()->click();
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().front().title, QStringLiteral("Select Background Wallpaper Image"));
    EXPECT_EQ(dialog.selected_wallpaper_value(), QFileInfo(real).canonicalFilePath());
    EXPECT_EQ(dialog.selected_bg_label(), QStringLiteral("holiday_photo_...")) << "14 characters and three dots";
    EXPECT_TRUE(browse_is_active(dialog));
}

// One choice that Browse must turn down. The function gets the test's directory and returns the
// path to pick; an empty path stands for a cancelled file dialog.
struct RefusedPick
{
    const char *name;
    std::function<QString(const QString &dir)> make;
};

void PrintTo(const RefusedPick &row, std::ostream *os)
{
    *os << row.name;
}

class BrowseRefuses : public WsEditorWorld, public ::testing::WithParamInterface<RefusedPick>
{
};

TEST_P(BrowseRefuses, ChangesNothingAsACancelledChoice)
{
    const QString picked = GetParam().make(dir());
    NewWorkspaceDialog dialog;
    // Moves away from the default background first. If a refused choice reset the dialog to its
    // start instead of leaving it alone, swatch 0 would be marked and not 3.
    dialog.bg_swatch_buttons().at(3)->click();
    const auto before = dialog.get_wallpaper();
    const QString label = dialog.bg_status_lbl()->text();
    PromptScript script;
    script->expect(PromptKind::OpenFile, picked.isEmpty() ? PromptAnswer::cancel() : PromptAnswer::choose({picked}));
    dialog._browse_custom_bg();
    EXPECT_EQ(dialog.get_wallpaper(), before);
    EXPECT_EQ(dialog.bg_status_lbl()->text(), label);
    EXPECT_EQ(bordered_swatch(dialog), 3);
    // Refusing comes before loading: the preview must not even have been asked to open the path.
    EXPECT_EQ(dialog.preview_stage()->load_requests(), 0);
}

// The last four rows each fail to be a regular file in their own way. The device matters because
// reading /dev/zero never reaches an end.
INSTANTIATE_TEST_SUITE_P(
    Rows, BrowseRefuses,
    ::testing::Values(RefusedPick{"cancelled", [](const QString &) { return QString(); }},
                      RefusedPick{"missing", [](const QString &d) { return QDir(d).filePath(QStringLiteral("gone.png")); }},
                      RefusedPick{"folder", [](const QString &d) { return d; }},
                      RefusedPick{"named_pipe",
                                  [](const QString &d) {
                                      // The pipe has a picture's name, so a check of the ending
                                      // would let it through. Opening a pipe for reading can block
                                      // until somebody writes to it.
                                      const QString pipe = QDir(d).filePath(QStringLiteral("wallpaper.png"));
                                      // EXPECT and not ASSERT, since a fatal assertion needs a
                                      // function without a return value and this one returns the
                                      // path.
                                      EXPECT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
                                      return pipe;
                                  }},
                      RefusedPick{"device", [](const QString &) { return QStringLiteral("/dev/zero"); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WsEditorDialogs, ATextFileNamedPngIsTakenButPreviewedAsThePlainColour)
{
    const QString fake = QDir(dir()).filePath(QStringLiteral("notes.png"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
    // Closing writes the buffered bytes out, so the dialog finds the complete file when it reads
    // it.
    file.close();
    NewWorkspaceDialog dialog;
    PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({fake}));
    dialog._browse_custom_bg();
    // Browse looks at what kind of file it is and not at its content, so the choice stands
    // although nothing can be drawn from it.
    EXPECT_EQ(dialog.selected_wallpaper_type(), QStringLiteral("IMAGE"));
    // Loading goes on after the click. An empty pending path means that the attempt has ended, and
    // only then does a missing pixmap say that it failed.
    ASSERT_TRUE(wait_for([&] { return dialog.preview_stage()->pending_path().isEmpty(); }));
    EXPECT_FALSE(dialog.preview_stage()->pixmap().has_value());
}

// ---- the edit dialog ---------------------------------------------------------------

struct EditRow
{
    const char *name;
    // What the database would hand to the dialog. Fields that a row leaves out keep the defaults
    // of the struct, which is what the "defaults" row tests.
    ui::dialogs::WorkspaceEditValues stored;
    // The values expected back after saving without a change, already normalised.
    QString icon, color, type, value;
    int icon_button;   // -1: none checked
    int accent_swatch; // -1: none checked
    int solid_swatch;  // -1: none bordered
};

void PrintTo(const EditRow &row, std::ostream *os)
{
    *os << row.name;
}

class EditOpening : public WsEditorWorld, public ::testing::WithParamInterface<EditRow>
{
};

TEST_P(EditOpening, NormalisesTheStoredRecordAndSavesItUnchanged)
{
    const EditRow &row = GetParam();
    RenameWorkspaceDialog dialog(row.stored);
    EXPECT_EQ(dialog.icon_group()->checkedId(), row.icon_button);
    int accent = -1;
    // Goes through all swatches and keeps the last checked one; -1 remains if the stored accent is
    // not in the palette.
    for (int i = 0; i < dialog.color_buttons().size(); ++i)
        if (dialog.color_buttons().at(i)->isChecked())
            accent = i;
    EXPECT_EQ(accent, row.accent_swatch);
    EXPECT_EQ(bordered_swatch(dialog), row.solid_swatch);
    EXPECT_EQ(dialog.bg_status_lbl()->text(), QStringLiteral("Current Background"));
    // Accepted without any input, so whatever differs from the stored record was changed by the
    // opening alone.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_result(),
              (WorkspaceEditorResult{QStringLiteral("Work"), row.icon, row.color, row.type, row.value}));
}

// "10B981" lacks its hash and becomes the default blue, although a swatch has that colour. "
// Briefcase " is trimmed and lowered. "#4A90E2" and "chart" are kept though no button shows them.
// "#3b82f6" and "#1e293b" are kept as written and mark no swatch, as the comparison minds the
// case. An empty picture value becomes "#0D0F18" while the type stays IMAGE.
INSTANTIATE_TEST_SUITE_P(
    Rows, EditOpening,
    ::testing::Values(
        EditRow{"defaults", {QStringLiteral(" Work ")}, "desktop_layers", "#3B82F6", "COLOR", "#0D0F18", 0, 0, 0},
        EditRow{"colour_without_hash",
                {QStringLiteral("Work"), QStringLiteral("briefcase"), QStringLiteral("10B981")},
                "briefcase", "#3B82F6", "COLOR", "#0D0F18", 1, 0, 0},
        EditRow{"icon_word_with_blanks",
                {QStringLiteral("Work"), QStringLiteral(" Briefcase "), QStringLiteral("#10B981")},
                "briefcase", "#10B981", "COLOR", "#0D0F18", 1, 2, 0},
        EditRow{"empty_type_keeps_the_value",
                {QStringLiteral("Work"), QString(), QStringLiteral("#4A90E2"), QString(), QStringLiteral("#1E293B")},
                "desktop_layers", "#4A90E2", "COLOR", "#1E293B", 0, -1, 1},
        EditRow{"lower_case_default_blue",
                {QStringLiteral("Work"), QStringLiteral("chart"), QStringLiteral("#3b82f6"), QStringLiteral("COLOR"),
                 QStringLiteral("#1e293b")},
                "chart", "#3b82f6", "COLOR", "#1e293b", -1, -1, -1},
        EditRow{"picture_with_empty_value",
                {QStringLiteral("Work"), QStringLiteral("music"), QStringLiteral("#EC4899"), QStringLiteral("IMAGE"),
                 QString()},
                "music", "#EC4899", "IMAGE", "#0D0F18", 21, 5, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WsEditorDialogs, TheEditDialogOpensWithTheNameSelectedAndItsCheckAgainstNoNames)
{
    RenameWorkspaceDialog dialog(QStringLiteral(" Work "));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The title shows the stored name with its blanks; trimming applies to what is saved.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Workspace -  Work "));
    EXPECT_EQ(dialog.name_input()->selectedText(), QStringLiteral(" Work "));
    EXPECT_TRUE(dialog.btn_save()->styleSheet().contains(QStringLiteral("#2563EB"))) << "checked before any set";
    EXPECT_EQ(dialog.btn_save()->text(), QStringLiteral("Save Changes"));

    // The names arrive only after the dialog is built, so the check has to use the new set from
    // the next edit on.
    dialog.taken_names = {QStringLiteral("home")};
    QTest::keyClick(dialog.name_input(), Qt::Key_H);
    EXPECT_EQ(dialog.name_input()->text(), QStringLiteral("h")) << "the first key replaces the selection";
    // The field now holds "hOME", which matches "home" once lowered, while the message repeats it
    // as typed.
    QTest::keyClicks(dialog.name_input(), QStringLiteral("OME"));
    EXPECT_EQ(dialog.name_feedback_lbl()->text(), QStringLiteral("\u26A0 A workspace named 'hOME' already exists."));
    // Replacing the text counts as an edit and clears the warning; "work" is not among the taken
    // names either.
    dialog.name_input()->setText(QStringLiteral("WORK"));
    EXPECT_TRUE(dialog.name_feedback_lbl()->text().isEmpty()) << "its own name in another case";
}

TEST_F(WsEditorDialogs, AStoredProgramPictureMarksItsCardWhereverItLies)
{
    // The stored value names a picture of the program without saying where it lies on disk. The
    // card must still be found, here the one with index 4.
    RenameWorkspaceDialog dialog(QStringLiteral("Work"), QStringLiteral("folder"), QStringLiteral("#3B82F6"), nullptr,
                                 QStringLiteral("IMAGE"), QStringLiteral("builtin://KESTRUNE_PIC_4.png"));
    EXPECT_TRUE(dialog.wallpaper_cards().at(4)->is_active());
    EXPECT_EQ(dialog.wallpaper_grid()->first_active(), 4);
    EXPECT_TRUE(browse_is_active(dialog));
    EXPECT_EQ(dialog.wp_scroll()->verticalScrollBar()->value(), 0) << "the grid opens at its top";
    // Sent to the viewport and not to the scroll area itself: keys that arrive there have to move
    // the choice too, from card 4 to card 3.
    QTest::keyClick(dialog.wp_scroll()->viewport(), Qt::Key_Left);
    EXPECT_TRUE(dialog.wallpaper_cards().at(3)->is_active());
}

// ---- names and colours as text ----------------------------------------------------

TEST_F(WsEditorDialogs, NamesStayTextAndStoredColoursCannotAddStyleRules)
{
    const QString name = QStringLiteral("<img src=x>Boss & co");
    // Pasted into a style sheet as it is, this text would close the current rule at its brace and
    // begin another for all frames.
    const QString hostile = QStringLiteral("#FFF; } QFrame { background: url(/etc/passwd)");
    RenameWorkspaceDialog dialog(name, QStringLiteral("folder"), hostile);
    // The header is bold and therefore rich text, so the name has to be escaped in it. The labels
    // checked next are set to plain text and need no escaping.
    EXPECT_EQ(dialog.header_lbl()->text(),
              QStringLiteral("<b>Edit Workspace - &lt;img src=x&gt;Boss &amp; co</b>"));
    EXPECT_EQ(dialog.preview_text()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.name_feedback_lbl()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.bg_status_lbl()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(dialog.preview_card()->styleSheet().contains(QStringLiteral("passwd")));
    // A value that is not a plain colour is drawn as the default accent, so the pill keeps a valid
    // border.
    EXPECT_TRUE(dialog.preview_card()->styleSheet().contains(QStringLiteral("border-bottom: 3px solid #3B82F6;")));
    EXPECT_FALSE(dialog.icon_buttons().at(2)->styleSheet().contains(QStringLiteral("passwd")));
    dialog.accept();
    ASSERT_TRUE(dialog.get_result().has_value());
    EXPECT_EQ(dialog.get_result()->color, hostile) << "returned unchanged, only drawn in the default blue";
    EXPECT_EQ(dialog.get_result()->name, name);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test

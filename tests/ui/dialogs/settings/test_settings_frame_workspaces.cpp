// The workspace category of the settings window: the start-up choice, the
// order list with its move buttons and the start-up list that follows the
// order, over a real database.

#include "settings_frame_stage.h"

#include "support/shots.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/dialogs/settings/settings_dock_preview.h"
#include "ui/dialogs/settings/settings_order_rows.h"
#include "ui/icons/icons.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::DockSettingsDialog;

// Helpers over the stage for the workspace cases: seed() and keep_only() bring the database to a
// wanted number of workspaces before open(), and the static readers turn the dialog's list,
// start-up list and buttons into plain values that can be compared whole. The cases then move rows
// by button, by direct call or through the model, and check that both lists, the selection, the
// start-up choice and the unsaved-changes text agree.
class SettingsWorkspaces : public SettingsFrameStage
{
protected:
    // Adds workspaces after the stage's "Work" and "Home" until there are `total`.
    QList<qint64> seed(int total)
    {
        // Counting starts from the stage's two and not from the table, so seed(5) adds "Space 2"
        // to "Space 4", and workspaces a test created itself come on top. The ids are returned in
        // creation order. For a total of two or less nothing is created and the list is just these
        // two.
        QList<qint64> ids{m_work, m_home};
        for (int i = static_cast<int>(ids.size()); i < total; ++i)
            ids << *m_engine->create_workspace(QStringLiteral("Space %1").arg(i)).id;
        return ids;
    }

    // Only "Work" and "Home" are left when `total` is below two.
    void keep_only(int total)
    {
        // A total of 0 removes both, 1 removes "Home" and leaves "Work", and from 2 upwards the
        // list is empty and nothing is deleted.
        const QList<qint64> gone = total < 1 ? QList<qint64>{m_work, m_home}
                                   : total < 2 ? QList<qint64>{m_home}
                                               : QList<qint64>{};
        m_db->transaction([&](core::Connection &conn) {
            for (const qint64 id : gone)
                conn.execute(QStringLiteral("DELETE FROM workspaces WHERE id = ?"), {id});
        });
    }

    // The ids from top to bottom as the list shows them now, saved or not. Each item keeps its
    // workspace id under Qt::UserRole.
    static QList<qint64> list_ids(const DockSettingsDialog &d)
    {
        QList<qint64> ids;
        for (int row = 0; row < d.ws_order_list->count(); ++row)
            ids << d.ws_order_list->item(row)->data(Qt::UserRole).toLongLong();
        return ids;
    }

    // Same form as list_ids(), so the two can be compared directly. itemData() reads Qt::UserRole
    // unless told otherwise.
    static QList<qint64> combo_ids(const DockSettingsDialog &d)
    {
        QList<qint64> ids;
        for (int i = 0; i < d.combo_startup_ws->count(); ++i)
            ids << d.combo_startup_ws->itemData(i).toLongLong();
        return ids;
    }

    // In the order top, up, down, bottom, which the expected arrays in the tests follow.
    static std::array<bool, 4> buttons(const DockSettingsDialog &d)
    {
        return {d.btn_ws_top->isEnabled(), d.btn_ws_up->isEnabled(), d.btn_ws_down->isEnabled(),
                d.btn_ws_bottom->isEnabled()};
    }

    // Counts the start-up list's rebuilds: each one starts by clearing it.
    static std::shared_ptr<int> count_rebuilds(const DockSettingsDialog &d)
    {
        // Shared between both lambdas and the caller, so the counter lives as long as any of them,
        // even if the dialog outlasts the caller's copy.
        auto count = std::make_shared<int>(0);
        QAbstractItemModel *model = d.combo_startup_ws->model();
        // Clearing a filled combo box removes its rows in one step and gives one rowsRemoved. A
        // reset of the model is counted too, in case the list is emptied that way.
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, [count] { ++*count; });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [count] { ++*count; });
        return count;
    }
};

// ---- the move buttons -------------------------------------------------------------------

struct ButtonRow
{
    const char *name;
    int workspaces;
    // -1: no row selected.
    int selected;
    // Top, up, down, bottom, as buttons() returns them.
    std::array<bool, 4> want;
};

// Lets GoogleTest show the row's name in a failure in place of its bytes.
void PrintTo(const ButtonRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsWorkspaceButtons : public SettingsWorkspaces, public ::testing::WithParamInterface<ButtonRow>
{
};

TEST_P(SettingsWorkspaceButtons, FollowTheSelectedRow)
{
    const ButtonRow &row = GetParam();
    // Shrink first, then grow: for 3 this step does nothing and seed() adds one, while for 1 and 0
    // it deletes and seed() adds nothing.
    keep_only(row.workspaces);
    seed(row.workspaces);
    const auto dialog = open();
    ASSERT_EQ(dialog->ws_order_list->count(), row.workspaces);
    // Row 0 is not selected by hand, so those cases check the buttons exactly as the window opens,
    // with the first row already current where there is one.
    if (row.selected != 0)
        dialog->ws_order_list->setCurrentRow(row.selected);
    EXPECT_EQ(buttons(*dialog), row.want);
}

// A button is enabled only if it would move the row: the first row cannot go up, the last cannot
// go down, and a single row can do neither.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsWorkspaceButtons,
    ::testing::Values(ButtonRow{"first_of_three_at_open", 3, 0, {false, false, true, true}},
                      ButtonRow{"middle_of_three", 3, 1, {true, true, true, true}},
                      ButtonRow{"last_of_three", 3, 2, {true, true, false, false}},
                      ButtonRow{"nothing_selected", 3, -1, {false, false, false, false}},
                      ButtonRow{"single_workspace", 1, 0, {false, false, false, false}},
                      ButtonRow{"no_workspaces", 0, 0, {false, false, false, false}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsWorkspaces, MoveUpKeepsTheRowSelectedTheStartupChoiceAndMoveDownCleansAgain)
{
    const QList<qint64> ids = seed(5);
    set(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    set(QStringLiteral("startup_workspace_id"), QString::number(ids[3]));
    const auto dialog = open();
    // The chosen workspace stands at index 3, outside the two rows that change places below.
    ASSERT_EQ(dialog->combo_startup_ws->currentData().toLongLong(), ids[3]);
    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("All settings synced"));

    dialog->ws_order_list->setCurrentRow(2);
    dialog->btn_ws_up->click();
    // Row 2 moves above row 1, so the order 0 1 2 3 4 becomes 0 2 1 3 4, and the selection follows
    // the workspace to row 1.
    const QList<qint64> moved{ids[0], ids[2], ids[1], ids[3], ids[4]};
    EXPECT_EQ(list_ids(*dialog), moved);
    EXPECT_EQ(dialog->ws_order_list->currentRow(), 1);
    EXPECT_EQ(combo_ids(*dialog), moved);
    // The start-up list was rebuilt in the new order, so the choice has to be found again by its
    // id.
    EXPECT_EQ(dialog->combo_startup_ws->currentData().toLongLong(), ids[3]);
    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(buttons(*dialog), (std::array<bool, 4>{true, true, true, true}));

    dialog->btn_ws_down->click();
    EXPECT_EQ(list_ids(*dialog), ids);
    EXPECT_EQ(dialog->ws_order_list->currentRow(), 2);
    EXPECT_EQ(combo_ids(*dialog), ids);
    // The order is compared with the one at opening. Moving the row back therefore leaves nothing
    // to save, though two moves were made.
    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("All settings synced"));
}

TEST_F(SettingsWorkspaces, AnOrderChangeRebuildsTheLivePreview)
{
    seed(4);
    const auto dialog = open();
    ASSERT_NE(dialog->preview_bar, nullptr);
    // A QPointer turns null when its object is deleted, so it can be looked at after the rebuild
    // whether or not the old miniature still exists.
    const QPointer<ui::DockCapsuleFrame> before = dialog->preview_bar->capsule();
    ASSERT_NE(before, nullptr);
    dialog->ws_order_list->setCurrentRow(2);
    dialog->btn_ws_top->click();
    EXPECT_NE(dialog->preview_bar->capsule(), before.data());
    // Both endings are fine: the old miniature is already gone, or it waits for deletion but is
    // hidden.
    EXPECT_TRUE(!before || before->isHidden()) << "the old miniature is not painted beside the new one";
}

TEST_F(SettingsWorkspaces, TopAndBottomTakeTheRowToTheEnds)
{
    const QList<qint64> ids = seed(4);
    const auto dialog = open();
    dialog->ws_order_list->setCurrentRow(2);
    dialog->btn_ws_top->click();
    // Row 2 of 0 1 2 3 goes to the front and gives 2 0 1 3.
    EXPECT_EQ(list_ids(*dialog), (QList<qint64>{ids[2], ids[0], ids[1], ids[3]}));
    EXPECT_EQ(dialog->ws_order_list->currentRow(), 0);
    EXPECT_EQ(buttons(*dialog), (std::array<bool, 4>{false, false, true, true}));

    // No row is selected again in between: the selection followed the workspace to row 0, so this
    // press sends the same one to the end and gives 0 1 3 2.
    dialog->btn_ws_bottom->click();
    EXPECT_EQ(list_ids(*dialog), (QList<qint64>{ids[0], ids[1], ids[3], ids[2]}));
    EXPECT_EQ(dialog->ws_order_list->currentRow(), 3);
    EXPECT_EQ(buttons(*dialog), (std::array<bool, 4>{true, true, false, false}));
    // The start-up list had no choice of its own: it shows the new first row.
    EXPECT_EQ(combo_ids(*dialog), list_ids(*dialog));
    EXPECT_EQ(dialog->combo_startup_ws->currentIndex(), 0);
}

TEST_F(SettingsWorkspaces, AMoveToNowhereChangesNothingAndRunsNoHandler)
{
    const QList<qint64> ids = seed(3);
    const auto dialog = open();
    dialog->ws_order_list->setCurrentRow(1);
    // Attached after the selection, so only what the refused moves cause is counted.
    const auto rebuilds = count_rebuilds(*dialog);
    // With row 1 of three selected, 1 is its own place, and -1, 3 and 99 lie outside 0 to 2.
    for (const int target : {1, -1, 3, 99}) {
        dialog->_move_selected_workspace_to(target);
        EXPECT_EQ(list_ids(*dialog), ids) << target;
        EXPECT_EQ(dialog->ws_order_list->currentRow(), 1) << target;
    }
    dialog->ws_order_list->setCurrentRow(0);
    // One step up from row 0 would be -1; the step down from row 2 further on would be 3.
    dialog->_move_selected_workspace(-1);
    dialog->ws_order_list->setCurrentRow(2);
    dialog->_move_selected_workspace(1);
    // Without a selection the current row is -1, and one step down from it would be 0, which looks
    // like a valid target. The missing selection has to be noticed before the target is worked
    // out.
    dialog->ws_order_list->setCurrentRow(-1);
    dialog->_move_selected_workspace(1);
    dialog->_move_selected_workspace_to(0);
    EXPECT_EQ(list_ids(*dialog), ids);
    // The selection changes made above must not rebuild the start-up list either.
    EXPECT_EQ(*rebuilds, 0);
    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("All settings synced"));
}

TEST_F(SettingsWorkspaces, EachButtonMoveRebuildsTheStartupListOnce)
{
    seed(4);
    const auto dialog = open();
    dialog->ws_order_list->setCurrentRow(1);
    const auto rebuilds = count_rebuilds(*dialog);
    // From row 1 these presses lead to rows 2, 0, 3 and 2. Each one really moves the workspace, so
    // each must count.
    QPushButton *const presses[] = {dialog->btn_ws_down, dialog->btn_ws_top, dialog->btn_ws_bottom,
                                    dialog->btn_ws_up};
    int want = 0;
    for (QPushButton *press : presses) {
        press->click();
        // The running total has to be 1, 2, 3, 4. A move that triggered the handler twice, for
        // taking out and for putting back, would show up at the first press.
        EXPECT_EQ(*rebuilds, ++want) << press->text().toStdString();
    }
}

// A drop inside the list reaches the model as one move of a row, which is
// what an InternalMove drop asks of a list widget's model.
TEST_F(SettingsWorkspaces, AMovedRowKeepsTheStartupChoiceAndSaveStoresBoth)
{
    const QList<qint64> ids = seed(3);
    const auto dialog = open();
    dialog->rad_startup_specific->setChecked(true);
    // Picks ids[2], the workspace that is moved next, so its index has to change while the choice
    // stays.
    dialog->combo_startup_ws->setCurrentIndex(2);
    const auto rebuilds = count_rebuilds(*dialog);
    // Takes row 2 and places it before row 0, both under the root index, so 0 1 2 becomes 2 0 1.
    // No button handler is involved; the dialog has to react to the model itself.
    ASSERT_TRUE(dialog->ws_order_list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    EXPECT_EQ(*rebuilds, 1);
    const QList<qint64> moved{ids[2], ids[0], ids[1]};
    EXPECT_EQ(list_ids(*dialog), moved);
    EXPECT_EQ(combo_ids(*dialog), moved);
    // The chosen workspace now stands first. Had the old index 2 been kept, the choice would have
    // slipped to ids[1].
    EXPECT_EQ(dialog->combo_startup_ws->currentIndex(), 0);
    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));

    dialog->save_button()->click();
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_mode")), QStringLiteral("specific"));
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_id")), QString::number(ids[2]));
    // Read back through the engine and not from the dialog, so this shows what saving really
    // stored.
    QList<qint64> order;
    for (const core::Workspace &workspace : m_engine->list_workspaces())
        order << *workspace.id;
    EXPECT_EQ(order, moved);
}

// ---- the start-up choice ----------------------------------------------------------------

TEST_F(SettingsWorkspaces, AStoredIdWithBlanksSelectsItsEntryWhereverItStands)
{
    const QList<qint64> ids = seed(4);
    set(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    set(QStringLiteral("startup_workspace_id"), QStringLiteral("  %1 ").arg(ids[2]));
    const auto dialog = open();
    EXPECT_TRUE(dialog->rad_startup_specific->isChecked());
    EXPECT_FALSE(dialog->rad_startup_last->isChecked());
    EXPECT_TRUE(dialog->combo_startup_ws->isEnabled());
    // Index 2 is neither the first nor the last entry, so it can only come from matching the
    // stored id with its blanks removed.
    EXPECT_EQ(dialog->combo_startup_ws->currentIndex(), 2);
    EXPECT_EQ(dialog->combo_startup_ws->currentData().toLongLong(), ids[2]);
}

TEST_F(SettingsWorkspaces, ADeletedStartupWorkspaceOpensOnLastUsedShowingTheFirstEntry)
{
    const QList<qint64> ids = seed(3);
    set(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    set(QStringLiteral("startup_workspace_id"), QString::number(ids[1]));
    // Deleted after its id was stored, so the settings name a workspace that no longer exists when
    // the window opens.
    m_engine->delete_workspace(ids[1]);
    const auto dialog = open();
    EXPECT_TRUE(dialog->rad_startup_last->isChecked());
    EXPECT_FALSE(dialog->combo_startup_ws->isEnabled());
    EXPECT_EQ(dialog->combo_startup_ws->currentIndex(), 0);
    // ids[0] is merely what the disabled list displays; it is not a choice and must not be saved
    // as one.
    EXPECT_EQ(dialog->combo_startup_ws->currentData().toLongLong(), ids[0]);

    log_writes();
    dialog->save_button()->click();
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_mode")), QStringLiteral("last_used"));
    // The id of the deleted workspace must go along with the mode, so that the stored pair agrees
    // again.
    EXPECT_EQ(stored(QStringLiteral("startup_workspace_id")), QString());
}

TEST_F(SettingsWorkspaces, LastUsedDisablesTheListButKeepsItsEntry)
{
    seed(3);
    const auto dialog = open();
    dialog->rad_startup_specific->setChecked(true);
    EXPECT_TRUE(dialog->combo_startup_ws->isEnabled());
    dialog->combo_startup_ws->setCurrentIndex(1);
    // The two radio buttons exclude each other, so checking this one unchecks the other. The list
    // is only disabled and keeps index 1, which is there again when the user switches back.
    dialog->rad_startup_last->setChecked(true);
    EXPECT_FALSE(dialog->rad_startup_specific->isChecked());
    EXPECT_FALSE(dialog->combo_startup_ws->isEnabled());
    EXPECT_EQ(dialog->combo_startup_ws->currentIndex(), 1);
    dialog->rad_startup_specific->setChecked(true);
    EXPECT_TRUE(dialog->combo_startup_ws->isEnabled());
    EXPECT_EQ(dialog->combo_startup_ws->currentIndex(), 1);
}

TEST_F(SettingsWorkspaces, ResetToStandardPicksLastUsedAndLeavesOrderAndEntry)
{
    const QList<qint64> ids = seed(3);
    const auto dialog = open();
    dialog->rad_startup_specific->setChecked(true);
    dialog->combo_startup_ws->setCurrentIndex(2);
    dialog->ws_order_list->setCurrentRow(1);
    dialog->btn_ws_top->click();
    // The reset comes after a picked entry and an unsaved move. It must change the start-up mode
    // but leave both of these as they are.
    ASSERT_TRUE(dialog->_reset_settings_to_standard(false));
    EXPECT_TRUE(dialog->rad_startup_last->isChecked());
    EXPECT_FALSE(dialog->combo_startup_ws->isEnabled());
    EXPECT_EQ(dialog->combo_startup_ws->currentData().toLongLong(), ids[2]);
    // Row 1 was moved to the top before the reset, so 1 0 2 is the order that has to remain.
    EXPECT_EQ(list_ids(*dialog), (QList<qint64>{ids[1], ids[0], ids[2]}));
}

TEST_F(SettingsWorkspaces, TheWheelOverTheStartupListLeavesTheChoice)
{
    seed(4);
    const auto dialog = open();
    dialog->rad_startup_specific->setChecked(true);
    // Index 1 of four has a neighbour on each side, so a wheel step in either direction could
    // change it.
    dialog->combo_startup_ws->setCurrentIndex(1);
    // 120 is one notch of an ordinary wheel, sent once up and once down.
    for (const int delta : {120, -120}) {
        const QPointF at(10, 10);
        QWheelEvent wheel(at, dialog->combo_startup_ws->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dialog->combo_startup_ws, &wheel);
        // Qt hands an ignored wheel event on to the parent widget, so the page can scroll while
        // the pointer is over the list.
        EXPECT_FALSE(wheel.isAccepted()) << delta;
        EXPECT_EQ(dialog->combo_startup_ws->currentIndex(), 1) << delta;
    }
}

// ---- rows -------------------------------------------------------------------------------

TEST_F(SettingsWorkspaces, RowsCarryTheirIconAndColourWithTheDefaultsForEmptyOnes)
{
    // With the stage's workspaces gone, the two created here are rows 0 and 1.
    keep_only(0);
    const core::Workspace plain = m_engine->create_workspace(QStringLiteral("Plain"), QString(), QString(), QString());
    m_engine->create_workspace(QStringLiteral("Styled"), QString(), QStringLiteral("code"), QStringLiteral("#F59E0B"));
    const auto dialog = open();
    ASSERT_EQ(dialog->ws_order_list->count(), 2);
    struct Want
    {
        const char *icon;
        const char *colour;
    };
    // The first pair is what empty fields must turn into; the second is what was stored,
    // unchanged.
    const Want wants[] = {{"desktop_layers", "#60A5FA"}, {"code", "#F59E0B"}};
    for (int row = 0; row < 2; ++row) {
        const QListWidgetItem *item = dialog->ws_order_list->item(row);
        const QString icon = QString::fromLatin1(wants[row].icon);
        const QString colour = QString::fromLatin1(wants[row].colour);
        // Qt::UserRole holds the id, the next role the icon name and the one after it the colour.
        EXPECT_EQ(item->data(Qt::UserRole + 1).toString(), icon) << row;
        EXPECT_EQ(item->data(Qt::UserRole + 2).toString(), colour) << row;
        EXPECT_EQ(item->sizeHint(), QSize(0, 28)) << row;
        // Equal cache keys mean the same shared icon and not merely a similar one. The comparison
        // relies on render_svg_icon() returning one cached icon for equal name, colour and size,
        // so both lists must ask for size 15.
        const qint64 want_icon = ui::render_svg_icon(icon, colour, 15).cacheKey();
        EXPECT_EQ(item->icon().cacheKey(), want_icon) << row;
        EXPECT_EQ(dialog->combo_startup_ws->itemIcon(row).cacheKey(), want_icon) << row;
        EXPECT_EQ(dialog->combo_startup_ws->itemText(row), item->text()) << row;
    }
    EXPECT_EQ(*plain.id, dialog->ws_order_list->item(0)->data(Qt::UserRole).toLongLong());
}

TEST_F(SettingsWorkspaces, TheStartupPopupMeasuresALongNameOnItsOwnAndEveryEntryOneRowHigh)
{
    // Forty wide letters make this entry far wider than the short names around it.
    const QString long_name = QStringLiteral("A workspace with a rather long name for the start-up list %1")
                                  .arg(QString(40, QLatin1Char('W')));
    m_engine->create_workspace(long_name);
    // Adds four to "Work", "Home" and the long one, so seven entries are in the pop-up.
    seed(6);
    const auto dialog = open();
    dialog->show();
    dialog->_select_category(QStringLiteral("workspaces"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The list is enabled only with this choice, and its pop-up is opened as a user would find it.
    dialog->rad_startup_specific->setChecked(true);
    dialog->combo_startup_ws->showPopup();
    QAbstractItemView *popup = dialog->combo_startup_ws->view();
    // The pop-up is a window of its own; the row rectangles are read only once it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
    const int row = dialog->combo_startup_ws->findText(long_name);
    ASSERT_GE(row, 0);
    const QRect rect = popup->visualRect(popup->model()->index(row, 0));
    const int text_width = popup->fontMetrics().horizontalAdvance(long_name);
    // Measured on its own: its row is as wide as its text, even where the
    // screen keeps the pop-up narrower.
    EXPECT_GE(rect.width(), text_width);
    // The first entry has a short name and serves as the measure: the long name must not wrap or
    // make its row taller.
    const int height = popup->visualRect(popup->model()->index(0, 0)).height();
    EXPECT_EQ(rect.height(), height);
    EXPECT_GE(height, 15);
    dialog->combo_startup_ws->hidePopup();
}

struct HeightRow
{
    // Also used as the test's name, so each number may stand only once in the list of rows.
    int workspaces;
    int want;
};

void PrintTo(const HeightRow &row, std::ostream *os)
{
    *os << row.workspaces << " workspaces";
}

class SettingsWorkspaceHeights : public SettingsWorkspaces, public ::testing::WithParamInterface<HeightRow>
{
};

TEST_P(SettingsWorkspaceHeights, RoomForFourToTenRows)
{
    keep_only(GetParam().workspaces);
    seed(GetParam().workspaces);
    const auto dialog = open();
    // Height, minimum and maximum are all the same, so the layout can neither stretch nor squeeze
    // the list.
    EXPECT_EQ(dialog->ws_order_list->height(), GetParam().want);
    EXPECT_EQ(dialog->ws_order_list->minimumHeight(), GetParam().want);
    EXPECT_EQ(dialog->ws_order_list->maximumHeight(), GetParam().want);
}

// The heights follow 28 pixels a row plus 10, for at least four and at most ten rows: 4 give 122,
// 7 give 206 and 10 give 290. With 0 or 2 workspaces the list keeps the room of four, and with 12
// it scrolls within the room of ten.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsWorkspaceHeights,
                         ::testing::Values(HeightRow{0, 122}, HeightRow{2, 122}, HeightRow{4, 122},
                                           HeightRow{7, 206}, HeightRow{10, 290}, HeightRow{12, 290}),
                         [](const auto &info) { return std::to_string(info.param.workspaces); });

// The card keeps to its content's height: a short list is not pushed down
// from the buttons by spare height of the card column.
TEST_P(SettingsWorkspaceHeights, TheListStandsLevelWithTheButtonsAndTheCardEndsBelowIt)
{
    keep_only(GetParam().workspaces);
    seed(GetParam().workspaces);
    const auto dialog = open();
    dialog->show();
    dialog->resize(980, 680);
    dialog->_select_category(QStringLiteral("workspaces"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Layout changes arrive as posted events that can post more of their kind, so one turn may not
    // be enough to settle the geometry.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    const QWidget *card = dialog->ws_order_list->parentWidget();
    EXPECT_EQ(dialog->ws_order_list->y(), dialog->btn_ws_top->y());
    // heightForWidth() is -1 for a widget whose height does not depend on its width; the maximum
    // then falls back to the minimum size hint.
    EXPECT_LE(card->height(), std::max(card->heightForWidth(card->width()), card->minimumSizeHint().height()));
}

TEST_F(SettingsWorkspaces, TheMoveButtonsShareOneWidthOfAtLeast118)
{
    const auto dialog = open();
    // Taken from one button as the measure for all four, each of which must have it as its minimum
    // and its maximum.
    const int width = dialog->btn_ws_top->width();
    EXPECT_GE(width, 118);
    for (QPushButton *button : {dialog->btn_ws_top, dialog->btn_ws_up, dialog->btn_ws_down, dialog->btn_ws_bottom}) {
        EXPECT_EQ(button->minimumWidth(), width);
        EXPECT_EQ(button->maximumWidth(), width);
        EXPECT_EQ(button->height(), 27);
        // The shared width has to hold the widest text, so none of the four is cut off.
        EXPECT_GE(width, button->sizeHint().width());
        EXPECT_EQ(button->objectName(), QStringLiteral("stOrderBtn"));
        EXPECT_TRUE(button->toolTip().isEmpty());
    }
    EXPECT_EQ(dialog->btn_ws_top->text(), QStringLiteral("\u2912 Move to Top"));
    EXPECT_EQ(dialog->btn_ws_bottom->text(), QStringLiteral("\u2913 Move to Bottom"));
}

TEST_F(SettingsWorkspaces, TwoThousandWorkspacesArePaintedByOneDelegateWithoutRowWidgets)
{
    // Together with "Work" and "Home" these make 2000. Written straight to the table in one
    // transaction, which avoids a separate commit for each row.
    m_db->transaction([](core::Connection &conn) {
        for (int i = 0; i < 1998; ++i)
            conn.execute(QStringLiteral("INSERT INTO workspaces (name, display_order) VALUES (?, ?)"),
                         {QStringLiteral("Bulk %1").arg(i), 100 + i});
    });
    const auto dialog = open();
    dialog->show();
    dialog->_select_category(QStringLiteral("workspaces"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QListWidget *list = dialog->ws_order_list;
    ASSERT_EQ(list->count(), 2000);
    EXPECT_EQ(dialog->combo_startup_ws->count(), 2000);
    auto *delegate = qobject_cast<ui::dialogs::_WorkspaceOrderItemDelegate *>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Counted before scrolling. The same number afterwards shows that bringing other rows into
    // view creates no widgets.
    const int children_before = static_cast<int>(list->findChildren<QWidget *>().size());
    list->scrollToBottom();
    QCoreApplication::processEvents();
    for (int row = 0; row < list->count(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        // An assertion stops at the first wrong row, where an expectation could report up to 2000
        // failures.
        ASSERT_EQ(list->itemDelegateForIndex(index), delegate) << row;
        ASSERT_EQ(list->indexWidget(index), nullptr) << row;
    }
    EXPECT_EQ(list->findChildren<QWidget *>().size(), children_before);
    // A list with a widget for each row would be far above this; what is left are the view's own
    // parts, such as its viewport and scroll bars.
    EXPECT_LT(children_before, 20);
    EXPECT_EQ(list->findChildren<ui::dialogs::_WorkspaceOrderItemDelegate *>().size(), 1);
    EXPECT_EQ(list->height(), 290);
}

TEST_F(SettingsWorkspaces, ShotsWithTwelveWorkspaces)
{
    seed(12);
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        // Set before open(), so the dialog is built in this theme from the start.
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        const auto dialog = open();
        dialog->show();
        dialog->resize(980, 680);
        dialog->_select_category(QStringLiteral("workspaces"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // A middle row shows the selection and has all four buttons enabled in the picture.
        dialog->ws_order_list->setCurrentRow(2);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(dialog->ws_order_list->height(), 290) << theme;
        save_shot(dialog->grab().toImage(), QStringLiteral("settings_workspaces_12_%1").arg(QLatin1String(theme)));
        // The card as the window paints it: its fill is translucent.
        const QWidget *card = dialog->ws_order_list->parentWidget();
        // Cut out of the whole window at the card's position, which mapTo() gives in window
        // coordinates. Grabbing the card alone would leave out what lies behind it.
        save_shot(dialog->grab(QRect(card->mapTo(dialog.get(), QPoint()), card->size())).toImage(),
                  QStringLiteral("settings_workspace_order_12_%1").arg(QLatin1String(theme)));
    }
    // The active theme is shared by the whole process, so it is set back for the tests that run
    // later.
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test

// The chooser of predefined workspaces over a real database: its cards,
// ticks and badges, the selection buttons, the removal question (scripted
// through the prompts) and how it ends.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/workspace/workspace_presets.h"
#include "support/prompts/modal_box_hand.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"
#include "ui/dialogs/workspace/workspace_presets_dialog.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"
#include "ui/widgets/wrapped_text_label.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::WorkspacePresetsDialog;

// Every test gets a fresh database file and an engine on it. The dialog is given the same
// DatabaseManager, so it reads what the helpers write through the engine, and what an apply
// changes shows up in names() and configured().
class PresetsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory comes first because the database path is built from it. The recorded file
        // paths of add_user_files() point into it too.
        m_dir = test::makeTempDir(QStringLiteral("presets_dialog"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
    }

    // Compares the exact name, case included, so after a rename the new spelling has to be passed.
    // A miss records a failure without ending the test and returns -1, so the caller goes on with
    // an id that belongs to no listed workspace.
    qint64 id_of(const QString &name) const
    {
        for (const core::Workspace &workspace : m_engine->list_workspaces()) {
            if (workspace.name == name)
                return *workspace.id;
        }
        ADD_FAILURE() << "no workspace " << name.toStdString();
        return -1;
    }

    // Only records desktop items; this helper writes no file to disk. Names and paths restart at
    // f0 on each call, so two workspaces may hold items with the same path.
    void add_user_files(const QString &workspace, int count)
    {
        for (int i = 0; i < count; ++i)
            m_engine->add_desktop_item(id_of(workspace), QStringLiteral("FILE"), QStringLiteral("f%1").arg(i),
                                       m_dir + QStringLiteral("/f%1.txt").arg(i));
    }

    // The new names go in before the standard ones go out, so with a non-empty list the database
    // is not left without a workspace in between. A standard name that is also in the list is not
    // deleted.
    void replace_workspaces(const QStringList &names)
    {
        for (const QString &name : names)
            m_engine->create_workspace(name);
        for (const char *standard : {"Work", "Project", "Media", "Personal", "AI & Tools"}) {
            if (!names.contains(QString::fromUtf8(standard)))
                m_engine->delete_workspace(id_of(QString::fromUtf8(standard)));
        }
    }

    static QStringList ticked(const WorkspacePresetsDialog &dialog) { return dialog.get_selected_names(); }

    // The key is the preset's plain name, not the text of the box, which doubles an ampersand. An
    // unknown name gives nullptr, and the tests use the result unchecked, so they may only pass
    // names from the preset table.
    static QCheckBox *box(const WorkspacePresetsDialog &dialog, const QString &name)
    {
        for (const auto &[key, check] : dialog.checkboxes()) {
            if (key == name)
                return check;
        }
        return nullptr;
    }

    // The badge text on a preset's card, empty without one, once the
    // dialog's worker has counted the workspaces.
    static QString badge(const WorkspacePresetsDialog &dialog, const QString &name)
    {
        // Waiting changes nothing the test looks at: it only lets the
        // queued counts arrive.
        if (!dialog.counts_shown()) {
            // The cast is needed because many tests hold the dialog as const while the wait is a
            // non-const call. A timeout is recorded as a failure here, and the lookup below then
            // runs on a card that may have no badge yet.
            EXPECT_TRUE(const_cast<WorkspacePresetsDialog &>(dialog).wait_for_counts(30000));
        }
        // The box is a direct child of its card, so its parent is the card, and the search below
        // it cannot pick up another card's badge.
        QWidget *card = box(dialog, name)->parentWidget();
        const auto *label = card->findChild<QLabel *>(QStringLiteral("presetBadge"));
        // A card without a badge has no such label at all; it is reported as an empty string so
        // that tests can compare texts without a null check.
        return label ? label->text() : QString();
    }

    // Applies as the Apply button does and turns the event loop until the
    // worker's answers have been taken.
    static void apply(WorkspacePresetsDialog &dialog)
    {
        // QSignalSpy::wait() counts only signals that come while it waits. The helper therefore
        // relies on apply_finished arriving through the event loop after _on_apply() has returned;
        // an emission inside the call would let the wait time out.
        QSignalSpy ended(&dialog, &WorkspacePresetsDialog::apply_finished);
        dialog._on_apply();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // own expectations still run afterwards.
        ASSERT_TRUE(ended.wait(30000));
    }

    // Keeps the order in which the engine lists the workspaces. Tests that compare the whole list
    // therefore check that order as well.
    QStringList names() const
    {
        QStringList out;
        for (const core::Workspace &workspace : m_engine->list_workspaces())
            out << workspace.name;
        return out;
    }

    // Gives std::nullopt as long as the setting has never been stored, which lets a test tell "no
    // choice recorded" from a stored "true".
    std::optional<QString> configured() const
    {
        return m_db->get_setting(QString::fromLatin1(core::WORKSPACE_PRESETS_CONFIGURED));
    }

    // The order counts: it is compared as a list with the ticked names, which come in the order of
    // the preset table. The same five names are spelled out again in replace_workspaces().
    const QStringList kStandard{QStringLiteral("Work"), QStringLiteral("Project"), QStringLiteral("Media"),
                                QStringLiteral("Personal"), QStringLiteral("AI & Tools")};

    // Members are destroyed in reverse order, so the engine goes before this fixture's hold on the
    // database it works on.
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
};

TEST_F(PresetsDialog, TheDefaultWorkspacesAreTickedByNameAndShownOnTheDock)
{
    const WorkspacePresetsDialog dialog(m_db);
    EXPECT_EQ(dialog.size(), QSize(620, 540));
    EXPECT_EQ(dialog.minimumSize(), QSize(520, 440));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_EQ(dialog.checkboxes().size(), 12);
    EXPECT_EQ(ticked(dialog), kStandard);
    // The first badge() call waits for the worker's counts; the later rounds find them shown and
    // read the cards directly. Ticked cards must say "On Dock" and the other seven must have no
    // badge.
    for (const auto &[name, check] : dialog.checkboxes())
        EXPECT_EQ(badge(dialog, name), kStandard.contains(name) ? QStringLiteral("On Dock") : QString()) << name.toStdString();
    // Qt takes a single ampersand in a button's text as the mark of a shortcut key, so the box
    // must hold two of them to show one.
    EXPECT_EQ(box(dialog, QStringLiteral("AI & Tools"))->text(), QStringLiteral("AI && Tools"));
}

TEST_F(PresetsDialog, WithoutAnyWorkspaceTheStandardFlagsTick)
{
    // The table is emptied directly in SQL, before the dialog is built. With no name left to
    // match, the ticks have to come from the presets' own standard flags.
    m_db->transaction([](core::Connection &conn) { return conn.execute(QStringLiteral("DELETE FROM workspaces")); });
    const WorkspacePresetsDialog dialog(m_db);
    EXPECT_EQ(ticked(dialog), kStandard);
    // A tick alone earns no badge: five boxes are ticked here, yet no workspace exists that could
    // be on the dock or hold items.
    for (const auto &[name, check] : dialog.checkboxes())
        EXPECT_EQ(badge(dialog, name), QString());
}

TEST_F(PresetsDialog, OnlyOtherNamesLeaveEveryBoxUnticked)
{
    // "Workshop" begins with "Work" and must not count as a match for it. Since workspaces do
    // exist, the standard flags used for an empty table must not apply either.
    replace_workspaces({QStringLiteral("Clients"), QStringLiteral("Workshop")});
    const WorkspacePresetsDialog dialog(m_db);
    EXPECT_EQ(ticked(dialog), QStringList());
}

TEST_F(PresetsDialog, BadgesCountTheUsersItemsWithoutASingularForm)
{
    // The preset is named "Work", so both its tick and its badge below depend on a match that
    // ignores case.
    m_engine->rename_workspace(id_of(QStringLiteral("Work")), QStringLiteral("WORK"));
    // The helper looks names up with their case, hence the new spelling here although the preset's
    // box is still found as "Work".
    add_user_files(QStringLiteral("WORK"), 1);
    add_user_files(QStringLiteral("Media"), 12);
    const WorkspacePresetsDialog dialog(m_db);
    EXPECT_TRUE(box(dialog, QStringLiteral("Work"))->isChecked());
    // The badge uses one fixed plural form, unlike the removal question, which writes "1 user
    // item" for a single one.
    EXPECT_EQ(badge(dialog, QStringLiteral("Work")), QStringLiteral("1 items"));
    EXPECT_EQ(badge(dialog, QStringLiteral("Media")), QStringLiteral("12 items"));
}

TEST_F(PresetsDialog, TheCountsArriveFromTheWorkerAfterTheWindowIsBuilt)
{
    add_user_files(QStringLiteral("Media"), 3);
    WorkspacePresetsDialog dialog(m_db);
    // Connecting after the construction loses nothing, because the counts are delivered by the
    // event loop and it has not run since.
    QSignalSpy ready(&dialog, &WorkspacePresetsDialog::counts_ready);
    // The counts come by a queued call: none is shown before the event loop runs.
    EXPECT_FALSE(dialog.counts_shown());
    EXPECT_TRUE(dialog.findChildren<QLabel *>(QStringLiteral("presetBadge")).isEmpty());
    // The wait turns the event loop, which is what lets the queued counts in and creates the
    // badges.
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_TRUE(dialog.counts_shown());
    EXPECT_EQ(badge(dialog, QStringLiteral("Media")), QStringLiteral("3 items"));
    // Five badges for twelve cards: only presets with a workspace get one, "3 items" for Media and
    // "On Dock" for the four empty ones.
    EXPECT_EQ(dialog.findChildren<QLabel *>(QStringLiteral("presetBadge")).size(), kStandard.size());
    // Waiting again once the counts are shown, and then sending whatever is still queued, must not
    // deliver them a second time. A repeat would raise the signal count to 2.
    ASSERT_TRUE(dialog.wait_for_counts(30000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ready.count(), 1) << "each badge is made once";
}

TEST_F(PresetsDialog, ADialogClosedWhileItCountsGoesWithoutItsCounts)
{
    // The many items give the worker something to count while the dialog is deleted. The
    // expectations do not depend on that timing: even a finished count has not been delivered, as
    // no event loop has run.
    add_user_files(QStringLiteral("Media"), 400);
    auto *dialog = new WorkspacePresetsDialog(m_db);
    QSignalSpy ready(dialog, &WorkspacePresetsDialog::counts_ready);
    delete dialog; // joins the count
    // A call still queued for the deleted dialog would be delivered here. The spy is an object of
    // its own and can still be read after its sender is gone.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ready.count(), 0);
    // The database is still usable by the next dialog.
    const WorkspacePresetsDialog next(m_db);
    EXPECT_EQ(badge(next, QStringLiteral("Media")), QStringLiteral("400 items"));
}

TEST_F(PresetsDialog, TheCardsFillTwoColumnsInTableOrder)
{
    const WorkspacePresetsDialog dialog(m_db);
    // Climbs from the box to its card and from there to the widget that holds all cards. The cast
    // gives null if that widget's layout is not a grid, which the next line turns into a clear
    // failure.
    const auto *grid = qobject_cast<QGridLayout *>(box(dialog, QStringLiteral("Work"))->parentWidget()->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    // Gives the row and column of the card at a table index. getItemPosition() also reports the
    // row and column spans, which are fetched but not compared.
    const auto place = [&](int index) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(dialog.checkboxes().at(index).second->parentWidget()), &row, &column, &rows,
                              &columns);
        return std::make_pair(row, column);
    };
    // With two columns, index i belongs in row i / 2 and column i % 2: index 2 starts the second
    // row at (1, 0), and the last card, 11, ends the sixth at (5, 1).
    EXPECT_EQ(place(2), std::make_pair(1, 0));
    EXPECT_EQ(place(10), std::make_pair(5, 0));
    EXPECT_EQ(place(11), std::make_pair(5, 1));
}

TEST_F(PresetsDialog, TheCardsTakeTheirLookFromOneSharedSheet)
{
    add_user_files(QStringLiteral("Media"), 2);
    const WorkspacePresetsDialog dialog(m_db);
    // Waits for the badges as a side effect, so the walk below covers the badge labels as well as
    // the widgets made at construction.
    ASSERT_EQ(badge(dialog, QStringLiteral("Media")), QStringLiteral("2 items"));
    for (const auto &[name, check] : dialog.checkboxes()) {
        QWidget *card = check->parentWidget();
        // An empty sheet on the card and on everything inside it means that their styling can only
        // be inherited from a widget further up.
        EXPECT_TRUE(card->styleSheet().isEmpty()) << name.toStdString();
        for (const QWidget *child : card->findChildren<QWidget *>())
            EXPECT_TRUE(child->styleSheet().isEmpty()) << name.toStdString();
    }
    // Each badge kind keeps its own colours.
    struct Row
    {
        const char *workspace;
        const char *text_colour;
    };
    // Media holds two items and gets the count badge; Work holds none and gets "On Dock". One row
    // for each kind is enough to see that the shared sheet tells them apart.
    for (const Row &row : {Row{"Media", "#FBBF24"}, Row{"Work", "#34D399"}}) {
        auto *label = box(dialog, QString::fromLatin1(row.workspace))
                          ->parentWidget()
                          ->findChild<QLabel *>(QStringLiteral("presetBadge"));
        ASSERT_NE(label, nullptr) << row.workspace;
        // The dialog is never shown, so nothing has polished the label yet. The sheet's colour
        // reaches the palette only with that step.
        label->ensurePolished();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(QString::fromLatin1(row.text_colour)))
            << row.workspace;
    }
}

// The tick is painted by the box itself: it must follow the box's state
// through every way the ticks change.
TEST_F(PresetsDialog, OnlyTickedBoxesShowTheTick)
{
    WorkspacePresetsDialog dialog(m_db);
    // Counts the nearly white pixels inside the box's indicator. It looks at what is painted, not
    // at isChecked(), so a tick that fails to follow the state is noticed.
    const auto tick_pixels = [](QCheckBox *check) {
        QStyleOptionButton option;
        option.initFrom(check);
        // initFrom() copies the general widget state but not whether a check box is on, so that
        // flag is added by hand before the style is asked for the indicator's place.
        option.state |= check->isChecked() ? QStyle::State_On : QStyle::State_Off;
        const QRect indicator = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        // grab() renders the widget into a pixmap even though the dialog has never been shown.
        const QImage image = check->grab().toImage();
        int white = 0;
        // QRect::bottom() and right() are the last row and column inside the rectangle, so both
        // loops include them.
        for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
            for (int x = indicator.left(); x <= indicator.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // All three channels must exceed 230: (255, 255, 255) counts, while a pale tint
                // such as (240, 240, 200) does not.
                white += pixel.red() > 230 && pixel.green() > 230 && pixel.blue() > 230 ? 1 : 0;
            }
        }
        return white;
    };
    // A ticked box needs more than four white pixels and an unticked one must have none at all, so
    // a leftover tick fails as surely as a missing one. The text passed in names the step in the
    // failure message.
    const auto expect_ticks = [&](const char *when) {
        for (const auto &[name, check] : dialog.checkboxes()) {
            if (check->isChecked()) {
                EXPECT_GT(tick_pixels(check), 4) << when << ": " << name.toStdString();
            } else {
                EXPECT_EQ(tick_pixels(check), 0) << when << ": " << name.toStdString();
            }
        }
    };
    expect_ticks("as opened");
    dialog.select_all();
    expect_ticks("all");
    dialog.select_none();
    expect_ticks("none");
    // Gaming is not among the standard presets, so its box was unticked at opening. Ticking it
    // directly checks the path that does not go through the selection buttons.
    box(dialog, QStringLiteral("Gaming"))->setChecked(true);
    expect_ticks("one");
    // Disabled while an apply would run, a ticked box keeps its tick.
    box(dialog, QStringLiteral("Gaming"))->setEnabled(false);
    EXPECT_GT(tick_pixels(box(dialog, QStringLiteral("Gaming"))), 4);
}

// The card paints its description in the place a wrapped label of the
// card's font would take, and follows the card's font when it changes.
TEST_F(PresetsDialog, ADescriptionTakesTheSizeOfAWrappedLabelInTheCardsFont)
{
    const WorkspacePresetsDialog dialog(m_db);
    QWidget *card = box(dialog, QStringLiteral("Study"))->parentWidget();
    // The card is not shown, so its style is applied by hand; otherwise its font could still
    // change between the two measurements below.
    card->ensurePolished();
    QLayoutItem *description = card->layout()->itemAt(1);
    ASSERT_NE(description, nullptr);
    // A layout item without a widget is one the card lays out and paints itself. Were it a child
    // label, the comparison below would only compare a label with a label.
    ASSERT_EQ(description->widget(), nullptr) << "painted, not a child widget";
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Courses, research papers & study notes"));
    // 0 stands for the font the card already has; 22 sets a new pixel size on a copy of it, so
    // that family and weight stay the same.
    for (const int pixels : {0, 22}) {
        if (pixels) {
            QFont font = card->font();
            font.setPixelSize(pixels);
            card->setFont(font);
        }
        // The reference label is built anew for each font. It takes its text from the accessible
        // description, so both sides measure the same words.
        QLabel plain(card->accessibleDescription());
        plain.setWordWrap(true);
        plain.setFont(card->font());
        SCOPED_TRACE(pixels);
        EXPECT_EQ(description->sizeHint(), plain.sizeHint());
        EXPECT_EQ(description->minimumSize(), plain.minimumSizeHint());
        // From 40 pixels, where the text needs many lines, to 600. The height must agree at each
        // width, as the grid may give the cards any of them.
        for (const int width : {40, 120, 260, 600})
            EXPECT_EQ(description->heightForWidth(width), plain.heightForWidth(width)) << width;
    }
}

TEST_F(PresetsDialog, TheSelectionButtonsChangeOnlyTheTicks)
{
    WorkspacePresetsDialog dialog(m_db);
    dialog.select_all();
    EXPECT_EQ(ticked(dialog).size(), 12);
    EXPECT_EQ(ticked(dialog).first(), QStringLiteral("Work"));
    dialog.select_standard();
    EXPECT_EQ(ticked(dialog), kStandard);
    dialog.select_none();
    EXPECT_EQ(ticked(dialog), QStringList());
    // Focus is ticked before Work, yet Work comes first in the answer: the names follow the preset
    // table and not the order of the clicks.
    box(dialog, QStringLiteral("Focus"))->setChecked(true);
    box(dialog, QStringLiteral("Work"))->setChecked(true);
    EXPECT_EQ(ticked(dialog), (QStringList{QStringLiteral("Work"), QStringLiteral("Focus")}));
    // None of the calls so far may have stored a choice; that belongs to Apply and to keeping the
    // current workspaces.
    EXPECT_EQ(configured(), std::nullopt) << "nothing stored";
}

TEST(PresetsQuestion, NamesEachWorkspaceWithItsCount)
{
    // The text is built by a static function from names and counts alone, so no dialog or database
    // is needed. A count of 1 gives "user item", a count of 2 "user items".
    EXPECT_EQ(WorkspacePresetsDialog::removal_question_text(
                  {{QStringLiteral("Gaming"), 1}, {QStringLiteral("main desktop"), 2}}),
              QString::fromUtf8("The following unchecked preset workspace(s) contain custom items or folders:\n\n"
                                "• Gaming (1 user item)\n• main desktop (2 user items)"));
}

TEST_F(PresetsDialog, ApplyWithoutUserContentAsksNothingAndAccepts)
{
    WorkspacePresetsDialog dialog(m_db);
    // All five default workspaces are now unticked, but each is empty. Unticked workspaces alone
    // do not raise the question; they must hold something of the user's.
    dialog.select_none();
    box(dialog, QStringLiteral("Gaming"))->setChecked(true);
    test::PromptScript script; // no question expected
    apply(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One apply did both halves: it created Gaming, which did not exist before, and removed the
    // five empty workspaces.
    EXPECT_EQ(names(), QStringList{QStringLiteral("Gaming")});
}

// One way of answering the removal question and the state it must leave behind. The remaining
// names are in the order in which the engine lists them.
struct AnswerRow
{
    const char *name;
    std::optional<int> pressed; // the button's index; nothing for Esc
    bool accepted;
    QStringList remaining;
};

// GoogleTest finds this overload through the row's namespace and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const AnswerRow &row, std::ostream *os)
{
    *os << row.name;
}

class RemovalAnswer : public PresetsDialog, public ::testing::WithParamInterface<AnswerRow>
{
};

TEST_P(RemovalAnswer, DecidesWhatApplyDoes)
{
    const AnswerRow &row = GetParam();
    // Media is the only unticked workspace with content, so it alone must be named in the
    // question. Project, Personal and AI & Tools are unticked as well but empty.
    add_user_files(QStringLiteral("Media"), 1);
    WorkspacePresetsDialog dialog(m_db);
    dialog.select_none();
    box(dialog, QStringLiteral("Work"))->setChecked(true);
    test::PromptScript script;
    // A default-made answer presses no button and stands for Esc. It must have the same effect as
    // the Cancel button in the row before it.
    script->expect(PromptKind::Choice, row.pressed ? PromptAnswer::pick(*row.pressed) : PromptAnswer{});
    // Counts whether the window ended. result() alone could not show that, because a dialog that
    // is still open also reads as rejected.
    QSignalSpy finished(&dialog, &QDialog::finished);

    apply(dialog);

    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &asked = script->asked()[0];
    EXPECT_EQ(asked.title, QStringLiteral("Remove Unchecked Workspaces?"));
    EXPECT_TRUE(asked.text.contains(QString::fromUtf8("• Media (1 user item)")));
    EXPECT_TRUE(asked.text.contains(QStringLiteral("Real files and folders on your disk are never deleted.")));
    EXPECT_EQ(asked.choices.size(), 3);
    EXPECT_EQ(finished.count(), row.accepted ? 1 : 0);
    EXPECT_EQ(names(), row.remaining);
    // The setting is stored only together with an accepted apply. After a cancel it must still be
    // missing, not merely different from "true".
    EXPECT_EQ(configured(), row.accepted ? std::optional<QString>(QStringLiteral("true")) : std::nullopt);
    EXPECT_EQ(ticked(dialog), QStringList{QStringLiteral("Work")}) << "the ticks stay";
}

// Button 0 removes Media along with the empty workspaces and leaves Work. Button 1 spares Media
// because it holds an item and still removes the three empty ones. Button 2 and Esc leave all five
// in place and the dialog open.
INSTANTIATE_TEST_SUITE_P(
    Rows, RemovalAnswer,
    ::testing::Values(AnswerRow{"remove_them", 0, true, {QStringLiteral("Work")}},
                      AnswerRow{"keep_non_empty", 1, true, {QStringLiteral("Work"), QStringLiteral("Media")}},
                      AnswerRow{"cancel_keeps_it_open", 2, false,
                                {QStringLiteral("Work"), QStringLiteral("Project"), QStringLiteral("Media"),
                                 QStringLiteral("Personal"), QStringLiteral("AI & Tools")}},
                      AnswerRow{"escape_keeps_it_open", std::nullopt, false,
                                {QStringLiteral("Work"), QStringLiteral("Project"), QStringLiteral("Media"),
                                 QStringLiteral("Personal"), QStringLiteral("AI & Tools")}}),
    [](const auto &info) { return std::string(info.param.name); });

// The real box, answered with the Return key as a hurried user does: its
// default button keeps the workspace that holds something and removes the
// empty ones.
TEST_F(PresetsDialog, TheQuestionsDefaultButtonIsKeepNonEmpty)
{
    add_user_files(QStringLiteral("Media"), 1);
    WorkspacePresetsDialog dialog(m_db);
    dialog.select_none();
    // The title is copied out while the box is open, since the box is no longer there to be asked
    // once apply() returns.
    QString question;
    // The hand has to be in place before the apply starts: the box opens from inside it and waits
    // for an answer before the apply can go on.
    test::ModalBoxHand hand([&](QMessageBox &box) {
        question = box.windowTitle();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    apply(dialog);
    ASSERT_TRUE(hand.seen());
    EXPECT_EQ(question, QStringLiteral("Remove Unchecked Workspaces?"));
    const QStringList left = names();
    EXPECT_TRUE(left.contains(QStringLiteral("Media"))) << left.join(u',').toStdString();
    // Work is not ticked in this test, so it goes with the other empty ones; only its content
    // saves Media.
    for (const char *empty : {"Work", "Project", "Personal", "AI & Tools"})
        EXPECT_FALSE(left.contains(QString::fromUtf8(empty))) << empty;
}

// ---- the apply on the worker ------------------------------------------------------

TEST_F(PresetsDialog, TheWindowWaitsWhileItsApplyRunsAndComesBackAfterCancel)
{
    add_user_files(QStringLiteral("Media"), 1);
    const QStringList before = names();
    WorkspacePresetsDialog dialog(m_db);
    dialog.select_none();
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(2));
    // This test calls _on_apply() itself instead of the apply() helper, because it has to look at
    // the dialog between the press and the worker's answer.
    QSignalSpy ended(&dialog, &WorkspacePresetsDialog::apply_finished);
    // Collected before the press, so the same five buttons are checked while the apply runs and
    // again after it.
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 5);

    dialog._on_apply();
    EXPECT_TRUE(dialog.is_applying());
    EXPECT_TRUE(script->asked().isEmpty()) << "the question waits for the worker's counts";
    for (const QPushButton *button : buttons)
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_FALSE(box(dialog, QStringLiteral("Work"))->isEnabled());
    dialog._on_apply(); // a second press while busy starts nothing

    ASSERT_TRUE(ended.wait(30000));
    // The signal says that the apply has ended; the wait then makes sure that the job itself is
    // idle before the busy state and the buttons are read.
    ASSERT_TRUE(dialog.wait_for_apply_idle(30000));
    // One question and one end signal for two presses show that the second press neither started a
    // job of its own nor queued one for later.
    EXPECT_EQ(script->asked().size(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(dialog.is_applying());
    for (const QPushButton *button : buttons)
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    EXPECT_TRUE(box(dialog, QStringLiteral("Work"))->isEnabled());
    EXPECT_EQ(names(), before);
    EXPECT_EQ(configured(), std::nullopt);
}

// Describes when the window goes and how. The two flags give four cases, and each has its row.
struct MidApplyRow
{
    const char *name;
    bool writing;   // the window goes once the changes run, else while the question's counts run
    bool destroyed; // deleted, else closed by Esc
    std::optional<bool> applied; // nothing: all of it or none of it
    int finished;   // the window's finished signals
};

void PrintTo(const MidApplyRow &row, std::ostream *os)
{
    *os << row.name;
}

class MidApply : public PresetsDialog, public ::testing::WithParamInterface<MidApplyRow>
{
};

TEST_P(MidApply, AWindowThatGoesGetsNoLateAnswerAndTheChangesAreWhole)
{
    const MidApplyRow &row = GetParam();
    add_user_files(QStringLiteral("Media"), 400);
    const QStringList before = names();
    // Held by pointer so that a row can destroy the dialog in the middle of its apply.
    auto dialog = std::make_unique<WorkspacePresetsDialog>(m_db);
    dialog->select_none();
    box(*dialog, QStringLiteral("Work"))->setChecked(true);
    // A question asked by a late answer would be a prompt the script does not expect.
    test::PromptScript script;
    // Only the writing rows get as far as the question. Answer 0 also removes Media with its 400
    // items, so a completed apply leaves Work alone.
    if (row.writing)
        script->expect(PromptKind::Choice, PromptAnswer::pick(0));
    QSignalSpy writing(dialog.get(), &WorkspacePresetsDialog::apply_writing);
    QSignalSpy finished(dialog.get(), &QDialog::finished);

    dialog->_on_apply();
    // The wait runs the event loop, which brings in the counts, the question and the start of the
    // changes. The counting rows skip it, so no answer of the worker can have been taken when
    // their window goes.
    if (row.writing) {
        ASSERT_TRUE(writing.wait(30000));
    }
    if (row.destroyed) {
        dialog.reset(); // joins the running job
        // Delivers anything the job may have queued for the dialog before it was joined, so a late
        // answer would show up here and not after the test.
        QCoreApplication::sendPostedEvents();
    } else {
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        ASSERT_TRUE(dialog->wait_for_apply_idle(30000));
        // Esc during the counts drops the apply. Once the changes are being written it no longer
        // can: the window waits for them and ends as accepted.
        EXPECT_EQ(dialog->result(), row.writing ? QDialog::Accepted : QDialog::Rejected);
    }

    EXPECT_EQ(finished.count(), row.finished);
    // A finished apply leaves exactly one workspace, Work; the rows differ in whether that state
    // must, must not or may be reached.
    const bool applied = names() == QStringList{QStringLiteral("Work")};
    if (row.applied) {
        EXPECT_EQ(applied, *row.applied);
    }
    // These two checks hold for each row, also where either outcome is allowed: the names and the
    // stored setting must both be new or both be old, never a mixture.
    EXPECT_EQ(names(), applied ? QStringList{QStringLiteral("Work")} : before);
    EXPECT_EQ(configured(), applied ? std::optional<QString>(QStringLiteral("true")) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Rows, MidApply,
                         ::testing::Values(MidApplyRow{"closed_while_counting", false, false, false, 1},
                                           MidApplyRow{"closing_while_writing_waits", true, false, true, 1},
                                           MidApplyRow{"destroyed_while_counting", false, true, false, 0},
                                           MidApplyRow{"destroyed_while_writing", true, true, std::nullopt, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PresetsDialog, KeepCurrentRecordsTheChoiceAndEscapeRecordsNothing)
{
    {
        WorkspacePresetsDialog dialog(m_db);
        // Sent to a dialog that was never shown; the key goes straight to the widget, so no active
        // window is needed.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(configured(), std::nullopt);
    }
    WorkspacePresetsDialog dialog(m_db);
    const QStringList before = names();
    // Keeping the current workspaces also ends as rejected, the same result as Esc. Only the
    // stored setting tells the two apart.
    dialog._on_skip();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(configured(), QStringLiteral("true"));
    EXPECT_EQ(names(), before);
}

// ---- showing --------------------------------------------------------------

// Counts the style changes that reach the window's widgets from its Show
// event on: a sheet written into the shown window restyles the cards and
// lays out every wrapped description again. Widgets made later (the
// badges) take their style as they are made and are not counted.
class StyleChangesAfterShow : public QObject
{
public:
    // Only remembers the window. The caller installs the filter on the application object, because
    // the events of all widgets have to pass through it.
    explicit StyleChangesAfterShow(QWidget *window) : m_window(window) {}
    QStringList changed() const { return m_changed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first Show of the window takes the list of widgets that exist at that moment. The
        // list is never empty afterwards, as it includes the window, so later Show events do not
        // extend it.
        if (watched == m_window && event->type() == QEvent::Show && m_present.isEmpty()) {
            const QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
            m_present = QSet<const QObject *>(widgets.cbegin(), widgets.cend());
            m_present.insert(m_window);
        } else if (event->type() == QEvent::StyleChange && m_present.contains(watched)) {
            // Recorded as class name and object name, for example "QFrame#presetCard", so that a
            // failure says which widget was restyled.
            m_changed << QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char('#')
                             + watched->objectName();
        }
        // Returning false passes the event on; the filter only watches.
        return false;
    }

private:
    QWidget *m_window;
    QSet<const QObject *> m_present;
    QStringList m_changed;
};

class PresetsShowing : public PresetsDialog, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(PresetsShowing, TheRoundedCardsAreReadyBeforeTheShow)
{
    // The theme is global to the process, so it is set before the dialog is built and cleared
    // again at the end for the tests that follow.
    ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    {
        // The inner block destroys the dialog and the counter before the theme is reset, so the
        // reset does not restyle them.
        WorkspacePresetsDialog dialog(m_db);
        StyleChangesAfterShow counter(&dialog);
        QCoreApplication::instance()->installEventFilter(&counter);
        dialog.show();
        ASSERT_TRUE(dialog.wait_for_counts(30000));
        // Handles whatever the show and the arriving counts have queued while the filter is still
        // installed; a late restyling would otherwise be missed.
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(&counter);
        EXPECT_TRUE(counter.changed().isEmpty()) << counter.changed().join(QLatin1Char(' ')).toStdString();
        // The walk still rounded every card.
        const QList<QFrame *> frames = dialog.findChildren<QFrame *>(QStringLiteral("presetCard"));
        // Without this check an empty list of cards would let the loop below pass without looking
        // at anything.
        ASSERT_EQ(frames.size(), int(core::PREDEFINED_WORKSPACE_PRESETS.size()));
        for (const QFrame *card : frames)
            EXPECT_TRUE(ui::smooth_look_of(card)) << card->findChild<QCheckBox *>()->text().toStdString();
        dialog.close();
    }
    ui::styles::set_active_theme(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Themes, PresetsShowing, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

// The descriptions keep their heights per width; whatever changes the text's
// layout must give the height a plain label of the same text gives.
TEST(WrappedTextLabel, HeightsFollowEveryChangeOfTheTextsLayout)
{
    const QString text = QStringLiteral("Courses, research papers, lecture notes & flashcards for the term ahead");
    // Each check compares this label with an ordinary word-wrapped QLabel that gets the same text
    // and the same changes, so no height is written down as a number.
    ui::WrappedTextLabel cached(text);
    QLabel plain(text);
    plain.setWordWrap(true);
    // The changes add up, since both labels live through all rows. The margins row still has the
    // 9px sheet, and the last row replaces that sheet but keeps the margins 14, 3, 22 and 3.
    const struct
    {
        const char *name;
        std::function<void(QLabel &)> change;
    } rows[] = {
        {"as made", [](QLabel &) {}},
        {"a larger font", [](QLabel &label) {
             QFont font = label.font();
             font.setPixelSize(19);
             label.setFont(font);
         }},
        {"a sheet's font", [](QLabel &label) { label.setStyleSheet(QStringLiteral("font-size: 9px;")); }},
        {"margins", [](QLabel &label) { label.setContentsMargins(14, 3, 22, 3); }},
        {"an indent through the sheet", [](QLabel &label) {
             label.setStyleSheet(QStringLiteral("font-size: 15px; padding-left: 30px;"));
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.change(cached);
        row.change(plain);
        // Neither label is shown, so what a sheet says about font and padding is applied here,
        // before anything is measured.
        cached.ensurePolished();
        plain.ensurePolished();
        // 247 and 251 are only four pixels apart; a height kept for one must not simply be handed
        // out for the other.
        for (const int width : {60, 120, 247, 251, 400, 900}) {
            // Asked twice: the second answer comes from what was kept.
            EXPECT_EQ(cached.heightForWidth(width), plain.heightForWidth(width)) << width;
            EXPECT_EQ(cached.heightForWidth(width), plain.heightForWidth(width)) << width;
        }
        EXPECT_EQ(cached.sizeHint(), plain.sizeHint());
    }
}

// A layout at one width answers the narrower widths down to its widest
// line: every hint and height must still be a plain label's, whatever the
// text's shape and whichever width is asked first.
TEST(WrappedTextLabel, HintsAndHeightsAreAPlainLabelsForEveryShapeOfText)
{
    // Shapes for which line breaking differs: one line, many, a word that cannot break, forced
    // breaks, right-to-left script and no text at all.
    const struct
    {
        const char *name;
        QString text;
    } texts[] = {
        {"one short line", QStringLiteral("Games, launchers & streaming setup")},
        {"several lines", QStringLiteral("Select the workspaces that match how you use your PC (e.g. Gaming, Developer, "
                                         "Work, Study), or start with a single empty workspace. You can add, rename, "
                                         "or remove workspaces anytime.")},
        {"a word longer than the narrow widths", QStringLiteral("Workspace_without_any_break_in_its_name and a tail")},
        {"forced breaks", QStringLiteral("First line\nsecond, a little longer line\nthird")},
        {"right to left", QString::fromUtf8("\u05e2\u05d1\u05d5\u05d3\u05d4 \u05d5\u05de\u05e1\u05de\u05db\u05d9\u05dd "
                                            "\u05e9\u05dc \u05d4\u05e6\u05d5\u05d5\u05ea")},
        {"empty", QString()},
    };
    // The order decides which layout is kept first. Starting at 900 lets the narrower widths draw
    // on a wide layout; starting at 1 lets nothing be reused downwards.
    const std::vector<std::vector<int>> orders{{900, 400, 251, 247, 120, 60, 1}, {1, 60, 120, 247, 251, 400, 900}};
    const struct
    {
        const char *name;
        std::function<void(QLabel &)> change;
    } shapes[] = {
        {"as made", [](QLabel &) {}},
        {"a sheet's font", [](QLabel &label) { label.setStyleSheet(QStringLiteral("font-size: 11px;")); }},
        {"a margin and an indent", [](QLabel &label) {
             label.setMargin(5);
             label.setIndent(9);
         }},
        {"a frame", [](QLabel &label) { label.setFrameShape(QFrame::Box); }},
        {"centred", [](QLabel &label) { label.setAlignment(Qt::AlignCenter); }},
        {"a minimum width", [](QLabel &label) { label.setMinimumWidth(180); }},
    };
    // Six texts, six shapes and two orders give 72 combinations, each with a fresh pair of labels
    // so that nothing kept in one can help or spoil the next.
    for (const auto &text : texts) {
        for (const auto &shape : shapes) {
            for (const std::vector<int> &order : orders) {
                // The narrow order is recognised by its first width, 1, and named in the trace
                // along with the text and the shape.
                SCOPED_TRACE(std::string(text.name) + ", " + shape.name + (order.front() == 1 ? ", narrow first" : ""));
                ui::WrappedTextLabel cached(text.text);
                QLabel plain(text.text);
                plain.setWordWrap(true);
                shape.change(cached);
                shape.change(plain);
                cached.ensurePolished();
                plain.ensurePolished();
                for (const int width : order)
                    EXPECT_EQ(cached.heightForWidth(width), plain.heightForWidth(width)) << width;
                // Asked after the heights on purpose of the check: layouts kept for other widths
                // must not leak into the hints.
                EXPECT_EQ(cached.minimumSizeHint(), plain.minimumSizeHint());
                EXPECT_EQ(cached.sizeHint(), plain.sizeHint());
                // A new text through the setter, which sends the label no event.
                cached.setText(text.text + QStringLiteral(" and more words after it"));
                plain.setText(text.text + QStringLiteral(" and more words after it"));
                // Now the hints come before the heights, so they are the first to notice anything
                // still kept from the old text. For the empty row this is the step from no text to
                // some.
                EXPECT_EQ(cached.sizeHint(), plain.sizeHint());
                EXPECT_EQ(cached.minimumSizeHint(), plain.minimumSizeHint());
                for (const int width : order)
                    EXPECT_EQ(cached.heightForWidth(width), plain.heightForWidth(width)) << width;
            }
        }
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

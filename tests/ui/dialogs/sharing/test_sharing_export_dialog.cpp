// The choice of workspaces for a workspace file: which boxes start ticked,
// what the selection and the proposed file name say, the refusal of an
// empty choice, and the window's fixed frame.

#include "base/models.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"

#include "support/bidi_reading.h"
#include "support/prompts/prompt_script.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>

#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptKind;
using ui::dialogs::ExportWorkspacesDialog;

// Builds a workspace from just an id and a name; an empty id stands for one that has no number to
// be selected by.
core::Workspace workspace(std::optional<qint64> id, const QString &name)
{
    core::Workspace made;
    made.id = id;
    made.name = name;
    return made;
}

// The ids 5, 2, 9 are not in rising order and the entry without an id sits second, so a sorted
// result or a box for "Unsaved" shows up in the comparisons. With no box for "Unsaved", box
// positions differ from list positions: "Home" is list entry 2 but box 1.
QList<core::Workspace> three()
{
    return {workspace(5, QStringLiteral("Work")), workspace(std::nullopt, QStringLiteral("Unsaved")),
            workspace(2, QStringLiteral("Home")), workspace(9, QStringLiteral("Play"))};
}

struct PreselectRow
{
    const char *name;
    // No value and an empty list mean different things: std::nullopt ticks every box, an empty
    // list ticks none.
    std::optional<QList<qint64>> preselected;
    QList<qint64> ticked;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PreselectRow; without it a failing row is printed as raw bytes.
void PrintTo(const PreselectRow &row, std::ostream *os)
{
    *os << row.name;
}

class ExportPreselect : public ::testing::TestWithParam<PreselectRow>
{
};

// Only workspaces with an id get a box, in list order; ids no workspace
// has are ignored.
TEST_P(ExportPreselect, TicksThePreselectedWorkspacesInListOrder)
{
    ExportWorkspacesDialog dialog(three(), GetParam().preselected);
    QList<qint64> ids;
    QStringList texts;
    for (const auto &[id, box] : dialog.checkboxes()) {
        ids << id;
        texts << box->text();
    }
    // Ids and texts are the same for every row: the preselection decides only what is ticked,
    // never which boxes exist.
    EXPECT_EQ(ids, (QList<qint64>{5, 2, 9}));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Play")}));
    EXPECT_EQ(dialog.get_selected_workspace_ids(), GetParam().ticked);
}

// In "unknown_ignored" the request {77, 9, 5} gives {5, 9}: 77 matches no box, and the other two
// come back in list order, not in the order asked for.
INSTANTIATE_TEST_SUITE_P(Preselections, ExportPreselect,
                         ::testing::Values(PreselectRow{"none_given", std::nullopt, {5, 2, 9}},
                                           PreselectRow{"one", QList<qint64>{2}, {2}},
                                           PreselectRow{"empty_list", QList<qint64>{}, {}},
                                           PreselectRow{"unknown_ignored", QList<qint64>{77, 9, 5}, {5, 9}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct NameRow
{
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char *name;
    const char *workspace_name;
    const char *suggested;
};

void PrintTo(const NameRow &row, std::ostream *os)
{
    *os << row.name;
}

class ExportFileName : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(ExportFileName, OneTickedWorkspaceNamesTheFile)
{
    // Only id 1 is ticked, so "Other" must leave no trace in the proposed name.
    ExportWorkspacesDialog dialog({workspace(1, QString::fromUtf8(GetParam().workspace_name)),
                                   workspace(2, QStringLiteral("Other"))},
                                  QList<qint64>{1});
    EXPECT_EQ(dialog.suggested_filename(), QString::fromUtf8(GetParam().suggested));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportFileName,
    ::testing::Values(NameRow{"slash_and_colon", "Work/Projects: Q3", "Work_Projects_ Q3.kestrune"},
                      NameRow{"precomposed_accent", "Caf\u00e9", "Caf\u00e9.kestrune"},
                      NameRow{"question_marks", "???", "___.kestrune"},
                      NameRow{"blanks_only", "   ", "Workspace.kestrune"},
                      NameRow{"numbers_of_every_kind", "7\u00b2\u00bd", "7\u00b2\u00bd.kestrune"},
                      NameRow{"emoji_with_modifier", "\U0001F44D\U0001F3FD", "__.kestrune"},
                      NameRow{"dash_underscore_kept", " a-b_c ", "a-b_c.kestrune"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExportWorkspaces, NoneOrTwoTickedGiveTheCommonName)
{
    // All three boxes start ticked here, so the common name is checked for several ticks first and
    // then for none.
    ExportWorkspacesDialog dialog(three(), std::nullopt);
    EXPECT_EQ(dialog.suggested_filename(), QStringLiteral("Kestrune_Workspaces.kestrune"));
    dialog.deselect_all();
    EXPECT_EQ(dialog.suggested_filename(), QStringLiteral("Kestrune_Workspaces.kestrune"));
    // Box 2 is "Play", since "Unsaved" has no box. With a single tick the name follows that
    // workspace again, so it is worked out from the present ticks at each call.
    dialog.checkboxes().at(2).second->setChecked(true);
    EXPECT_EQ(dialog.suggested_filename(), QStringLiteral("Play.kestrune"));
}

// An empty choice warns and keeps the window open with the boxes as they
// were; after select_all the button accepts.
TEST(ExportWorkspaces, AnEmptyChoiceWarnsAndStaysOpen)
{
    test::PromptScript script;
    ExportWorkspacesDialog dialog(three(), QList<qint64>{2});
    dialog.show();
    dialog.deselect_all();
    EXPECT_TRUE(dialog.get_selected_workspace_ids().isEmpty());
    // Has to come before the click: the warning is raised inside click(), and the question is
    // already on record when the next line reads it.
    script->expect(PromptKind::Warning);
    dialog.btn_export()->click();
    EXPECT_EQ(script.asked(),
              QStringList{QStringLiteral("No Workspace Selected|Please select at least one workspace to export.")});
    EXPECT_TRUE(dialog.isVisible());
    // Rejected is also the result of a dialog that was never closed, so the visibility check above
    // is what proves that the window stayed open.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));

    dialog.select_all();
    EXPECT_EQ(dialog.get_selected_workspace_ids(), (QList<qint64>{5, 2, 9}));
    dialog.btn_export()->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ExportWorkspaces, AnEmptyListWarnsToo)
{
    test::PromptScript script;
    // Without a preselection every box is ticked, but here there are none, so the selection is
    // still empty and export must refuse it.
    ExportWorkspacesDialog dialog({}, std::nullopt);
    EXPECT_TRUE(dialog.checkboxes().isEmpty());
    script->expect(PromptKind::Warning);
    dialog.btn_export()->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

// A name is the user's text: an ampersand shows, it never makes a mnemonic.
TEST(ExportWorkspaces, AnAmpersandInANameIsShownAsItself)
{
    ExportWorkspacesDialog dialog({workspace(1, QStringLiteral("R&D"))}, std::nullopt);
    // Qt takes a single ampersand in a button's text as a mnemonic marker, so the box holds it
    // doubled. The file name comes from the workspace's own name: "R&D" gives "R_D", where the
    // box's text would give two underscores.
    EXPECT_EQ(dialog.checkboxes().at(0).second->text(), QStringLiteral("R&&D"));
    EXPECT_EQ(dialog.suggested_filename(), QStringLiteral("R_D.kestrune"));
}

TEST(ExportWorkspaces, TheWindowHasItsFixedFrameAndTexts)
{
    ExportWorkspacesDialog dialog(three(), std::nullopt);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Share / Export Workspaces (.kestrune)"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(dialog.minimumSize(), QSize(480, 420));
    EXPECT_EQ(dialog.maximumSize(), QSize(480, 420));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.btn_export()->text(), QStringLiteral("Export .kestrune..."));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("exportTitle"))->text(),
              QStringLiteral("<b>Export Workspaces (.kestrune)</b>"));
    auto *scroll = dialog.findChild<QScrollArea *>(QStringLiteral("exportList"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->widgetResizable());
    QStringList buttons;
    // findChildren returns the buttons in object-tree order, so this list pins their order as well
    // as their texts, and the height check below relies on "Select All" being first.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        buttons << button->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Select All"), QStringLiteral("Deselect All"), QStringLiteral("Cancel"),
                                    QStringLiteral("Export .kestrune...")}));
    EXPECT_EQ(dialog.findChildren<QPushButton *>().at(0)->maximumHeight(), 28);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

// In an Arabic session the window's English buttons and the workspaces'
// names read in their own direction, whole: "Export .kestrune..." keeps its
// dots at its end.
TEST(ExportWorkspaces, RightToLeftItsEnglishTextsKeepTheirDotsAtTheirEnd)
{
    // The direction belongs to the whole application, so it is set before the dialog is built. The
    // guard puts it back even when an ASSERT leaves the test early; otherwise later tests would
    // run right to left.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    ExportWorkspacesDialog dialog({workspace(1, QStringLiteral("Work (old).")), workspace(2, QStringLiteral("Home"))},
                                  std::nullopt);
    ASSERT_TRUE(dialog.isRightToLeft());
    const struct
    {
        QString shown;
        QString seen;
    } rows[] = {
        {dialog.btn_export()->text(), QStringLiteral("Export .kestrune...")},
        {dialog.findChildren<QPushButton *>().at(0)->text(), QStringLiteral("Select All")},
        {dialog.checkboxes().at(0).second->text(), QStringLiteral("Work (old).")},
    };
    for (const auto &row : rows) {
        // Closing dots have no direction of their own and would follow the right-to-left
        // paragraph, reading as "...Export .kestrune". The comparison is made on the order the eye
        // meets, not on the stored text.
        const QString seen = test::seen_left_to_right(row.shown, Qt::RightToLeft);
        EXPECT_EQ(seen, row.seen) << seen.toStdString();
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

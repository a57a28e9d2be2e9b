// The review of an incoming workspace file: which boxes start ticked and
// what the selections say, names shown as text, a big file opened without
// a box widget per item; and, through the real import, an imported script
// that asks before its first launch.

#include "core/backup.h"
#include "core/database.h"
#include "base/profile.h"
#include "ui/dialogs/import_review_model.h"
#include "ui/dialogs/sharing_dialogs.h"
#include "ui/import_trust.h"
#include "ui/styles/palette.h"

#include "support/prompt_script.h"
#include "support/shots.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QListView>

#include <algorithm>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using json = nlohmann::ordered_json;
using Model = ui::dialogs::ImportReviewModel;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

// Both names start out equal, which stands for a workspace taken over without a rename. A test
// that wants a rename changes one of them afterwards.
core::WorkspaceDiff diff(const char *uuid, const char *status, const char *name)
{
    core::WorkspaceDiff made;
    made.ws_uuid = QString::fromLatin1(uuid);
    made.status = QString::fromLatin1(status);
    made.incoming_name = QString::fromUtf8(name);
    made.resolved_name = QString::fromUtf8(name);
    // An existing workspace needs a local one to belong to, so it gets an id; for other statuses
    // the field keeps its default.
    if (made.status == QLatin1String("EXISTING"))
        made.local_ws_id = 1;
    return made;
}

json item(const char *name, const char *target, const char *type = "FILE")
{
    return json{{"name", name}, {"target_path", target}, {"item_type", type}};
}

// Three cases in a fixed order: a new workspace, an existing one with changes, and an existing one
// with none. The tests rely on the positions inside the lists, since add and update selections are
// indices into them, and on the uuids n, e and s, which key the selections.
QList<core::WorkspaceDiff> sample()
{
    core::WorkspaceDiff fresh = diff("n", "NEW", "Work (2)");
    // Changing the incoming name alone leaves the resolved one at "Work (2)", and that difference
    // brings up the rename note in the heading row.
    fresh.incoming_name = QStringLiteral("Work");
    fresh.wallpaper_warning = QStringLiteral("wallpaper not found");
    fresh.to_add = json::array({item("Plain", "/a.txt"), item("Share", "//server/share/x"), item("Tool", "/t.sh")});
    core::WorkspaceDiff existing = diff("e", "EXISTING", "Mine");
    existing.to_add = json::array({item("Net", "\\\\host\\p"), item("Doc", "/d.txt")});
    existing.to_update = json::array({item("Run", "/r.exe")});
    // The second entry has no id on purpose: removals are selected by id, so there is nothing a
    // box for it could stand for.
    existing.to_remove = json::array({json{{"id", 41}, {"name", "Kept"}, {"target_path", "/k"}}, json{{"name", "No id"}}});
    core::WorkspaceDiff same = diff("s", "EXISTING", "Same");
    return {fresh, existing, same};
}

TEST(ImportReview, TheBoxesStartAsTheirRiskSaysAndTheSelectionsFollowThem)
{
    // The platform is pinned because what counts as a program depends on it; otherwise the
    // expected ticks could change with the machine running the test.
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("in.kestrune"));
    core::ImportSelections chosen = dialog.get_selections();
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_TRUE(chosen[QStringLiteral("n")].import_workspace);
    // The entry left out is index 1, the one whose path starts with two slashes. The script at
    // index 2 is ticked like the plain file at index 0.
    EXPECT_EQ(*chosen[QStringLiteral("n")].add_indices, (QSet<int>{0, 2})) << "a new workspace's network entry starts unticked";
    EXPECT_EQ(*chosen[QStringLiteral("e")].add_indices, QSet<int>{1});
    EXPECT_EQ(*chosen[QStringLiteral("e")].update_indices, QSet<int>{0}) << "a program starts ticked";
    // Removals start unticked, so accepting the dialog as it opens deletes none of the user's
    // items.
    EXPECT_TRUE(chosen[QStringLiteral("e")].remove_ids->isEmpty());
    EXPECT_TRUE(chosen[QStringLiteral("s")].import_workspace);
    // A workspace with nothing to change is still selected, and its set is present but empty.
    EXPECT_TRUE(chosen[QStringLiteral("s")].add_indices->isEmpty());

    Model &model = *dialog.review_model();
    // The key depends on the list: an index for additions and updates, the item's id for removals,
    // and -1 with List::None for the box of the workspace itself. The assertion inside leaves just
    // this lambda when a row is missing; the test goes on with its later checks.
    const auto tick = [&](int diff_index, Model::List list, qint64 key, bool on) {
        const int row = model.row_of(diff_index, list, key);
        ASSERT_GE(row, 0);
        model.setData(model.index(row), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    tick(1, Model::List::Remove, 41, true);
    tick(1, Model::List::None, -1, false);
    tick(0, Model::List::Add, 1, true);
    // The selections are a snapshot, so they have to be fetched again after the ticks.
    chosen = dialog.get_selections();
    EXPECT_FALSE(chosen[QStringLiteral("e")].import_workspace);
    EXPECT_EQ(*chosen[QStringLiteral("e")].remove_ids, QSet<qint64>{41}) << "the sets still follow the boxes";
    // Unticking one workspace leaves the other alone: index 1 of the new workspace joins 0 and 2.
    EXPECT_EQ(*chosen[QStringLiteral("n")].add_indices, (QSet<int>{0, 1, 2}));
    EXPECT_EQ(model.row_of(1, Model::List::Remove, -1), -1) << "an entry without id gets no box";
}

TEST(ImportReview, TheRowsCarryTheirTextsTagsAndNotes)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    const Model model(diffs);
    QStringList texts;
    for (const Model::ReviewRow &row : model.review_rows())
        texts << row.text;
    // The list fixes the order as well as the wording: heading, wallpaper note, then entries. A
    // new workspace lists its additions directly, with the name in quotes, while an existing one
    // puts a caption above each kind of change. The removal without an id has no row at all, and
    // the unchanged workspace still gets two.
    EXPECT_EQ(texts, (QStringList{
                         QString::fromUtf8("\u2795 New Workspace: Work (2) (3 items)  [renamed from 'Work' to avoid name clash]"),
                         QString::fromUtf8("\u26A0\uFE0F Note: wallpaper not found \u2014 using default background."),
                         QStringLiteral("+ Add 'Plain'  (/a.txt)"),
                         QString::fromUtf8("+ Add 'Share' [Network Path \u2014 Blocked]  (//server/share/x)"),
                         QStringLiteral("+ Add 'Tool' [Program/Script]  (/t.sh)"),
                         QString::fromUtf8("\U0001F504 Workspace: Mine \u2014 Updates available"),
                         QStringLiteral("Add to workspace:"),
                         QString::fromUtf8("+ Net [Network Path \u2014 Blocked]  (\\\\host\\p)"),
                         QStringLiteral("+ Doc  (/d.txt)"),
                         QStringLiteral("Update existing items:"),
                         QStringLiteral("~ Run [Program/Script]  (/r.exe)"),
                         QStringLiteral("Not in file (tick to remove from your workspace, or leave unticked to keep):"),
                         QString::fromUtf8("\u2212 Remove 'Kept'  (/k)"),
                         QString::fromUtf8("\U0001F504 Workspace: Same \u2014 Already up to date"),
                         QString::fromUtf8("\u2713 All items in this workspace match the file."),
                     }));
    // Row 3 is the network entry and row 2 the plain file, counted after the heading at 0 and the
    // wallpaper note at 1. If sample() gains a row before them, these positions move.
    EXPECT_EQ(model.review_rows().at(3).colour, QColor(QStringLiteral("#FBBF24")));
    EXPECT_EQ(model.review_rows().at(2).colour, QColor(QStringLiteral("#E2E8F0")));
}

// Someone else's file name goes into the title's markup escaped, and no
// name ever becomes a widget label with a mnemonic.
TEST(ImportReview, OutsideNamesAreShownAsText)
{
    QList<core::WorkspaceDiff> diffs{diff("n", "NEW", "<b>&Bold</b>")};
    diffs[0].to_add = json::array({item("<i>x</i> & y", "/a")});
    ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("<img src=x>.kestrune"));
    // The label is found by its object name, so renaming it in the dialog leaves a null pointer
    // here.
    const QString title = dialog.findChild<QLabel *>(QStringLiteral("importTitle"))->text();
    EXPECT_TRUE(title.contains(QStringLiteral("(&lt;img src=x&gt;.kestrune)"))) << title.toStdString();
    EXPECT_TRUE(dialog.findChildren<QCheckBox *>().isEmpty());
    // Row 0 is the workspace heading, so the first entry is row 1. The model hands out the name
    // unescaped, unlike the title, whose text is markup.
    EXPECT_EQ(dialog.review_model()->data(dialog.review_model()->index(1), Qt::DisplayRole).toString(),
              QStringLiteral("+ Add '<i>x</i> & y'  (/a)"));
}

TEST(ImportReview, TwoThousandEntriesAreRowsOfOneViewNotWidgets)
{
    core::WorkspaceDiff big = diff("e", "EXISTING", "Big");
    // The path's bytes live until the end of the statement, which is long enough for item() to
    // copy them into the json.
    for (int i = 0; i < 2000; ++i)
        big.to_add.push_back(item("Item", QStringLiteral("/f/%1.txt").arg(i).toUtf8().constData()));
    // An empty workspace of the same kind gives the widget count to compare with, so the test
    // needs no fixed number and keeps working when the dialog gains a button.
    const QList<core::WorkspaceDiff> small{diff("e", "EXISTING", "Big")};
    ui::dialogs::ImportWorkspaceDialog few(small);
    ui::dialogs::ImportWorkspaceDialog dialog(QList<core::WorkspaceDiff>{big});
    dialog.show();
    QCoreApplication::processEvents();
    // The 2000 entries plus the workspace heading and the caption above the additions make 2002
    // rows.
    EXPECT_EQ(dialog.review_model()->rowCount(), 2002);
    EXPECT_EQ(dialog.findChildren<QWidget *>().size(), few.findChildren<QWidget *>().size())
        << "the entries add no widget of their own; bench_import_review times the opening";
    EXPECT_EQ(dialog.get_selections()[QStringLiteral("e")].add_indices->size(), 2000);
}

// Through the real import path: a script in someone else's file asks
// before its first launch; Yes lets it run from then on.
TEST(ImportReview, AnImportedScriptAsksBeforeItsFirstLaunch)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("review"));
    const auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    QFile file(dir + QStringLiteral("/in.kestrune"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The blanks around the target path are deliberate. The workspace_id ties the item to the
    // workspace with id 1 in this file.
    file.write(R"({"format": "kestrune_workspace", "workspaces": [{"id": 1, "uuid": "far", "name": "Far"}],
                   "desktop_items": [{"workspace_id": 1, "name": "Go", "target_path": " /x/go.sh "}]})");
    // Closing writes out what is still buffered; the analysis opens the file again by name and
    // would otherwise find it short or empty.
    file.close();
    core::BackupManager manager(db);
    const auto diffs = manager.analyze_kestrune_file(file.fileName());
    ASSERT_TRUE(diffs);
    ui::dialogs::ImportWorkspaceDialog dialog(*diffs, QStringLiteral("in.kestrune"));
    // The untouched selections are applied, which is enough because a script starts ticked.
    ASSERT_TRUE(manager.apply_kestrune_import(*diffs, dialog.get_selections()));

    test::PromptScript script;
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    // Answering No leaves the mark in place, so the next launch asks again.
    EXPECT_FALSE(ui::confirm_imported_target_launch(nullptr, db, QStringLiteral(" /x/go.sh ")));
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    // The path is given without its blanks here and still matches the imported one. Yes takes the
    // mark off, so the call after it has no answer prepared and should need none.
    EXPECT_TRUE(ui::confirm_imported_target_launch(nullptr, db, QStringLiteral("/x/go.sh")));
    EXPECT_TRUE(ui::confirm_imported_target_launch(nullptr, db, QStringLiteral("/x/go.sh")));
    // Three launches and two questions show that the last one went through unasked.
    EXPECT_EQ(script->asked().size(), 2);
    EXPECT_TRUE(script->asked().at(0).text.contains(QStringLiteral(" /x/go.sh "))) << "shown as launched, untrimmed";
}

// The review under two themes (pictures written when KESTRUNE_SHOT_DIR
// names a folder). The review's colours are its own, so both themes show
// the same colours.
TEST(ImportReviewShots, TheReviewUnderTwoThemes)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    QList<QImage> shots;
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        // The theme is set before the dialog is built, so anything the dialog picks up from it
        // while being constructed would show in the picture.
        ui::styles::set_active_theme(QLatin1String(theme));
        ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("shared.kestrune"));
        dialog.show();
        // Pending events are handled first so that the layout is settled before the size is read
        // and the picture taken.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.size(), QSize(580, 520));
        const QImage shot = dialog.grab().toImage();
        test::save_shot(shot, QStringLiteral("import_review_%1").arg(QLatin1String(theme)));
        shots << shot;
    }
    // Images compare by size and pixel content, so one pixel taken from the active theme is enough
    // to fail this.
    EXPECT_EQ(shots.at(0), shots.at(1)) << "the review keeps its own colours under every theme";
}

} // namespace
} // namespace KESTRUNE_TEST_FILE

// Results of the search-and-add dialog reaching the canvas: which are
// refused as already on the workspace (by canonical path, not by text or
// name), how the refused names are shown, where the accepted ones go and
// what they are stored as; and the dialog's own snapshot of the workspace.

#include "support/worlds/canvas_items_fixture.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/prompts/dialog_driver.h"
#include "support/prompts/modal_box_hand.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/common.h"
#include "ui/styles/palette.h"

#include "base/profile.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DesktopItem;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::SearchAndAddDialog;
using ui::dialogs::SearchResult;

namespace {

// Fixture for results handed to the canvas without the real dialog. Files are made in the
// fixture's folder, rows are put in through the engine, a list goes to the canvas's pickers, and
// the outcome is read back from the engine's rows, the scripted prompts and the icon widgets. Rows
// and icons are checked separately because a row stored through the engine gets no icon until the
// canvas reloads.
class CanvasSearchAdd : public test::CanvasItemsFixture
{
protected:
    QString path(const QString &name) const { return QDir(m_dir).filePath(name); }

    // Creates the file and returns its path. The check is an EXPECT because gtest's ASSERT macros
    // return without a value and so can't be used in a function that returns one; after a failed
    // write the path still comes back.
    QString make_file(const QString &name) const
    {
        const QString p = path(name);
        EXPECT_TRUE(test::writeFile(p, "x"));
        return p;
    }

    // Makes missing parents too and also succeeds when the folder is already there.
    QString make_dir(const QString &name) const
    {
        EXPECT_TRUE(QDir().mkpath(path(name)));
        return path(name);
    }

    // An item stored behind the canvas's back; a reload shows it.
    DesktopItem store(const QString &name, const QString &target, int x = 600, int y = 600)
    {
        // The kind is FILE whatever the target is, folders and links included. The default
        // position keeps the row away from the column at x 40 where the slot test expects new
        // items to land.
        return engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), name, target, x, y);
    }

    QList<DesktopItem> items() const { return engine().get_desktop_items(m_workspace); }

    // The first match wins. The pointer refers into the list passed in, so with a temporary such
    // as items() it may only be compared with null inside the same expression, never kept and read
    // later.
    const DesktopItem *item_named(const QList<DesktopItem> &list, const QString &name) const
    {
        for (const DesktopItem &item : list) {
            if (item.name == name)
                return &item;
        }
        return nullptr;
    }
};

// ---- refusal by canonical key ------------------------------------------

struct KeyRow
{
    // Becomes the suffix of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char *name;
    // In force while the paths are prepared, the target is stored and the offer is judged; the
    // rules for letter case depend on it.
    platform::PlatformProfile profile;
    // Prepares the folder; gives (the stored target, the offered path).
    std::function<std::pair<QString, QString>(const QString &dir)> paths;
    // Decides two things together: whether the offered item must be missing from the rows and
    // whether a box is expected.
    bool refused;
};

// Found by gtest through the type's namespace, so a failing row is reported by its name and not as
// raw bytes.
void PrintTo(const KeyRow &row, std::ostream *os) { *os << row.name; }

// Each row pairs a stored target with an offered path. In most refused rows the two texts differ
// but lead to one place. The missing path has nothing on disk to resolve, so "/gone//x.txt" can
// match "/gone/x.txt" only through cleaning of the text.
const KeyRow kKeyRows[] = {
    {"same_text", platform::PlatformProfile::linux,
     [](const QString &dir) {
         test::writeFile(dir + "/a.txt", "x");
         return std::pair{dir + "/a.txt", dir + "/a.txt"};
     },
     true},
    {"letter_case_mac", platform::PlatformProfile::mac,
     [](const QString &dir) {
         test::writeFile(dir + "/Notes.txt", "x");
         // Only Notes.txt was written. On a disk that tells letter case apart the offered path
         // doesn't exist, so the match has to come from the profile's folding of case and not from
         // the file system.
         return std::pair{dir + "/Notes.txt", dir + "/NOTES.TXT"};
     },
     true},
    // Linux file systems tell the two apart: duplicate keys keep letter case.
    {"letter_case_linux", platform::PlatformProfile::linux,
     [](const QString &dir) {
         test::writeFile(dir + "/Notes.txt", "x");
         test::writeFile(dir + "/NOTES.TXT", "y");
         return std::pair{dir + "/Notes.txt", dir + "/NOTES.TXT"};
     },
     false},
    {"trailing_separator", platform::PlatformProfile::linux,
     [](const QString &dir) {
         QDir().mkpath(dir + "/docs");
         // The final slash is the sole difference between the two.
         return std::pair{dir + "/docs", dir + "/docs/"};
     },
     true},
    {"dot_segments", platform::PlatformProfile::linux,
     [](const QString &dir) {
         // The folder must exist, since on Linux resolving "docs/.." walks through the real
         // directory.
         QDir().mkpath(dir + "/docs");
         test::writeFile(dir + "/a.txt", "x");
         return std::pair{dir + "/a.txt", dir + "/docs/../a.txt"};
     },
     true},
    {"symbolic_link_offered", platform::PlatformProfile::linux,
     [](const QString &dir) {
         test::writeFile(dir + "/real.txt", "x");
         QFile::link(dir + "/real.txt", dir + "/link.txt");
         // The offered side has to be resolved here: link.txt leads to real.txt, which is the
         // stored target.
         return std::pair{dir + "/real.txt", dir + "/link.txt"};
     },
     true},
    {"symbolic_link_stored", platform::PlatformProfile::linux,
     [](const QString &dir) {
         test::writeFile(dir + "/real.txt", "x");
         QFile::link(dir + "/real.txt", dir + "/link.txt");
         // The reverse of the row before: now the stored target is the link, so resolving just the
         // offered path would miss the match.
         return std::pair{dir + "/link.txt", dir + "/real.txt"};
     },
     true},
    {"missing_path_same_text", platform::PlatformProfile::linux,
     [](const QString &dir) { return std::pair{dir + "/gone/x.txt", dir + "/gone//x.txt"}; }, true},
    {"other_file", platform::PlatformProfile::linux,
     [](const QString &dir) {
         test::writeFile(dir + "/a.txt", "x");
         // Both files hold the same "x", so equal content must not count as the same target.
         test::writeFile(dir + "/b.txt", "x");
         return std::pair{dir + "/a.txt", dir + "/b.txt"};
     },
     false},
};

class SearchAddKey : public CanvasSearchAdd, public ::testing::WithParamInterface<KeyRow>
{
};

TEST_P(SearchAddKey, RefusesWhatResolvesToAStoredTarget)
{
    const KeyRow &row = GetParam();
    // Set before the row's paths are prepared and before anything is stored, so the whole
    // comparison runs under one profile; the earlier profile returns when the test ends.
    platform::ScopedProfile profile{row.profile};
    const QString dir = make_dir(QStringLiteral("keys"));
    const auto [stored, offered] = row.paths(dir);
    store(QStringLiteral("Stored"), stored);

    test::PromptScript script;
    if (row.refused)
        script->expect(PromptKind::Information);
    m_canvas->pickers()._on_search_items_added({{QStringLiteral("Offered"), offered, QStringLiteral("FILE")}});

    // One equality covers both directions: a refused row needs the item to be absent, an accepted
    // one needs it to be present.
    EXPECT_EQ(item_named(items(), QStringLiteral("Offered")) == nullptr, row.refused);
    if (row.refused) {
        // A shown prompt is written as its title, a bar and its text. A single refused item gets
        // this one-line wording, not the bulleted list.
        EXPECT_EQ(test::shown_prompts(script),
                  QStringList{"Already Exists|'Offered' already exists on this desktop workspace."});
    }
}

// The generator uses the row's name, so a failing case can be picked out by name instead of by
// index.
INSTANTIATE_TEST_SUITE_P(Rows, SearchAddKey, ::testing::ValuesIn(kKeyRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasSearchAdd, NamesPlayNoPartInTheRefusal)
{
    store(QStringLiteral("Report"), make_file(QStringLiteral("one.txt")));
    test::PromptScript script;
    m_canvas->pickers()._on_search_items_added(
        {{QStringLiteral("Report"), make_file(QStringLiteral("two.txt")), QStringLiteral("FILE")}});
    // Two rows named "Report" stand side by side because their targets are different files.
    EXPECT_EQ(items().size(), 2);
}

// ---- the "Already Exists" box ------------------------------------------

TEST_F(CanvasSearchAdd, SixRefusedShowFiveNamesAndTheRestCounted)
{
    QList<SearchResult> results;
    const QStringList names{"Alpha", "bravo", "<b>Charlie</b>", "Delta", "Echo", "Foxtrot"};
    for (const QString &name : names) {
        // The name can't serve as a file name as it is, because its slash would be read as a
        // folder separator. "<b>Charlie</b>" becomes "bcharlieb.txt", while the stored and offered
        // name keeps its markup.
        const QString p = make_file(name.toLower().remove(QRegularExpression("[<>/]")) + ".txt");
        store(name, p);
        results.append({name, p, QStringLiteral("FILE")});
    }
    test::PromptScript script;
    // One expected prompt for six refusals: they are gathered into a single box.
    script->expect(PromptKind::Information);
    m_canvas->pickers()._on_search_items_added(results);

    EXPECT_EQ(items().size(), 6) << "nothing stored";
    // Six refused less the five shown leaves the 1 in the last line.
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{"Already Exists|The following items already exist on this desktop workspace:\n"
                          "\u2022 'Alpha'\n\u2022 'bravo'\n\u2022 '<b>Charlie</b>'\n\u2022 'Delta'\n"
                          "\u2022 'Echo'\n\u2022 ... and 1 more"})
        << "names as given, markup shown as text, no trailing line break";
}

TEST_F(CanvasSearchAdd, FiveRefusedNeedNoCount)
{
    QList<SearchResult> results;
    // Five is the largest number listed in full; with a sixth the count line appears.
    for (int i = 1; i <= 5; ++i) {
        const QString p = make_file(QStringLiteral("f%1.txt").arg(i));
        store(QStringLiteral("F%1").arg(i), p);
        results.append({QStringLiteral("F%1").arg(i), p, QStringLiteral("FILE")});
    }
    test::PromptScript script;
    script->expect(PromptKind::Information);
    m_canvas->pickers()._on_search_items_added(results);
    const QStringList shown = test::shown_prompts(script);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].contains(QStringLiteral("more")));
    // Matching the very end proves both that the fifth name is shown and that no line break
    // follows it.
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\u2022 'F5'")));
}

TEST_F(CanvasSearchAdd, APathTwiceInOneListIsAddedOnceAndNamedOnce)
{
    const QString p = make_file(QStringLiteral("twice.txt"));
    test::PromptScript script;
    script->expect(PromptKind::Information);
    // The workspace is empty when the call begins, so the second entry can only be refused if an
    // accepted path counts as present at once, within the same list.
    m_canvas->pickers()._on_search_items_added(
        {{QStringLiteral("First"), p, QStringLiteral("FILE")}, {QStringLiteral("Second"), p, QStringLiteral("FILE")}});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, QStringLiteral("First"));
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{"Already Exists|'Second' already exists on this desktop workspace."});
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 1) << "the added one is shown before the box";
}

// ---- storing the accepted results --------------------------------------

TEST_F(CanvasSearchAdd, AcceptedResultsTakeConsecutiveFreeSlotsWithTheirKind)
{
    // The first slot is taken; the results fill the next ones in order.
    store(QStringLiteral("Taken"), make_file(QStringLiteral("taken.txt")), 40, 80);
    // Both kinds are wrong for what is on disk, a folder given as APP and a script given as
    // FOLDER, so a fresh look at the targets would change them and fail the checks below.
    const QString folder_named_like_a_file = make_dir(QStringLiteral("notes.txt"));
    const QString file_given_as_app = make_file(QStringLiteral("tool.sh"));
    test::PromptScript script;
    m_canvas->pickers()._on_search_items_added({{QStringLiteral("Notes"), folder_named_like_a_file, QStringLiteral("APP")},
                                                {QStringLiteral("Tool"), file_given_as_app, QStringLiteral("FOLDER")}});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[1].item_type, QStringLiteral("APP")) << "the dialog's kind, never classified again";
    EXPECT_EQ(stored[2].item_type, QStringLiteral("FOLDER"));
    EXPECT_EQ(stored[1].target_path, folder_named_like_a_file);
    // Slots run down the column 116 apart: the taken one is at y 80, so the next are 80 + 116 =
    // 196 and 196 + 116 = 312, all at x 40.
    EXPECT_EQ(std::pair(stored[1].pos_x, stored[1].pos_y), std::pair(qint64(40), qint64(196)));
    EXPECT_EQ(std::pair(stored[2].pos_x, stored[2].pos_y), std::pair(qint64(40), qint64(312)));
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 3) << "reloaded";
}

TEST_F(CanvasSearchAdd, AnEmptyListChangesNothing)
{
    store(QStringLiteral("Hidden"), make_file(QStringLiteral("hidden.txt")));
    // Taken after the row was stored but without a reload. Had the call reloaded, "Hidden" would
    // gain an icon and the lists would differ.
    const auto icons = m_canvas->_icon_widgets();
    test::PromptScript script;
    m_canvas->pickers()._on_search_items_added({});
    EXPECT_EQ(m_canvas->_icon_widgets(), icons) << "no reload: the stored item stays unshown";
    EXPECT_EQ(items().size(), 1);
}

TEST_F(CanvasSearchAdd, OneResultByItselfIsAOneElementList)
{
    const QString p = make_file(QStringLiteral("single.txt"));
    test::PromptScript script;
    m_canvas->pickers()._on_search_item_added(QStringLiteral("Single"), p, QStringLiteral("FILE"));
    // Queued between the two calls because just the second, with the same path under another name,
    // is to bring up a box.
    script->expect(PromptKind::Information);
    m_canvas->pickers()._on_search_item_added(QStringLiteral("Again"), p, QStringLiteral("FILE"));

    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(test::shown_prompts(script),
              QStringList{"Already Exists|'Again' already exists on this desktop workspace."});
}

TEST_F(CanvasSearchAdd, APathOnAnotherMachineIsLeftOutUntouched)
{
    const QString local = make_file(QStringLiteral("local.txt"));
    test::PromptScript script;
    // The remote path comes first to show that it is skipped on its own and doesn't end the list:
    // the local file behind it is still stored.
    m_canvas->pickers()._on_search_items_added({{QStringLiteral("Remote"), QStringLiteral("//server/share/a.txt"),
                                       QStringLiteral("FILE")},
                                      {QStringLiteral("Local"), local, QStringLiteral("FILE")}});
    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, QStringLiteral("Local"));
    EXPECT_TRUE(script.asked().isEmpty()) << "not named as a duplicate either";
}

// ---- the dialog over the canvas -----------------------------------------

TEST_F(CanvasSearchAdd, TheDialogGetsTheWorkspaceAndHandsItsAddsToTheCanvas)
{
    const QString dir = make_dir(QStringLiteral("snap"));
    test::writeFile(dir + "/Real.txt", "x");
    QFile::link(dir + "/Real.txt", dir + "/Link.txt");
    // The spaces around the name and before the path, the capitals and the link each have to be
    // undone before the dialog's sets can match what a search finds.
    store(QStringLiteral("  My Link "), QStringLiteral(" ") + dir + "/Link.txt");
    const QString fresh = make_file(QStringLiteral("fresh.txt"));

    QSet<QString> seen_targets;
    QSet<QString> seen_names;
    // Starts at -1 so that a callback that never ran, or that left early at a failed ASSERT, can't
    // be taken for a call that added nothing. An ASSERT inside the lambda leaves the lambda alone,
    // not the test.
    int handed_over = -1;
    // Must be installed before the dialog is opened, as the lambda does its work while the dialog
    // runs. It writes to the locals above by reference, so they have to outlive the runner.
    ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([&](QDialog &dialog) {
        auto *search = qobject_cast<SearchAndAddDialog *>(&dialog);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->windowTitle(), QStringLiteral("Search & Add from PC"));
        EXPECT_FALSE(search->isVisible());
        QSignalSpy resolved(search, &SearchAndAddDialog::known_targets_resolved);
        // The flag is asked first because the targets may have been resolved before the spy was
        // attached; wait() sees only later signals and would then run into its timeout.
        ASSERT_TRUE(search->targets_resolved() || resolved.wait(10000)) << "resolved on the dialog's worker";
        seen_targets = search->known_targets();
        seen_names = search->known_names();
        // The stored one by its link's destination, the new one by its path.
        handed_over = search->add_results({{QStringLiteral("Real"), dir + "/Real.txt", QStringLiteral("FILE")},
                                           {QStringLiteral("Fresh"), fresh, QStringLiteral("FILE")}});
    }));
    test::PromptScript script;
    m_canvas->pickers()._open_search_add_dialog();

    // The set holds lower-case keys, and one stored link gives two of them: its destination and
    // its own path. Either spelling found by a search is therefore recognised.
    EXPECT_TRUE(seen_targets.contains(QString(dir + "/real.txt").toLower())) << "resolved form";
    EXPECT_TRUE(seen_targets.contains(QString(dir + "/link.txt").toLower())) << "plain form";
    EXPECT_EQ(seen_names, QSet<QString>{QStringLiteral("my link")});
    // "Real" is dropped by the dialog itself, since its path is the destination of the stored
    // link; "Fresh" alone goes on to the canvas.
    EXPECT_EQ(handed_over, 1);
    EXPECT_NE(item_named(items(), QStringLiteral("Fresh")), nullptr);
    EXPECT_EQ(items().size(), 2);
}

TEST_F(CanvasSearchAdd, AFailingInsertEndsTheCallWhereItFailed)
{
    // The database refuses an unknown kind, so the second insert fails.
    const QString dup = make_file(QStringLiteral("dup.txt"));
    store(QStringLiteral("Dup"), dup);
    const auto icons = m_canvas->_icon_widgets();
    // The order matters: a good entry before the failing one shows what is kept, a good one after
    // it shows that the loop stops, and the duplicate at the end would call for a box if it were
    // ever reached.
    const QList<SearchResult> results{
        {QStringLiteral("First"), make_file(QStringLiteral("first.txt")), QStringLiteral("FILE")},
        {QStringLiteral("Broken"), make_file(QStringLiteral("broken.txt")), QStringLiteral("BOGUS")},
        {QStringLiteral("Third"), make_file(QStringLiteral("third.txt")), QStringLiteral("FILE")},
        {QStringLiteral("Copy of dup"), dup, QStringLiteral("FILE")}};
    test::PromptScript script; // no box expected
    EXPECT_ANY_THROW(m_canvas->pickers()._on_search_items_added(results));

    QStringList names;
    for (const DesktopItem &item : items())
        names << item.name;
    EXPECT_EQ(names, (QStringList{"Dup", "First"})) << "what was stored before stays";
    // "First" has its row by now but no icon, because the exception leaves the call before the
    // canvas is refreshed.
    EXPECT_EQ(m_canvas->_icon_widgets(), icons) << "no reload";
}

TEST_F(CanvasSearchAdd, AFailingAddActionLeavesTheDialogRunning)
{
    bool dialog_went_on = false;
    ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([&](QDialog &dialog) {
        auto *search = qobject_cast<SearchAndAddDialog *>(&dialog);
        ASSERT_NE(search, nullptr);
        search->add_results(
            {{QStringLiteral("Broken"), make_file(QStringLiteral("broken.txt")), QStringLiteral("BOGUS")}});
        // Reached only when add_results returns normally; an exception coming back through the
        // signal would skip it.
        dialog_went_on = true;
    }));
    m_canvas->pickers()._open_search_add_dialog();
    EXPECT_TRUE(dialog_went_on) << "the error ended at the canvas's slot";
}

TEST(SearchAndAddDialog, EmitsOnlyResultsNotYetPresentAndRemembersThem)
{
    const QString dir = test::makeTempDir(QStringLiteral("search_dialog"));
    // The third argument holds the known targets and the fourth the known names. Both are given
    // with stray spaces and capitals to show that the dialog normalises them itself.
    SearchAndAddDialog dialog(nullptr, nullptr, {QStringLiteral(" /Data/A.txt ")}, {QStringLiteral("Known ")});
    QSignalSpy lists(&dialog, &SearchAndAddDialog::items_added);
    QSignalSpy singles(&dialog, &SearchAndAddDialog::item_added);

    // The first entry is refused by its path and the second by its name alone, as its path is new.
    // The dialog thus goes by names as well, unlike the canvas, which goes by the target.
    EXPECT_EQ(dialog.add_results({{QStringLiteral("a"), QStringLiteral("/data/a.txt"), QStringLiteral("FILE")},
                                  {QStringLiteral("KNOWN"), dir + "/other", QStringLiteral("FILE")}}),
              0);
    EXPECT_EQ(lists.count(), 0) << "never an empty list";

    const SearchResult fresh{QStringLiteral("New"), dir + "/new.txt", QStringLiteral("FILE")};
    EXPECT_EQ(dialog.add_results({fresh, fresh}), 1) << "the second copy is present by then";
    ASSERT_EQ(lists.count(), 1);
    // First emission, first argument. The same addition is announced twice over, once as a list
    // and once as a single item whose second argument is the path.
    EXPECT_EQ(lists[0][0].value<QList<SearchResult>>(), QList<SearchResult>{fresh});
    ASSERT_EQ(singles.count(), 1);
    EXPECT_EQ(singles[0][1].toString(), dir + "/new.txt");
    EXPECT_EQ(dialog.add_results({fresh}), 0);
}

} // namespace

namespace {

// A picture of the "Already Exists" box as the program shows it (the real
// message box, polished), under two themes, with a name that looks like
// markup; made only when a folder for pictures is named.
TEST_F(CanvasSearchAdd, Pictures)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR names no folder for pictures";
    ui::ensure_messagebox_polish_installed();
    QList<SearchResult> results;
    // Seven names, so the box shows five and counts 2 more.
    for (const QString &name : {QStringLiteral("<b>Budget</b>"), QStringLiteral("Notes"), QStringLiteral("Photos"),
                                QStringLiteral("Plans"), QStringLiteral("Recipes"), QStringLiteral("Taxes"),
                                QStringLiteral("Travel")}) {
        const QString p = make_file(name.toLower().remove(QRegularExpression("[<>/]")) + ".txt");
        store(name, p);
        results.append({name, p, QStringLiteral("FILE")});
    }
    // The rows are stored once, before the loop; every name is refused again under the second
    // theme, so both pictures show the same text.
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        test::ModalBoxHand hand([&](QMessageBox &box) {
            box.grab().save(QStringLiteral("%1/already_exists_%2.png").arg(shots, QString::fromLatin1(theme)));
            // The box is modal, so the call below can't return until it is answered.
            box.button(QMessageBox::Ok)->click();
        });
        m_canvas->pickers()._on_search_items_added(results);
        EXPECT_TRUE(hand.seen());
    }
}

} // namespace

namespace {

// Compares the whole label, emoji included, and returns null when no button has it. The button
// still belongs to the dialog.
QPushButton *button_of(QWidget &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

TEST(SearchAndAddDialog, ChosenFilesAndFoldersAreHandedOverWithTheirKind)
{
    const QString dir = test::makeTempDir(QStringLiteral("search_dialog_pick"));
    ASSERT_TRUE(test::writeFile(dir + "/doc.txt", "x"));
    ASSERT_TRUE(QDir().mkpath(dir + "/Tool.app"));
    ASSERT_TRUE(QDir().mkpath(dir + "/Folder"));
    // Both sets are empty, so nothing chosen below can be refused as already present.
    SearchAndAddDialog dialog(nullptr, nullptr, {}, {});
    QSignalSpy lists(&dialog, &SearchAndAddDialog::items_added);

    test::PromptScript script;
    // The answers are queued in the order of the clicks below: the file picker first, then the
    // folder picker.
    script->expect(PromptKind::OpenFiles,
                   PromptAnswer::choose({dir + "/doc.txt", dir + "/Tool.app", "//server/share/remote.txt"}));
    script->expect(PromptKind::ExistingFolder, PromptAnswer::choose({dir + "/Folder"}));
    QPushButton *files = button_of(dialog, QStringLiteral("📄 Browse File(s)..."));
    QPushButton *folder = button_of(dialog, QStringLiteral("📁 Browse Folder..."));
    ASSERT_NE(files, nullptr);
    ASSERT_NE(folder, nullptr);
    files->click();
    folder->click();

    ASSERT_EQ(lists.count(), 2);
    // The name is the last part of the path. Tool.app is a folder on disk yet comes out as APP,
    // while the plain folder in the next check comes out as FOLDER.
    EXPECT_EQ(lists[0][0].value<QList<SearchResult>>(),
              (QList<SearchResult>{{"doc.txt", dir + "/doc.txt", "FILE"}, {"Tool.app", dir + "/Tool.app", "APP"}}))
        << "the path on another machine is left out";
    EXPECT_EQ(lists[1][0].value<QList<SearchResult>>(), (QList<SearchResult>{{"Folder", dir + "/Folder", "FOLDER"}}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

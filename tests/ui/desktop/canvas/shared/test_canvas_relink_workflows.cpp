// The relink workflows against a real canvas, database and files: the
// fingerprint offer made before a path is added, the relink step every
// user relink ends in, locating a target by hand with its picker and
// fingerprint check, and showing an item on its workspace.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "core/sync/target_sync.h"
#include "base/profile.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/dialogs/folder_window/relink_prompt.h"

#include "support/logs/category_log.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/empty_workspace_canvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

// Drives the canvas's relink entry points against items whose targets are gone and checks what
// ends up in the database, the history and the prompts. Tests build files in the test folder,
// store items with chosen fingerprints, queue prompt answers in order and then make one call.
// Expected results are read back through the engine, since the item objects held by a test are
// copies from before the call. The tests move from the automatic offer to the bare relink step,
// then to locating by hand, and end with switching to an item's workspace and flashing its icon.
class RelinkWorkflows : public test::EmptyWorkspaceCanvas
{
protected:
    RelinkWorkflows()
        : EmptyWorkspaceCanvas(QStringLiteral("relink_workflows"))
    {
    }

    // A folder of `count` files, as a candidate to be added.
    QString make_folder(const QString &relative, int count)
    {
        // The contents are identical and the names depend only on the index, so two folders made
        // with the same count and last component hold the same entries.
        for (int i = 0; i < count; ++i)
            test::writeFile(path(relative + QStringLiteral("/photo-%1.jpg").arg(i)), "x");
        return path(relative);
    }

    // A desktop item whose target does not exist, carrying `dna` as its
    // stored fingerprint, with an open "missing" history entry.
    core::DesktopItem add_missing(const QString &name, const QString &target, const core::DnaRecord &dna,
                                  const QString &item_type = QStringLiteral("FOLDER"))
    {
        const core::DesktopItem item = engine().add_desktop_item(m_workspace, item_type, name, target);
        engine().update_item_tracking_metadata(*item.id, std::nullopt, std::nullopt, QString::fromStdString(dna.dump()));
        engine().record_file_change_event(QStringLiteral("missing"), target, QString(), QStringLiteral("Gone"),
                                          QString(), {}, {}, nullptr, /*is_resolved=*/false);
        // This copy was taken before the fingerprint was stored. Use its id and read the current
        // state from the engine.
        return item;
    }

    // Reads the item afresh, so it sees a relink made after the caller's copy. The item must still
    // exist, because the result is dereferenced unchecked.
    QString target_of(const core::DesktopItem &item) { return engine().get_desktop_item_by_id(*item.id)->target_path; }
};

// A stored folder fingerprint that scores exactly `wanted` against
// `candidate`: the candidate's own record with some of its entries kept,
// some made up and the entry count kept or not.
std::optional<core::DnaRecord> stored_scoring(const core::DnaRecord &candidate, int wanted)
{
    const core::DnaRecord &children = candidate["children"];
    // Tries combinations until one gives the wanted score, instead of repeating the scoring
    // formula here. A candidate with 13 entries allows at most 2 × 13 × 20 = 520 records.
    for (bool same_count : {true, false}) {
        for (size_t kept = 1; kept <= children.size(); ++kept) {
            for (int made_up = 0; made_up < 20; ++made_up) {
                core::DnaRecord stored = candidate;
                // Replaced so that the record does not carry the candidate's own hash, even when
                // all of its entries are kept.
                stored["children_hash"] = "0";
                // The second pass claims 1000 entries, a count far from that of the small test
                // folders, which opens up further scores.
                stored["child_count"] = same_count ? candidate["child_count"].get<std::int64_t>() : 1000;
                // The list starts with the first `kept` real entries, followed by invented ones.
                // With kept 3 and made_up 2 it has five entries, three of them shared with the
                // candidate.
                core::DnaRecord tokens = core::DnaRecord::array();
                for (size_t i = 0; i < kept; ++i)
                    tokens.push_back(children[i]);
                for (int i = 0; i < made_up; ++i)
                    tokens.push_back("made-up-" + std::to_string(i));
                stored["children"] = tokens;
                if (core::score_dna(stored, candidate) == wanted)
                    return stored;
            }
        }
    }
    // No combination reached the score. The caller asserts on this, so a change to the scoring
    // shows up as a clear failure.
    return std::nullopt;
}

// ------------------------------------------------------ the fingerprint offer

struct OfferRow
{
    const char *name;
    int score;                       // of the missing item against the candidate
    // 0 is "Relink", 1 is "Add as new" and -1 closes the box without a choice. An empty value
    // means the offer must not appear.
    std::optional<int> answer;       // the button pressed; nothing: no question
    bool relinked;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Failures then print the row's name instead of its raw bytes.
void PrintTo(const OfferRow &row, std::ostream *os)
{
    *os << row.name;
}

class OfferRows : public RelinkWorkflows, public ::testing::WithParamInterface<OfferRow>
{
};

TEST_P(OfferRows, AskOnlyFromTheThresholdAndRelinkOnlyOnRelink)
{
    const OfferRow &row = GetParam();
    // The number of entries decides which scores can be reached. If another number is used here,
    // the assertion on `stored` tells whether 79, 80 and 100 are still possible.
    const QString candidate_path = make_folder(QStringLiteral("New/Photos"), 13);
    const core::DnaRecord candidate = *core::compute_dna(candidate_path);
    const std::optional<core::DnaRecord> stored = stored_scoring(candidate, row.score);
    ASSERT_TRUE(stored) << "no stored record scores " << row.score;
    // The name contains markup on purpose, so that the text check further down can tell whether it
    // is shown literally.
    const core::DesktopItem item = add_missing(QStringLiteral("<b>Photos</b>"), path(QStringLiteral("Old/Photos")), *stored);
    test::PromptScript script;
    // A default PromptAnswer stands for closing the box. Other values pick a button by its index.
    if (row.answer)
        script->expect(PromptKind::Choice, row.answer == -1 ? PromptAnswer{} : PromptAnswer::pick(*row.answer));

    // The result is true only after a relink. Declining and closing both give false, which leaves
    // the caller free to add the path as new.
    EXPECT_EQ(m_canvas->changes()._maybe_offer_dna_relink(candidate_path), row.relinked);

    EXPECT_EQ(target_of(item), row.relinked ? candidate_path : path(QStringLiteral("Old/Photos")));
    // A relink also settles the history entry of the old path, while any other outcome leaves it
    // open.
    EXPECT_EQ(engine().has_unresolved_missing_event(path(QStringLiteral("Old/Photos"))), !row.relinked);
    if (!row.answer)
        return;
    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &box = script->asked()[0];
    EXPECT_EQ(box.icon, QMessageBox::Question);
    EXPECT_EQ(box.title, QStringLiteral("Match Found"));
    // The choice box shows its text as plain text, so the name stays a name.
    EXPECT_EQ(box.text, QStringLiteral("This looks like your missing <b>Photos</b> (%1% match). Relink the old icon "
                                       "instead of adding a new one?")
                            .arg(row.score));
    // Each choice is recorded as its label and the number of its button role. The order matters
    // too, because pick(0) and pick(1) refer to it.
    EXPECT_EQ(box.choices, (QStringList{QStringLiteral("Relink|%1").arg(int(QMessageBox::AcceptRole)),
                                        QStringLiteral("Add as new|%1").arg(int(QMessageBox::RejectRole))}));
}

// 79 and 80 sit on either side of the threshold. The two refusals, by button and by closing, must
// have the same effect.
INSTANTIATE_TEST_SUITE_P(Rows, OfferRows,
                         ::testing::Values(OfferRow{"score_79_is_not_offered", 79, std::nullopt, false},
                                           OfferRow{"score_80_relinked", 80, 0, true},
                                           OfferRow{"score_80_added_as_new", 80, 1, false},
                                           OfferRow{"score_100_question_closed", 100, -1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both items carry the candidate's own record and score 100, so only their order can decide. The
// one added first is offered, and a single relink must not touch the other.
TEST_F(RelinkWorkflows, TheOfferNamesTheFirstOfTwoEqualMatches)
{
    const QString candidate_path = make_folder(QStringLiteral("New/Photos"), 5);
    const core::DnaRecord candidate = *core::compute_dna(candidate_path);
    const core::DesktopItem first = add_missing(QStringLiteral("First"), path(QStringLiteral("A/Photos")), candidate);
    const core::DesktopItem second = add_missing(QStringLiteral("Second"), path(QStringLiteral("B/Photos")), candidate);
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(0));

    EXPECT_TRUE(m_canvas->changes()._maybe_offer_dna_relink(candidate_path));

    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_TRUE(script->asked()[0].text.contains(QStringLiteral("missing First (100% match)")));
    EXPECT_EQ(target_of(first), candidate_path);
    EXPECT_EQ(target_of(second), path(QStringLiteral("B/Photos")));
}

// A stored record that cannot be scored (a count that is no number) is
// left out; it must not make the offer, and with it every add, fail.
TEST_F(RelinkWorkflows, TheOfferSkipsAMissingItemWhoseFingerprintCannotBeScored)
{
    const QString candidate_path = make_folder(QStringLiteral("New/Photos"), 5);
    const core::DnaRecord candidate = *core::compute_dna(candidate_path);
    core::DnaRecord damaged = candidate;
    // A string where scoring expects a number.
    damaged["child_count"] = "many";
    damaged["children_hash"] = "0";
    // Guards the premise: if scoring came to accept this record, the rest of the test would no
    // longer exercise the skip.
    ASSERT_THROW(core::score_dna(damaged, candidate), core::DnaValueError);
    const core::DesktopItem broken = add_missing(QStringLiteral("Broken"), path(QStringLiteral("A/Photos")), damaged);

    {
        // The inner scope ends this script and the log capture before the second script is
        // created.
        test::PromptScript script;  // nothing to offer: no question
        const test::CategoryLog log("kestrune.ui.desktop.canvas");
        EXPECT_FALSE(m_canvas->changes()._maybe_offer_dna_relink(candidate_path));
        const QStringList lines = log.lines();
        // One line for the one damaged item. The skip is logged as a warning that names the item's
        // target and is not passed on to the user.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("warning: Skipping a missing item whose fingerprint cannot be scored: ")
                                        + path(QStringLiteral("A/Photos"))))
            << lines[0].toStdString();
    }

    // The damaged item stays in place, so the second offer has to get past it to reach this one.
    const core::DesktopItem sound = add_missing(QStringLiteral("Sound"), path(QStringLiteral("B/Photos")), candidate);
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(0));
    EXPECT_TRUE(m_canvas->changes()._maybe_offer_dna_relink(candidate_path));
    EXPECT_EQ(target_of(sound), candidate_path);
    EXPECT_EQ(target_of(broken), path(QStringLiteral("A/Photos")));
}

TEST_F(RelinkWorkflows, TheOfferAsksNothingWithoutAMissingItemOrACandidateFingerprint)
{
    const QString candidate_path = make_folder(QStringLiteral("New/Photos"), 5);
    // No answers are queued because none of the three calls may ask anything.
    test::PromptScript script;
    // No missing item.
    EXPECT_FALSE(m_canvas->changes()._maybe_offer_dna_relink(candidate_path));
    // Stored with a perfectly matching fingerprint, so the refusals that follow can only be due to
    // the candidate path.
    add_missing(QStringLiteral("Photos"), path(QStringLiteral("Old/Photos")), *core::compute_dna(candidate_path));
    // A candidate that does not exist, or lies on another machine.
    EXPECT_FALSE(m_canvas->changes()._maybe_offer_dna_relink(path(QStringLiteral("Nowhere/Photos"))));
    // A path with two leading slashes names a share on another machine. It gets no offer, although
    // its last component is the same as the missing folder's.
    EXPECT_FALSE(m_canvas->changes()._maybe_offer_dna_relink(QStringLiteral("//server/share/Photos")));
    EXPECT_TRUE(script->asked().isEmpty());
}

// ------------------------------------------------------------- the relink step

TEST_F(RelinkWorkflows, RelinkRetargetsItemsAndFolderEntriesInOneStep)
{
    const QString old_path = path(QStringLiteral("Old/report.txt"));
    const QString new_path = path(QStringLiteral("New/report.txt"));
    // The file exists while the item and the folder entry are created. It is removed afterwards,
    // so both are left pointing at nothing.
    test::writeFile(old_path, "r");
    const core::DesktopItem item = engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("report.txt"), old_path);
    const qint64 folder = *engine().create_virtual_folder(m_workspace, QStringLiteral("Work")).id;
    ASSERT_TRUE(engine().link_path_to_virtual_folder(folder, old_path));
    QFile::remove(old_path);
    test::writeFile(new_path, "r");
    engine().record_file_change_event(QStringLiteral("missing"), old_path, QString(), QStringLiteral("Gone"),
                                      QString(), {}, {}, nullptr, /*is_resolved=*/false);
    // Created after the event is recorded, so it counts only the signals sent during the relink.
    QSignalSpy badge(m_canvas->changes().file_notifier(), &ui::desktop::FileChangeNotifier::history_changed);

    // Counts everything retargeted: one desktop item and one virtual folder entry make 2.
    EXPECT_EQ(m_canvas->changes().relink_missing_to_candidate(old_path, new_path), 2);

    EXPECT_EQ(target_of(item), new_path);
    const QList<core::FileRecord> entries = engine().get_files_in_virtual_folder(folder);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].original_path, new_path);
    // The new path is registered as the application's own change, so target sync can tell it from
    // a change made outside.
    EXPECT_TRUE(m_canvas->changes().target_sync()->is_self_change(new_path));
    EXPECT_FALSE(engine().has_unresolved_missing_event(old_path));
    // One signal for the whole step, although two records changed.
    EXPECT_EQ(badge.count(), 1);
}

struct RelinkStepRow
{
    const char *name;
    QString old_path;  // "$D" is the test folder
    QString new_path;
    // When false, the call must leave the history, the icons and the badge as they were.
    bool runs;  // history resolved, icons reloaded, badge recounted
};

void PrintTo(const RelinkStepRow &row, std::ostream *os)
{
    *os << row.name;
}

class RelinkStepRows : public RelinkWorkflows, public ::testing::WithParamInterface<RelinkStepRow>
{
};

// Nothing to retarget still settles the history and refreshes the canvas;
// empty input or a place on another machine changes nothing at all.
TEST_P(RelinkStepRows, ChangeNothingStoredButSettleWhatTheyShould)
{
    const RelinkStepRow &row = GetParam();
    // Takes the text by value because replace() edits in place. The row is shared and must keep
    // its placeholder.
    const auto expand = [this](QString text) { return text.replace(QStringLiteral("$D"), m_dir); };
    const QString old_path = expand(row.old_path);
    test::writeFile(path(QStringLiteral("kept.txt")), "k");
    const core::DesktopItem shown = engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("Kept"),
                                                              path(QStringLiteral("kept.txt")));
    // Builds the icon under the name "Kept" before the rename below, so the shown name later tells
    // whether a reload took place.
    m_canvas->load_workspace_icons();
    // Recorded for the same path in every row, even where the row's old path is empty. That lets
    // the rows that do nothing prove the entry stayed open.
    engine().record_file_change_event(QStringLiteral("missing"), expand("$D/Gone.txt"), QString(),
                                      QStringLiteral("Gone"), QString(), {}, {}, nullptr, /*is_resolved=*/false);
    // Renamed behind the canvas's back: only a reload shows the new name.
    engine().update_desktop_item(*shown.id, QStringLiteral("Renamed"));
    QSignalSpy badge(m_canvas->changes().file_notifier(), &ui::desktop::FileChangeNotifier::history_changed);

    // Nothing is retargeted in any row, so 0 does not tell the cases apart. The history, the shown
    // name and the badge do.
    EXPECT_EQ(m_canvas->changes().relink_missing_to_candidate(old_path, expand(row.new_path)), 0);

    EXPECT_EQ(engine().has_unresolved_missing_event(expand("$D/Gone.txt")), !row.runs);
    EXPECT_EQ(shown_names(), QStringList{row.runs ? QStringLiteral("Renamed") : QStringLiteral("Kept")});
    EXPECT_EQ(badge.count(), row.runs ? 1 : 0);
    EXPECT_EQ(target_of(shown), path(QStringLiteral("kept.txt")));
}

// In the first row no item has $D/Gone.txt as its target, yet the event is resolved, the icon
// becomes "Renamed" and the badge signal comes once. The other three rows stop before any of that.
INSTANTIATE_TEST_SUITE_P(
    Rows, RelinkStepRows,
    ::testing::Values(RelinkStepRow{"nothing_points_at_the_old_path", "$D/Gone.txt", "$D/New.txt", true},
                      RelinkStepRow{"empty_old_path", "", "$D/New.txt", false},
                      RelinkStepRow{"empty_new_path", "$D/Gone.txt", "", false},
                      RelinkStepRow{"new_path_on_another_machine", "$D/Gone.txt", "//server/share/New.txt", false}),
    [](const auto &info) { return std::string(info.param.name); });

// --------------------------------------------------------- locating by hand

// With the stored fingerprint given by the caller nothing is looked up:
// the question names the old path's last component, not the stored name.
TEST_F(RelinkWorkflows, LocateNamesTheItemByItsStoredNameOnlyWhenItLooksItUp)
{
    const QString old_path = path(QStringLiteral("Old/report.txt"));
    const QString new_path = path(QStringLiteral("New/report.txt"));
    test::writeFile(new_path, "r");
    // Taken from the new file itself, so the pick matches at 100% in both passes.
    const QString dna = *core::serialize_dna(core::compute_dna(new_path));
    const core::DesktopItem item =
        engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("Quarterly"), old_path);
    engine().update_item_tracking_metadata(*item.id, std::nullopt, std::nullopt, dna);

    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "fingerprint given" : "fingerprint looked up");
        // The first pass relinked the item, so its old target is put back before the second.
        engine().update_desktop_item(*item.id, std::nullopt, old_path);
        test::PromptScript script;
        script->expect(PromptKind::OpenFile, PromptAnswer::choose({new_path}));
        script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));
        ui::desktop::RelinkOptions options;
        // Leaving expected_dna unset is what makes the call look up the stored fingerprint, and
        // with it the stored name.
        if (given)
            options.expected_dna = dna;

        EXPECT_TRUE(m_canvas->icon_services().locate_and_relink_path(old_path, options));

        ASSERT_EQ(script->asked().size(), 2);
        EXPECT_EQ(script->asked()[1].title, QStringLiteral("Match Found"));
        // With the fingerprint given the box says 'report.txt', taken from the old path. When it
        // is looked up the box says 'Quarterly'.
        EXPECT_EQ(test::shown_prompts(script)[1],
                  QStringLiteral("Match Found|Matches your missing '%1' (100%). Relink this shortcut?")
                      .arg(given ? QStringLiteral("report.txt") : QStringLiteral("Quarterly")));
        EXPECT_EQ(target_of(item), new_path);
    }
}

TEST_F(RelinkWorkflows, LocateStoresThePickNormalisedByTextWithoutFollowingLinks)
{
    const QString old_path = path(QStringLiteral("Old/report.txt"));
    test::writeFile(path(QStringLiteral("New/real.txt")), "r");
    // The pick is a link to real.txt. Had the link been followed, the stored target would end in
    // real.txt instead of report.txt.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("New/real.txt")), path(QStringLiteral("New/report.txt"))));
    const core::DesktopItem item =
        engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("report"), old_path);
    test::PromptScript script;
    // Trimming drops the outer spaces, then the double slash, "." and "x/.." collapse, which
    // leaves New/report.txt. The folder x does not exist, so this works only on the text.
    script->expect(PromptKind::OpenFile,
                   PromptAnswer::choose({QStringLiteral("  ") + m_dir + QStringLiteral("//New/./x/../report.txt ")}));

    EXPECT_TRUE(m_canvas->icon_services().locate_and_relink_path(old_path, {}));

    EXPECT_EQ(target_of(item), path(QStringLiteral("New/report.txt")));
}

// Nothing stored has the old path in this spelling: the caller's item
// takes the new target and keeps its own name.
TEST_F(RelinkWorkflows, LocateGivesTheFallbackItemTheTargetOnly)
{
    // Stored as TOOL but located as tool, so a look-up that respects letter case finds nothing and
    // the fallback id is needed.
    const core::DesktopItem item = engine().add_desktop_item(m_workspace, QStringLiteral("APP"), QStringLiteral("My Tool"),
                                                             path(QStringLiteral("Apps/TOOL")));
    test::writeFile(path(QStringLiteral("Found/tool")), "#!/bin/sh\n");
    test::PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({path(QStringLiteral("Found/tool"))}));
    ui::desktop::RelinkOptions options;
    options.is_app_hint = true;
    options.fallback_item_id = item.id;

    EXPECT_TRUE(m_canvas->icon_services().locate_and_relink_path(path(QStringLiteral("Apps/tool")), options));

    const std::optional<core::DesktopItem> stored = engine().get_desktop_item_by_id(*item.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->target_path, path(QStringLiteral("Found/tool")));
    // The found file is called "tool", but the name given to the item is kept.
    EXPECT_EQ(stored->name, QStringLiteral("My Tool"));
    EXPECT_EQ(shown_names(), QStringList{QStringLiteral("My Tool")});
}

// ------------------------------------------------ the picker and its check

struct PromptRow
{
    const char *name;
    QString old_path;  // "$D" is the test folder
    bool folder_hint;
    // Selects how the stored fingerprint is built from report.txt. "none" passes no fingerprint at
    // all.
    QString stored;    // "match", "differs", "damaged", "none"
    QString item_name;
    // An empty string stands for a cancelled picker.
    QString picked;    // the picker's answer
    // Question is asked for a match and Warning for a mismatch. Empty means the picker is the only
    // prompt.
    std::optional<PromptKind> box;  // the fingerprint box, if one is asked
    QMessageBox::StandardButton answer;
    std::optional<QString> result;  // "$D" expanded
    QString shown = {};  // "title|text" of the box
    // Has a default, as `shown` does, so that rows name the start folder only when it differs from
    // the old path's parent.
    QString start = QStringLiteral("$D/Old");  // the picker's folder; "~" is home
};

void PrintTo(const PromptRow &row, std::ostream *os)
{
    *os << row.name;
}

class PromptRows : public RelinkWorkflows, public ::testing::WithParamInterface<PromptRow>
{
};

TEST_P(PromptRows, PickThenConfirmTheFingerprint)
{
    const PromptRow &row = GetParam();
    const auto expand = [this](QString text) { return text.replace(QStringLiteral("$D"), m_dir); };
    // Brings the Old folder into being, so the picker can start there. $D/Gone is never created,
    // and the row that uses it starts at home.
    test::writeFile(path(QStringLiteral("Old/keep.txt")), "k");
    test::writeFile(path(QStringLiteral("New/report.txt")), "report");
    test::writeFile(path(QStringLiteral("New/other.txt")), "a different file");
    const core::DnaRecord report = *core::compute_dna(path(QStringLiteral("New/report.txt")));
    std::optional<QString> stored;
    if (row.stored == QLatin1String("match"))
        stored = QString::fromStdString(report.dump());
    // Name and size both differ from the picked file, which the rows expect to score 0%.
    if (row.stored == QLatin1String("differs")) {
        core::DnaRecord other = report;
        other["name"] = "other.txt";
        other["size"] = 4;
        stored = QString::fromStdString(other.dump());
    }
    if (row.stored == QLatin1String("damaged")) {
        core::DnaRecord damaged = report;
        // Text in place of a number makes the record impossible to compare. The pick is then
        // accepted without a fingerprint question.
        damaged["size"] = "big";
        stored = QString::fromStdString(damaged.dump());
    }
    test::PromptScript script;
    // The hint alone chooses between the folder picker and the file picker, since the old path is
    // gone and cannot be examined.
    const PromptKind picker = row.folder_hint ? PromptKind::ExistingFolder : PromptKind::OpenFile;
    script->expect(picker, PromptAnswer::choose({expand(row.picked)}));
    if (row.box)
        script->expect(*row.box, PromptAnswer::press(row.answer));

    const std::optional<QString> result = ui::dialogs::prompt_relink_missing_target(
        m_canvas.get(), expand(row.old_path), row.folder_hint, stored, row.item_name);

    EXPECT_EQ(result, row.result ? std::optional<QString>(expand(*row.result)) : std::nullopt);
    // The picker always comes first, and a fingerprint box can only be the second prompt.
    ASSERT_EQ(script->asked().size(), row.box ? 2 : 1);
    const ui::AskedPrompt &asked_picker = script->asked()[0];
    EXPECT_EQ(asked_picker.title, row.folder_hint ? QStringLiteral("Locate Moved or Renamed Folder")
                                                  : QStringLiteral("Locate Moved or Renamed File"));
    // The start folder is the old path's parent while that exists. "~" is this table's own mark
    // for the home folder and is not expanded by the code under test.
    EXPECT_EQ(asked_picker.initial, row.start == QLatin1String("~") ? QDir::homePath() : expand(row.start));
    if (!row.folder_hint) {
        EXPECT_EQ(asked_picker.filter, QStringLiteral("All Files (*)")) << "under linux every file, with or without a dot";
    }
    if (!row.box)
        return;
    const ui::AskedPrompt &box = script->asked()[1];
    // The default button follows the finding: Yes for a match, No for a mismatch, so pressing
    // Enter does not accept a different file.
    EXPECT_EQ(box.default_button, *row.box == PromptKind::Question ? QMessageBox::Yes : QMessageBox::No);
    EXPECT_EQ(test::shown_prompts(script)[1], row.shown);
}

// Rows with a box differ in the score and the answer. In the declined match, for example,
// report.txt scores 100%, the answer is No and the result is empty. The last row has a stored
// fingerprint but shows no box, because a pick on another machine is refused before any
// comparison.
INSTANTIATE_TEST_SUITE_P(
    Rows, PromptRows,
    ::testing::Values(
        PromptRow{"no_stored_fingerprint_accepts_without_a_box", "$D/Old/report.txt", false, "none", "",
                  "$D/New/other.txt", std::nullopt, QMessageBox::NoButton, "$D/New/other.txt"},
        PromptRow{"a_match_is_confirmed", "$D/Old/report.txt", false, "match", "", "$D/New/report.txt",
                  PromptKind::Question, QMessageBox::Yes, "$D/New/report.txt",
                  "Match Found|Matches your missing 'report.txt' (100%). Relink this shortcut?"},
        PromptRow{"a_match_declined", "$D/Old/report.txt", false, "match", "<b>Q</b>", "$D/New/report.txt",
                  PromptKind::Question, QMessageBox::No, std::nullopt,
                  "Match Found|Matches your missing '<b>Q</b>' (100%). Relink this shortcut?"},
        PromptRow{"a_mismatch_warns_and_no_refuses", "$D/Gone/report.txt", false, "differs", "Report",
                  "$D/New/report.txt", PromptKind::Warning, QMessageBox::No, std::nullopt,
                  "Warning|This item looks different from 'Report' (0% match). Use it anyway?", "~"},
        PromptRow{"a_mismatch_taken_anyway", "$D/Old/report.txt", false, "differs", "Report", "$D/New/report.txt",
                  PromptKind::Warning, QMessageBox::Yes, "$D/New/report.txt",
                  "Warning|This item looks different from 'Report' (0% match). Use it anyway?"},
        PromptRow{"a_damaged_record_accepts_without_a_box", "$D/Old/report.txt", false, "damaged", "",
                  "$D/New/report.txt", std::nullopt, QMessageBox::NoButton, "$D/New/report.txt"},
        PromptRow{"the_pick_is_trimmed", "$D/Old/report.txt", false, "none", "", " $D/New/report.txt  ",
                  std::nullopt, QMessageBox::NoButton, "$D/New/report.txt"},
        PromptRow{"a_cancelled_picker_asks_nothing_more", "$D/Old/report.txt", false, "match", "", "",
                  std::nullopt, QMessageBox::NoButton, std::nullopt},
        PromptRow{"a_folder_hint_picks_a_folder", "$D/Old/Sub", true, "none", "", "$D/New", std::nullopt,
                  QMessageBox::NoButton, "$D/New"},
        PromptRow{"an_old_path_on_another_machine_starts_at_home", "//server/share/report.txt", false, "none", "",
                  "$D/New/report.txt", std::nullopt, QMessageBox::NoButton, "$D/New/report.txt", "", "~"},
        PromptRow{"a_pick_on_another_machine_is_refused_unlooked_at", "$D/Old/report.txt", false, "match", "",
                  "//server/share/report.txt", std::nullopt, QMessageBox::NoButton, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------- showing an item

class SwitchAndFlash : public RelinkWorkflows
{
protected:
    // Puts everything on a second workspace while the canvas still shows the first, so a
    // successful look-up has to switch.
    void SetUp() override
    {
        RelinkWorkflows::SetUp();
        m_projects = *engine().create_workspace(QStringLiteral("Projects")).id;
        test::mark_workspaces_seeded(m_db);
        test::writeFile(path(QStringLiteral("plan.txt")), "p");
        m_folder = *engine().create_virtual_folder(m_projects, QStringLiteral("Docs")).id;
        // The folder's icon comes before the file's.
        engine().add_desktop_item(m_projects, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Docs"),
                                  QStringLiteral("virtual://%1").arg(m_folder), 40, 40);
        // Added after the folder, which makes this the second icon. Tests rely on that order, both
        // for index 1 and for which match comes first.
        m_plan = *engine().add_desktop_item(m_projects, QStringLiteral("FILE"), QStringLiteral("Plan"),
                                            path(QStringLiteral("plan.txt")), 160, 40).id;
    }

    // The names of the flashing icons.
    QStringList flashing() const
    {
        // Names are listed in widget order. An empty list means no icon on the shown workspace is
        // highlighted.
        QStringList names;
        for (const ui::desktop::DraggableDesktopIcon *icon : m_canvas->_icon_widgets()) {
            if (icon->_flash_highlighted())
                names << icon->item().name;
        }
        return names;
    }

    qint64 m_projects = 0;
    qint64 m_folder = 0;
    qint64 m_plan = 0;
};

TEST_F(SwitchAndFlash, AnItemOnAnotherWorkspaceSwitchesThroughTheDockThenFlashes)
{
    // The leading spaces must be trimmed before the target is compared.
    m_canvas->changes().switch_and_flash_item(QStringLiteral("  ") + path(QStringLiteral("plan.txt")));

    EXPECT_EQ(m_canvas->active_workspace().id, m_projects);
    // Through the dock the workspace is also the stored active one.
    EXPECT_EQ(engine().get_active_workspace().id, m_projects);
    EXPECT_EQ(flashing(), QStringList{QStringLiteral("Plan")});
}

TEST_F(SwitchAndFlash, WithoutADockTheCanvasSwitchesByItself)
{
    m_canvas->_drop_dock();

    m_canvas->changes().switch_and_flash_item(path(QStringLiteral("plan.txt")));

    EXPECT_EQ(m_canvas->active_workspace().id, m_projects);
    // The canvas shows Projects, but the stored active workspace is still the first one. With a
    // dock, both change.
    EXPECT_EQ(engine().get_active_workspace().id, m_workspace);
    EXPECT_EQ(flashing(), QStringList{QStringLiteral("Plan")});
}

TEST_F(SwitchAndFlash, AnItemOnTheShownWorkspaceFlashesWithoutASwitch)
{
    // Projects is shown before the call, so the item is found on the current workspace and no
    // switch is due.
    m_canvas->navigator()._switch_to_workspace(m_projects);
    // Index 1 is Plan, after Docs. value() gives null when there is no such icon, which the
    // assertion catches. QPointer turns null if the widget is destroyed, so a rebuild cannot pass
    // unnoticed.
    const QPointer<ui::desktop::DraggableDesktopIcon> before = m_canvas->_icon_widgets().value(1);
    ASSERT_TRUE(before);

    m_canvas->changes().switch_and_flash_item(path(QStringLiteral("plan.txt")));

    // Not rebuilt: the same icon widget flashes.
    EXPECT_EQ(m_canvas->_icon_widgets().value(1), before.data());
    EXPECT_TRUE(before->_flash_highlighted());
}

struct FlashRow
{
    const char *name;
    QString target;  // "$D" is the test folder
    QString workspace_name;
    QString vf_name;
    // False means the canvas has to stay on the workspace it started with.
    bool switched;
    QStringList flashing;
    // Gives a second workspace whose name differs from Projects only in letter case.
    QString extra_workspace = {};  // made before the call, after Projects
};

void PrintTo(const FlashRow &row, std::ostream *os)
{
    *os << row.name;
}

class FlashRows : public SwitchAndFlash, public ::testing::WithParamInterface<FlashRow>
{
};

TEST_P(FlashRows, SwitchToTheFoundWorkspaceAndFlashTheFirstMatch)
{
    const FlashRow &row = GetParam();
    // Created after SetUp made Projects, so Projects is the earlier of the two names when the
    // look-up ignores case.
    if (!row.extra_workspace.isEmpty())
        engine().create_workspace(row.extra_workspace);
    QString target = row.target;
    target.replace(QStringLiteral("$D"), m_dir);

    m_canvas->changes().switch_and_flash_item(target, row.workspace_name, row.vf_name);

    EXPECT_EQ(m_canvas->active_workspace().id, row.switched ? m_projects : m_workspace);
    // Compares the whole list, so a second flashing icon would fail the row as well.
    EXPECT_EQ(flashing(), row.flashing);
}

// For $D/plan.txt with the folder name "DOCS", both icons qualify: Docs by its name in any case,
// Plan by its target. Docs comes first and flashes alone. In the first row the workspace name is
// enough for a switch, but no icon matches, so nothing flashes.
INSTANTIATE_TEST_SUITE_P(
    Rows, FlashRows,
    ::testing::Values(
        FlashRow{"workspace_name_in_another_case", "$D/elsewhere.txt", "PROJECTS", "", true, {}},
        FlashRow{"the_first_of_two_names_differing_in_case_wins", "$D/elsewhere.txt", "projects", "docs", true,
                 {"Docs"}, "projects"},
        FlashRow{"a_folder_icon_before_the_item_flashes_instead", "$D/plan.txt", "", "DOCS", true, {"Docs"}},
        FlashRow{"an_entry_found_by_its_folder_name", "$D/only-in-folder.txt", "Projects", "Docs", true, {"Docs"}},
        FlashRow{"target_letter_case_counts_under_linux", "$D/PLAN.txt", "", "", false, {}},
        FlashRow{"nothing_matches", "$D/nowhere.txt", "No such", "", false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Where the file systems ignore letter case, so does the look-up.
TEST_F(SwitchAndFlash, UnderWindowsTheTargetMatchesInAnyLetterCase)
{
    // Replaces the profile from here to the end of the test, after SetUp has stored the lower-case
    // target.
    const platform::ScopedProfile windows{platform::PlatformProfile::windows};

    // Differs from the stored plan.txt only in case. The row with PLAN.txt shows the opposite
    // result under linux, where the canvas does not even switch.
    m_canvas->changes().switch_and_flash_item(path(QStringLiteral("PLAN.TXT")));

    EXPECT_EQ(m_canvas->active_workspace().id, m_projects);
    EXPECT_EQ(flashing(), QStringList{QStringLiteral("Plan")});
}

// A folder shown expanded as a fence has no icon: nothing flashes.
TEST_F(SwitchAndFlash, AFolderShownAsAFenceHasNoIconToFlash)
{
    // The workspace is shown first, so that the fence is opened on the canvas in front of the
    // user.
    m_canvas->navigator()._switch_to_workspace(m_projects);
    m_canvas->fence_events()._on_toggle_virtual_folder_fence(m_folder);
    // Confirms that the folder really is a fence now. Otherwise an empty flash list would prove
    // nothing.
    ASSERT_EQ(m_canvas->_fence_widgets().size(), 1);

    // The same arguments make the Docs icon flash in the table above, so the fence is the only
    // difference.
    m_canvas->changes().switch_and_flash_item(path(QStringLiteral("only-in-folder.txt")), QStringLiteral("Projects"),
                                    QStringLiteral("Docs"));

    EXPECT_TRUE(flashing().isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

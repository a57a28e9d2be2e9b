// Pointing a missing entry at its new place: the picker the prompt shows,
// where it starts, and the fingerprint question that follows, with its
// threshold, default buttons and the name it shows. Real folders whose
// fingerprints are made to score exactly at and below the threshold.

#include "core/engine/fingerprint.h"
#include "base/profile.h"
#include "ui/common.h"
#include "ui/dialogs/folder_window/relink_prompt.h"
#include "ui/styles/palette.h"

#include "support/prompts/modal_box_hand.h"
#include "support/prompts/prompt_script.h"
#include "support/shots.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <optional>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::check_relink_dna_confirmation;
using ui::dialogs::prompt_relink_missing_target;

namespace {

// Shared fixture of every suite here. Each test gets its own folder on disk, builds a candidate in
// it with folder_with, and then derives from that candidate the fingerprint the missing entry is
// said to have had. The order matters, because stored_like reads the candidate from disk.
class RelinkPrompt : public ::testing::Test
{
protected:
    // The canonical path has no symbolic links left in it, so paths built from dir can be compared
    // as plain strings with what the prompts report. canonicalFilePath gives an empty string for a
    // path that does not exist, so the folder has to be there already.
    void SetUp() override { dir = QFileInfo(test::makeTempDir(QStringLiteral("relink"))).canonicalFilePath(); }

    // A folder named `name` with `count` files in it.
    QString folder_with(const QString &name, int count) const
    {
        const QString path = QDir(dir).filePath(name);
        // Numbers are padded to two digits, so 11 entries run from f00.txt to f10.txt. With a
        // count of 0 nothing is written and nothing here makes the folder; a caller that needs it
        // on disk has to create it.
        for (int i = 0; i < count; ++i)
            test::writeFile(QDir(path).filePath(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))), "x");
        return path;
    }

    // The stored fingerprint of a folder that shared all but `replaced` of
    // the candidate's entries (as many entries, the same name). With the
    // names matching (25) and the counts alike (10), the shared part gives
    // round(65 * shared / all): 11 entries, 2 replaced -> 45, so 80 in all;
    // 16 entries, 3 replaced -> 44, so 79.
    static QString stored_like(const QString &candidate, int replaced)
    {
        // The result is dereferenced unchecked, so the candidate must exist and be readable when
        // this is called.
        core::DnaRecord record = *core::compute_dna(candidate);
        // A replaced entry counts twice in "all", once under each name: 11 entries with 2 replaced
        // share 9 of 13, and 65 * 9 / 13 is 45. With 16 and 3 it is 13 of 19, 44.47, rounded to
        // 44. Callers keep `replaced` at or below the number of files in the folder.
        for (int i = 0; i < replaced; ++i)
            record["children"][i] = "elsewhere-" + std::to_string(i);
        // The list has changed, so the hash must not go on claiming that both folders hold the
        // same entries.
        record["children_hash"] = "another folder";
        return *core::serialize_dna(record);
    }

    QString dir;
};

// ------------------------------------------------------------ the fingerprint question

struct ScoreRow
{
    // Also becomes the last part of the test's name, so it has to be unique among the rows and
    // made of letters, digits and underscores.
    const char *name;
    // Together with `replaced` this fixes the score; the folder's name and the count always match.
    int entries;
    int replaced;
    PromptKind kind;
    QString title;
    // The wording as a reader sees it, not the raw string handed to the box.
    QString text;
    QMessageBox::StandardButton default_button;
    // The button the script presses, which may differ from the default one.
    QMessageBox::StandardButton answer;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScoreRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const ScoreRow &row, std::ostream *os)
{
    *os << row.name;
}

class ScoreQuestion : public RelinkPrompt, public ::testing::WithParamInterface<ScoreRow>
{
};

// Calls the confirmation directly, without the picker, and checks that the score picks the kind of
// box while the pressed button alone decides the result.
TEST_P(ScoreQuestion, AtTheThresholdAMatchIsOfferedBelowItAWarning)
{
    const ScoreRow &row = GetParam();
    const QString candidate = folder_with(QStringLiteral("Albums"), row.entries);
    const QString stored = stored_like(candidate, row.replaced);
    // The script has to exist, and hold its answer, before the call that asks.
    test::PromptScript script;
    script->expect(row.kind, PromptAnswer::press(row.answer));

    // Without an item name the candidate's own name is shown.
    EXPECT_EQ(check_relink_dna_confirmation(nullptr, candidate, stored), row.accepted);

    // An assertion that stops the test, since at(0) below would be out of range if nothing had
    // been asked.
    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &box = script->asked().at(0);
    EXPECT_EQ(box.title, row.title);
    EXPECT_EQ(test::shown_in_message_box(box.text), row.text);
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.default_button, row.default_button);
}

// Each side of the threshold is tried with both answers. At 80 the box is a question with Yes
// preset; at 79 it is a warning with No preset, so that pressing Enter does not accept a doubtful
// match.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScoreQuestion,
    ::testing::Values(
        ScoreRow{"score_80_accepted", 11, 2, PromptKind::Question, QStringLiteral("Match Found"),
                 QStringLiteral("Matches your missing 'Albums' (80%). Relink this shortcut?"), QMessageBox::Yes,
                 QMessageBox::Yes, true},
        ScoreRow{"score_80_declined", 11, 2, PromptKind::Question, QStringLiteral("Match Found"),
                 QStringLiteral("Matches your missing 'Albums' (80%). Relink this shortcut?"), QMessageBox::Yes,
                 QMessageBox::No, false},
        ScoreRow{"score_79_declined", 16, 3, PromptKind::Warning, QStringLiteral("Warning"),
                 QStringLiteral("This item looks different from 'Albums' (79% match). Use it anyway?"),
                 QMessageBox::No, QMessageBox::No, false},
        ScoreRow{"score_79_used_anyway", 16, 3, PromptKind::Warning, QStringLiteral("Warning"),
                 QStringLiteral("This item looks different from 'Albums' (79% match). Use it anyway?"),
                 QMessageBox::No, QMessageBox::Yes, true}),
    [](const ::testing::TestParamInfo<ScoreRow> &info) { return std::string(info.param.name); });

TEST_F(RelinkPrompt, WhatCannotBeComparedIsAcceptedWithoutAQuestion)
{
    const QString candidate = folder_with(QStringLiteral("Albums"), 3);
    test::PromptScript script;
    // In order: no fingerprint stored, an empty one, and JSON that is valid but a list where a
    // record is needed. The last two rows have their own reasons below.
    const QList<std::pair<std::optional<QString>, QString>> cases{
        {std::nullopt, candidate},
        {QString(), candidate},
        {QStringLiteral("[1, 2]"), candidate},
        // A count no number can be read from cannot be scored.
        {QStringLiteral("{\"kind\": \"folder\", \"name\": \"Albums\", \"child_count\": [3]}"), candidate},
        // The candidate cannot be fingerprinted.
        {stored_like(candidate, 1), QDir(dir).filePath(QStringLiteral("nothing-here"))},
    };
    for (const auto &[stored, path] : cases)
        EXPECT_TRUE(check_relink_dna_confirmation(nullptr, path, stored)) << path.toStdString();
    // No answer was scripted, and the empty list shows that the five results came without a box.
    EXPECT_TRUE(script->asked().isEmpty());
}

TEST_F(RelinkPrompt, ANameThatLooksLikeMarkupIsShownAsWritten)
{
    const QString candidate = folder_with(QStringLiteral("Albums"), 11);
    test::PromptScript script;
    // Answers are listed in the order the boxes come: the first call below scores 80 and asks a
    // question, the second scores far lower and warns.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));

    // The blanks around this name are missing from the expected text, so the name is trimmed
    // before it is shown, while its markup characters stay.
    check_relink_dna_confirmation(nullptr, candidate, stored_like(candidate, 2), QStringLiteral(" <b>R&D</b> "));
    // All 11 entries are replaced, so nothing is shared and only the points for name and count
    // remain: 25 + 10 = 35.
    check_relink_dna_confirmation(nullptr, candidate, stored_like(candidate, 11), QStringLiteral("<b>R&D</b>"));

    ASSERT_EQ(script->asked().size(), 2);
    EXPECT_EQ(test::shown_in_message_box(script->asked().at(0).text),
              QStringLiteral("Matches your missing '<b>R&D</b>' (80%). Relink this shortcut?"));
    // Only the start is compared, up to the opening bracket, which leaves the exact percentage out
    // of this test.
    EXPECT_TRUE(test::shown_in_message_box(script->asked().at(1).text)
                    .startsWith(QStringLiteral("This item looks different from '<b>R&D</b>' (")));
}

// ------------------------------------------------------------ the picker

TEST_F(RelinkPrompt, ThePickerStartsWhereTheTargetWasElseAtHome)
{
    const QString kept = folder_with(QStringLiteral("Kept"), 0);
    // folder_with wrote no files, so the folder has to be made here; otherwise the first call
    // would fall back to home just like the second.
    QDir().mkpath(kept);
    test::PromptScript script;
    script->expect(PromptKind::OpenFile, PromptAnswer::cancel());
    script->expect(PromptKind::OpenFile, PromptAnswer::cancel());

    EXPECT_EQ(prompt_relink_missing_target(nullptr, QDir(kept).filePath(QStringLiteral("gone.txt"))), std::nullopt);
    // The parent "Removed" is missing too. The picker then goes to the home folder, not up to the
    // nearest folder that still exists, which would be dir.
    EXPECT_EQ(prompt_relink_missing_target(nullptr, dir + QStringLiteral("/Removed/gone.txt")), std::nullopt);

    ASSERT_EQ(script->asked().size(), 2);
    EXPECT_EQ(script->asked().at(0).initial, kept);
    EXPECT_EQ(script->asked().at(1).initial, QDir::homePath());
}

struct PickerRow
{
    const char *name;
    // Passed on as the third argument of the prompt; true asks for a folder picker, false for a
    // file picker.
    bool folder_hint;
    PromptKind kind;
    QString caption;
    // Left null for the folder row, where the picker is expected to have no filter.
    QString filter;
    // Rows that name no profile run as Linux, whatever system the tests run on.
    platform::PlatformProfile profile = platform::PlatformProfile::linux;
};

void PrintTo(const PickerRow &row, std::ostream *os)
{
    *os << row.name;
}

class RelinkPicker : public RelinkPrompt, public ::testing::WithParamInterface<PickerRow>
{
};

TEST_P(RelinkPicker, TheHintChoosesThePickerAndAPickIsReturnedStripped)
{
    const PickerRow &row = GetParam();
    // Has to be set before the prompt is called, since the expected filter depends on the
    // platform; it lasts until the end of the test.
    const platform::ScopedProfile profile(row.profile);
    const QString picked = folder_with(QStringLiteral("New Place"), 1);
    test::PromptScript script;
    // Blanks are put around the path only. The one inside "New Place" must survive, so stripping
    // may touch nothing but the ends.
    script->expect(row.kind, PromptAnswer::choose({QStringLiteral("  ") + picked + QStringLiteral("\t")}));

    // No stored fingerprint is passed, so the pick is returned straight away and the picker stays
    // the only prompt.
    EXPECT_EQ(prompt_relink_missing_target(nullptr, dir + QStringLiteral("/old"), row.folder_hint),
              std::optional<QString>(picked));

    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().at(0).title, row.caption);
    EXPECT_EQ(script->asked().at(0).filter, row.filter);
    // A picked link stays the link: relinking to its target would lose it.
    EXPECT_EQ(script->asked().at(0).keep_links, row.kind == PromptKind::OpenFile);
}

// The file rows differ only in profile and filter: "*" under Linux, "*.*" under the other two.
INSTANTIATE_TEST_SUITE_P(Rows, RelinkPicker,
                         ::testing::Values(PickerRow{"folder", true, PromptKind::ExistingFolder,
                                                     QStringLiteral("Locate Moved or Renamed Folder"), QString()},
                                           // Every file, those without a dot in the name too.
                                           PickerRow{"file", false, PromptKind::OpenFile,
                                                     QStringLiteral("Locate Moved or Renamed File"),
                                                     QStringLiteral("All Files (*)")},
                                           PickerRow{"file_mac", false, PromptKind::OpenFile,
                                                     QStringLiteral("Locate Moved or Renamed File"),
                                                     QStringLiteral("All Files (*.*)"), platform::PlatformProfile::mac},
                                           PickerRow{"file_windows", false, PromptKind::OpenFile,
                                                     QStringLiteral("Locate Moved or Renamed File"),
                                                     QStringLiteral("All Files (*.*)"),
                                                     platform::PlatformProfile::windows}),
                         [](const ::testing::TestParamInfo<PickerRow> &info) { return std::string(info.param.name); });

// The name comes from the last part of the missing path, "Old Albums", and not from the picked
// folder "Albums". Called on its own, the confirmation would fall back to the candidate's name, so
// the prompt has to hand the old one over.
TEST_F(RelinkPrompt, WithoutAnItemNameTheQuestionNamesTheOldEntry)
{
    const QString candidate = folder_with(QStringLiteral("Albums"), 11);
    test::PromptScript script;
    script->expect(PromptKind::ExistingFolder, PromptAnswer::choose({candidate}));
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    EXPECT_EQ(prompt_relink_missing_target(nullptr, dir + QStringLiteral("/Old Albums"), true,
                                           stored_like(candidate, 2)),
              std::optional<QString>(candidate));

    ASSERT_EQ(script->asked().size(), 2);
    EXPECT_EQ(test::shown_in_message_box(script->asked().at(1).text),
              QStringLiteral("Matches your missing 'Old Albums' (80%). Relink this shortcut?"));
}

// Two ways to end with nothing: the first call picks a folder scoring 79 and declines the warning,
// the second picks only blanks, which strip to an empty path. That makes two prompts and then one.
TEST_F(RelinkPrompt, ADeclinedWarningOrABlankPickGivesNothing)
{
    const QString candidate = folder_with(QStringLiteral("Albums"), 16);
    test::PromptScript script;
    script->expect(PromptKind::ExistingFolder, PromptAnswer::choose({candidate}));
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    script->expect(PromptKind::ExistingFolder, PromptAnswer::choose({QStringLiteral("   ")}));

    EXPECT_EQ(prompt_relink_missing_target(nullptr, dir + QStringLiteral("/Albums"), true, stored_like(candidate, 3)),
              std::nullopt);
    EXPECT_EQ(prompt_relink_missing_target(nullptr, dir + QStringLiteral("/Albums"), true, stored_like(candidate, 3)),
              std::nullopt);
    EXPECT_EQ(script->asked().size(), 3) << "no question after a blank pick";
}

TEST_F(RelinkPrompt, APlaceOnAnotherMachineIsRefusedRightAfterThePicker)
{
    const QString candidate = folder_with(QStringLiteral("Albums"), 11);
    test::PromptScript script;
    // The same share in three spellings: forward slashes, backslashes and a file URL with a host.
    for (const QString &remote : {QStringLiteral("//server/share/Albums"), QStringLiteral("\\\\server\\share\\Albums"),
                                  QStringLiteral("file://server/share/Albums")}) {
        script->expect(PromptKind::ExistingFolder, PromptAnswer::choose({remote}));
        // A candidate that cannot be fingerprinted is accepted without a question, so getting
        // nothing back shows that the place was turned down before any comparison.
        EXPECT_EQ(prompt_relink_missing_target(nullptr, dir + QStringLiteral("/Albums"), true,
                                               stored_like(candidate, 2)),
                  std::nullopt)
            << remote.toStdString();
    }
    EXPECT_EQ(script->asked().size(), 3) << "only the pickers; no fingerprint question";
}

// ------------------------------------------------------------ pictures

// Both fingerprint boxes as the Prompts service shows them, under two
// themes, for a person to look at; a name that looks like markup shows as
// written.
class RelinkShots : public RelinkPrompt, public ::testing::WithParamInterface<const char *>
{
protected:
    // The active theme outlives the test, so it is cleared here to keep it from leaking into those
    // that run later.
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }
};

TEST_P(RelinkShots, TheMatchAndTheWarningBox)
{
    // Comes before any box is opened, so that the pictures show the boxes with their polish
    // applied.
    ui::ensure_messagebox_polish_installed();
    const QString theme = QString::fromLatin1(GetParam());
    ui::styles::set_active_theme(theme);
    const QString candidate = folder_with(QStringLiteral("Albums"), 16);
    struct Shot
    {
        QString name;
        // 0 stands for the untouched fingerprint and a score of 100; 3 of 16 gives 79.
        int replaced;
        QString shown;
        QMessageBox::StandardButton default_button;
    };
    const QList<Shot> shots{
        {QStringLiteral("relink_match_found_"), 0,
         QStringLiteral("Matches your missing '<b>R&D</b> Albums' (100%). Relink this shortcut?"), QMessageBox::Yes},
        {QStringLiteral("relink_mismatch_warning_"), 3,
         QStringLiteral("This item looks different from '<b>R&D</b> Albums' (79% match). Use it anyway?"),
         QMessageBox::No},
    };
    for (const Shot &shot : shots) {
        QString shown;
        // Starts as no button, so a value left over from the previous box cannot pass for this
        // one's.
        QMessageBox::StandardButton preset = QMessageBox::NoButton;
        // No PromptScript is used here, so a real box opens and blocks the call below. The hand
        // therefore has to be set up first; it reads, photographs and closes the box while the
        // call is still waiting.
        test::ModalBoxHand hand([&](QMessageBox &box) {
            // This is the object name Qt itself gives the label holding the text. Reading the
            // label gets what is really displayed; the box's own text is only the fallback.
            QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            shown = label ? label->text() : box.text();
            shown = test::shown_in_message_box(shown);
            preset = box.standardButton(box.defaultButton());
            // The picture has to be taken before the box is rejected. The theme's name ends the
            // file name, so the two themes do not overwrite each other.
            test::save_shot(box.grab().toImage(), shot.name + theme);
            box.reject();
        });
        // False for both boxes, even the full match, because the hand rejects them. The full match
        // serializes the fingerprint directly, as stored_like changes the hash even when it
        // replaces nothing.
        EXPECT_FALSE(check_relink_dna_confirmation(nullptr, candidate,
                                                   shot.replaced ? stored_like(candidate, shot.replaced)
                                                                 : *core::serialize_dna(core::compute_dna(candidate)),
                                                   QStringLiteral("<b>R&D</b> Albums")));
        ASSERT_TRUE(hand.seen());
        EXPECT_EQ(shown, shot.shown);
        EXPECT_EQ(preset, shot.default_button);
    }
}

// The theme's name serves as the test's name too, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Themes, RelinkShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE

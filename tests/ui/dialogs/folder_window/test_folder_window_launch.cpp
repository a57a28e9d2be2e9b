// Opening a virtual-folder entry: which check decides for which kind of
// target, what the platform object is asked to open, when the caller hears
// of an opened document, and the missing-target dialog with its Locate and
// Remove choices. Real files in a temporary folder, a real database, a
// platform object that records what it opens, scripted prompts.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/common.h"
#include "ui/import_trust.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"

#include "support/event_wait.h"
#include "support/prompts/go_ahead_prompts.h"
#include "support/prompts/modal_box_hand.h"
#include "support/prompts/prompt_script.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "support/doubles/windows_store_scope.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::LaunchItemOptions;

namespace {

// Records every target it is asked to open into a shared log; fails them
// all when told to.
class OpenLogPlatform final : public platform::WindowsIntegration
{
public:
    // Borrows the log, so the list has to outlive the platform object.
    explicit OpenLogPlatform(QStringList *log)
        : m_log(log)
    {
    }
    // Turns the answer to false without silencing the record: a refused open still leaves its
    // "open:" line, and that is how the rows tell "asked and refused" from "not asked".
    bool fail = false;
    bool open_file(const QString &path) override
    {
        *m_log << QStringLiteral("open:") + path;
        return !fail;
    }

private:
    QStringList *m_log;
};

// Gives a test its own folder and database, and a single log written by both the platform object
// and the option callbacks. Since they share one list, a test can check the order across them,
// such as an "open:" line ahead of the "launched:" line.
class LaunchWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The canonical form resolves symbolic links, so the path strings the tests compare hold
        // one spelling of the folder even where the temporary directory is reached through a link.
        // Qt returns an empty string here for a path that does not exist, so the folder has to be
        // made first.
        dir = QFileInfo(test::makeTempDir(QStringLiteral("launch"))).canonicalFilePath();
        db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    }

    // The parameter rows are built before a test has its folder, so they write "$D" and are filled
    // in here. With dir "/tmp/a", "open:$D/report.txt" becomes "open:/tmp/a/report.txt"; a text
    // without "$D" comes back unchanged. The copy is needed because replace() edits the string it
    // is called on.
    QString expand(const QString &text) const { return QString(text).replace(QStringLiteral("$D"), dir); }

    QString file(const QString &name, const QByteArray &bytes = "x") const
    {
        const QString path = QDir(dir).filePath(name);
        test::writeFile(path, bytes);
        return path;
    }

    // mkpath also makes missing parents and succeeds when the folder is already there.
    QString folder(const QString &name) const
    {
        const QString path = QDir(dir).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Stores the target as a JSON array of one string, replacing the whole setting, so a second
    // call drops the first target. Backslashes are doubled because JSON reads a single one as an
    // escape: shell:AppsFolder\Vendor is stored as shell:AppsFolder\\Vendor. Quotes are not
    // escaped, so a target must not contain one.
    void mark_untrusted(const QString &target) const
    {
        db->set_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY),
                        QStringLiteral("[\"%1\"]").arg(QString(target).replace(QLatin1Char('\\'), "\\\\")));
    }

    // Options whose callbacks write to the log; `relink`/`remove` say which
    // of the two the caller offers.
    LaunchItemOptions logging_options(bool relink, bool remove)
    {
        // A callback that is not offered stays an empty std::function, which is how the launch
        // code learns that Locate or Remove is unavailable. The lambdas hold the fixture's
        // address, so the options must not outlive the test.
        LaunchItemOptions options;
        if (relink)
            options.on_relink = [this](const QString &path) { log << QStringLiteral("relink:") + path; };
        if (remove)
            options.on_remove = [this] { log << QStringLiteral("remove"); };
        options.on_launched = [this](const QString &path) { log << QStringLiteral("launched:") + path; };
        return options;
    }

    // Passes the fixture's parent, platform and database. Tests that need another parent or no
    // database call the function under test directly.
    bool launch(const QString &target, const LaunchItemOptions &options)
    {
        return ui::dialogs::launch_virtual_folder_item(&parent, &win, db, target, options);
    }

    QString dir;
    std::shared_ptr<core::DatabaseManager> db;
    // Declared ahead of win, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the log is there for the platform object's whole life.
    QStringList log;
    OpenLogPlatform win{&log};
    QWidget parent;
};

// ------------------------------------------------------------ the kinds, in order

enum class Make { Nothing, File, Folder, Untrusted };

// The defaults describe a launch that creates nothing on disk, offers both callbacks, asks
// nothing, opens nothing and returns false. A row therefore states just what differs. The rows use
// designated initialisers, which C++ requires in declaration order, so moving a field here means
// reordering the rows too.
struct KindRow
{
    // Becomes part of the test's name, so it has to be unique among the rows and made of letters,
    // digits and underscores.
    const char *name;
    QString target;  // "$D" is the test's folder
    Make make = Make::Nothing;
    bool relink = true;
    bool remove = true;
    // Given to the prompt script in this order, so a row with two prompts lists the missing-item
    // choice before the file picker.
    std::vector<std::pair<PromptKind, PromptAnswer>> answers{};
    QStringList titles{};  // the prompts asked, by title or caption
    QStringList log{};     // opens and callbacks, in order
    bool result = false;
    bool opener_fails = false;
    // Under the windows profile, with a Store that has nothing installed.
    bool windows_store = false;
};

// GoogleTest finds this overload through the row's namespace and prints the name in a failure
// message; without it the struct would be shown as raw bytes. It has to stay in the same namespace
// as the type.
void PrintTo(const KindRow &row, std::ostream *os)
{
    *os << row.name;
}

class LaunchKinds : public LaunchWorld, public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(LaunchKinds, TheFirstCheckThatAppliesDecides)
{
    const KindRow &row = GetParam();
    // Held to the end of the test, so the Store state it sets up covers the launch below.
    const test::WindowsStoreScope store(row.windows_store);

    // Not trimmed here, so the web address row hands its outer spaces to the launch code and shows
    // that they are dropped there.
    const QString target = expand(row.target);
    // cleanPath takes off a trailing slash first, because fileName() of a path that ends in one is
    // empty. "$D/Photos/" gives "Photos", and "$D//./report.txt" gives "report.txt".
    const QString last = QFileInfo(QDir::cleanPath(target)).fileName();
    if (row.make == Make::File)
        file(last);
    else if (row.make == Make::Folder)
        folder(last);
    else if (row.make == Make::Untrusted)
        mark_untrusted(target.trimmed());
    win.fail = row.opener_fails;
    test::PromptScript script;
    // The answers must be queued before the launch, since the prompts are answered while it runs.
    for (const auto &[kind, answer] : row.answers)
        script->expect(kind, answer);

    const bool result = launch(target, logging_options(row.relink, row.remove));

    // Comparing the full list of titles catches an extra prompt as well as an absent one or a
    // wrong order.
    QStringList titles;
    for (const ui::AskedPrompt &asked : script->asked())
        titles << asked.title;
    EXPECT_EQ(titles, row.titles);
    // Log lines may carry "$D" as the target does, so they are expanded before the comparison.
    // Comparing whole lists also fixes the count: a document reported twice would fail on the
    // second "launched:" line.
    QStringList expected_log;
    for (const QString &line : row.log)
        expected_log << expand(line);
    EXPECT_EQ(log, expected_log);
    EXPECT_EQ(result, row.result);
}

// Holds a backslash, so the imported Store row also exercises the doubling in mark_untrusted.
const QString kStore = QStringLiteral("shell:AppsFolder\\Vendor.Tool_1abc!App");
const QString kImported = QStringLiteral("Confirm Imported Program / Script");

// The rows pin precedence as well as outcome. A marked web address opens unasked, while a marked
// Store app or shell location brings the import question first. In the missing rows pick(0) is
// Locate and pick(1) is Remove, the order the button test below checks. Relinking logs "relink:"
// with no "open:" and returns false: the entry is repaired, not launched.
INSTANTIATE_TEST_SUITE_P(
    Rows, LaunchKinds,
    ::testing::Values(
        // A web address is opened as normalised, without the network, the
        // existence or the imported-target check, and is no document.
        KindRow{.name = "web_address_opened_without_other_checks",
                .target = QStringLiteral("  HTTPS://Example.org/a "),
                .make = Make::Untrusted,
                .log = {QStringLiteral("open:HTTPS://Example.org/a")},
                .result = true},
        KindRow{.name = "web_address_the_opener_refuses",
                .target = QStringLiteral("https://example.org/a"),
                .log = {QStringLiteral("open:https://example.org/a")},
                .opener_fails = true},
        KindRow{.name = "share_path_blocked",
                .target = QStringLiteral("//server/share/doc.txt"),
                .answers = {{PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok)}},
                .titles = {QStringLiteral("Blocked Network Path")}},
        KindRow{.name = "backslash_share_path_blocked",
                .target = QStringLiteral("\\\\server\\share\\doc.txt"),
                .answers = {{PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok)}},
                .titles = {QStringLiteral("Blocked Network Path")}},
        KindRow{.name = "remote_file_url_blocked",
                .target = QStringLiteral("file://server/share/doc.txt"),
                .answers = {{PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok)}},
                .titles = {QStringLiteral("Blocked Network Path")}},
        KindRow{.name = "store_app_opened",
                .target = kStore,
                .log = {QStringLiteral("open:") + kStore},
                .result = true},
        KindRow{.name = "store_app_imported_and_declined",
                .target = kStore,
                .make = Make::Untrusted,
                .answers = {{PromptKind::Warning, PromptAnswer::press(QMessageBox::No)}},
                .titles = {kImported}},
        KindRow{.name = "store_app_not_installed_is_missing",
                .target = kStore,
                .answers = {{PromptKind::Choice, PromptAnswer::cancel()}},
                .titles = {QStringLiteral("Item Missing")},
                .windows_store = true},
        KindRow{.name = "store_app_not_installed_without_callbacks",
                .target = kStore,
                .relink = false,
                .remove = false,
                .answers = {{PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok)}},
                .titles = {QStringLiteral("Missing File")},
                .windows_store = true},
        KindRow{.name = "shell_location_opened_though_no_such_path_exists",
                .target = QStringLiteral("shell:Downloads"),
                .log = {QStringLiteral("open:shell:Downloads")},
                .result = true},
        KindRow{.name = "shell_location_imported_and_agreed",
                .target = QStringLiteral("shell:Downloads"),
                .make = Make::Untrusted,
                .answers = {{PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes)}},
                .titles = {kImported},
                .log = {QStringLiteral("open:shell:Downloads")},
                .result = true},
        KindRow{.name = "document_reported_once",
                .target = QStringLiteral("$D/report.txt"),
                .make = Make::File,
                .log = {QStringLiteral("open:$D/report.txt"), QStringLiteral("launched:$D/report.txt")},
                .result = true},
        KindRow{.name = "document_path_in_normal_form",
                .target = QStringLiteral("$D//./report.txt"),
                .make = Make::File,
                .log = {QStringLiteral("open:$D/report.txt"), QStringLiteral("launched:$D/report.txt")},
                .result = true},
        KindRow{.name = "folder_not_reported",
                .target = QStringLiteral("$D/Photos/"),
                .make = Make::Folder,
                .log = {QStringLiteral("open:$D/Photos")},
                .result = true},
        KindRow{.name = "bundle_not_reported",
                .target = QStringLiteral("$D/Tool.app"),
                .make = Make::Folder,
                .log = {QStringLiteral("open:$D/Tool.app")},
                .result = true},
        KindRow{.name = "program_not_reported",
                .target = QStringLiteral("$D/tool.command"),
                .make = Make::File,
                .log = {QStringLiteral("open:$D/tool.command")},
                .result = true},
        KindRow{.name = "document_the_opener_refuses",
                .target = QStringLiteral("$D/report.txt"),
                .make = Make::File,
                .log = {QStringLiteral("open:$D/report.txt")},
                .opener_fails = true},
        KindRow{.name = "missing_without_callbacks",
                .target = QStringLiteral("$D/gone.txt"),
                .relink = false,
                .remove = false,
                .answers = {{PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok)}},
                .titles = {QStringLiteral("Missing File")}},
        KindRow{.name = "missing_and_removed",
                .target = QStringLiteral("$D/gone.txt"),
                .answers = {{PromptKind::Choice, PromptAnswer::pick(1)}},
                .titles = {QStringLiteral("Item Missing")},
                .log = {QStringLiteral("remove")}},
        KindRow{.name = "missing_located_and_relinked_not_opened",
                .target = QStringLiteral("$D/gone.txt"),
                .answers = {{PromptKind::Choice, PromptAnswer::pick(0)},
                            {PromptKind::OpenFile, PromptAnswer::choose({QStringLiteral("/tmp")})}},
                .titles = {QStringLiteral("Item Missing"), QStringLiteral("Locate Moved or Renamed File")},
                .log = {QStringLiteral("relink:/tmp")}},
        KindRow{.name = "missing_located_but_the_picker_cancelled",
                .target = QStringLiteral("$D/gone.txt"),
                .answers = {{PromptKind::Choice, PromptAnswer::pick(0)},
                            {PromptKind::OpenFile, PromptAnswer::cancel()}},
                .titles = {QStringLiteral("Item Missing"), QStringLiteral("Locate Moved or Renamed File")}},
        KindRow{.name = "missing_and_cancelled",
                .target = QStringLiteral("$D/gone.txt"),
                .answers = {{PromptKind::Choice, PromptAnswer::cancel()}},
                .titles = {QStringLiteral("Item Missing")}}),
    [](const ::testing::TestParamInfo<KindRow> &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the missing-target dialog

struct ButtonsRow
{
    const char *name;
    bool relink;
    bool remove;
    // The role is the number of the QMessageBox::ButtonRole value, so the Locate button reads
    // "Locate…|3" and the remove button "Remove icon|2".
    QStringList choices;  // "text|role"
};

void PrintTo(const ButtonsRow &row, std::ostream *os)
{
    *os << row.name;
}

class MissingButtons : public LaunchWorld, public ::testing::WithParamInterface<ButtonsRow>
{
};

// The rows leave out the case with neither callback, because that brings a plain "Missing File"
// warning instead of a choice, as the missing_without_callbacks row above shows.
TEST_P(MissingButtons, OnlyTheOfferedCallbacksGetAButtonBesideCancel)
{
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::cancel());
    launch(QDir(dir).filePath(QStringLiteral("gone.txt")), logging_options(GetParam().relink, GetParam().remove));
    // An assertion that ends the test, because at(0) below needs a recorded prompt to read.
    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &box = script->asked().at(0);
    EXPECT_EQ(box.choices, GetParam().choices);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    EXPECT_EQ(box.default_button, QMessageBox::NoButton);
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    // Both callbacks would write here, so an empty log shows that Cancel ran neither.
    EXPECT_TRUE(log.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MissingButtons,
    ::testing::Values(ButtonsRow{"both", true, true,
                                 {QStringLiteral("Locate\u2026|%1").arg(int(QMessageBox::ActionRole)),
                                  QStringLiteral("Remove icon|%1").arg(int(QMessageBox::DestructiveRole))}},
                      ButtonsRow{"relink_only", true, false,
                                 {QStringLiteral("Locate\u2026|%1").arg(int(QMessageBox::ActionRole))}},
                      ButtonsRow{"remove_only", false, true,
                                 {QStringLiteral("Remove icon|%1").arg(int(QMessageBox::DestructiveRole))}}),
    [](const ::testing::TestParamInfo<ButtonsRow> &info) { return std::string(info.param.name); });

struct HintRow
{
    const char *name;
    const char *last;  // the missing target's last component
    // The kind of picker expected after Locate: one for an existing folder or one for a file.
    PromptKind picker;
};

void PrintTo(const HintRow &row, std::ostream *os)
{
    *os << row.name;
}

class LocatePicker : public LaunchWorld, public ::testing::WithParamInterface<HintRow>
{
};

// A missing target cannot be inspected, so the picker has to be chosen from the name alone.
// ".config" is the delicate row: QFileInfo::suffix() would call "config" its suffix, yet a folder
// is looked for. "Tool.app" goes the other way and gets the file picker, although a bundle is a
// folder on disk.
TEST_P(LocatePicker, APathWithoutSuffixLooksForAFolder)
{
    test::PromptScript script;
    // Locate is picked to bring up the picker, which is then cancelled, so on_relink must not be
    // called and the log stays empty.
    script->expect(PromptKind::Choice, PromptAnswer::pick(0));
    script->expect(GetParam().picker, PromptAnswer::cancel());
    launch(QDir(dir).filePath(QString::fromUtf8(GetParam().last)), logging_options(true, true));
    ASSERT_EQ(script->asked().size(), 2);
    EXPECT_EQ(script->asked().at(1).initial, dir) << "the picker starts where the target was";
    EXPECT_TRUE(log.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, LocatePicker,
                         ::testing::Values(HintRow{"no_suffix", "Archive", PromptKind::ExistingFolder},
                                           HintRow{"hidden_name", ".config", PromptKind::ExistingFolder},
                                           HintRow{"document", "notes.txt", PromptKind::OpenFile},
                                           HintRow{"bundle", "Tool.app", PromptKind::OpenFile},
                                           HintRow{"program", "Setup.EXE", PromptKind::OpenFile},
                                           HintRow{"shortcut", "Link.lnk", PromptKind::OpenFile}),
                         [](const ::testing::TestParamInfo<HintRow> &info) { return std::string(info.param.name); });

TEST_F(LaunchWorld, TheDialogNamesTheEntryElseItsLastComponentElseTheWholePath)
{
    const QString gone = QDir(dir).filePath(QStringLiteral("gone.txt"));
    test::PromptScript script;
    // One cancel for each of the three launches below; their prompts are recorded in one script
    // and read back by position.
    for (int i = 0; i < 3; ++i)
        script->expect(PromptKind::Choice, PromptAnswer::cancel());

    // The item name wins over the path's last component, even though the path has one.
    LaunchItemOptions named = logging_options(true, true);
    named.item_name = QStringLiteral("Quarterly Report");
    launch(gone, named);
    launch(gone, logging_options(true, true));
    {
        // A drive root has no last component.
        const platform::ScopedProfile windows(platform::PlatformProfile::windows);
        launch(QStringLiteral("Z:\\"), logging_options(true, true));
    }

    ASSERT_EQ(script->asked().size(), 3);
    EXPECT_EQ(script->asked().at(0).text, QStringLiteral("Quarterly Report can't be found on disk:\n\n") + gone);
    EXPECT_EQ(script->asked().at(1).text, QStringLiteral("gone.txt can't be found on disk:\n\n") + gone);
    // With no last component to show, the whole path stands in for the name and so appears twice,
    // once in the sentence and once below it.
    EXPECT_EQ(script->asked().at(2).text, QStringLiteral("Z:\\ can't be found on disk:\n\nZ:\\"));
}

TEST_F(LaunchWorld, LocateHandsTheEntrysFingerprintAndNameToTheConfirmation)
{
    // The stored fingerprint is that of the file as it was; the pick is the
    // same file under a new name and place, so the box asks about a match
    // and names the entry.
    const QString moved = file(QStringLiteral("Moved/report.txt"), "the content");
    const QString old_path = QDir(dir).filePath(QStringLiteral("report.txt"));
    test::writeFile(old_path, "the content");
    // Taken while the old file still exists, because the fingerprint is computed from the file.
    // The removal that follows is what makes the entry count as missing.
    const std::optional<core::DnaRecord> dna = core::compute_dna(old_path);
    ASSERT_TRUE(dna);
    QFile::remove(old_path);

    LaunchItemOptions options = logging_options(true, true);
    // The options carry the fingerprint in its serialized text form, the form the engine also
    // stores with an entry.
    options.expected_dna = core::serialize_dna(dna);
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(0));
    script->expect(PromptKind::OpenFile, PromptAnswer::choose({moved}));
    // Answering No separates the question from its effect: the first two prompts lead up to a
    // relink, and the refusal must keep on_relink from being called.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::No));

    EXPECT_FALSE(launch(old_path, options));

    ASSERT_EQ(script->asked().size(), 3);
    EXPECT_EQ(script->asked().at(2).title, QStringLiteral("Match Found"));
    // No item name is set in the options, so the quoted name has to come from the missing path.
    EXPECT_TRUE(script->asked().at(2).text.contains(QStringLiteral("'report.txt'")))
        << script->asked().at(2).text.toStdString();
    EXPECT_TRUE(log.isEmpty()) << "declined at the confirmation: no relink";
}

// ------------------------------------------------------------ names shown as written

struct PlainRow
{
    const char *name;
    QString target;
    // Selects the options and the kind of box: with callbacks a choice with Locate and Remove,
    // without them a warning.
    bool callbacks;
    QString title;
    // May contain "$D", which is expanded before the comparison.
    QString shown;  // the box text as the box shows it
};

void PrintTo(const PlainRow &row, std::ostream *os)
{
    *os << row.name;
}

class PlainBoxes : public LaunchWorld, public ::testing::WithParamInterface<PlainRow>
{
};

// The name holds a tag pair and an ampersand, so reading it as rich text would lose the tags. The
// blocked and missing-file boxes show the path, so their targets carry the markup themselves; the
// choice box shows the item name.
TEST_P(PlainBoxes, ANameThatLooksLikeMarkupIsShownAsWritten)
{
    const PlainRow &row = GetParam();
    test::PromptScript script;
    script->expect(row.callbacks ? PromptKind::Choice : PromptKind::Warning,
                   row.callbacks ? PromptAnswer::cancel() : PromptAnswer{});
    LaunchItemOptions options = row.callbacks ? logging_options(true, true) : LaunchItemOptions{};
    options.item_name = QStringLiteral("<b>R&D</b>");
    launch(expand(row.target), options);
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().at(0).title, row.title);
    // A choice box shows its text as plain text itself; the others are
    // handed text that shows as written.
    const QString text = script->asked().at(0).text;
    // Warning texts are compared after passing through the message box helper, because the string
    // handed over may differ from what is displayed. A choice text is compared directly.
    EXPECT_EQ(row.callbacks ? text : test::shown_in_message_box(text), expand(row.shown));
}

// The slash inside "</b>" also splits the path, which does no harm: neither row creates its
// target, and the box shows the full path.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlainBoxes,
    ::testing::Values(PlainRow{"blocked_share", QStringLiteral("//srv/<b>R&D</b>"), false,
                               QStringLiteral("Blocked Network Path"),
                               QStringLiteral("Network/UNC paths are blocked for security:\n//srv/<b>R&D</b>")},
                      PlainRow{"missing_file", QStringLiteral("$D/<b>R&D</b>.txt"), false,
                               QStringLiteral("Missing File"),
                               QStringLiteral("The original file was not found on disk:\n$D/<b>R&D</b>.txt")},
                      PlainRow{"item_missing", QStringLiteral("$D/rnd.txt"), true, QStringLiteral("Item Missing"),
                               QStringLiteral("<b>R&D</b> can't be found on disk:\n\n$D/rnd.txt")}),
    [](const ::testing::TestParamInfo<PlainRow> &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ around the opening

TEST_F(LaunchWorld, AnOpenedTargetsFingerprintIsRefreshedOnlyWithADatabase)
{
    const QString doc = file(QStringLiteral("report.txt"), "short");
    core::VirtualEngine engine(db);
    const qint64 ws = *engine.get_active_workspace().id;
    const qint64 vf = *engine.create_virtual_folder(ws, QStringLiteral("Work")).id;
    ASSERT_TRUE(engine.link_path_to_virtual_folder(vf, doc).has_value());
    // Reads the database again on each call, so it shows the state at that moment. constFirst()
    // needs an entry in the folder, which the assertion above guarantees.
    const auto stored = [&] { return engine.get_files_in_virtual_folder(vf).constFirst().dna; };
    const std::optional<QString> before = stored();
    // New content of another length makes the stored fingerprint out of date, so a refresh becomes
    // visible as a change.
    test::writeFile(doc, "a good deal longer than before");

    // Without a database the document still opens, but the entry's stored fingerprint has to stay
    // as it was.
    EXPECT_TRUE(ui::dialogs::launch_virtual_folder_item(&parent, &win, nullptr, doc, {}));
    EXPECT_EQ(stored(), before);

    EXPECT_TRUE(launch(doc, {}));
    EXPECT_NE(stored(), before);
    // The inequality alone would accept a wrong or emptied value; this ties the stored one to the
    // file's present content.
    EXPECT_EQ(stored(), core::serialize_dna(core::compute_dna(doc)));
}

TEST_F(LaunchWorld, AFailingAfterLaunchStepLeavesTheLaunchDone)
{
    const QString doc = file(QStringLiteral("report.txt"));
    LaunchItemOptions options;
    // Runs after the target was opened, so the exception must be contained: the launch still
    // returns true and the "open:" line stands.
    options.on_launched = [](const QString &) { throw std::runtime_error("watch refused"); };
    EXPECT_TRUE(launch(doc, options));
    EXPECT_EQ(log, QStringList{QStringLiteral("open:") + doc});
}

TEST_F(LaunchWorld, AViewRetiredDuringTheMissingDialogHearsNothing)
{
    test::GoAheadPrompts prompts;
    bool current = true;
    // Runs while the prompt is up, so the view stops being current between the question and the
    // handling of its answer. The launch code has to ask still_current again afterwards, not just
    // before the box.
    prompts.during = [&current] { current = false; };
    // Declared after the prompts object, so the scope ends before the object it refers to is
    // destroyed.
    const ui::ScopedPrompts scope(prompts);
    LaunchItemOptions options = logging_options(true, true);
    options.still_current = [&current] { return current; };

    launch(QDir(dir).filePath(QStringLiteral("gone.txt")), options);

    EXPECT_EQ(prompts.asked, 1);
    EXPECT_TRUE(log.isEmpty()) << "the remove choice is not acted on";
}

TEST_F(LaunchWorld, AParentGoneDuringTheImportQuestionOpensNothing)
{
    const QString tool = file(QStringLiteral("setup.sh"), "#!/bin/sh\n");
    mark_untrusted(tool);
    // On the heap and without an owner, because the prompt itself deletes it. A second question
    // would delete it twice, so the single prompt checked below is also what the setup relies on.
    auto *view = new QWidget;
    test::GoAheadPrompts prompts;
    prompts.during = [view] { delete view; };
    const ui::ScopedPrompts scope(prompts);

    // The file exists and the platform would accept it, so a false result and an empty log come
    // from the parent being gone. The launch code must notice that before using the pointer again.
    EXPECT_FALSE(ui::dialogs::launch_virtual_folder_item(view, &win, db, tool, {}));

    EXPECT_EQ(prompts.asked, 1);
    EXPECT_TRUE(log.isEmpty());
}


// ------------------------------------------------------------ pictures

// The missing-target dialog as the Prompts service builds it, and the
// entry menus of a fence tile, under two themes, for a person to look at.
class LaunchShots : public LaunchWorld, public ::testing::WithParamInterface<const char *>
{
protected:
    // The active theme is not part of the fixture and would carry over into later tests, so it is
    // cleared here.
    void TearDown() override { ui::styles::set_active_theme(std::nullopt); }

    QString theme() const { return QString::fromLatin1(GetParam()); }

    // Returns the entries' texts in order, with "--" for a separator, so a caller can check the
    // menu's layout along with taking its picture.
    QStringList shoot_menu(const ui::dialogs::ItemMenuOptions &options, const QString &name)
    {
        QWidget host;
        host.resize(320, 320);
        host.show();
        ui::SmoothMenu *menu = ui::dialogs::_build_item_context_menu(&host, options);
        // popup() returns at once, unlike exec(), so the function can go on to wait for the menu
        // and grab it.
        menu->popup(host.mapToGlobal(QPoint(20, 20)));
        EXPECT_TRUE(test::run_events_until([menu] { return menu->isVisible(); }));
        // Highlights the first entry so the picture shows the active look; the short event run
        // after it lets the repaint happen before the grab.
        menu->setActiveAction(menu->actions().constFirst());
        test::run_events_for(50);
        test::save_shot(menu->grab().toImage(), name + QLatin1Char('_') + theme());
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
        menu->close();
        return texts;
    }
};

TEST_P(LaunchShots, TheMissingTargetDialog)
{
    ui::ensure_messagebox_polish_installed();
    ui::styles::set_active_theme(theme());
    QString text;
    // Starts as a value other than the expected PlainText, so a format that was never read from
    // the box cannot pass.
    Qt::TextFormat format = Qt::AutoText;
    QList<QMessageBox::ButtonRole> roles;
    // The dialog is modal and holds up launch() until it closes, so the hand works while it is
    // open. It copies out what the checks need, because the box may no longer exist afterwards,
    // and then rejects it so that launch() returns.
    test::ModalBoxHand hand([&](QMessageBox &box) {
        text = box.text();
        format = box.textFormat();
        for (QAbstractButton *button : box.buttons())
            roles << box.buttonRole(button);
        test::save_shot(box.grab().toImage(), QStringLiteral("missing_target_dialog_") + theme());
        box.reject();
    });
    LaunchItemOptions options = logging_options(true, true);
    options.item_name = QStringLiteral("Quarterly <b>R&D</b> report");
    const QString gone = QDir(dir).filePath(QStringLiteral("report.pdf"));

    EXPECT_FALSE(launch(gone, options));

    ASSERT_TRUE(hand.seen());
    EXPECT_EQ(text, QStringLiteral("Quarterly <b>R&D</b> report can't be found on disk:\n\n") + gone);
    EXPECT_EQ(format, Qt::PlainText);
    // Three roles in total, with each of the three found below, means exactly one button apiece
    // for Locate, Remove and Cancel.
    EXPECT_EQ(roles.size(), 3);
    EXPECT_TRUE(roles.contains(QMessageBox::ActionRole));
    EXPECT_TRUE(roles.contains(QMessageBox::DestructiveRole));
    EXPECT_TRUE(roles.contains(QMessageBox::RejectRole));
    EXPECT_TRUE(log.isEmpty());
}

TEST_P(LaunchShots, TheEntryMenusOfAFenceTile)
{
    ui::styles::set_active_theme(theme());
    ui::dialogs::ItemMenuOptions options;
    options.remove_label = QStringLiteral("❌ Remove from this Fence");
    options.extra_actions = {{QStringLiteral("↗️ Move Out to Desktop"), [] {}}};

    options.is_web = true;
    EXPECT_EQ(shoot_menu(options, QStringLiteral("entry_menu_web")),
              (QStringList{QStringLiteral("🌐 Open in Browser"), QStringLiteral("📋 Copy URL"),
                           QStringLiteral("✏️ Rename Website Shortcut"), QStringLiteral("↗️ Move Out to Desktop"),
                           QStringLiteral("--"), QStringLiteral("❌ Remove from this Fence")}));
    options.is_web = false;
    const QStringList file_menu = shoot_menu(options, QStringLiteral("entry_menu_file"));
    EXPECT_EQ(file_menu.size(), 6);
    // A missing entry's menu is the file menu with a second extra action; the web flag stays off.
    options.extra_actions.append({QStringLiteral("📂 Locate / Relink..."), [] {}});
    const QStringList missing_menu = shoot_menu(options, QStringLiteral("entry_menu_missing"));
    // Three built-in entries come first, at 0 to 2, so the two extra actions stand at 3 and 4, in
    // the order they were added.
    EXPECT_EQ(missing_menu.mid(3, 2),
              (QStringList{QStringLiteral("↗️ Move Out to Desktop"), QStringLiteral("📂 Locate / Relink...")}));
}

INSTANTIATE_TEST_SUITE_P(Themes, LaunchShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE

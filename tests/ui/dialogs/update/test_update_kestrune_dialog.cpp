// The direct update window over stand-in steps: what each state shows, the
// progress it reports, and what happens to results that arrive late.

#include "base/profile.h"
#include "core/update/update_config.h"
#include "platform/native/win32/package_identity.h"
#include "support/event_wait.h"
#include "support/prompts/silent_prompts.h"
#include "support/net/update_checker_standin.h"
#include "ui/dialogs/update/update_dialogs.h"
#include "ui/dialogs/update/update_kestrune_dialog.h"
#include "ui/dialogs/update/update_service.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::ApplyOutcome;
using ui::dialogs::UpdateDialogOptions;
using ui::dialogs::UpdateKestruneDialog;
using ui::dialogs::UpdateService;
using ui::dialogs::UpdateSteps;

// Every message box and opened address, in the order they came.
struct Happenings
{
    // Boxes and opened addresses share one list, so a test that compares the whole list also
    // checks their order, and an empty list means neither happened.
    QStringList log;
    // Counted apart from the log, so a test can wait for exactly one quit and still require that
    // no box was shown.
    int quits = 0;
};

class RecordingPrompts final : public test::SilentPrompts
{
public:
    // Holds a reference, not a copy, so the Happenings must outlive these prompts; the fixture
    // declares it first for that.
    explicit RecordingPrompts(Happenings &happenings)
        : m_happenings(happenings)
    {
    }
    Button warning(QWidget *, const QString &title, const QString &text, Buttons, Button) override
    {
        // An entry reads "box title: text". The text goes through shown_in_message_box first, so
        // tests compare it with what that returns rather than with the raw argument.
        m_happenings.log << QStringLiteral("box ") + title + QStringLiteral(": ") + test::shown_in_message_box(text);
        return QMessageBox::Ok;
    }

private:
    Happenings &m_happenings;
};

// What the stand-in steps answer. A held step waits until released; a held
// download keeps reporting so that a cancelled one stops.
struct StepScript
{
    // Guards the hold flags between the test's thread and the workers: release() clears them under
    // it, and the steps read them under it.
    std::mutex mutex;
    std::condition_variable released_cv;
    // With the three hold flags off, a step runs straight through; a test sets one before the step
    // starts to freeze the window in that state.
    bool hold_check = false;
    bool hold_download = false;
    bool hold_apply = false;

    // Left empty, the check throws check_error instead of answering, so a script nobody touched
    // gives a failed check.
    std::optional<core::UpdateInfo> check_info;
    QString check_error = QStringLiteral("network unreachable");
    // Pairs of received and total bytes, reported in this order before the download looks at its
    // hold flag.
    QList<std::pair<qint64, qint64>> progress;
    // Empty means the download succeeds and returns a path.
    QString download_error;
    // The default is a refusal, so a test that sets nothing ends an installation with the "Manual
    // Update Required" box; tests of a started update set the first field to true.
    core::ApplyResult apply_result{false, QStringLiteral("Please install manually.")};
    // When not empty, this is thrown and apply_result is not used.
    QString apply_throws;

    // The counters are atomic because workers raise them while the test's thread polls them
    // without the mutex. Each rises on entry to its step, before any hold, so a count of 1 means
    // "has begun", not "has ended".
    std::atomic<int> checks{0};
    std::atomic<int> downloads{0};
    std::atomic<int> applies{0};

    // Clears all three holds at once. It does not reset the answers or the counters, so a test
    // that wants another held round must set its flag again.
    void release()
    {
        const std::lock_guard lock(mutex);
        hold_check = false;
        hold_download = false;
        hold_apply = false;
        // Several workers can wait on this one condition variable, for example a held check beside
        // a held download, so all of them are woken.
        released_cv.notify_all();
    }

    // The three steps capture this script by pointer and run on workers, so the script must
    // outlive the service that is given them.
    UpdateSteps steps()
    {
        UpdateSteps steps;
        steps.check = [this](const QString &, const core::CheckStop &stop) {
            ++checks;
            std::unique_lock lock(mutex);
            // Ends on release or on a stop request. Only release() notifies the condition
            // variable, so the wait times out every 10 ms to look at the stop again.
            while (hold_check && !stop.requested())
                released_cv.wait_for(lock, std::chrono::milliseconds(10));
            // A check that was stopped also comes through here: with no record set it ends by
            // throwing, otherwise it returns the record as usual.
            if (!check_info)
                throw std::runtime_error(check_error.toStdString());
            return *check_info;
        };
        // The stop argument is left unnamed and unread. Besides release(), a held download ends
        // only when the report callback throws out of the loop.
        steps.download = [this](const core::UpdateInfo &, const std::function<void(qint64, qint64)> &report,
                                const core::CheckStop &) {
            ++downloads;
            for (const auto &[received, total] : progress)
                report(received, total);
            // Held, it repeats its last report: reports that arrive together
            // are shown as their last one, so a new value here could hide
            // the scripted ones from a slow GUI thread.
            const auto last = progress.isEmpty() ? std::pair<qint64, qint64>(0, 100) : progress.last();
            std::unique_lock lock(mutex);
            while (hold_download) {
                released_cv.wait_for(lock, std::chrono::milliseconds(10));
                // The mutex is let go during the report, so the callback runs without it and
                // release() can get in between two rounds.
                lock.unlock();
                report(last.first, last.second);
                lock.lock();
            }
            // The error comes after the reports and after the hold, so a failing download can
            // already have moved the bar.
            if (!download_error.isEmpty())
                throw std::runtime_error(download_error.toStdString());
            return QStringLiteral("/staging/Kestrune-2.0.0.zip");
        };
        steps.apply = [this](const core::UpdateInfo &, const QString &) {
            ++applies;
            {
                // This scope gives the mutex back before the step throws or returns.
                std::unique_lock lock(mutex);
                // No timeout and no stop request ends this wait, only release(). A shut-down alone
                // therefore cannot finish a held installation.
                released_cv.wait(lock, [this] { return !hold_apply; });
            }
            if (!apply_throws.isEmpty())
                throw std::runtime_error(apply_throws.toStdString());
            return apply_result;
        };
        return steps;
    }
};

// An available update from 1.9.2 to 2.0.0. The second changelog entry carries markup on purpose:
// the expected lists keep its bold tag as it is, while version texts are escaped.
core::UpdateInfo newer_record(const QString &mode = QStringLiteral("files"))
{
    core::UpdateInfo info;
    info.current_version = QStringLiteral("1.9.2");
    info.latest_version = QStringLiteral("2.0.0");
    info.changelog = {QStringLiteral("Faster fences"), QStringLiteral("<b>Bold</b> news")};
    info.mode = mode;
    info.update_available = true;
    info.from_verified_manifest = true;
    return info;
}

class UpdateKestruneDialogTest : public ::testing::Test
{
protected:
    // Routes the window's effects on the outside world into m_happenings. The callbacks capture
    // the fixture, so the windows must not use them after it is gone.
    UpdateDialogOptions options()
    {
        UpdateDialogOptions options;
        options.service = &m_service;
        // Counting replaces ending the program, which would end the test run too.
        options.quit = [this] { ++m_happenings.quits; };
        options.open_url = [this](const QUrl &url) { m_happenings.log << QStringLiteral("open ") + url.toString(); };
        return options;
    }

    // Without a record the new window starts a check by itself; with one it shows that record at
    // once. Script fields that the check reads must therefore be set before this call.
    std::unique_ptr<UpdateKestruneDialog> dialog(std::optional<core::UpdateInfo> info = {})
    {
        return std::make_unique<UpdateKestruneDialog>(nullptr, std::move(info), options());
    }

    // Clicks "Update & Restart" and waits until the download has ended.
    void download_through(UpdateKestruneDialog &window, int expected_downloads = 1)
    {
        // The click switches Close off before it returns, so finding Close enabled below means the
        // work has ended, not that it has yet to start. The wait also covers an installation that
        // follows the download, because Close stays off during it. The count adds up over a test,
        // so a second run passes 2.
        window.btn_action()->click();
        ASSERT_TRUE(test::run_events_until([&] {
            return m_script.downloads == expected_downloads && window.btn_close()->isEnabled();
        }));
    }

    // Release comes first: an installation still held would otherwise outlast the shut-down's
    // bounded wait. Some tests have already shut the service down, so a repeated shutdown() has to
    // be harmless.
    void TearDown() override
    {
        m_script.release();
        m_service.shutdown();
    }

    // The order of these members matters, since they are destroyed from the bottom up: the service
    // goes before the script its steps point to, the prompt scope before the prompts it installed,
    // and the prompts before the record they write to.
    Happenings m_happenings;
    RecordingPrompts m_prompts{m_happenings};
    ui::ScopedPrompts m_scope{m_prompts};
    StepScript m_script;
    UpdateService m_service{m_script.steps()};
};

TEST_F(UpdateKestruneDialogTest, OpensCheckingWithTheInstalledVersion)
{
    // Keeps the answer away, so the texts below are those of the checking state.
    m_script.hold_check = true;
    const auto window = dialog();
    EXPECT_EQ(window->lbl_title()->text(), QStringLiteral("<b>Checking for Updates...</b>"));
    EXPECT_EQ(window->lbl_subtitle()->text(), QStringLiteral("Installed version: v" KESTRUNE_VERSION));
    EXPECT_TRUE(window->changelog_html().contains(QStringLiteral(" update server...</p>")));
    // The window is not shown here, so isVisible() would be false for its children whatever their
    // state; isHidden() tells whether the button itself was hidden.
    EXPECT_FALSE(window->btn_action()->isHidden());
    EXPECT_FALSE(window->btn_action()->isEnabled());
    EXPECT_TRUE(window->btn_close()->isEnabled());
    EXPECT_TRUE(window->progress_bar()->isHidden());
    // Qt reads a single ampersand in a button text as a shortcut mark; the doubled one is drawn as
    // one plain ampersand.
    EXPECT_EQ(window->btn_action()->text(), QStringLiteral("Update && Restart"));
    EXPECT_EQ(window->size(), QSize(460, 380));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->manifest_url(), core::DEFAULT_UPDATE_MANIFEST_URL());
    // Nothing was clicked: creating the window is enough to start exactly one check.
    EXPECT_TRUE(test::run_events_until([&] { return m_script.checks == 1; }));
}

// One reason a check can fail with, and the HTML expected for it after the "Update server status:
// " prefix.
struct FailedCheckRow
{
    const char *name;
    QString error;
    QString status_html;
};

// GoogleTest finds this overload by the row's type and prints the name in failure messages instead
// of the object's bytes.
void PrintTo(const FailedCheckRow &row, std::ostream *os)
{
    *os << row.name;
}

class FailedCheck : public UpdateKestruneDialogTest, public ::testing::WithParamInterface<FailedCheckRow>
{
};

// A check that could not be made says so, and only that: the title, the
// installed version and the reason as the server status (escaped: it comes
// from the network); nothing claims the version is current or ready, and
// no download is offered.
TEST_P(FailedCheck, SaysTheCheckCouldNotBeMade)
{
    // Set before the window exists, because its creation starts the check that reads this.
    m_script.check_error = GetParam().error;
    const auto window = dialog();
    // The action button is visible but disabled while checking, so its hiding marks the moment the
    // failure has been shown.
    ASSERT_TRUE(test::run_events_until([&] { return window->btn_action()->isHidden(); }));
    EXPECT_EQ(window->lbl_title()->text(), QStringLiteral("<b>Could Not Check for Updates</b>"));
    EXPECT_EQ(window->lbl_subtitle()->text(), QStringLiteral("Installed version: v" KESTRUNE_VERSION));
    EXPECT_EQ(window->changelog_html(),
              QStringLiteral("<p style='color:#94A3B8;'>Update server status: ") + GetParam().status_html
                  + QStringLiteral("</p>"));
    const QString shown = window->lbl_title()->text() + window->lbl_subtitle()->text() + window->changelog_html();
    // Both spellings of "up to date" are listed because contains() is case-sensitive by default.
    for (const char *claim : {"Up to Date", "latest edition", "is ready", "up to date"})
        EXPECT_FALSE(shown.contains(QLatin1String(claim))) << claim;
    EXPECT_FALSE(window->update_info().has_value());
    // The failure is told in the window alone, with no message box.
    EXPECT_TRUE(m_happenings.log.isEmpty());
}

// An empty reason falls back to "offline / coming soon". In the markup row the angle brackets and
// the ampersand are escaped, while the single quotes stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Reasons, FailedCheck,
    ::testing::Values(FailedCheckRow{"bad_signature", QStringLiteral("Update manifest signature verification failed."),
                                     QStringLiteral("Update manifest signature verification failed.")},
                      FailedCheckRow{"offline", QStringLiteral("Could not resolve host: updates.kestrune.example"),
                                     QStringLiteral("Could not resolve host: updates.kestrune.example")},
                      FailedCheckRow{"no_reason", QString(), QStringLiteral("offline / coming soon")},
                      FailedCheckRow{"markup_in_reason", QStringLiteral("<a href='file:///etc'>bad</a> & worse"),
                                     QStringLiteral("&lt;a href='file:///etc'&gt;bad&lt;/a&gt; &amp; worse")}),
    [](const auto &info) { return std::string(info.param.name); });

// A record's variable parts, followed by what the window must show for them.
struct RecordRow
{
    const char *name;
    // Becomes update_available, which decides between the "Available" and the "Up to Date" texts.
    bool newer;
    QString mode;
    QStringList changelog;
    QString title;
    QString subtitle;
    QString html;
    // Stands for two expectations at once: the button is shown and enabled, or hidden and
    // disabled.
    bool action_shown;
};

void PrintTo(const RecordRow &row, std::ostream *os)
{
    *os << row.name;
}

class RecordShown : public UpdateKestruneDialogTest, public ::testing::WithParamInterface<RecordRow>
{
};

// A record handed in is shown at once, without a check.
TEST_P(RecordShown, ShowsTheRecordsTexts)
{
    const RecordRow &row = GetParam();
    core::UpdateInfo info = newer_record(row.mode);
    info.update_available = row.newer;
    info.changelog = row.changelog;
    // The texts are read straight after creation, with no events run, so they must be set while
    // the window is being built.
    const auto window = dialog(info);
    EXPECT_EQ(window->lbl_title()->text(), row.title);
    EXPECT_EQ(window->lbl_subtitle()->text(), row.subtitle);
    EXPECT_EQ(window->changelog_html(), row.html);
    EXPECT_EQ(!window->btn_action()->isHidden(), row.action_shown);
    EXPECT_EQ(window->btn_action()->isEnabled(), row.action_shown);
    // Gives a queued start of a check the chance to run before the count is required to be 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_script.checks, 0);
}

// This heading and the next one leave their list open; each row adds the items and the closing
// tag.
const QString kWhatsNew = QStringLiteral("<p style='color:#F8FAFC; font-weight:600; margin-bottom:6px;'>What's New in "
                                         "v2.0.0:</p><ul style='margin-top:0; padding-left:18px; color:#CBD5E1;'>");
const QString kHighlights = QStringLiteral(
    "<p style='color:#34D399; font-weight:600; margin-bottom:6px;'>\u2713 Kestrune v1.9.2 is up to date.</p><p "
    "style='color:#94A3B8; margin-bottom:4px;'>Recent highlights:</p><ul style='margin-top:0; padding-left:18px; "
    "color:#CBD5E1;'>");
// The changelog's own markup is expected unchanged, so the bold tag in the second item is not
// escaped.
const QString kItems = QStringLiteral(
    "<li style='margin-bottom:4px;'>Faster fences</li><li style='margin-bottom:4px;'><b>Bold</b> news</li>");
// Takes the place of the items when the changelog is empty, both for a newer version and for a
// current one.
const QString kFallback = QStringLiteral("<li>General stability and performance improvements.</li>");

// Only "reinstall" gives the full reinstall note; "delta", a mode no other row uses, is worded
// like "files". The current-version rows hide the action button whether or not there is a
// changelog.
INSTANTIATE_TEST_SUITE_P(
    States, RecordShown,
    ::testing::Values(
        RecordRow{"reinstall", true, QStringLiteral("reinstall"), {QStringLiteral("Faster fences"), QStringLiteral("<b>Bold</b> news")},
                  QStringLiteral("<b>Kestrune v2.0.0 is Available!</b>"),
                  QStringLiteral("Installed: v1.9.2  \u2192  Latest: v2.0.0 (Full Reinstall Required)"),
                  kWhatsNew + kItems + QStringLiteral("</ul>"), true},
        RecordRow{"files", true, QStringLiteral("files"), {}, QStringLiteral("<b>Kestrune v2.0.0 is Available!</b>"),
                  QStringLiteral("Installed: v1.9.2  \u2192  Latest: v2.0.0 (Fast Patch Update)"),
                  kWhatsNew + kFallback + QStringLiteral("</ul>"), true},
        RecordRow{"other_mode", true, QStringLiteral("delta"), {}, QStringLiteral("<b>Kestrune v2.0.0 is Available!</b>"),
                  QStringLiteral("Installed: v1.9.2  \u2192  Latest: v2.0.0 (Fast Patch Update)"),
                  kWhatsNew + kFallback + QStringLiteral("</ul>"), true},
        RecordRow{"up_to_date", false, QStringLiteral("files"), {QStringLiteral("Faster fences"), QStringLiteral("<b>Bold</b> news")},
                  QStringLiteral("<b>You're Up to Date!</b>"),
                  QStringLiteral("Kestrune v1.9.2 is currently the newest version available."),
                  kHighlights + kItems + QStringLiteral("</ul>"), false},
        RecordRow{"up_to_date_no_changelog", false, QStringLiteral("files"), {}, QStringLiteral("<b>You're Up to Date!</b>"),
                  QStringLiteral("Kestrune v1.9.2 is currently the newest version available."),
                  kHighlights + kFallback + QStringLiteral("</ul>"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateKestruneDialogTest, VersionsFromTheRecordAreEscaped)
{
    core::UpdateInfo info = newer_record();
    // The version goes into rich text in the title and in the changelog heading, so an unescaped
    // tag would be rendered as an image; both places are checked.
    info.latest_version = QStringLiteral("<img src=x>");
    const auto window = dialog(info);
    EXPECT_EQ(window->lbl_title()->text(), QStringLiteral("<b>Kestrune v&lt;img src=x&gt; is Available!</b>"));
    EXPECT_FALSE(window->changelog_html().contains(QStringLiteral("<img")));
}

TEST_F(UpdateKestruneDialogTest, ACheckFindingARecordShowsIt)
{
    m_script.check_info = newer_record();
    const auto window = dialog();
    // The button is disabled while checking, so its being enabled means the record has arrived.
    ASSERT_TRUE(test::run_events_until([&] { return window->btn_action()->isEnabled(); }));
    // The whole record is compared, so a field lost between the worker and the window fails here.
    EXPECT_EQ(window->update_info(), newer_record());
    EXPECT_EQ(window->lbl_title()->text(), QStringLiteral("<b>Kestrune v2.0.0 is Available!</b>"));
}

// Changelog links are the manifest's; only https ones reach the system.
TEST_F(UpdateKestruneDialogTest, OnlyHttpsChangelogLinksOpen)
{
    const auto window = dialog(newer_record());
    // Having the https scheme is not enough: the last address has it but names no host, and is
    // expected to be dropped like the http, file and javascript ones.
    for (const char *address : {"https://kestrune.example/notes", "http://kestrune.example/plain",
                                "file:///etc/passwd", "javascript:alert(1)", "https:///no-host"})
        Q_EMIT window->changelog_box()->anchorClicked(QUrl(QString::fromLatin1(address)));
    // Comparing the whole log also shows that a dropped link brings up no box.
    EXPECT_EQ(m_happenings.log, QStringList{QStringLiteral("open https://kestrune.example/notes")});
}

// An empty percent means that the total allows no percentage.
struct ProgressRow
{
    qint64 downloaded;
    qint64 total;
    std::optional<int> percent;
};

// Percentages are cut, not rounded: 2 of 3 is 66.7 and gives 66, and one byte short of
// 6,000,000,000 gives 99, so 100 is not shown early. 5 of 4 would be 125 and is capped at 100. A
// total of 0 or -1 gives no value. In the last row, multiplying half the largest qint64 by 100
// would overflow, yet the answer must be 49, as the halving already dropped a fraction.
TEST(UpdateDownloadPercent, TruncatesCapsAndNeverOverflows)
{
    const ProgressRow rows[] = {
        {1, 3, 33},
        {2, 3, 66},
        {5, 4, 100},
        {0, 0, std::nullopt},
        {7, -1, std::nullopt},
        {3'000'000'000LL, 6'000'000'000LL, 50},
        {5'999'999'999LL, 6'000'000'000LL, 99},
        {std::numeric_limits<qint64>::max() / 2, std::numeric_limits<qint64>::max(), 49},
    };
    for (const ProgressRow &row : rows)
        EXPECT_EQ(ui::dialogs::download_percent(row.downloaded, row.total), row.percent)
            << row.downloaded << " of " << row.total;
}

TEST_F(UpdateKestruneDialogTest, ProgressFillsTheBarAndAnUnknownTotalRunsBusy)
{
    // Keeps the download from finishing, so the window stays busy while the test feeds it progress
    // by hand.
    m_script.hold_download = true;
    const auto window = dialog(newer_record());
    window->btn_action()->click();
    QProgressBar *bar = window->progress_bar();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(window->btn_close()->isEnabled());
    EXPECT_FALSE(window->btn_action()->isEnabled());
    EXPECT_EQ(window->lbl_subtitle()->text(), QStringLiteral("Downloading Kestrune v2.0.0 and verifying SHA-256..."));
    for (const ProgressRow &row : {ProgressRow{1, 3, 33}, ProgressRow{2, 3, 66}, ProgressRow{5, 4, 100},
                                   ProgressRow{3'000'000'000LL, 6'000'000'000LL, 50}}) {
        // Called directly on the test's thread, so the bar can be read on the next line. The event
        // loop is not run in this test, so the worker's own repeated reports do not mix in.
        window->_on_download_progress(row.downloaded, row.total);
        EXPECT_EQ(bar->value(), *row.percent);
        EXPECT_EQ(bar->maximum(), 100);
    }
    // With no known total the range becomes 0 to 0, which QProgressBar draws as a busy indicator.
    window->_on_download_progress(10, 0);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 0);

    // The next download starts from 0 of 100 again.
    window->_on_download_finished(QString(), QStringLiteral("stalled"));
    window->btn_action()->click();
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(UpdateKestruneDialogTest, ReportsFromTheWorkerReachTheBar)
{
    m_script.progress = {{1, 3}, {2, 3}};
    // Without the hold, the download would finish and the installation would set the bar to 100,
    // perhaps before 66 was seen.
    m_script.hold_download = true;
    const auto window = dialog(newer_record());
    window->btn_action()->click();
    // The held download keeps repeating its last report.
    ASSERT_TRUE(test::run_events_until([&] { return window->progress_bar()->value() == 66; }));
}

TEST_F(UpdateKestruneDialogTest, AFailedDownloadCanBeStartedAgain)
{
    // The angle brackets show that the error is readable as plain text in the box and is not taken
    // for a tag.
    m_script.download_error = QStringLiteral("SHA-256 checksum mismatch for <pkg>");
    const auto window = dialog(newer_record());
    download_through(*window);
    EXPECT_EQ(m_happenings.log, QStringList{QStringLiteral("box Update Download Failed: Could not download or verify "
                                                           "the update package:\n\nSHA-256 checksum mismatch for <pkg>")});
    EXPECT_TRUE(window->progress_bar()->isHidden());
    EXPECT_TRUE(window->btn_action()->isEnabled());
    // The subtitle is not put back after a failure; it still tells of the download.
    EXPECT_EQ(window->lbl_subtitle()->text(), QStringLiteral("Downloading Kestrune v2.0.0 and verifying SHA-256..."));
    EXPECT_EQ(m_script.applies, 0);

    // The first download has ended by now, so no worker is reading the script while it changes.
    m_script.download_error.clear();
    m_happenings.log.clear();
    // The second run expects 2 downloads in total. It succeeds and goes on to the installation,
    // where the script's default refusal produces the one box below.
    download_through(*window, 2);
    EXPECT_EQ(m_script.applies, 1);
    EXPECT_EQ(m_happenings.log, QStringList{QStringLiteral("box Manual Update Required: Please install manually.")});
}

// The image address in the record, and the full log expected once the installation has been
// refused.
struct ApplyRow
{
    const char *name;
    QString dmg_url;
    QStringList log;
};

void PrintTo(const ApplyRow &row, std::ostream *os)
{
    *os << row.name;
}

class ApplyRefused : public UpdateKestruneDialogTest, public ::testing::WithParamInterface<ApplyRow>
{
};

// An installation that cannot be done here opens the installer image
// first, when it has a secure address, then says why; the bar stays full
// and both buttons work again.
TEST_P(ApplyRefused, OpensASecureImageThenExplains)
{
    core::UpdateInfo info = newer_record(QStringLiteral("reinstall"));
    // The script is left at its default answer, a refusal, so the address is the only thing that
    // differs between the rows.
    info.dmg_url = GetParam().dmg_url;
    const auto window = dialog(info);
    download_through(*window);
    EXPECT_EQ(m_happenings.log, GetParam().log);
    // Unlike a failed download, which hides the bar, a refused installation leaves it visible at
    // 100.
    EXPECT_FALSE(window->progress_bar()->isHidden());
    EXPECT_EQ(window->progress_bar()->value(), 100);
    EXPECT_TRUE(window->btn_action()->isEnabled());
    EXPECT_EQ(m_happenings.quits, 0);
}

// The text after the colon is the message of the script's default apply_result.
const QString kManualBox = QStringLiteral("box Manual Update Required: Please install manually.");

// Only the https image is opened, and its entry stands before the box. An empty, http or file
// address leaves the box alone.
INSTANTIATE_TEST_SUITE_P(
    Images, ApplyRefused,
    ::testing::Values(ApplyRow{"https_image", QStringLiteral("https://kestrune.example/Kestrune.dmg"),
                               {QStringLiteral("open https://kestrune.example/Kestrune.dmg"), kManualBox}},
                      ApplyRow{"no_image", QString(), {kManualBox}},
                      ApplyRow{"http_image", QStringLiteral("http://kestrune.example/Kestrune.dmg"), {kManualBox}},
                      ApplyRow{"file_image", QStringLiteral("file:///tmp/Kestrune.dmg"), {kManualBox}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateKestruneDialogTest, AnInstallationThatWorkedAcceptsAndQuits)
{
    m_script.apply_result = {true, QString()};
    const auto window = dialog(newer_record());
    window->btn_action()->click();
    // Waits for the quit itself rather than for the buttons, since success ends the window instead
    // of making it usable again.
    ASSERT_TRUE(test::run_events_until([&] { return m_happenings.quits == 1; }));
    EXPECT_EQ(window->result(), int(QDialog::Accepted));
    EXPECT_TRUE(m_happenings.log.isEmpty());
}

TEST_F(UpdateKestruneDialogTest, AnInstallationThatThrowsEndsTheBusyState)
{
    // A thrown error gets its own title and wording, different from the box for an installation
    // that answers with a refusal.
    m_script.apply_throws = QStringLiteral("Update package failed SHA-256 verification immediately before installation.");
    const auto window = dialog(newer_record());
    download_through(*window);
    EXPECT_TRUE(window->btn_action()->isEnabled());
    EXPECT_EQ(m_happenings.log, QStringList{QStringLiteral("box Update Installation Failed: Could not install the "
                                                           "update:\n\nUpdate package failed SHA-256 verification "
                                                           "immediately before installation.")});
    EXPECT_EQ(m_happenings.quits, 0);
}

// The window stays installing, buttons off, while the step runs on its
// worker; only the queued answer ends that.
TEST_F(UpdateKestruneDialogTest, StaysInstallingUntilTheAnswerArrives)
{
    const auto window = dialog(newer_record());
    // Hands the window a finished download directly: a path and no error start the installation
    // without running the download step.
    window->_on_download_finished(QStringLiteral("/staging/p.zip"), QString());
    EXPECT_EQ(window->progress_bar()->value(), 100);
    EXPECT_FALSE(window->btn_close()->isEnabled());
    EXPECT_FALSE(window->btn_action()->isEnabled());
    // Waits for the worker without running this thread's events. The step is over by then, but its
    // answer is still queued, so the button must still be off on the next line; the wait after
    // that runs the events and delivers it.
    ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
    EXPECT_FALSE(window->btn_action()->isEnabled());
    ASSERT_TRUE(test::run_events_until([&] { return window->btn_action()->isEnabled(); }));
}

// A window deleted while its check or its download runs is not reached by
// the result, and nothing installs for it.
TEST_F(UpdateKestruneDialogTest, AWindowDeletedWhileItsWorkerRunsIsLeftAlone)
{
    m_script.hold_check = true;
    auto checking = dialog();
    // The worker must be inside its step before the window goes, otherwise the test would cover a
    // check that had not begun.
    ASSERT_TRUE(test::run_events_until([&] { return m_script.checks == 1; }));
    checking.reset();

    m_script.hold_download = true;
    auto downloading = dialog(newer_record());
    downloading->btn_action()->click();
    ASSERT_TRUE(test::run_events_until([&] { return m_script.downloads == 1; }));
    downloading.reset();

    m_script.check_info = newer_record();
    m_script.release();
    // Idle first, then the events: once the workers have ended, whatever they queued for the
    // deleted windows is waiting, and processing it now would reveal a result that still got
    // through.
    ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_script.applies, 0);
    EXPECT_TRUE(m_happenings.log.isEmpty());
}

TEST_F(UpdateKestruneDialogTest, AClosedWindowInstallsNothing)
{
    m_script.hold_download = true;
    // An installation that ran by mistake would succeed and quit, so both counts below would show
    // it.
    m_script.apply_result = {true, QString()};
    const auto window = dialog(newer_record());
    window->btn_action()->click();
    ASSERT_TRUE(test::run_events_until([&] { return m_script.downloads == 1; }));
    // The window object lives on after this, unlike in the deletion test, so it has to ignore the
    // result by itself.
    window->reject();
    m_script.release();
    ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_script.applies, 0);
    EXPECT_EQ(m_happenings.quits, 0);
}

enum class Busy { checking, downloading };

class EscapeWhileBusy : public UpdateKestruneDialogTest, public ::testing::WithParamInterface<Busy>
{
};

// Esc closes the window while it checks or downloads, also while Close is
// off, and what was under way then reaches nothing: no box, and nothing
// installs.
TEST_P(EscapeWhileBusy, ClosesAndDropsTheResult)
{
    // Holds only the step under test, so the window stays in exactly that state until Esc has been
    // handled.
    m_script.hold_check = GetParam() == Busy::checking;
    m_script.hold_download = GetParam() == Busy::downloading;
    // Both answers are set to succeed, so a result that still reached the closed window would lead
    // to something visible.
    m_script.apply_result = {true, QString()};
    m_script.check_info = newer_record();
    const auto window = GetParam() == Busy::checking ? dialog() : dialog(newer_record());
    if (GetParam() != Busy::checking)
        window->btn_action()->click();
    // Waiting on the counter of the held step makes sure that Esc arrives after the work has
    // begun.
    std::atomic<int> &started = GetParam() == Busy::checking ? m_script.checks : m_script.downloads;
    ASSERT_TRUE(test::run_events_until([&] { return started == 1; }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns and needs no focus or visible window, so the
    // outcome can be read right away.
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_EQ(window->result(), int(QDialog::Rejected));
    m_script.release();
    ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_script.applies, 0);
    EXPECT_EQ(m_happenings.quits, 0);
    EXPECT_TRUE(m_happenings.log.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(States, EscapeWhileBusy, ::testing::Values(Busy::checking, Busy::downloading),
                         [](const auto &info) {
                             return std::string(info.param == Busy::checking ? "checking" : "downloading");
                         });

// ---- installing -------------------------------------------------------------

const QString kInstallingNotice = QStringLiteral(
    "Installing Kestrune v2.0.0: this window cannot be closed until the installation has finished.");

// How a close is asked for: Esc, the window's close control (a close
// event), or the opener rejecting the window.
enum class Closing { escape, close_event, reject };

// Each way acts before it returns, so callers can check the window at once without running events.
void close_as(Closing closing, UpdateKestruneDialog &window)
{
    switch (closing) {
    case Closing::escape: {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &escape);
        break;
    }
    case Closing::close_event:
        // close() sends a close event that the window may ignore, in which case it stays visible.
        window.close();
        break;
    case Closing::reject:
        window.reject();
        break;
    }
}

class ClosingWhileInstalling : public UpdateKestruneDialogTest, public ::testing::WithParamInterface<Closing>
{
protected:
    // A shown window whose installation has begun and is held.
    std::unique_ptr<UpdateKestruneDialog> installing_window()
    {
        m_script.hold_apply = true;
        auto window = dialog(newer_record());
        // Shown because these tests judge a refused or accepted close by isVisible().
        window->show();
        window->btn_action()->click();
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and do not
        // compile in a function that returns one. The count of 1 means the installation is now
        // waiting on its worker.
        EXPECT_TRUE(test::run_events_until([&] { return m_script.applies == 1; }));
        EXPECT_TRUE(window->installing());
        return window;
    }
};

// Once the installation has begun, its swap script may already wait for
// the program to end: a close is refused with the reason shown, and the
// answer, when it comes, still quits the program as the swap asks.
TEST_P(ClosingWhileInstalling, IsRefusedWithTheReasonAndTheStartedUpdateQuits)
{
    m_script.apply_result = {true, QString()};
    const auto window = installing_window();
    int rejected = 0;
    // Counts the signal as well, since an opener may act on rejected() even if the window stays
    // visible.
    QObject::connect(window.get(), &QDialog::rejected, [&rejected] { ++rejected; });

    // Asked twice, because the refusal must also hold once the notice is already shown.
    close_as(GetParam(), *window);
    close_as(GetParam(), *window);

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(window->lbl_subtitle()->text(), kInstallingNotice);
    EXPECT_FALSE(window->btn_close()->isEnabled());
    EXPECT_EQ(m_happenings.quits, 0);

    // The answer arrives only now. Despite the refused closes it must accept and hide the window
    // and quit exactly once.
    m_script.release();
    ASSERT_TRUE(test::run_events_until([&] { return m_happenings.quits == 1; }));
    EXPECT_EQ(window->result(), int(QDialog::Accepted));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->installing());
    EXPECT_TRUE(m_happenings.log.isEmpty());
}

// An installation that is refused puts back what the window said and can
// be closed again.
TEST_P(ClosingWhileInstalling, ARefusedInstallationRestoresTheWindowAndItCloses)
{
    // Uses the script's default answer, so the held installation ends in a refusal once it is
    // released.
    const auto window = installing_window();
    close_as(GetParam(), *window);
    ASSERT_EQ(window->lbl_subtitle()->text(), kInstallingNotice);

    m_script.release();
    ASSERT_TRUE(test::run_events_until([&] { return window->btn_close()->isEnabled(); }));
    // The notice replaced this text when the close was refused; the window has to remember it and
    // put it back.
    EXPECT_EQ(window->lbl_subtitle()->text(), QStringLiteral("Downloading Kestrune v2.0.0 and verifying SHA-256..."));
    EXPECT_EQ(m_happenings.log, QStringList{QStringLiteral("box Manual Update Required: Please install manually.")});
    EXPECT_EQ(m_happenings.quits, 0);

    // The same way of closing that was refused a moment ago works now that nothing is being
    // installed.
    close_as(GetParam(), *window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), int(QDialog::Rejected));
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingWhileInstalling,
                         ::testing::Values(Closing::escape, Closing::close_event, Closing::reject),
                         [](const auto &info) {
                             return std::string(info.param == Closing::escape        ? "escape"
                                                : info.param == Closing::close_event ? "close_event"
                                                                                     : "reject");
                         });

// A window deleted while its installation runs (its opener went) leaves
// the answer to decide: a started update quits the program, a refused one
// changes nothing and shows nothing.
TEST_F(UpdateKestruneDialogTest, AWindowDeletedWhileInstallingLeavesTheAnswerToDecide)
{
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started ? "started" : "refused");
        // Both rounds share the fixture, so what the first one left must go. Assigning empties the
        // object in place, and the prompts' reference to it stays valid.
        m_happenings = {};
        // Counters add up, so without this the second round's wait for a count of 1 would not see
        // the right start.
        m_script.applies = 0;
        // Set in each round because release() cleared it at the end of the one before.
        m_script.hold_apply = true;
        m_script.apply_result = {started, started ? QString() : QStringLiteral("Please install manually.")};
        auto window = dialog(newer_record());
        window->btn_action()->click();
        ASSERT_TRUE(test::run_events_until([&] { return m_script.applies == 1; }));
        // The installation is still held, so the window is gone before there is any answer.
        window.reset();

        m_script.release();
        ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(5)));
        if (started) {
            ASSERT_TRUE(test::run_events_until([&] { return m_happenings.quits == 1; }));
        } else {
            // A refusal leaves no sign to wait for, so pending events are run instead.
            // processEvents() does not carry out deferred deletions, so they are sent separately
            // before the count is taken as final.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(m_happenings.quits, 0);
        }
        EXPECT_TRUE(m_happenings.log.isEmpty());
    }
}

TEST_F(UpdateKestruneDialogTest, ShutDownStopsAHeldCheckAndRefusesNewWork)
{
    m_script.hold_check = true;
    const auto window = dialog();
    ASSERT_TRUE(test::run_events_until([&] { return m_script.checks == 1; }));
    // The check is still held and release() has not been called, so only the stop request can end
    // it.
    m_service.shutdown();
    // After the shut-down a new check gives back a future that is already finished and holds no
    // result, so callers must look at the result count before taking one.
    EXPECT_TRUE(m_service.check(QString()).isFinished());
    EXPECT_EQ(m_service.check(QString()).resultCount(), 0);
}

// An installation is not stopped once begun: the shut-down's wait for it
// is bounded and returns, and its worker stays the service's, running,
// until it ends.
TEST_F(UpdateKestruneDialogTest, AShutDownOutwaitedByAnInstallationReturnsAndKeepsItsWorker)
{
    m_script.hold_apply = true;
    const auto window = dialog(newer_record());
    window->btn_action()->click();
    ASSERT_TRUE(test::run_events_until([&] { return m_script.applies == 1; }));

    // False means that the wait ran out with the installation still running.
    EXPECT_FALSE(m_service.shutdown());
    // A timeout of zero asks for the state right now: the worker must still be counted as busy.
    EXPECT_FALSE(m_service.wait_until_idle(std::chrono::milliseconds(0)));

    m_script.release();
    EXPECT_TRUE(m_service.wait_until_idle(std::chrono::seconds(10)));
}

// ---- the choice of window ---------------------------------------------------

struct ChoiceRow
{
    const char *name;
    platform::PlatformProfile profile;
    // What the package identity API reports for the running program.
    bool packaged;
    // Whether the store window is expected; otherwise it is the direct one.
    bool store_dialog;
};

void PrintTo(const ChoiceRow &row, std::ostream *os)
{
    *os << row.name;
}

class UpdateDialogChoice : public ::testing::TestWithParam<ChoiceRow>
{
};

TEST_P(UpdateDialogChoice, GivesTheBuildsWindowAndHandsOnTheStoreResult)
{
    const ChoiceRow &row = GetParam();
    const platform::ScopedProfile profile(row.profile);
    // This and the checker below are set for the whole process, not for this scope, so both are
    // taken out again at the end.
    platform::native::set_package_identity_api(std::make_shared<platform::native::StandInPackageIdentity>(row.packaged));
    auto checker = std::make_shared<test::StandInUpdateChecker>();
    // A failing check gives the direct window a definite end state to wait for, with a known text
    // in it.
    checker->fail("Update manifest signature verification failed.");
    core::set_update_checker(checker);
    const core::StoreUpdateCheckResult found{true, false, QStringLiteral("3.0.0.0"), {}};
    QWidget owner;
    // Each build is tried with and without a store result, as the caller may or may not have one.
    for (const bool with_result : {true, false}) {
        // The dialog has both a parent and this owning pointer. That works because it is destroyed
        // at the end of each round, before the owner, and a QObject removes itself from its parent
        // when deleted.
        std::unique_ptr<QDialog> made(ui::dialogs::create_update_dialog(
            &owner, with_result ? std::optional(found) : std::nullopt));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->parentWidget(), &owner);
        if (row.store_dialog) {
            auto *store = qobject_cast<ui::dialogs::StoreUpdateDialog *>(made.get());
            ASSERT_TRUE(store);
            // The result must be handed on unchanged, and its absence too, so the store window can
            // tell the two apart.
            EXPECT_EQ(store->preloaded_result(), with_result ? std::optional(found) : std::nullopt);
            continue;
        }
        auto *direct = qobject_cast<UpdateKestruneDialog *>(made.get());
        ASSERT_TRUE(direct);
        // Holds in both rounds: a store result is not turned into a record for the direct window.
        EXPECT_FALSE(direct->update_info().has_value());
        EXPECT_EQ(direct->manifest_url(), core::DEFAULT_UPDATE_MANIFEST_URL());
        // It checks on its own through the checker in use.
        EXPECT_TRUE(test::run_events_until([&] { return direct->btn_action()->isHidden(); }));
        EXPECT_TRUE(direct->changelog_html().contains(QStringLiteral("Update manifest signature verification failed.")));
    }
    core::set_update_checker(nullptr);
    platform::native::set_package_identity_api(nullptr);
}

// A package identity leads to the store window only under the Windows profile: the Linux row
// reports one as well and still gets the direct window.
INSTANTIATE_TEST_SUITE_P(Builds, UpdateDialogChoice,
                         ::testing::Values(ChoiceRow{"store_build", platform::PlatformProfile::windows, true, true},
                                           ChoiceRow{"direct_windows", platform::PlatformProfile::windows, false, false},
                                           ChoiceRow{"linux", platform::PlatformProfile::linux, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

// The direct update window over the real update path: the update service
// runs the updater's own check, download and installation against a
// loopback HTTPS server (a test-signed manifest, a 50 MiB package); only
// the macOS tools and the process spawner are stand-ins.

#include "base/profile.h"
#include "core/update/canonical_json.h"
#include "core/net/http_client.h"
#include "core/update/manifest_json.h"
#include "core/update/update_apply.h"
#include "core/update/update_checks.h"
#include "core/update/update_config.h"
#include "core/update/update_download.h"
#include "core/update/update_info.h"
#include "core/update/zip_reader.h"
#include "platform/native/command_runner.h"
#include "platform/native/process_spawn.h"
#include "support/event_wait.h"
#include "support/net/http_test_server.h"
#include "support/net/https_test_server.h"
#include "support/net/manifest_signer.h"
#include "support/prompts/silent_prompts.h"
#include "support/net/test_certificates.h"
#include "support/net/zip_writer.h"
#include "ui/dialogs/update/update_kestrune_dialog.h"
#include "ui/dialogs/update/update_service.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using platform::native::CommandResult;
using platform::native::StandInProcessSpawner;
using test::HttpReply;
using test::TestCertificates;
using ui::dialogs::UpdateDialogOptions;
using ui::dialogs::UpdateKestruneDialog;
using ui::dialogs::UpdateService;
using ui::dialogs::UpdateSteps;

constexpr const char *kManifest = "/u/version.json";
// The file name matters too: the wrong_digest row expects it in the text of the failure box.
constexpr const char *kPackage = "/p/Kestrune-99.1.0.zip";
constexpr qint64 kProgramBytes = 50LL * 1024 * 1024;

// Gives 64 lowercase hex digits, the form the manifest carries.
QString sha_of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A macOS package of about 50 MiB: the bundle with a large program in it.
const QByteArray &large_mac_package()
{
    // Built once and shared, since packing 50 MiB for every call would be slow. The reference
    // stays valid until the program ends.
    static const QByteArray archive = [] {
        QByteArray program(kProgramBytes, '\0');
        // Marks the first byte of each 4096-byte block with the low byte of the block's number:
        // block 1 gets 1, block 256 gets 0 again. The 12800 blocks are therefore not all alike, at
        // the cost of one write each.
        for (qint64 i = 0; i < program.size(); i += 4096)
            program[i] = char(i / 4096);
        return test::zip_archive({{"Kestrune.app/", ""}, {"Kestrune.app/Contents/MacOS/Kestrune", program}});
    }();
    return archive;
}

// Stands in for the message boxes. A real one would wait for a click, while this one notes the
// text and answers Ok at once.
class RecordingPrompts final : public test::SilentPrompts
{
public:
    Button warning(QWidget *, const QString &title, const QString &text, Buttons, Button) override
    {
        const std::lock_guard lock(m_mutex);
        // Stored as "title: text" after shown_in_message_box(), so the expected strings in the
        // tests must match that function's output and not the raw argument.
        m_boxes << title + QStringLiteral(": ") + test::shown_in_message_box(text);
        return QMessageBox::Ok;
    }
    QStringList boxes() const
    {
        // Returns a copy made under the lock, so a caller can go through the list while further
        // boxes are recorded.
        const std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_boxes;
};

// ditto unpacks with the program's own zip reader; codesign agrees.
class MacTools final : public platform::native::CommandRunnerApi
{
public:
    CommandResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds) override
    {
        {
            // The lock covers only the note of the run. It is released before the unpacking below,
            // so runs() does not wait for a 50 MiB archive.
            const std::lock_guard lock(m_mutex);
            // Only the file name is kept, so tests compare "ditto" and not a full path.
            m_runs.append(QFileInfo(program).fileName());
        }
        if (program.endsWith(QLatin1String("/ditto")) && arguments.size() == 4)
            core::extract_zip_file(arguments[2], arguments[3]);
        // Every command is reported as a success, including a ditto call with another number of
        // arguments, which unpacks nothing.
        return {true, 0, {}, {}};
    }
    QStringList runs() const
    {
        const std::lock_guard lock(m_mutex);
        return m_runs;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_runs;
};

// Counts a step as ended when it leaves, by a return or a throw.
struct StepEnd
{
    // A reference to the fixture's counter. The destructor also runs while an exception unwinds,
    // which is how a throwing step gets counted. The object must be a named local: a temporary
    // would count the step as ended before it had begun.
    std::atomic<int> &ended;
    ~StepEnd() { ++ended; }
};

// The update server, the macOS build it updates and the window's service,
// which runs the updater itself with a configuration made here.
class UpdateWindowOverHttps : public ::testing::Test
{
protected:
    UpdateWindowOverHttps()
    {
        platform::native::set_command_runner_api(m_tools);
        platform::native::set_process_spawn_api(m_spawner);
        m_program.pid = 31337;
        // The bundle lies under the temporary directory, so an installation in a test works on
        // that copy and not on a real application.
        m_program.executable = m_root.filePath(QStringLiteral("Applications/Kestrune.app/Contents/MacOS/Kestrune"));
        m_program.packaged = true;
        QDir().mkpath(QFileInfo(m_program.executable).absolutePath());
        QFile installed(m_program.executable);
        // The happy-path test reads this text back to prove that the update left the installed
        // program untouched.
        if (installed.open(QIODevice::WriteOnly))
            installed.write("installed program");
    }

    ~UpdateWindowOverHttps() override
    {
        m_service.shutdown();
        platform::native::set_command_runner_api(nullptr);
        platform::native::set_process_spawn_api(nullptr);
    }

    // Made afresh for each step that asks for it. It admits only the loopback host and takes its
    // key from the signer that publish() uses, so the manifests made here pass the updater's own
    // signature check.
    core::UpdaterConfig config() const
    {
        core::UpdaterConfig c;
        c.allowed_hosts = {QStringLiteral("localhost")};
        c.manifest_url = m_https.base_url() + QLatin1String(kManifest);
        c.key = m_signer.key();
        // The request goes out unchanged except for the test certificate authority, without which
        // the server's certificate would not be accepted. The lambda holds its own copy of the
        // file name and does not depend on this object.
        c.fetch = [ca = TestCertificates::shared().trusted.ca_file()](const core::HttpRequest &request) {
            core::HttpRequest trusted = request;
            trusted.trusted_ca_file = ca;
            return core::http_get(trusted);
        };
        return c;
    }

    // Runs while m_service is being constructed, but the lambdas read the fixture's members only
    // when a step starts. A test can therefore still change a time limit in its body, before the
    // check or the click it is meant for.
    UpdateSteps steps()
    {
        UpdateSteps s;
        s.check = [this](const QString &manifest_url, const core::CheckStop &stop) {
            const StepEnd end{m_steps_ended};
            core::UpdateCheckOptions options;
            options.manifest_url = manifest_url;
            // Far below the 99.1.0 that publish() offers, so the manifest counts as an update.
            options.current_version = QStringLiteral("1.9.2");
            options.timeout_s = m_check_timeout_s;
            options.stop = &stop.flag();
            return core::check_for_updates(options, config());
        };
        s.download = [this](const core::UpdateInfo &info, const std::function<void(qint64, qint64)> &progress,
                            const core::CheckStop &stop) {
            const StepEnd end{m_steps_ended};
            return core::download_update_package(info, progress, m_download_timeout_s, config(), &stop.flag());
        };
        // Has no StepEnd, so an installation does not show in m_steps_ended.
        s.apply = [this](const core::UpdateInfo &info, const QString &package_path) {
            return core::apply_update_and_restart(info, package_path, m_program);
        };
        return s;
    }

    // The manifest offering the package with `sha256`, signed over its
    // canonical form.
    void publish(const QString &sha256, qint64 size)
    {
        // The manifest still without its signature, because a signature cannot cover itself.
        // `size` goes in as a bare number, the digest as a string.
        const QByteArray object = R"({"latest": "99.1.0", "changelog": ["Faster start"], "platforms": {"macos-arm64": {"url": ")"
                                  + (m_https.base_url() + QLatin1String(kPackage)).toUtf8() + R"(", "sha256": ")"
                                  + sha256.toUtf8() + R"(", "size": )" + QByteArray::number(size) + "}}}";
        // Parsing and writing the value out in canonical form makes the signature independent of
        // the spacing and key order of the text above.
        const core::JsonValue value = core::parse_manifest_json(core::decode_strict_utf8(object));
        const QByteArray signature = m_signer.signature_text(core::canonical_json(value)).toLatin1();
        // mid(1) drops the opening brace, so {"latest": ... becomes {"signature": "...", "latest":
        // ... and stays one object. The route is set on the plain server, which the HTTPS server
        // is built upon.
        m_plain.route(kManifest, 200, "{\"signature\": \"" + signature + "\", " + object.mid(1), "application/json");
    }

    // Opens the window without a result, so that it runs the check itself, and returns once the
    // install button is usable. The manifest must be published before this call.
    std::unique_ptr<UpdateKestruneDialog> checked_window()
    {
        UpdateDialogOptions options;
        options.manifest_url = m_https.base_url() + QLatin1String(kManifest);
        options.service = &m_service;
        // Quitting is only counted, so the test program keeps running and can look at the window
        // afterwards.
        options.quit = [this] { ++m_quits; };
        options.open_url = [](const QUrl &) {};
        auto window = std::make_unique<UpdateKestruneDialog>(nullptr, std::nullopt, options);
        // An EXPECT, because googletest's ASSERT macros need a function returning void. On failure
        // the changelog text is printed, where the window puts the reason of a failed check.
        EXPECT_TRUE(test::run_events_until([&] { return window->btn_action()->isEnabled(); }, 20000))
            << window->changelog_html().toStdString();
        return window;
    }

    // Waits until the window is idle again after a download: both buttons on.
    static bool settled(UpdateKestruneDialog &window)
    {
        // Meant to be called after a click, which turns the install button off at once. Otherwise
        // it would return true before the download had started.
        return test::run_events_until(
            [&] { return window.btn_close()->isEnabled() && window.btn_action()->isEnabled(); }, 30000);
    }

    // Members are constructed in the order written and destroyed in reverse, and several depend on
    // that: m_https needs m_plain, and m_scope needs m_prompts.
    platform::ScopedProfile m_profile{platform::PlatformProfile::mac};
    QTemporaryDir m_root;
    std::shared_ptr<MacTools> m_tools = std::make_shared<MacTools>();
    std::shared_ptr<StandInProcessSpawner> m_spawner = std::make_shared<StandInProcessSpawner>();
    core::RunningProgram m_program;
    test::HttpTestServer m_plain;
    test::HttpsTestServer m_https{m_plain, TestCertificates::shared().localhost};
    test::ManifestSigner m_signer;
    RecordingPrompts m_prompts;
    ui::ScopedPrompts m_scope{m_prompts};
    int m_quits = 0;
    // Short where a stall is the point, so the wait for it stays short.
    int m_download_timeout_s = 10;
    int m_check_timeout_s = 10;
    // Checks and downloads that have returned or thrown.
    std::atomic<int> m_steps_ended{0};
    // Last on purpose: steps() captures this fixture, so everything a step touches must exist
    // before the service and be destroyed after it.
    UpdateService m_service{steps()};
};

TEST_F(UpdateWindowOverHttps, ChecksDownloadsVerifiesAndInstalls)
{
    m_plain.route(kPackage, 200, large_mac_package());
    publish(sha_of(large_mac_package()), large_mac_package().size());
    const auto window = checked_window();
    EXPECT_EQ(window->lbl_title()->text(), QStringLiteral("<b>Kestrune v99.1.0 is Available!</b>"));
    ASSERT_TRUE(window->update_info().has_value());
    EXPECT_TRUE(window->update_info()->from_verified_manifest);
    EXPECT_EQ(window->update_info()->size, large_mac_package().size());

    QList<int> shown;
    // Connected before the click, so that the bar's first value is not missed.
    QObject::connect(window->progress_bar(), &QProgressBar::valueChanged, [&shown](int value) { shown << value; });
    window->btn_action()->click();
    EXPECT_EQ(window->lbl_subtitle()->text(), QStringLiteral("Downloading Kestrune v99.1.0 and verifying SHA-256..."));
    EXPECT_FALSE(window->btn_close()->isEnabled());
    // The call to quit marks the end of the whole chain. If it does not come within 60 s, the
    // recorded boxes are printed, as they would name the failure.
    ASSERT_TRUE(test::run_events_until([&] { return m_quits == 1; }, 60000)) << m_prompts.boxes().join(u'\n').toStdString();

    EXPECT_EQ(window->result(), int(QDialog::Accepted));
    EXPECT_TRUE(m_prompts.boxes().isEmpty());
    // The bar climbed through the download, never backwards, to full.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), 100);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // A value strictly between 0 and 100 shows that progress arrived during the transfer. A bar
    // that jumped from 0 to 100 would pass the two checks above.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int value) { return value > 0 && value < 100; }));
    // Unpacked, its signature checked, the swap script started; the
    // installed program is left for the script.
    EXPECT_EQ(m_tools->runs(), (QStringList{QStringLiteral("ditto"), QStringLiteral("codesign")}));
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(m_spawner->spawns().size(), 1);
    EXPECT_EQ(m_spawner->spawns().front().program, QStringLiteral("/bin/bash"));
    QFile installed(m_program.executable);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), "installed program");
    EXPECT_EQ(m_plain.request_count(kManifest), 1);
    // A single request each: the installation used the package already downloaded.
    EXPECT_EQ(m_plain.request_count(kPackage), 1);
}

struct FailureRow
{
    const char *name;
    HttpReply reply;
    // When set, the manifest carries the digest of other bytes, so the transfer itself succeeds
    // and only the verification fails.
    bool wrong_digest;
    // Only the start of the reason, compared with startsWith(), so further detail after it does
    // not matter.
    QString box_start;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureRow &row, std::ostream *os)
{
    *os << row.name;
}

class FailedDownloadWindow : public UpdateWindowOverHttps, public ::testing::WithParamInterface<FailureRow>
{
};

// A download that fails over the network reaches the window as a failure
// box, installs nothing, and leaves both buttons usable: a second click
// fetches again.
TEST_P(FailedDownloadWindow, ShowsTheFailureAndCanTryAgain)
{
    const FailureRow &row = GetParam();
    // The "stalled" row expects this very number in its text, "nothing received for 1 s", so the
    // two have to change together.
    m_download_timeout_s = 1;
    m_plain.route(kPackage, row.reply);
    // The size is right in every row, and the digest too unless the row asks otherwise. Each row
    // thus has a single cause of failure: for server_error the error body would even pass the
    // digest check, and only the status is wrong.
    publish(row.wrong_digest ? sha_of("other bytes") : sha_of(row.reply.body), row.reply.body.size());
    const auto window = checked_window();

    // After each round the number of boxes and of package requests equals `attempt`: one click
    // makes one request and one box, and the second round fetches again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        window->btn_action()->click();
        EXPECT_FALSE(window->btn_action()->isEnabled()) << attempt;
        ASSERT_TRUE(settled(*window)) << attempt;
        ASSERT_EQ(m_prompts.boxes().size(), attempt);
        EXPECT_TRUE(m_prompts.boxes().last().startsWith(
            QStringLiteral("Update Download Failed: Could not download or verify the update package:\n\n") + row.box_start))
            << m_prompts.boxes().last().toStdString();
        EXPECT_TRUE(window->progress_bar()->isHidden()) << attempt;
        EXPECT_EQ(m_plain.request_count(kPackage), attempt);
    }
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(m_tools->runs().isEmpty());
    EXPECT_TRUE(m_spawner->spawns().isEmpty());
    // The dialog was never accepted: 0 is the result before it is closed, and also
    // QDialog::Rejected.
    EXPECT_EQ(window->result(), 0);
}

HttpReply stalled_reply()
{
    HttpReply reply;
    reply.body = QByteArray(4 * 1024 * 1024, 's');
    // 1 of 4 MiB arrives before the silence: enough to move the progress bar, too little to
    // finish.
    reply.stall_after_bytes = 1024 * 1024;
    return reply;
}

// Arrives complete, so nothing but a digest mismatch can fail it.
HttpReply whole_reply()
{
    HttpReply reply;
    reply.body = QByteArray(3 * 1024 * 1024, 'w');
    return reply;
}

HttpReply status_reply(int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = "server trouble";
    return reply;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedDownloadWindow,
    ::testing::Values(FailureRow{"stalled", stalled_reply(), false, QStringLiteral("nothing received for 1 s")},
                      FailureRow{"wrong_digest", whole_reply(), true,
                                 QStringLiteral("SHA-256 checksum mismatch for Kestrune-99.1.0.zip")},
                      FailureRow{"server_error", status_reply(500), false, QStringLiteral("HTTP status 500")}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- quitting while the update is under way ---------------------------------

enum class Underway { check, download };

class ShutDownWhileUnderway : public UpdateWindowOverHttps, public ::testing::WithParamInterface<Underway>
{
};

// The program quits while a check waits on a server that never answers,
// or while a download waits on one that went silent mid-body. The network
// limits are a minute, so only the stop can end either: the shut-down
// returns with its workers ended, and the window, still there, hears that
// the step was stopped.
TEST_P(ShutDownWhileUnderway, EndsTheStalledTransferAndJoinsItsWorker)
{
    // Well beyond the 20 s the waits below allow, so a step that ends within this test was not
    // ended by its own limit.
    m_check_timeout_s = 60;
    m_download_timeout_s = 60;
    std::unique_ptr<UpdateKestruneDialog> window;
    if (GetParam() == Underway::check) {
        m_plain.stall(kManifest);
        UpdateDialogOptions options;
        options.manifest_url = m_https.base_url() + QLatin1String(kManifest);
        options.service = &m_service;
        options.quit = [this] { ++m_quits; };
        // Built here and not by checked_window(), which would wait for a button that a check
        // without an answer does not enable.
        window = std::make_unique<UpdateKestruneDialog>(nullptr, std::nullopt, options);
        // The request has reached the server, so the stop meets a check that is waiting and not
        // one yet to start.
        ASSERT_TRUE(test::run_events_until([&] { return m_plain.request_count(kManifest) == 1; }, 20000));
    } else {
        m_plain.route(kPackage, stalled_reply());
        publish(sha_of(stalled_reply().body), stalled_reply().body.size());
        window = checked_window();
        window->btn_action()->click();
        // The first MiB is in; the rest never comes.
        ASSERT_TRUE(test::run_events_until([&] { return window->progress_bar()->value() > 0; }, 20000));
    }
    // In the download case the check that opened the window has already ended and counts as 1. In
    // the check case nothing has ended yet.
    ASSERT_EQ(m_steps_ended, GetParam() == Underway::check ? 0 : 1);
    const int ended_before = m_steps_ended;

    EXPECT_TRUE(m_service.shutdown()) << "a worker was still running when the shut-down returned";
    // Read straight after the shut-down, with no events run in between, so it shows that the
    // worker itself had left its step by then.
    EXPECT_EQ(m_steps_ended, ended_before + 1);

    if (GetParam() == Underway::check) {
        // The outcome reaches the window through the event loop, so events have to run after the
        // shut-down before the window can show it.
        ASSERT_TRUE(test::run_events_until([&] { return window->btn_action()->isHidden(); }));
        EXPECT_EQ(window->lbl_title()->text(), QStringLiteral("<b>Could Not Check for Updates</b>"));
        EXPECT_TRUE(window->changelog_html().contains(QStringLiteral("The update check was stopped.")));
    } else {
        ASSERT_TRUE(test::run_events_until([&] { return !m_prompts.boxes().isEmpty(); }));
        EXPECT_EQ(m_prompts.boxes().join(u'|').toStdString(),
                  "Update Download Failed: Could not download or verify the update package:\n\nThe download was stopped.");
    }
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(m_spawner->spawns().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Steps, ShutDownWhileUnderway, ::testing::Values(Underway::check, Underway::download),
                         [](const auto &info) {
                             // Gives the two cases readable names in place of the index googletest
                             // would use.
                             return std::string(info.param == Underway::check ? "hung_check" : "stalled_download");
                         });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune

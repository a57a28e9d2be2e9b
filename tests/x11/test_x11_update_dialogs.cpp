// The two update windows on a real X server with a window manager (a
// private Xvfb with openbox): Esc and the window's close control while the
// direct window checks or downloads (it closes, and the late result reaches
// nothing) and while it installs (refused, and the started update quits),
// the Store window's install cancelled once by closing, a close mid-check
// that does not wait for the Store, and windows deleted under a running
// worker. Opened addresses are caught by the system's URL opener, message
// boxes by the prompts.

#include "core/update/store_update_records.h"
#include "support/prompts/silent_prompts.h"
#include "support/worlds/store_update_world.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/dialogs/update/store_update_dialog.h"
#include "ui/dialogs/update/update_kestrune_dialog.h"
#include "ui/dialogs/update/update_service.h"
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrune {

// Every address handed to the system's URL opener, for its lifetime.
class UpdateUrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UpdateUrlCatcher(const QStringList &schemes)
        : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "take");
    }
    ~UpdateUrlCatcher() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList opened;

public Q_SLOTS:
    void take(const QUrl &url) { opened << url.toString(); }

private:
    QStringList m_schemes;
};

namespace {

using test::wait_until;
using ui::dialogs::StoreUpdateDialog;
using ui::dialogs::UpdateKestruneDialog;
using ui::dialogs::UpdateService;
using ui::dialogs::UpdateSteps;

constexpr std::uint32_t XK_Escape = 0xff1b;

xcb_window_t id(QWidget *widget)
{
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

class RecordingPrompts final : public test::SilentPrompts
{
public:
    Button warning(QWidget *, const QString &title, const QString &, Buttons, Button) override
    {
        boxes << title;
        return QMessageBox::Ok;
    }
    QStringList boxes;
};

// Steps that hold where the test says until released; a held download
// keeps reporting, so a cancelled one stops at its next report.
struct HeldSteps
{
    std::mutex mutex;
    std::condition_variable released_cv;
    bool hold_check = false;
    bool hold_download = false;
    bool hold_apply = false;
    bool hold_store_check = false;
    std::atomic<int> checks{0};
    std::atomic<int> downloads{0};
    std::atomic<int> applies{0};
    std::atomic<int> store_checks{0};
    std::atomic<int> ended{0};
    std::atomic<int> stopped_downloads{0};

    void release()
    {
        const std::lock_guard lock(mutex);
        hold_check = hold_download = hold_apply = hold_store_check = false;
        released_cv.notify_all();
    }
    // Holds until released; after a generous while it gives up, so a
    // window that waits for its step fails the test instead of hanging it.
    void wait_while(const bool &held)
    {
        std::unique_lock lock(mutex);
        released_cv.wait_for(lock, std::chrono::seconds(30), [&] { return !held; });
    }

    UpdateSteps steps()
    {
        UpdateSteps steps;
        steps.check = [this](const QString &, const core::CheckStop &) {
            ++checks;
            wait_while(hold_check);
            ++ended;
            core::UpdateInfo info = newer();
            return info;
        };
        steps.download = [this](const core::UpdateInfo &, const std::function<void(qint64, qint64)> &report,
                                const core::CheckStop &) {
            ++downloads;
            try {
                report(1, 3);
                for (;;) {
                    {
                        std::unique_lock lock(mutex);
                        if (!hold_download)
                            break;
                        released_cv.wait_for(lock, std::chrono::milliseconds(10));
                    }
                    report(1, 3);
                }
            } catch (...) {
                // The service ends a download nobody waits for from inside
                // its report.
                ++stopped_downloads;
                throw;
            }
            ++ended;
            return QStringLiteral("/staging/Kestrune-2.0.0.zip");
        };
        steps.apply = [this](const core::UpdateInfo &, const QString &) {
            ++applies;
            wait_while(hold_apply);
            ++ended;
            return core::ApplyResult{true, QString()};
        };
        steps.store_check = [this](double, const core::CheckStop &) {
            ++store_checks;
            wait_while(hold_store_check);
            ++ended;
            return core::StoreUpdateCheckResult{.update_available = true, .mandatory = true,
                                                .latest_version = QStringLiteral("9.9.9.9")};
        };
        return steps;
    }

    static core::UpdateInfo newer()
    {
        core::UpdateInfo info;
        info.current_version = QStringLiteral("1.9.2");
        info.latest_version = QStringLiteral("2.0.0");
        info.update_available = true;
        info.from_verified_manifest = true;
        info.mode = QStringLiteral("files");
        return info;
    }
};

// How the user closes a window: Esc, or the window manager's close.
enum class Closing { escape, close_control };

const char *name_of(Closing closing)
{
    return closing == Closing::escape ? "escape" : "close_control";
}

class X11UpdateDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        m_steps.release();
        m_service.shutdown();
    }

    // Shows the window modally without a nested loop, until the server maps it.
    void open(QDialog &window)
    {
        window.open();
        ASSERT_TRUE(wait_until([&] { return test::listed(id(&window)) && test::viewable_on_server(id(&window)); }));
    }

    // Asks for a close as the user does: Esc, or the window manager's close.
    void ask_to_close(QDialog &window, Closing closing)
    {
        if (closing == Closing::escape) {
            window.activateWindow();
            ASSERT_TRUE(wait_until([&] { return test::holds_keyboard(&window); }));
            m_keyboard.press({XK_Escape});
        } else {
            m_pager.close_window(id(&window));
        }
    }

    // Closes as the user does and waits until the window is gone from the screen.
    void close_as_user(QDialog &window, Closing closing)
    {
        ask_to_close(window, closing);
        ASSERT_TRUE(wait_until([&] { return !window.isVisible(); }));
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }

    // Lets every held step end and the results that were queued arrive.
    void release_and_settle()
    {
        m_steps.release();
        ASSERT_TRUE(m_service.wait_until_idle(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    ui::dialogs::UpdateDialogOptions direct_options()
    {
        ui::dialogs::UpdateDialogOptions options;
        options.service = &m_service;
        options.quit = [this] { ++m_quits; };
        return options;
    }
    ui::dialogs::StoreUpdateDialogOptions store_options()
    {
        ui::dialogs::StoreUpdateDialogOptions options;
        options.service = &m_service;
        return options;
    }

    HeldSteps m_steps;
    UpdateService m_service{m_steps.steps()};
    RecordingPrompts m_prompts;
    ui::ScopedPrompts m_prompt_scope{m_prompts};
    int m_quits = 0;
    test::OtherClient m_keyboard{test::x11_session() ? test::x11_session()->display() : QByteArray()};
    test::ForeignClient m_pager{test::x11_session() ? test::x11_session()->display() : QByteArray()};
};

// ---- the direct window --------------------------------------------------------

enum class Phase { checking, downloading, installing };

const char *name_of(Phase phase)
{
    switch (phase) {
    case Phase::checking:
        return "checking";
    case Phase::downloading:
        return "downloading";
    case Phase::installing:
        return "installing";
    }
    return "";
}

TEST_F(X11UpdateDialogs, TheDirectWindowClosesWhileItChecksOrDownloadsAndItsLateResultReachesNothing)
{
    for (const Phase phase : {Phase::checking, Phase::downloading}) {
        for (const Closing closing : {Closing::escape, Closing::close_control}) {
            SCOPED_TRACE(std::string(name_of(phase)) + " " + name_of(closing));
            m_steps.hold_check = phase == Phase::checking;
            m_steps.hold_download = phase == Phase::downloading;
            std::optional<core::UpdateInfo> preloaded;
            if (phase != Phase::checking)
                preloaded = HeldSteps::newer();
            UpdateKestruneDialog window(nullptr, preloaded, direct_options());
            open(window);
            if (phase == Phase::downloading) {
                window.btn_action()->click();
                ASSERT_TRUE(wait_until([&] { return window.progress_bar()->value() == 33; }));
            }
            const QString title = window.lbl_title()->text();
            const int stopped_before = m_steps.stopped_downloads;
            const int applies_before = m_steps.applies;
            // The held step is the one still running.
            const int ended_before = m_steps.ended;
            close_as_user(window, closing);
            if (phase == Phase::downloading) {
                // Closing alone stops the download, at its next report.
                EXPECT_TRUE(wait_until([&] { return m_steps.stopped_downloads == stopped_before + 1; }));
                EXPECT_EQ(m_steps.ended, ended_before);
            }
            release_and_settle();
            if (phase == Phase::checking) {
                EXPECT_EQ(m_steps.ended, ended_before + 1);
            }
            EXPECT_EQ(window.lbl_title()->text(), title);
            EXPECT_EQ(m_steps.applies, applies_before) << "nothing installs once the window is gone";
            EXPECT_EQ(m_quits, 0);
            EXPECT_EQ(m_prompts.boxes, QStringList());
        }
    }
}

// Once the installation has begun its swap script may wait for the
// program to end: Esc and the window manager's close are refused, the
// window stays on the screen and says why, and the started update then
// quits the program.
TEST_F(X11UpdateDialogs, WhileInstallingTheDirectWindowRefusesToCloseAndSaysWhy)
{
    for (const Closing closing : {Closing::escape, Closing::close_control}) {
        SCOPED_TRACE(name_of(closing));
        m_steps.hold_apply = true;
        UpdateKestruneDialog window(nullptr, HeldSteps::newer(), direct_options());
        open(window);
        const int applies = m_steps.applies;
        const int quits = m_quits;
        window.btn_action()->click();
        ASSERT_TRUE(wait_until([&] { return m_steps.applies == applies + 1; }));
        EXPECT_FALSE(window.btn_close()->isEnabled());

        ask_to_close(window, closing);
        ASSERT_TRUE(wait_until(
            [&] { return window.lbl_subtitle()->text().startsWith(QLatin1String("Installing Kestrune v2.0.0: ")); }));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(test::viewable_on_server(id(&window)));
        EXPECT_EQ(m_quits, quits);

        m_steps.release();
        ASSERT_TRUE(wait_until([&] { return m_quits == quits + 1; }));
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_TRUE(wait_until([&] { return !window.isVisible(); }));
        EXPECT_EQ(m_prompts.boxes, QStringList());
    }
}

// Deleted with a worker in its step: no crash; a check or a download then
// reaches nothing, an installation that began is seen through.
TEST_F(X11UpdateDialogs, ADirectWindowDeletedWhileItsWorkersRunDoesNotCrash)
{
    for (const Phase phase : {Phase::checking, Phase::downloading, Phase::installing}) {
        SCOPED_TRACE(name_of(phase));
        m_steps.hold_check = phase == Phase::checking;
        m_steps.hold_download = phase == Phase::downloading;
        m_steps.hold_apply = phase == Phase::installing;
        std::optional<core::UpdateInfo> preloaded;
        if (phase != Phase::checking)
            preloaded = HeldSteps::newer();
        const std::atomic<int> &counter = phase == Phase::checking      ? m_steps.checks
                                          : phase == Phase::downloading ? m_steps.downloads
                                                                        : m_steps.applies;
        const int before = counter;
        auto window = std::make_unique<UpdateKestruneDialog>(nullptr, preloaded, direct_options());
        open(*window);
        if (phase != Phase::checking)
            window->btn_action()->click();
        // Deleted with its worker inside the step.
        ASSERT_TRUE(wait_until([&] { return counter == before + 1; }));
        const int quits = m_quits;
        window.reset();
        release_and_settle();
        if (phase == Phase::installing) {
            // The started update still quits the program it was started for.
            EXPECT_TRUE(wait_until([&] { return m_quits == quits + 1; }));
        } else {
            EXPECT_EQ(m_quits, quits);
        }
        EXPECT_EQ(m_prompts.boxes, QStringList());
    }
}

// ---- the Store's window -------------------------------------------------------

TEST_F(X11UpdateDialogs, ClosingTheStoreWindowWhileItInstallsCancelsOnce)
{
    for (const Closing closing : {Closing::escape, Closing::close_control}) {
        SCOPED_TRACE(name_of(closing));
        test::StoreUpdateWorld world;
        world.script().entries = {platform::native::StandInUpdateEntry{}};
        world.script().install.statuses = {0};
        StoreUpdateDialog window(nullptr, core::StoreUpdateCheckResult{.update_available = true}, store_options());
        open(window);
        window.btn_action()->click();
        ASSERT_TRUE(window.poll_timer()->isActive());
        // The timer carries the session from the query into the install.
        ASSERT_TRUE(wait_until([&] {
            return world.winrt->count(QStringLiteral("StoreContext.RequestDownloadAndInstallStorePackageUpdatesAsync("
                                                     "UpdateIterable)")) == 1;
        }));
        EXPECT_EQ(window.btn_close()->text(), QStringLiteral("Cancel"));
        close_as_user(window, closing);
        EXPECT_EQ(world.winrt->count(QStringLiteral("AsyncInfo(InstallOperation).Cancel")), 1);
        EXPECT_FALSE(window.poll_timer()->isActive());
        EXPECT_TRUE(world.all_given_back());
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), 1);
    }
}

TEST_F(X11UpdateDialogs, ClosingTheStoreWindowMidCheckReturnsAtOnceAndTheLateAnswerReachesNothing)
{
    for (const Closing closing : {Closing::escape, Closing::close_control}) {
        SCOPED_TRACE(name_of(closing));
        m_steps.hold_store_check = true;
        const int checks = m_steps.store_checks;
        StoreUpdateDialog window(nullptr, std::nullopt, store_options());
        open(window);
        ASSERT_TRUE(wait_until([&] { return m_steps.store_checks == checks + 1; }));
        const int ended_before = m_steps.ended;
        close_as_user(window, closing);
        // Gone from the screen while its check still holds: the window did
        // not wait for the check.
        EXPECT_EQ(m_steps.ended, ended_before);
        release_and_settle();
        EXPECT_EQ(window.title_label()->text(), QStringLiteral("Checking Microsoft Store..."));
        EXPECT_TRUE(window.badge_label()->isHidden());
        EXPECT_FALSE(window.store_result());
    }
}

TEST_F(X11UpdateDialogs, AStoreWindowDeletedWhileItsCheckRunsDoesNotCrash)
{
    m_steps.hold_store_check = true;
    QPointer<StoreUpdateDialog> window = new StoreUpdateDialog(nullptr, std::nullopt, store_options());
    open(*window);
    ASSERT_TRUE(wait_until([&] { return m_steps.store_checks == 1; }));
    delete window.data();
    release_and_settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(m_steps.ended, 1);
}

TEST_F(X11UpdateDialogs, TheStorePageButtonHandsTheStoreAddressToTheSystem)
{
    const UpdateUrlCatcher catcher({QStringLiteral("ms-windows-store"), QStringLiteral("https")});
    StoreUpdateDialog window(nullptr, core::StoreUpdateCheckResult{.error = QStringLiteral("offline")}, store_options());
    open(window);
    QPushButton *page = window.btn_open_store();
    ASSERT_FALSE(page->isHidden());
    // The window manager may still move the window after mapping it, so
    // the button's place is asked again until a press there would reach it.
    window.raise();
    window.activateWindow();
    QPoint centre;
    ASSERT_TRUE(wait_until([&] {
        centre = page->mapToGlobal(page->rect().center());
        return test::on_top_at(id(&window), centre);
    })) << "button at " << centre.x() << "," << centre.y() << "; window on the server at "
        << test::server_geometry(id(&window)).x() << "," << test::server_geometry(id(&window)).y();
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    mouse.click(centre);
    ASSERT_TRUE(wait_until([&] { return !catcher.opened.isEmpty(); }));
    EXPECT_EQ(catcher.opened, QStringList{core::STORE_PDP_URI});
    EXPECT_TRUE(window.isVisible()) << "opening the page leaves the window open";
    EXPECT_EQ(m_prompts.boxes, QStringList());
}

} // namespace
} // namespace kestrune

#include "test_x11_update_dialogs.moc"

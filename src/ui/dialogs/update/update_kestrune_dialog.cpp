/*
 * Runs the modal window that checks the update manifest, downloads a package and installs it. Each
 * stage is a future from the update service, watched on the GUI thread: start_check() leads to
 * _on_check_finished(), an install click to the download reports, and a finished download straight
 * to the installation and _on_apply_finished(). The stages share m_update_info, which must be set
 * before anything is downloaded. m_installing marks the stage in which reject() refuses to close
 * the window. When the window goes, drop_late_results() cancels what is pending, but hands a
 * running installation over to the application object.
 */
#include "ui/dialogs/update/update_kestrune_dialog.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "core/update/update_config.h"
#include "ui/common.h"
#include "ui/dialogs/update/update_service.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

Q_LOGGING_CATEGORY(lcUpdateDlg, "kestrune.ui.dialogs.update_dlg")

namespace kestrune::ui::dialogs {

namespace {

const QString kUpdateDialogSheet = QStringLiteral(
    "QDialog { background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748; border-radius: 12px; }"
    " QLabel { color: #E2E8F0; background: transparent; }"
    " QTextBrowser { background-color: #1A1C2A; color: #CBD5E1; border: 1px solid #2D3748; border-radius: 8px;"
    " padding: 10px; font-size: 12.5px; }"
    " QProgressBar { background-color: #1A1C2A; border: 1px solid #334155; border-radius: 6px; text-align: center;"
    " color: #F8FAFC; height: 18px; font-size: 11px; }"
    " QProgressBar::chunk { background-color: #2563EB; border-radius: 5px; }"
    " QPushButton { background-color: #1E293B; color: #F8FAFC; border: 1px solid #334155; border-radius: 7px;"
    " padding: 8px 16px; font-size: 12.5px; font-weight: 600; }"
    " QPushButton:hover { background-color: #334155; }");

// Set on the button itself, so it wins over the QPushButton rules of the dialog sheet.
const QString kUpdateActionSheet = QStringLiteral(
    "QPushButton { background-color: #2563EB; color: #FFFFFF; border: 1px solid #60A5FA; border-radius: 7px;"
    " padding: 8px 20px; font-size: 13px; font-weight: 700; }"
    " QPushButton:hover { background-color: #1D4ED8; }"
    " QPushButton:disabled { background-color: #1E293B; color: #64748B; border-color: #334155; }");

QString program_version()
{
    // KESTRUNE_VERSION must expand to a quoted string for QStringLiteral to accept it. An empty
    // one is shown as 1.9.2.
    const QString version = QStringLiteral(KESTRUNE_VERSION);
    return version.isEmpty() ? QStringLiteral("1.9.2") : version;
}

// Versions and error texts come from the network: they enter markup only
// escaped.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Gives only the host of the default manifest address, for the line shown while connecting. An
// address without a host gives the program's name, so the sentence never has a gap.
QString update_host()
{
    const QString host = QUrl(core::DEFAULT_UPDATE_MANIFEST_URL()).host();
    return host.isEmpty() ? QStringLiteral("Kestrune") : host;
}

QString changelog_items(const QStringList &changelog)
{
    // An empty changelog still gives one entry, so the list under its heading is never blank.
    if (changelog.isEmpty())
        return QStringLiteral("<li>General stability and performance improvements.</li>");
    QString items;
    // The changelog is part of the signed manifest and keeps its markup.
    for (const QString &entry : changelog)
        items += QStringLiteral("<li style='margin-bottom:4px;'>") + entry + QStringLiteral("</li>");
    return items;
}

bool is_https(const QUrl &url)
{
    // QUrl stores the scheme in lower case, so an address written with HTTPS passes too. The host
    // test turns down addresses that have the right scheme but name no server.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// A watcher on `owner` that hands the future's one result, or `none` when
// it finished without one, to `handle` on the GUI thread.
template<class T, class Handle>
QFutureWatcher<T> *watch_outcome(QObject *owner, const char *where, QFuture<T> future, T none, Handle handle)
{
    // The owner is both parent and receiver: the watcher is deleted with it, and the handler no
    // longer runs once the owner is gone.
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     core::guard_entry(lcUpdateDlg(), where, [watcher, none = std::move(none), handle] {
                         const QFuture<T> done = watcher->future();
                         // A future that was cancelled or ended early can finish with no result,
                         // and asking it for one would not be valid. The count decides, and `none`
                         // stands in.
                         handle(done.resultCount() > 0 ? done.result() : none);
                     }));
    // Set last, so that a future already finished still reaches the handler connected above.
    watcher->setFuture(std::move(future));
    return watcher;
}

} // namespace

// The widgets must exist before the last step, as both branches write to them. An empty manifest
// address in the options means the default one.
UpdateKestruneDialog::UpdateKestruneDialog(QWidget *parent, std::optional<core::UpdateInfo> preloaded_info,
                                           UpdateDialogOptions options)
    : QDialog(parent)
    , m_manifest_url(options.manifest_url.isEmpty() ? core::DEFAULT_UPDATE_MANIFEST_URL() : options.manifest_url)
    , m_update_info(std::move(preloaded_info))
    , m_service(options.service)
    , m_quit(std::move(options.quit))
    , m_open_url(std::move(options.open_url))
{
    setWindowTitle(core::t(QStringLiteral("update.title"), QStringLiteral("Kestrune Software Update")));
    setFixedSize(460, 380);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 80);
    // A closed window takes no more results of its check or download:
    // nothing installs once the user has turned away from it.
    connect(this, &QDialog::finished, this, [this] { drop_late_results(); });
    // Information handed over by the caller is shown at once and no check is made.
    if (m_update_info)
        _populate_update_info(*m_update_info);
    else
        start_check();
}

// Covers a window deleted without being closed; after a normal close the watchers are already null
// and this does nothing. The body runs before QObject deletes the children, so the watcher of a
// running installation can still be moved to another parent here.
UpdateKestruneDialog::~UpdateKestruneDialog()
{
    drop_late_results();
}

// A service from the options is kept as a bare pointer and has to outlive the window.
UpdateService &UpdateKestruneDialog::service() const
{
    return m_service ? *m_service : UpdateService::instance();
}

void UpdateKestruneDialog::init_ui()
{
    setStyleSheet(kUpdateDialogSheet);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);

    // The titles are set as markup for their bold type, so text from outside has to pass through
    // esc() before it is joined to them.
    m_title = new QLabel(QStringLiteral("<b>Checking for Updates...</b>"), this);
    m_title->setStyleSheet(QStringLiteral("font-size: 17px; color: #FFFFFF;"));
    layout->addWidget(m_title);
    m_subtitle = new QLabel(QStringLiteral("Installed version: v") + esc(program_version()), this);
    m_subtitle->setStyleSheet(QStringLiteral("font-size: 12.5px; color: #94A3B8;"));
    // A line too long for the fixed width (the reason a close is refused,
    // long version texts) wraps rather than being cut.
    m_subtitle->setWordWrap(true);
    layout->addWidget(m_subtitle);

    m_changelog = new QTextBrowser(this);
    // Links are opened here, and only https ones.
    m_changelog->setOpenLinks(false);
    // With both kinds of opening off, the browser neither leaves the changelog nor starts another
    // program; it still emits anchorClicked, which open_link() handles.
    m_changelog->setOpenExternalLinks(false);
    connect(m_changelog, &QTextBrowser::anchorClicked, this,
            core::guard_entry(lcUpdateDlg(), "update changelog link", [this](const QUrl &url) { open_link(url); }));
    set_changelog(QStringLiteral("<p style='color:#94A3B8;'>Connecting to ") + esc(update_host())
                  + QStringLiteral(" update server...</p>"));
    layout->addWidget(m_changelog, 1);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();
    layout->addWidget(m_progress);

    auto *buttons = new QHBoxLayout();
    m_btn_close = new QPushButton(core::t(QStringLiteral("common.close"), QStringLiteral("Close")), this);
    // reject() is virtual, so this connection reaches the override below and its refusal during an
    // installation.
    connect(m_btn_close, &QPushButton::clicked, this, &QDialog::reject);
    m_btn_action = new QPushButton(
        escape_mnemonic(core::t(QStringLiteral("update.update_restart"), QStringLiteral("Update & Restart"))), this);
    m_btn_action->setStyleSheet(kUpdateActionSheet);
    // Stays disabled until _populate_update_info() has an update to offer.
    m_btn_action->setEnabled(false);
    connect(m_btn_action, &QPushButton::clicked, this,
            core::guard_entry(lcUpdateDlg(), "update install", [this] { _on_install_clicked(); }));
    buttons->addWidget(m_btn_close);
    buttons->addStretch();
    buttons->addWidget(m_btn_action);
    layout->addLayout(buttons);
}

// The source text is kept beside the browser, because QTextBrowser::toHtml() gives back a
// rewritten document and not the string that was set.
void UpdateKestruneDialog::set_changelog(const QString &html)
{
    m_changelog_html = html;
    m_changelog->setHtml(html);
}

// A changelog link of another kind, such as http or file, is ignored without a message.
void UpdateKestruneDialog::open_link(const QUrl &url)
{
    if (is_https(url))
        open_address(url);
}

// Makes no test of its own: both callers here, open_link() and _on_apply_finished(), check the
// address with is_https() first.
void UpdateKestruneDialog::open_address(const QUrl &url)
{
    if (m_open_url)
        m_open_url(url);
    else
        QDesktopServices::openUrl(url);
}

// Disabling Close does not lock the window: Escape and the title bar still lead to reject(), which
// lets a download be abandoned and only refuses during an installation.
void UpdateKestruneDialog::set_buttons_enabled(bool enabled)
{
    m_btn_close->setEnabled(enabled);
    m_btn_action->setEnabled(enabled);
}

namespace {

// Cancels the future and lets the watcher go with its connections. The
// watcher may be the one whose signal is being handled right now, so it
// is deleted once control is back in the event loop.
template<class T>
void let_go(QFutureWatcher<T> *&watcher)
{
    // The pointer is taken by reference so that the caller's member becomes null; a second call
    // for the same member then returns here.
    if (!watcher)
        return;
    watcher->future().cancel();
    // A cancelled future still reports that it finished. With the connections gone, that report
    // cannot reach a handler of this window.
    watcher->disconnect();
    watcher->deleteLater();
    watcher = nullptr;
}

} // namespace

void UpdateKestruneDialog::drop_late_results()
{
    // Cancelling tells the download to stop and a pending installation
    // never to start; one under way is seen through without the window.
    let_go(m_check_worker);
    let_go(m_dl_worker);
    if (m_installing)
        hand_over_install();
    else
        let_go(m_apply_worker);
    // Clears a progress value still waiting to be drawn, so it cannot turn up in a later download.
    m_pending_progress.reset();
}

std::function<void()> UpdateKestruneDialog::quit_function() const
{
    // Returned by value and without a reference to the window, so hand_over_install() can keep the
    // function after the window is gone.
    if (m_quit)
        return m_quit;
    return [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->quit();
    };
}

// The window goes while its installation runs. The answer still decides:
// an update that was handed to its swap script quits the program, since
// the script waits for that; one that was not leaves the program as it
// was, and with nobody left to tell, it is only logged.
void UpdateKestruneDialog::hand_over_install()
{
    // Taking the watcher out of the member and clearing m_installing makes the handover happen
    // once: the destructor calls drop_late_results() again after a close and then finds nothing to
    // hand over.
    QFutureWatcher<ApplyOutcome> *watcher = std::exchange(m_apply_worker, nullptr);
    m_installing = false;
    QObject *keeper = QCoreApplication::instance();
    if (!watcher || !keeper)
        return;
    // The old handler works on this window and must go before the window does. The new parent then
    // keeps the watcher from being deleted among the window's children.
    watcher->disconnect();
    watcher->setParent(keeper);
    connect(watcher, &QFutureWatcherBase::finished, keeper,
            core::guard_entry(lcUpdateDlg(), "update install without its window", [watcher, quit = quit_function()] {
                const QFuture<ApplyOutcome> done = watcher->future();
                // The future was copied on the line before, so the result stays readable while the
                // watcher waits for its deletion.
                watcher->deleteLater();
                if (done.resultCount() > 0 && done.result().result.ok) {
                    quit();
                    return;
                }
                qCWarning(lcUpdateDlg) << "The update was not installed:"
                                       << (done.resultCount() > 0 ? done.result().result.message : QString());
            }));
}

// The Close button, Escape and the title bar all come through here, since QDialog::closeEvent()
// calls reject() and ignores the event if the window is still visible afterwards.
void UpdateKestruneDialog::reject()
{
    if (m_installing) {
        say_why_it_stays_open();
        return;
    }
    QDialog::reject();
}

void UpdateKestruneDialog::say_why_it_stays_open()
{
    // Only the first refusal saves the line. On a second try the label already holds the notice,
    // and saving it again would lose the text that _on_apply_finished() puts back.
    if (!m_subtitle_before_notice)
        m_subtitle_before_notice = m_subtitle->text();
    const QString version = m_update_info ? esc(m_update_info->latest_version) : QString();
    m_subtitle->setText(QStringLiteral("Installing Kestrune v") + version
                        + QStringLiteral(": this window cannot be closed until the installation has finished."));
}

void UpdateKestruneDialog::start_check()
{
    m_title->setText(QStringLiteral("<b>Checking for Updates...</b>"));
    m_btn_action->setEnabled(false);
    // Lets an earlier check go, so only the newest one can fill the window.
    let_go(m_check_worker);
    m_check_worker = watch_outcome(this, "update check result", service().check(m_manifest_url), CheckOutcome{},
                                   [this](const CheckOutcome &outcome) { _on_check_finished(outcome.info, outcome.error); });
}

void UpdateKestruneDialog::_on_check_finished(const std::optional<core::UpdateInfo> &info, const QString &error_msg)
{
    if (info) {
        // Stored before it is shown, because the install click reads the version and the package
        // from m_update_info.
        m_update_info = info;
        _populate_update_info(*info);
        return;
    }
    // A check that could not be made is no news that all is current: the
    // window says it could not check, which version is installed, and why.
    m_title->setText(QStringLiteral("<b>Could Not Check for Updates</b>"));
    m_subtitle->setText(QStringLiteral("Installed version: v") + esc(program_version()));
    // A check that failed without a reason still gets a status to show.
    const QString status = error_msg.isEmpty() ? QStringLiteral("offline / coming soon") : esc(error_msg);
    set_changelog(QStringLiteral("<p style='color:#94A3B8;'>Update server status: ") + status + QStringLiteral("</p>"));
    m_btn_action->hide();
}

// Fills the window for either answer, whether the information was preloaded or came from a check.
// Only an available update leaves the action button visible and enabled.
void UpdateKestruneDialog::_populate_update_info(const core::UpdateInfo &info)
{
    const QString items = changelog_items(info.changelog);
    const QString current = esc(info.current_version);
    const QString latest = esc(info.latest_version);
    if (info.update_available) {
        // Any mode other than "reinstall", an empty one included, is labelled as a patch.
        const QString mode_label = info.mode == QLatin1String("reinstall") ? QStringLiteral("Full Reinstall Required")
                                                                           : QStringLiteral("Fast Patch Update");
        m_title->setText(QStringLiteral("<b>Kestrune v") + latest + QStringLiteral(" is Available!</b>"));
        // From 1.9.2 to 2.0.0 in patch mode the line reads "Installed: v1.9.2 → Latest: v2.0.0
        // (Fast Patch Update)".
        m_subtitle->setText(QStringLiteral("Installed: v") + current + QStringLiteral("  \u2192  Latest: v") + latest
                            + QStringLiteral(" (") + mode_label + QStringLiteral(")"));
        set_changelog(QStringLiteral("<p style='color:#F8FAFC; font-weight:600; margin-bottom:6px;'>What's New in v")
                      + latest
                      + QStringLiteral(":</p><ul style='margin-top:0; padding-left:18px; color:#CBD5E1;'>") + items
                      + QStringLiteral("</ul>"));
        m_btn_action->show();
        m_btn_action->setEnabled(true);
        return;
    }
    m_title->setText(QStringLiteral("<b>You're Up to Date!</b>"));
    m_subtitle->setText(QStringLiteral("Kestrune v") + current
                        + QStringLiteral(" is currently the newest version available."));
    set_changelog(QStringLiteral("<p style='color:#34D399; font-weight:600; margin-bottom:6px;'>\u2713 Kestrune v")
                  + current
                  + QStringLiteral(" is up to date.</p><p style='color:#94A3B8; margin-bottom:4px;'>Recent "
                                   "highlights:</p><ul style='margin-top:0; padding-left:18px; color:#CBD5E1;'>")
                  + items + QStringLiteral("</ul>"));
    m_btn_action->hide();
}

// Starts the download and returns at once; the rest happens in the two handlers connected here.
// Disabling the buttons first keeps a second click from starting another download.
void UpdateKestruneDialog::_on_install_clicked()
{
    if (!m_update_info)
        return;
    set_buttons_enabled(false);
    // Sets the bar back after an earlier try, which may have left it at another value or in its
    // busy form.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->show();
    m_subtitle->setText(QStringLiteral("Downloading Kestrune v") + esc(m_update_info->latest_version)
                        + QStringLiteral(" and verifying SHA-256..."));
    let_go(m_dl_worker);
    auto *watcher = new QFutureWatcher<DownloadEvent>(this);
    m_dl_worker = watcher;
    // Reports that arrive together are shown as their last one, once the
    // queue has been read: the bar repaints at once on every new value,
    // and a fast download hands over many reports in one go.
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this,
            core::guard_entry(lcUpdateDlg(), "update download report", [this, watcher](int, int end) {
                // The signal gives a half-open range, so the newest report is at end - 1: for 3
                // and 7 the report at index 6 is read and 3 to 5 are passed over.
                const DownloadEvent event = watcher->future().resultAt(end - 1);
                if (event.done) {
                    // Empties the waiting value, so a timer that is already armed finds nothing to
                    // draw after the download has ended.
                    m_pending_progress.reset();
                    _on_download_finished(event.package_path, event.error);
                    return;
                }
                // A value already waiting means a timer is armed. Reports of 10, 20 and 30 that
                // come before it fires overwrite one another, and the bar is drawn once, with 30.
                const bool armed = m_pending_progress.has_value();
                m_pending_progress = std::pair(event.received, event.total);
                if (!armed)
                    QTimer::singleShot(0, watcher, core::guard_entry(lcUpdateDlg(), "update download progress", [this, watcher] {
                                           // A watcher that was let go lives on until the event
                                           // loop deletes it, so its timer can still fire. The
                                           // comparison keeps it from drawing over a newer
                                           // download.
                                           if (m_dl_worker != watcher)
                                               return;
                                           // Taking the value out leaves the member empty, which
                                           // lets the next report arm a new timer.
                                           if (const auto pending = std::exchange(m_pending_progress, std::nullopt))
                                               _on_download_progress(pending->first, pending->second);
                                       }));
            }));
    connect(watcher, &QFutureWatcherBase::finished, this,
            core::guard_entry(lcUpdateDlg(), "update download end", [this, watcher] {
                // A download that ended without its last report (a step
                // that threw past the service) is a failure, not a hang.
                const QFuture<DownloadEvent> future = watcher->future();
                const int count = future.resultCount();
                // When the last report is marked done, the report handler has already dealt with
                // it; acting here too would finish the same download twice.
                if (count == 0 || !future.resultAt(count - 1).done)
                    _on_download_finished(QString(), QStringLiteral("The download ended without a result."));
            }));
    watcher->setFuture(service().download(*m_update_info));
}

void UpdateKestruneDialog::_on_download_progress(qint64 downloaded, qint64 total)
{
    const std::optional<int> percent = download_percent(downloaded, total);
    // When no percentage can be given, the range of 0 to 0 turns the bar into a moving busy
    // display.
    if (!percent) {
        m_progress->setRange(0, 0);
        return;
    }
    m_progress->setValue(*percent);
}

void UpdateKestruneDialog::_on_download_finished(const QString &pkg_path_str, const QString &error_msg)
{
    // Ends the busy display, if there was one, so that the full value set below can be seen.
    m_progress->setRange(0, 100);
    // Any one of the three is a failure: an error text, a missing package path, or no update
    // information to install by. The buttons come back so the user can try again.
    if (!error_msg.isEmpty() || pkg_path_str.isEmpty() || !m_update_info) {
        set_buttons_enabled(true);
        m_progress->hide();
        prompts().warning(this, QStringLiteral("Update Download Failed"),
                          plain_prompt_text(QStringLiteral("Could not download or verify the update package:\n\n")
                                            + error_msg));
        return;
    }
    m_progress->setValue(100);
    set_buttons_enabled(false);
    let_go(m_apply_worker);
    // Set before the installation is asked for: from here reject() keeps the window open and
    // drop_late_results() hands the work over rather than cancelling it.
    m_installing = true;
    // An installation that ends without a result is passed on as one that threw, so it is told as
    // a failed installation and not as an update to be made by hand.
    m_apply_worker = watch_outcome(this, "update install result", service().apply(*m_update_info, pkg_path_str),
                                   ApplyOutcome{{false, QStringLiteral("The installation did not run.")}, true},
                                   [this](const ApplyOutcome &outcome) { _on_apply_finished(outcome); });
}

void UpdateKestruneDialog::_on_apply_finished(const ApplyOutcome &outcome)
{
    // Must come before accept(), which emits finished and so calls drop_late_results(). With the
    // flag still set, that call would treat the completed installation as one still running and
    // hand it over.
    m_installing = false;
    if (outcome.result.ok) {
        accept();
        quit_function()();
        return;
    }
    // Filled only if the user tried to close the window during the installation; the line that
    // stood there before the notice returns.
    if (const std::optional<QString> before = std::exchange(m_subtitle_before_notice, std::nullopt))
        m_subtitle->setText(*before);
    set_buttons_enabled(true);
    // A step that threw is told as a failed installation. A plain refusal goes on below, where the
    // user is pointed to a manual update.
    if (outcome.threw) {
        prompts().warning(this, QStringLiteral("Update Installation Failed"),
                          plain_prompt_text(QStringLiteral("Could not install the update:\n\n")
                                            + outcome.result.message));
        return;
    }
    // Only a secure address is handed to the system's opener.
    const QUrl dmg(m_update_info ? m_update_info->dmg_url : QString());
    if (m_update_info && !m_update_info->dmg_url.isEmpty() && is_https(dmg))
        open_address(dmg);
    // Shown whether or not an address was opened, so the reason is told even when the update names
    // no download.
    prompts().warning(this, QStringLiteral("Manual Update Required"), plain_prompt_text(outcome.result.message));
}

} // namespace kestrune::ui::dialogs

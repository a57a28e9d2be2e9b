/*
 * Runs the modal window that asks the Microsoft Store for a newer package and has the Store
 * install it. The constructor builds the widgets, then either shows a result it was handed or
 * starts a check; both ways lead to _populate_result(), which decides which buttons can be used.
 * An install click makes a session and starts the poll timer, and _on_poll_install() reads the
 * session until it is done and passes the outcome to _on_install_finished(). The check watcher,
 * the session and the timer are the state these steps share, and _cleanup_session() ends all three
 * when the window goes.
 */
#include "ui/dialogs/update/store_update_dialog.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "core/update/store_update_records.h"
#include "core/update/store_update_session.h"
#include "ui/common.h"
#include "ui/dialogs/update/update_service.h"
#include "ui/window_native_id.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdint>

Q_LOGGING_CATEGORY(lcStoreUpdateDlg, "kestrune.ui.dialogs.store_update_dlg")

namespace kestrune::ui::dialogs {

namespace {

// The window keeps its own dark colours under every theme: each colour
// carries the marker the theme transforms leave alone.
const QString kStoreDialogSheet = QStringLiteral(
    "QDialog { background-color: #12141F /*keep-color*/; color: #FFFFFF /*keep-color*/;"
    " border: 1px solid #2D3748 /*keep-color*/; border-radius: 12px; }"
    " QLabel { color: #E2E8F0 /*keep-color*/; background: transparent; }"
    " QProgressBar { background-color: #1A1C2A /*keep-color*/; border: 1px solid #334155 /*keep-color*/;"
    " border-radius: 6px; text-align: center; color: #F8FAFC /*keep-color*/; height: 16px; font-size: 11px; }"
    " QProgressBar::chunk { background-color: #2563EB /*keep-color*/; border-radius: 5px; }"
    " QPushButton { background-color: #1E293B /*keep-color*/; color: #F8FAFC /*keep-color*/;"
    " border: 1px solid #334155 /*keep-color*/; border-radius: 7px; padding: 7px 15px; font-size: 12.5px;"
    " font-weight: 600; }"
    " QPushButton:hover { background-color: #334155 /*keep-color*/; }");

// The title is plain text (it carries a version from the Store), so its
// bold comes from the sheet rather than from markup.
const QString kStoreTitleSheet = QStringLiteral("font-size: 16px; color: #FFFFFF /*keep-color*/; font-weight: bold;");

// Set on the badge itself, so its colours win over the dialog sheet's general QLabel rule: a
// widget's own sheet takes precedence over an ancestor's.
const QString kStoreBadgeSheet = QStringLiteral(
    "QLabel { background-color: rgba(245, 158, 11, 0.16) /*keep-color*/; color: #FBBF24 /*keep-color*/;"
    " border: 1px solid rgba(245, 158, 11, 0.45) /*keep-color*/; border-radius: 6px; padding: 2px 8px;"
    " font-size: 11px; font-weight: 700; }");

const QString kStoreSubtitleSheet = QStringLiteral("font-size: 12px; color: #94A3B8 /*keep-color*/;");

// QLabel derives from QFrame, so this rule also reaches the status label inside the card. That is
// why the status sheet turns the border off again; without it the text would stand in a second
// frame.
const QString kStoreCardSheet = QStringLiteral(
    "QFrame { background-color: #181B2A /*keep-color*/; border: 1px solid #2A3348 /*keep-color*/;"
    " border-radius: 9px; }");

const QString kStoreStatusSheet = QStringLiteral("color: #CBD5E1 /*keep-color*/; font-size: 12.5px; border: none;");

// The disabled colours show whenever the button cannot be pressed: while a check is awaited and
// while an install runs.
const QString kStoreActionSheet = QStringLiteral(
    "QPushButton { background-color: #2563EB /*keep-color*/; color: #FFFFFF /*keep-color*/;"
    " border: 1px solid #60A5FA /*keep-color*/; border-radius: 7px; padding: 7px 18px; font-size: 12.5px;"
    " font-weight: 700; }"
    " QPushButton:hover { background-color: #1D4ED8 /*keep-color*/; }"
    " QPushButton:disabled { background-color: #1E293B /*keep-color*/; color: #64748B /*keep-color*/;"
    " border-color: #334155 /*keep-color*/; }");

// The key is read as Latin-1 and the English text as UTF-8, so only the text may hold characters
// beyond Latin-1.
QString store_text(const char *key, const char *english)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(english));
}

QString store_installed_version()
{
    // QStringLiteral works on literals only, so KESTRUNE_VERSION must expand to a quoted string.
    // When that string is empty, 1.9.2 is shown instead.
    const QString version = QStringLiteral(KESTRUNE_VERSION);
    return version.isEmpty() ? QStringLiteral("1.9.2") : version;
}

QString store_installed_version_line()
{
    // The placeholder is filled in after the translation is looked up, so a translation may put it
    // anywhere in the sentence. With an empty build version the English line reads "Installed
    // version: v1.9.2 (Microsoft Store)".
    return store_text("update.installed_version_store", "Installed version: v{version} (Microsoft Store)")
        .replace(QStringLiteral("{version}"), store_installed_version());
}

// Kept in one place because the button turns to Cancel during an install and end_busy_state() has
// to put the same word back.
QString store_close_text()
{
    return store_text("common.close", "Close");
}

// Texts from the Store (versions, errors, the session's reasons) are shown
// as they stand, never read as markup.
QLabel *store_plain_label(const QString &text, const QString &sheet, QWidget *owner)
{
    auto *label = new QLabel(text, owner);
    // The format belongs to the label, not to one text, so later setText() calls are covered too.
    // QLabel's default would guess from the content whether to read it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(sheet);
    return label;
}

// A failed install as the window tells it, with what went wrong.
core::StoreUpdateInstallResult store_failed_install(const QString &reason)
{
    // Built in the shape of a Store answer, so an install that ended in an exception goes through
    // _on_install_finished() like the others. The message has two lines: the general one for the
    // state, then the reason.
    const auto state = core::StorePackageUpdateState::OTHER_ERROR;
    return {state, false, false, core::format_store_update_state_message(state) + QLatin1Char('\n') + reason};
}

} // namespace

// The timer and the widgets must exist before the last step, since _populate_result() and
// start_check() write to them at once. m_store_result is copied from m_preloaded, not from the
// moved-from parameter; this relies on the header declaring m_preloaded first, as members are
// initialised in that order.
StoreUpdateDialog::StoreUpdateDialog(QWidget *parent, std::optional<core::StoreUpdateCheckResult> preloaded_result,
                                     StoreUpdateDialogOptions options)
    : QDialog(parent)
    , m_preloaded(std::move(preloaded_result))
    , m_store_result(m_preloaded)
    , m_service(options.service)
    , m_open_url(std::move(options.open_url))
{
    m_poll_timer = new QTimer(this);
    // Only the interval is set here. The timer starts in _on_install_clicked(), once a session has
    // really begun.
    m_poll_timer->setInterval(kPollIntervalMs);
    connect(m_poll_timer, &QTimer::timeout, this,
            core::guard_entry(lcStoreUpdateDlg(), "store install poll", [this] { _on_poll_install(); }));
    setWindowTitle(store_text("update.title", "Kestrune Software Update"));
    setFixedSize(440, 305);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 80);
    // A result handed over by the caller spares the window a check of its own, and check_started()
    // then stays false.
    if (m_store_result)
        _populate_result(*m_store_result);
    else
        start_check();
}

// Covers a window that is deleted without being closed. The body has to live in this file: the
// header only forward-declares the session type, and the unique_ptr needs the complete type to
// delete it.
StoreUpdateDialog::~StoreUpdateDialog()
{
    _cleanup_session();
}

// Only a pointer is kept, so a service handed in through the options has to outlive the window.
UpdateService &StoreUpdateDialog::service() const
{
    return m_service ? *m_service : UpdateService::instance();
}

// Lays the window out in its checking state: badge, busy bar and Store button hidden, action
// button disabled. The later steps only change texts and visibility.
void StoreUpdateDialog::init_ui()
{
    setStyleSheet(kStoreDialogSheet);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(22, 20, 22, 18);
    root->setSpacing(10);

    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    m_title = store_plain_label(store_text("update.store_checking", "Checking Microsoft Store..."), kStoreTitleSheet, this);
    header->addWidget(m_title, 1);
    m_badge = store_plain_label(store_text("update.store_mandatory_badge", "Required"), kStoreBadgeSheet, this);
    m_badge->hide();
    header->addWidget(m_badge);
    root->addLayout(header);

    m_subtitle = store_plain_label(store_installed_version_line(), kStoreSubtitleSheet, this);
    root->addWidget(m_subtitle);

    m_info_card = new QFrame(this);
    m_info_card->setStyleSheet(kStoreCardSheet);
    auto *card = new QVBoxLayout(m_info_card);
    card->setContentsMargins(14, 12, 14, 12);
    card->setSpacing(6);
    m_status = store_plain_label(
        store_text("update.store_connecting", "Connecting to Microsoft Store to check for new Kestrune updates..."),
        kStoreStatusSheet, m_info_card);
    m_status->setWordWrap(true);
    card->addWidget(m_status);
    // The card alone stretches, so it gives up or takes back the height when the busy bar appears
    // or goes, and the buttons stay in place.
    root->addWidget(m_info_card, 1);

    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes QProgressBar show a moving bar with no percentage.
    m_progress->setRange(0, 0);
    m_progress->hide();
    root->addWidget(m_progress);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_btn_close = new QPushButton(store_close_text(), this);
    // The same button serves as Close and Cancel; reject() cancels a running install in both
    // cases.
    connect(m_btn_close, &QPushButton::clicked, this,
            core::guard_entry(lcStoreUpdateDlg(), "store update close", [this] { reject(); }));
    m_btn_open_store = new QPushButton(
        escape_mnemonic(store_text("update.open_microsoft_store", "Open in Microsoft Store")), this);
    m_btn_open_store->hide();
    connect(m_btn_open_store, &QPushButton::clicked, this,
            core::guard_entry(lcStoreUpdateDlg(), "store page", [this] { _on_open_store_clicked(); }));
    // QPushButton takes a single ampersand as the mark of a shortcut key, so the one in "Download
    // & Install" must be escaped to be seen.
    m_btn_action = new QPushButton(escape_mnemonic(store_text("update.download_install", "Download & Install")), this);
    m_btn_action->setStyleSheet(kStoreActionSheet);
    m_btn_action->setEnabled(false);
    connect(m_btn_action, &QPushButton::clicked, this,
            core::guard_entry(lcStoreUpdateDlg(), "store install", [this] { _on_install_clicked(); }));
    buttons->addWidget(m_btn_close);
    buttons->addWidget(m_btn_open_store);
    buttons->addStretch();
    buttons->addWidget(m_btn_action);
    root->addLayout(buttons);
}

void StoreUpdateDialog::start_check()
{
    m_title->setText(store_text("update.store_checking", "Checking Microsoft Store..."));
    m_badge->hide();
    m_btn_action->setEnabled(false);
    m_btn_open_store->hide();
    // Lets go of an earlier check first, so of two checks started in a row only the later one can
    // fill the window.
    drop_check();
    m_check_started = true;
    auto *watcher = new QFutureWatcher<core::StoreUpdateCheckResult>(this);
    m_check_worker = watcher;
    // Connected before setFuture(), so that a future which finishes at once still finds its
    // listener.
    connect(watcher, &QFutureWatcherBase::finished, this,
            core::guard_entry(lcStoreUpdateDlg(), "store check result", [this, watcher] {
                const QFuture<core::StoreUpdateCheckResult> done = watcher->future();
                // A check that ended without an answer (the program is
                // quitting) is told as an error, not as "up to date".
                const core::StoreUpdateCheckResult result =
                    done.resultCount() > 0 ? done.result()
                                           : core::StoreUpdateCheckResult{.error = QStringLiteral("The Store check did not run.")};
                // The answer has been copied out by now. Dropping the watcher first means
                // is_checking() is already false when the result is shown.
                drop_check();
                _populate_result(result);
            }));
    watcher->setFuture(service().store_check(kCheckTimeoutS));
}

void StoreUpdateDialog::drop_check()
{
    if (!m_check_worker)
        return;
    // The check goes on inside the service until the Store answers or
    // its time-out passes; its answer then reaches nothing. The watcher
    // may be the one whose signal is being handled, so it goes later.
    m_check_worker->future().cancel();
    // A cancelled future still reports that it finished. Without the disconnect the handler would
    // run for a check already given up, and would drop whichever check is current by then.
    m_check_worker->disconnect();
    m_check_worker->deleteLater();
    m_check_worker = nullptr;
}

void StoreUpdateDialog::_populate_result(const core::StoreUpdateCheckResult &res)
{
    // On the constructor's path res is the very value m_store_result holds, so code added here
    // must not reset the member before reading res.
    m_store_result = res;
    // An available update comes first: an error in the same result is then not shown.
    if (res.update_available) {
        QString title = store_text("update.store_available_title", "Microsoft Store Update Available");
        // A latest version of 2.0.0 gives "Microsoft Store Update Available (v2.0.0)"; an empty
        // one leaves the title without brackets.
        if (!res.latest_version.isEmpty())
            title += QStringLiteral(" (v") + res.latest_version + QLatin1Char(')');
        m_title->setText(title);
        m_subtitle->setText(store_installed_version_line());
        m_badge->setVisible(res.mandatory);
        m_status->setText(store_text("update.store_available_body", "A newer version of Kestrune is ready to download "
                                                                 "and install directly through the Microsoft Store."));
        // Shown as well as enabled, because an earlier result without an update hides the button.
        m_btn_action->show();
        m_btn_action->setEnabled(true);
        m_btn_open_store->hide();
        return;
    }
    m_badge->hide();
    if (!res.error.isEmpty()) {
        m_title->setText(store_text("update.store_check_unavailable", "Microsoft Store Check Unavailable"));
        m_status->setText(store_text("update.store_error_body", "Could not reach Microsoft Store updates right now "
                                                             "({error}). You can check directly in the Microsoft "
                                                             "Store app.")
                              .replace(QStringLiteral("{error}"), res.error));
    } else {
        m_title->setText(store_text("update.up_to_date", "Kestrune is Up to Date"));
        m_status->setText(store_text("update.store_up_to_date_msg", "Kestrune is already up to date in the Microsoft Store."));
    }
    // With an error or no update there is nothing to install, so the Store page takes the action
    // button's place.
    m_btn_action->hide();
    m_btn_open_store->show();
}

void StoreUpdateDialog::_on_install_clicked()
{
    // The Store's own windows belong to this top-level window.
    const auto hwnd = static_cast<std::intptr_t>(native_window_id(this));
    // The session of an earlier try is destroyed before a new one is made, so two never exist side
    // by side.
    m_session.reset();
    m_session = std::make_unique<core::store::StoreUpdateDownloadSession>();
    std::pair<bool, QString> started;
    try {
        started = m_session->start(hwnd);
    } catch (const std::exception &error) {
        started = {false, QString::fromUtf8(error.what())};
    }
    // The second value is the text to show when nothing began, and an exception is turned into the
    // same pair. No button has been disabled yet, so the user can simply press again; the refused
    // session stays until the next click or the cleanup.
    if (!started.first) {
        m_status->setText(started.second);
        m_btn_open_store->show();
        return;
    }
    m_btn_action->setEnabled(false);
    m_btn_close->setText(store_text("common.cancel", "Cancel"));
    m_progress->setRange(0, 0);
    m_progress->show();
    m_status->setText(store_text("update.store_downloading", "Downloading and installing update from Microsoft Store..."));
    m_poll_timer->start();
}

void StoreUpdateDialog::_on_poll_install()
{
    // A tick that finds no session has nothing to wait for and ends the polling.
    if (!m_session) {
        m_poll_timer->stop();
        return;
    }
    core::store::StoreSessionPoll answer;
    try {
        answer = m_session->poll();
    } catch (const std::exception &error) {
        // A poll that cannot go on ends the install as failed, so the
        // window never stays busy with nothing behind it.
        m_session->cancel();
        m_poll_timer->stop();
        end_busy_state();
        _on_install_finished(store_failed_install(QString::fromUtf8(error.what())));
        return;
    }
    // Both conditions are needed: until the phase is done and a result is there, the next tick
    // asks again. At 150 ms an install of 3 s is polled about 20 times.
    if (answer.phase != QLatin1String("done") || !answer.result)
        return;
    m_poll_timer->stop();
    end_busy_state();
    // Copied so that the failure text, if there is one, can be added to the message as a line of
    // its own.
    core::StoreUpdateInstallResult result = *answer.result;
    if (!answer.failure.isEmpty())
        result.message += QLatin1Char('\n') + answer.failure;
    _on_install_finished(result);
}

void StoreUpdateDialog::end_busy_state()
{
    m_progress->hide();
    m_btn_close->setText(store_close_text());
}

void StoreUpdateDialog::_on_install_finished(const core::StoreUpdateInstallResult &result)
{
    m_status->setText(result.message);
    // After a success only the Close button is left; after a failure the user can try again or go
    // to the Store page.
    if (result.succeeded) {
        m_title->setText(store_text("update.store_installed_title", "Update Installed"));
        m_btn_action->hide();
        m_btn_open_store->hide();
        return;
    }
    m_btn_action->setEnabled(true);
    m_btn_open_store->show();
}

void StoreUpdateDialog::_on_open_store_clicked()
{
    const QUrl page(core::STORE_PDP_URI);
    if (m_open_url)
        m_open_url(page);
    else
        QDesktopServices::openUrl(page);
}

// Closing can pass here several times, through closeEvent(), reject() and the destructor. Each
// step leaves its member stopped or null, so the session is cancelled once and a later pass does
// nothing. The timer stops first, so no tick is left to ask for a session that is gone.
void StoreUpdateDialog::_cleanup_session()
{
    if (m_poll_timer->isActive())
        m_poll_timer->stop();
    if (m_session) {
        m_session->cancel();
        m_session.reset();
    }
    drop_check();
}

// The Close button and the Escape key arrive here, so the cleanup comes before the window is
// hidden.
void StoreUpdateDialog::reject()
{
    _cleanup_session();
    QDialog::reject();
}

// QDialog::closeEvent() calls reject() while the window is visible, so the cleanup then runs a
// second time and finds nothing left.
void StoreUpdateDialog::closeEvent(QCloseEvent *event)
{
    core::guarded(lcStoreUpdateDlg(), "store update close event", [this] { _cleanup_session(); });
    QDialog::closeEvent(event);
}

} // namespace kestrune::ui::dialogs

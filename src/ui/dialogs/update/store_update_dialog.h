#pragma once

// The update window of a build whose updates the Microsoft Store manages.
// It shows whether the Store holds a newer package (with a badge when the
// update is required), has the Store download and install it while a busy
// bar runs, and opens the program's Store page. Every failure is told
// inside the status card, never in a message box.
//
// The Store check blocks for up to 15 s, so it runs on a worker of the
// update service, never on a thread the window owns: a window closed
// mid-check goes at once, and the check's late answer reaches nothing.
// The install session never blocks; a 150 ms timer on the GUI thread
// polls it, and closing the window while it runs cancels it once.

#include "core/update/update_checks.h"

#include <QDialog>
#include <QFutureWatcher>

#include <functional>
#include <memory>
#include <optional>

class QCloseEvent;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QUrl;

namespace kestrune::core {
struct StoreUpdateInstallResult;
namespace store {
class StoreUpdateDownloadSession;
}
} // namespace kestrune::core

namespace kestrune::ui::dialogs {

class UpdateService;

struct StoreUpdateDialogOptions
{
    // Null: the program's service.
    UpdateService *service = nullptr;
    // Hands an address to the system; empty uses QDesktopServices.
    std::function<void(const QUrl &)> open_url{};
};

class StoreUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    // The Store check waits this long for an answer.
    static constexpr double kCheckTimeoutS = 15.0;
    static constexpr int kPollIntervalMs = 150;

    explicit StoreUpdateDialog(QWidget *parent = nullptr,
                               std::optional<core::StoreUpdateCheckResult> preloaded_result = {},
                               StoreUpdateDialogOptions options = {});
    ~StoreUpdateDialog() override;

    // What the caller handed over, as it was handed.
    const std::optional<core::StoreUpdateCheckResult> &preloaded_result() const { return m_preloaded; }
    // The result shown last (the preloaded one until a check answers).
    const std::optional<core::StoreUpdateCheckResult> &store_result() const { return m_store_result; }
    // Whether a check was started for this window and its answer is still awaited.
    bool is_checking() const { return m_check_worker != nullptr; }
    bool check_started() const { return m_check_started; }
    core::store::StoreUpdateDownloadSession *session() const { return m_session.get(); }

    QLabel *title_label() const { return m_title; }
    QLabel *status_label() const { return m_status; }
    QLabel *badge_label() const { return m_badge; }
    QLabel *subtitle_label() const { return m_subtitle; }
    QFrame *info_card() const { return m_info_card; }
    QProgressBar *progress_bar() const { return m_progress; }
    QPushButton *btn_close() const { return m_btn_close; }
    QPushButton *btn_open_store() const { return m_btn_open_store; }
    QPushButton *btn_action() const { return m_btn_action; }
    QTimer *poll_timer() const { return m_poll_timer; }

    void start_check();
    void _populate_result(const core::StoreUpdateCheckResult &res);
    void _on_install_clicked();
    void _on_poll_install();
    void _on_install_finished(const core::StoreUpdateInstallResult &result);
    void _on_open_store_clicked();
    void _cleanup_session();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void init_ui();
    void end_busy_state();
    void drop_check();
    UpdateService &service() const;

    std::optional<core::StoreUpdateCheckResult> m_preloaded;
    std::optional<core::StoreUpdateCheckResult> m_store_result;
    UpdateService *m_service = nullptr;
    std::function<void(const QUrl &)> m_open_url;
    bool m_check_started = false;
    QFutureWatcher<core::StoreUpdateCheckResult> *m_check_worker = nullptr;
    std::unique_ptr<core::store::StoreUpdateDownloadSession> m_session;
    QTimer *m_poll_timer = nullptr;

    QLabel *m_title = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_subtitle = nullptr;
    QFrame *m_info_card = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_btn_close = nullptr;
    QPushButton *m_btn_open_store = nullptr;
    QPushButton *m_btn_action = nullptr;
};

} // namespace kestrune::ui::dialogs

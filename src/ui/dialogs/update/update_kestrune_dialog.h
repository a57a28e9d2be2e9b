#pragma once

// The direct installation's update window: it checks the signed manifest,
// shows what is new, downloads the package with progress and has it
// installed with a restart. The slow steps run on the update service's
// workers; the window only shows their results, and once it is closed or
// gone a late check or download reaches nothing, so nothing installs
// behind the user's back.
//
// An installation, once begun, is not abandoned: its swap script may
// already wait for the program to end. While it runs the window refuses
// to close and says why; should the window go all the same, the answer
// is still acted on, and a started update quits the program as it asks.

#include "core/update/update_apply.h"
#include "core/update/update_info.h"

#include <QDialog>
#include <QFutureWatcher>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace kestrune::ui::dialogs {

struct ApplyOutcome;
struct CheckOutcome;
struct DownloadEvent;
class UpdateService;

struct UpdateDialogOptions
{
    // Empty: the configured manifest address.
    QString manifest_url{};
    // Null: the program's service.
    UpdateService *service = nullptr;
    // Asked after a successful installation; empty quits the application.
    std::function<void()> quit{};
    // Hands an address to the system; empty uses QDesktopServices.
    std::function<void(const QUrl &)> open_url{};
};

class UpdateKestruneDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateKestruneDialog(QWidget *parent = nullptr, std::optional<core::UpdateInfo> preloaded_info = {},
                                  UpdateDialogOptions options = {});
    ~UpdateKestruneDialog() override;

    const QString &manifest_url() const { return m_manifest_url; }
    const std::optional<core::UpdateInfo> &update_info() const { return m_update_info; }

    QLabel *lbl_title() const { return m_title; }
    QLabel *lbl_subtitle() const { return m_subtitle; }
    QTextBrowser *changelog_box() const { return m_changelog; }
    QProgressBar *progress_bar() const { return m_progress; }
    QPushButton *btn_close() const { return m_btn_close; }
    QPushButton *btn_action() const { return m_btn_action; }
    // The HTML last handed to the text box, as written (the box rewrites it).
    const QString &changelog_html() const { return m_changelog_html; }

    void start_check();
    void _on_check_finished(const std::optional<core::UpdateInfo> &info, const QString &error_msg);
    void _populate_update_info(const core::UpdateInfo &info);
    void _on_install_clicked();
    void _on_download_progress(qint64 downloaded, qint64 total);
    void _on_download_finished(const QString &pkg_path_str, const QString &error_msg);
    void _on_apply_finished(const ApplyOutcome &outcome);

    // True from the moment the installation is asked for until its answer.
    bool installing() const { return m_installing; }

    // Refused while installing (Esc and the window's close control come
    // here too): the window says why and stays.
    void reject() override;

private:
    void init_ui();
    void set_changelog(const QString &html);
    void open_link(const QUrl &url);
    void open_address(const QUrl &url);
    void set_buttons_enabled(bool enabled);
    void drop_late_results();
    void hand_over_install();
    void say_why_it_stays_open();
    std::function<void()> quit_function() const;
    UpdateService &service() const;

    QString m_manifest_url;
    std::optional<core::UpdateInfo> m_update_info;
    UpdateService *m_service = nullptr;
    std::function<void()> m_quit;
    std::function<void(const QUrl &)> m_open_url;
    QString m_changelog_html;
    // The newest download report not yet shown.
    std::optional<std::pair<qint64, qint64>> m_pending_progress;
    bool m_installing = false;
    // What the subtitle said before a refused close replaced it.
    std::optional<QString> m_subtitle_before_notice;

    QFutureWatcher<CheckOutcome> *m_check_worker = nullptr;
    QFutureWatcher<DownloadEvent> *m_dl_worker = nullptr;
    QFutureWatcher<ApplyOutcome> *m_apply_worker = nullptr;

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QTextBrowser *m_changelog = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_btn_close = nullptr;
    QPushButton *m_btn_action = nullptr;
};

} // namespace kestrune::ui::dialogs

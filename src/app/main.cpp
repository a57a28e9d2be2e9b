// The program's entry: command line, application set-up, single instance,
// database, flight log, then the application object and the event loop.

#include "app/cli.h"
#include "app/console.h"
#include "app/kestrune_app.h"
#include "app/single_instance.h"
#include "core/blackbox.h"
#include "core/config.h"
#include "core/database.h"
#include "core/screen_facts.h"
#include "ui/common.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QThread>

#include <exception>
#include <memory>

namespace {

constexpr int kRestartWaitMs = 15000;
constexpr int kRestartPollMs = 250;

QStringList arguments_of(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

QString quoted_list(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << QLatin1Char('\'') + path + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// True when another instance runs and was told to come forward. After a
// restart the old instance is given up to 15 s to end first; only if it is
// still there then is it activated.
bool another_instance_running(bool restarting)
{
    using kestrune::app::check_already_running;
    if (!restarting)
        return check_already_running(QString(), true);

    const QDeadlineTimer deadline(kRestartWaitMs);
    bool running = check_already_running(QString(), false);
    while (running && !deadline.hasExpired()) {
        QThread::msleep(kRestartPollMs);
        running = check_already_running(QString(), false);
    }
    return running ? check_already_running(QString(), true) : false;
}

std::shared_ptr<kestrune::core::DatabaseManager> open_database()
{
    QString path;
    try {
        path = kestrune::config::get_default_db_path();
        return std::make_shared<kestrune::core::DatabaseManager>(path);
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        kestrune::app::print_console_line(
            QStringLiteral("Failed to open workspace database '%1': %2").arg(path, message));
        QMessageBox::critical(nullptr, QStringLiteral("Kestrune \u2014 Database Error"),
                              QStringLiteral("Kestrune could not open its workspace database:\n\n%1\n\nError: %2\n\n"
                                             "Check file permissions or restore a backup before restarting.")
                                  .arg(path, message));
        return nullptr;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = arguments_of(argc, argv);
    // One-off jobs end the launch before any window exists.
    if (const std::optional<int> status = kestrune::app::handle_command_line(args))
        return *status;

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRUNE_VERSION));
    QApplication::setWindowIcon(kestrune::ui::get_app_icon());
    kestrune::core::ScreenFactsWatcher::install();

    if (another_instance_running(args.contains(QStringLiteral("--restart")))) {
        kestrune::app::print_console_line(QStringLiteral("Another instance of Kestrune is already running. Foregrounding."));
        QMessageBox::information(nullptr, QStringLiteral("Kestrune"),
                                 QStringLiteral("Kestrune is already running.\n\n"
                                                "The active workspace has been brought to the foreground."));
        return 0;
    }

    const auto db = open_database();
    if (!db)
        return 1;

    kestrune::app::print_raw_line(QStringLiteral("[Kestrune Blackbox] Recording flight log at: ")
                                  + quoted_list(kestrune::core::BlackboxLogger::get_instance().get_log_paths()));
    kestrune::core::bb_log(kestrune::core::BB_EVENT, QStringLiteral("Kestrune application initialized"),
                           {{"version", QStringLiteral(KESTRUNE_VERSION)}});

    kestrune::app::KestruneApp kestrune(db);
    kestrune.show();
    return app.exec();
}

// The program's entry: command line, application set-up, single instance,
// database, flight log, then the application object and the event loop.

#include "app/kestrune_app.h"
#include "core/blackbox.h"
#include "core/config.h"
#include "core/database.h"
#include "core/screen_facts.h"
#include "ui/common.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void print_line(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString quoted_list(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << QLatin1Char('\'') + path + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::shared_ptr<kestrune::core::DatabaseManager> open_database()
{
    QString path;
    try {
        path = kestrune::config::get_default_db_path();
        return std::make_shared<kestrune::core::DatabaseManager>(path);
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        print_line(QStringLiteral("[Kestrune] Failed to open workspace database '%1': %2").arg(path, message));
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
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRUNE_VERSION));
    QApplication::setWindowIcon(kestrune::ui::get_app_icon());
    kestrune::core::ScreenFactsWatcher::install();

    const auto db = open_database();
    if (!db)
        return 1;

    print_line(QStringLiteral("[Kestrune Blackbox] Recording flight log at: ")
               + quoted_list(kestrune::core::BlackboxLogger::get_instance().get_log_paths()));
    kestrune::core::bb_log(kestrune::core::BB_EVENT, QStringLiteral("Kestrune application initialized"),
                           {{"version", QStringLiteral(KESTRUNE_VERSION)}});

    kestrune::app::KestruneApp kestrune(db);
    kestrune.show();
    return app.exec();
}

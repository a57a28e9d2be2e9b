#include "app/startup_warmup.h"

#include "core/text/i18n.h"
#include "core/storage/schema_check.h"

#include <QDBusConnection>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QThread>

namespace kestrune::app {

namespace {

// A line of text in the application's font and in the family the style
// sheets name, laid out and drawn into a small image: the font database is
// read and each family matched, as the first label or caption will ask.
void warm_fonts()
{
    QFontDatabase::families();
    QImage scratch(64, 16, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    for (const QFont &font : {QFont(), QFont(QStringLiteral("Segoe UI"))}) {
        painter.setFont(font);
        painter.drawText(0, 12, QStringLiteral("Kestrune"));
    }
}

void warm_image_plugins()
{
    QImageReader::supportedImageFormats();
}

// The database's open compares the file with the current schema, which an
// in-memory database made from the creating script tells (some 2 ms); the
// application object then sets the language, the first use of the texts of
// every locale file (some 5 ms). Both are made once per process.
void warm_tables()
{
    core::current_schema_columns();
    core::get_i18n();
}

// The first label set asks whether assistive tools listen, which connects
// to the session bus and waits for the answer (without a bus, for a failed
// attempt to start one: some 4 ms); the first file icon asks the type of
// its file, which reads the shared MIME database (some 1 ms). The bus
// connection and the database are the process's own, made once behind
// Qt's locks and usable from any thread.
void warm_bus_and_types()
{
    QDBusConnection::sessionBus();
    QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
}

// Nothing thrown may end a worker: the warm-up is only a head start.
std::unique_ptr<QThread> started(const char *name, void (*work)())
{
    std::unique_ptr<QThread> thread(QThread::create([work] {
        try {
            work();
        } catch (...) {
        }
    }));
    thread->setObjectName(QString::fromLatin1(name));
    thread->start();
    return thread;
}

void warm_pictures_and_fonts()
{
    warm_image_plugins();
    warm_fonts();
}

} // namespace

StartupWarmup::StartupWarmup()
    : m_threads{started("Kestrune-Warmup", warm_pictures_and_fonts), started("Kestrune-WarmTables", warm_tables),
                started("Kestrune-WarmBus", warm_bus_and_types)}
{
}

StartupWarmup::~StartupWarmup()
{
    wait();
}

void StartupWarmup::wait()
{
    for (const std::unique_ptr<QThread> &thread : m_threads)
        thread->wait();
}

} // namespace kestrune::app

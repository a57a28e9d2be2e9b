#include "app/startup_warmup.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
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

} // namespace

StartupWarmup::StartupWarmup()
    : m_thread(QThread::create([] {
        // Nothing thrown may end the thread: the warm-up is only a head start.
        try {
            warm_image_plugins();
            warm_fonts();
        } catch (...) {
        }
    }))
{
    m_thread->setObjectName(QStringLiteral("Kestrune-Warmup"));
    m_thread->start();
}

StartupWarmup::~StartupWarmup()
{
    wait();
}

void StartupWarmup::wait()
{
    m_thread->wait();
}

} // namespace kestrune::app

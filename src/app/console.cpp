/*
 * Both printers share one path: the prefixed one only prepends its tag, while the raw one encodes,
 * writes and flushes, ignoring a failed write.
 */
#include "app/console.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace kestrune::app {

void print_raw_line(const QString &text)
{
    if (!stdout)
        return;
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void print_console_line(const QString &text)
{
    print_raw_line(QLatin1String(CONSOLE_PREFIX) + text);
}

} // namespace kestrune::app

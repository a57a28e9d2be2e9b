/*
 * Skips the host, cuts at the first query or fragment mark and decodes what lies between.
 */
#include "platform/file_url.h"

#include <QByteArray>

namespace kestrune::platform {

QString file_url_path(const QString &url)
{
    const QString rest = url.mid(7);
    qsizetype start = 0;
    while (start < rest.size() && rest.at(start) != QLatin1Char('/') && rest.at(start) != QLatin1Char('?')
           && rest.at(start) != QLatin1Char('#'))
        ++start;
    qsizetype end = start;
    while (end < rest.size() && rest.at(end) != QLatin1Char('?') && rest.at(end) != QLatin1Char('#'))
        ++end;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(rest.mid(start, end - start).toUtf8()));
}

} // namespace kestrune::platform

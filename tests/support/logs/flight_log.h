#pragma once

// The flight-log lines a test wrote, as "CATEGORY|text", read back from the
// log file from the point the reader was made (or last reset).

#include "base/blackbox.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QStringList>

namespace kestrune::test {

class FlightLogReader
{
public:
    FlightLogReader() { reset(); }

    // Forgets what was written so far.
    void reset() { m_start = readFile(path()).size(); }

    // "CATEGORY|text" per line, leaving out the categories named.
    QStringList lines(const QStringList &skip_categories = {}) const
    {
        static const QRegularExpression line(QStringLiteral("^\\[[^\\]]*\\] \\[(\\S+)\\s*\\] (.*)$"));
        QStringList lines;
        for (const QByteArray &raw : readFile(path()).mid(m_start).split('\n')) {
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
            if (match.hasMatch() && !skip_categories.contains(match.captured(1)))
                lines << match.captured(1) + QLatin1Char('|') + match.captured(2);
        }
        return lines;
    }

private:
    static QString path() { return core::BlackboxLogger::get_instance().get_log_paths().value(0); }

    qsizetype m_start = 0;
};

} // namespace kestrune::test

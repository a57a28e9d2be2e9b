#include "platform/windows/windows_log.h"

#include "base/plain_text.h"

Q_LOGGING_CATEGORY(lcPlatformWindows, "kestrune.platform.windows")

namespace kestrune::platform::windows {

QString quoted_literal(const QString &value)
{
    const QChar quote = value.contains(QLatin1Char('\'')) && !value.contains(QLatin1Char('"')) ? QLatin1Char('"')
                                                                                                 : QLatin1Char('\'');
    QString out(quote);
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == quote) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1String("\\t");
        } else {
            out += c;
        }
    }
    out += quote;
    return out;
}

QString log_value(const QString &value)
{
    return core::escape_line_breaks(value);
}

} // namespace kestrune::platform::windows

/*
 * Splits argument text into tokens, builds a command line from an argument list, and finds and
 * joins Windows paths. Splitting and joining are not inverses: split tokens keep their quotes,
 * which joining would escape as ordinary characters. The functions share no state.
 */
#include "platform/windows/windows_command_line.h"

#include <QProcessEnvironment>

namespace kestrune::platform::windows {

namespace {

bool is_split_space(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

std::optional<QStringList> split_command_arguments(const QString &text)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && is_split_space(text.at(i)))
            ++i;
        if (i >= n)
            break;
        const QChar first = text.at(i);
        if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
            const qsizetype close = text.indexOf(first, i + 1);
            if (close < 0)
                return std::nullopt;
            // The token ends at the closing quote even with no space after it: "a b"c gives the
            // two tokens "a b" and c.
            tokens.append(text.mid(i, close - i + 1));
            i = close + 1;
            continue;
        }
        qsizetype end = i;
        while (end < n && !is_split_space(text.at(end)))
            ++end;
        tokens.append(text.mid(i, end - i));
        i = end;
    }
    return tokens;
}

QString join_command_line(const QStringList &arguments)
{
    QString line;
    for (const QString &argument : arguments) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        const bool quote = argument.isEmpty() || argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\t'));
        if (quote)
            line += QLatin1Char('"');
        // Backslashes are held back until the next character shows whether they precede a quote:
        // one before a quote becomes three, one before a letter stays one.
        qsizetype backslashes = 0;
        for (const QChar c : argument) {
            if (c == QLatin1Char('\\')) {
                ++backslashes;
                continue;
            }
            if (c == QLatin1Char('"')) {
                line += QString(backslashes * 2, QLatin1Char('\\'));
                line += QLatin1String("\\\"");
            } else {
                line += QString(backslashes, QLatin1Char('\\'));
                line += c;
            }
            backslashes = 0;
        }
        line += QString(quote ? backslashes * 2 : backslashes, QLatin1Char('\\'));
        if (quote)
            line += QLatin1Char('"');
    }
    return line;
}

QString system_root()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A variable set to empty text counts as found, so the result can be empty.
    if (environment.contains(QStringLiteral("SystemRoot")))
        return environment.value(QStringLiteral("SystemRoot"));
    for (const QString &name : environment.keys()) {
        if (name.compare(QLatin1String("SystemRoot"), Qt::CaseInsensitive) == 0)
            return environment.value(name);
    }
    return QStringLiteral("C:\\Windows");
}

QString join_windows_path(const QString &base, const QString &name)
{
    // A bare drive such as C: gets no backslash, because C:name is relative to the drive's current
    // folder and C:\name is not.
    if (base.isEmpty() || base.endsWith(QLatin1Char('\\')) || base.endsWith(QLatin1Char('/'))
        || (base.size() == 2 && base.at(1) == QLatin1Char(':')))
        return base + name;
    return base + QLatin1Char('\\') + name;
}

} // namespace kestrune::platform::windows

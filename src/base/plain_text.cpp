#include "base/plain_text.h"

#include "base/textnum.h"

#include <QVariant>

namespace kestrune::core {

QString plain_text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("None");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::fromStdString(textnum::shortest_double(value.toDouble()));
    default:
        return value.toString();
    }
}

void append_escaping_line_breaks(QString &out, QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
}

QString escape_line_breaks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    append_escaping_line_breaks(out, text);
    return out;
}

namespace {

bool is_ascii_letter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A scheme is a letter followed by letters, digits, "+", "-" or ".", then a
// colon. One letter before the colon is a drive, not a scheme.
bool starts_with_scheme(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2 || !is_ascii_letter(text.at(0)))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!is_ascii_letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

namespace {

// One address without its user information, query and fragment. The user
// information goes first, while the whole authority is still there: a
// password may hold "#", "?" or "@", and cutting at those marks first would
// leave part of it behind.
QString strip_address(const QString &address)
{
    QString text = address;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (QStringView(text).mid(colon).startsWith(QLatin1String("://"))) {
        const qsizetype start = colon + 3;
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'/' && text.at(end) != u'\\')
            ++end;
        // The last "@" before the path ends the user information.
        const qsizetype at = text.lastIndexOf(QLatin1Char('@'), end - 1);
        if (at >= start)
            text.remove(start, at + 1 - start);
    }
    for (const QLatin1Char mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype cut = text.indexOf(mark);
        if (cut >= 0)
            text.truncate(cut);
    }
    return text;
}

} // namespace

QString strip_url_secrets(const QString &text)
{
    // Cut by hand rather than through a URL parser, so that what is left
    // appears exactly as written (letter case, encoding), and text no parser
    // accepts is cut all the same.
    if (starts_with_scheme(text))
        return strip_address(text);
    // A command may carry an address among its arguments.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (starts_with_scheme(word))
            word = strip_address(word);
    }
    return words.join(QLatin1Char(' '));
}

QString loggable_url(const QString &url)
{
    return escape_line_breaks(strip_url_secrets(url));
}

} // namespace kestrune::core

#pragma once

// The plain text form of a loosely typed value, as the flight log and the
// placeholder filler of translated texts show it: text unchanged, whole
// numbers in decimal, truth values as "True"/"False", the absent value as
// "None" and other numbers in their shortest round-trip form.

#include <QString>
#include <QStringView>

class QVariant;

namespace kestrune::core {

QString plain_text(const QVariant &value);

// Writes carriage returns and line feeds as the two characters "\r" and
// "\n": text from outside (file names, paths) must not be able to start a
// forged line in a log.
void append_escaping_line_breaks(QString &out, QStringView text);
QString escape_line_breaks(QStringView text);

// An address or path without what must not reach a log. An address (text
// that starts with a scheme) loses its user name and password, its query
// and its fragment, where tokens and passwords tend to travel; other text
// (paths, commands) is kept whole, except for the addresses among its
// space-separated words.
QString strip_url_secrets(const QString &text);

// strip_url_secrets() with line breaks escaped, ready for a log line.
QString loggable_url(const QString &url);

} // namespace kestrune::core

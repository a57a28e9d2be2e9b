#pragma once

// Readable test failures for Qt texts: a text as quoted text, a list one
// entry a line (GoogleTest would otherwise print their bytes).

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << "\n    " << list.join(QStringLiteral("\n    ")).toStdString();
}

#pragma once

// The translation keys the program's sources ask t() for, read from the
// sources themselves, so a locale file can be checked against what the
// program really asks and not against another file.
//
// A key reaches t() by one of four roads, and each is followed:
//   - spelled at the call: t(QStringLiteral("dock.exit"), QStringLiteral("Exit")) (split over lines, literals
//     joined, escapes decoded);
//   - through a helper of the file whose parameters t() forwards
//     (text_of("canvas.sort_by", "Sort by")), helpers of helpers included;
//   - from a table of the file, read member by member (entry.text_key): every
//     "area.key", "English" pair of that file is a key;
//   - anything else (a key built at run time, a local variable): reported as
//     unresolved with its place, never skipped; the caller names its members.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace kestrune::test {

struct KeyUse
{
    QString file; // relative to the scanned folder
    int line = 0;
    // The English text at the call, when the call spells it.
    std::optional<QString> english;
    // The call passes an English text that it builds at run time; `pieces`
    // are the spelled parts of it, in order.
    bool built = false;
    QStringList pieces;
};

struct UnresolvedKey
{
    QString file;
    int line = 0;
    QString expression; // the key argument as written, blanks removed
    QString why;
};

struct SourceKeys
{
    std::map<QString, std::vector<KeyUse>> keys;
    std::vector<UnresolvedKey> unresolved;
};

// The keys of one source text; `file` names it in the result.
void collect_source_keys(const QString &file, const QByteArray &source, SourceKeys &out);

// The keys of every .cpp and .h file below `root`, in file-name order.
SourceKeys collect_source_keys(const QString &root);

} // namespace kestrune::test

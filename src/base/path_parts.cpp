/*
 * Cuts path text into a last component, a suffix and a stem by string search alone, without
 * touching the disk; suffix and stem share one dot search, so stem plus suffix gives the name
 * back.
 */
#include "base/path_parts.h"

namespace kestrune::core {

namespace {

qsizetype suffixStart(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // No dot gives -1; "a.tar.gz" gives 5 with size 8 and passes.
    if (dot <= 0 || dot == name.size() - 1)
        return -1;
    return dot;
}

} // namespace

QString path_name(QStringView path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    const QStringView trimmed = path.left(end);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return trimmed.mid(slash + 1).toString();
}

QString name_suffix(QStringView name)
{
    const qsizetype start = suffixStart(name);
    return start < 0 ? QString() : name.mid(start).toString();
}

QString name_stem(QStringView name)
{
    const qsizetype start = suffixStart(name);
    return start < 0 ? name.toString() : name.left(start).toString();
}

} // namespace kestrune::core

#include "platform/path_rules.h"

#include "base/textnum.h"

namespace kestrune::platform::path_rules {

namespace {

const QChar kSlash = QLatin1Char('/');
const QChar kBackslash = QLatin1Char('\\');
const QLatin1String kDot(".");
const QLatin1String kDotDot("..");

bool isWindows(PlatformProfile profile)
{
    return profile == PlatformProfile::windows;
}

// A windows path split into drive, root and the rest, the way the system
// itself reads it: "C:\a" -> ("C:", "\", "a"), "C:a" -> ("C:", "", "a"),
// "\\server\share\a" -> ("\\server\share", "\", "a"), "\a" -> ("", "\", "a").
// The parts keep the caller's separators.
struct WindowsRoot
{
    QString drive;
    QString root;
    QString rest;
};

WindowsRoot splitWindowsRoot(const QString &path)
{
    QString norm = path;
    norm.replace(kSlash, kBackslash);
    if (norm.startsWith(kBackslash)) {
        if (norm.size() > 1 && norm.at(1) == kBackslash) {
            const qsizetype start = norm.left(8).toUpper() == QLatin1String("\\\\?\\UNC\\") ? 8 : 2;
            const qsizetype serverEnd = norm.indexOf(kBackslash, start);
            if (serverEnd < 0)
                return {path, QString(), QString()};
            const qsizetype shareEnd = norm.indexOf(kBackslash, serverEnd + 1);
            if (shareEnd < 0)
                return {path, QString(), QString()};
            return {path.left(shareEnd), path.mid(shareEnd, 1), path.mid(shareEnd + 1)};
        }
        return {QString(), path.left(1), path.mid(1)};
    }
    if (norm.size() > 1 && norm.at(1) == QLatin1Char(':')) {
        if (norm.size() > 2 && norm.at(2) == kBackslash)
            return {path.left(2), path.mid(2, 1), path.mid(3)};
        return {path.left(2), QString(), path.mid(2)};
    }
    return {QString(), QString(), path};
}

// The part of a path below its drive (windows only has one).
QString withoutDrive(const QString &path, PlatformProfile profile)
{
    if (!isWindows(profile))
        return path;
    const WindowsRoot parts = splitWindowsRoot(path);
    return parts.root + parts.rest;
}

QStringList splitOnSeparators(const QString &path, PlatformProfile profile)
{
    QString text = path;
    if (isWindows(profile))
        text.replace(kSlash, kBackslash);
    return text.split(preferred_separator(profile));
}

// True when normalising would give `path` back: one leading slash or
// exactly two, then names without "." or ".." between single slashes.
bool isNormalPosix(QStringView path)
{
    qsizetype at = path.startsWith(u"//") && !path.startsWith(u"///") ? 2 : (path.startsWith(kSlash) ? 1 : 0);
    if (at == path.size())
        return at > 0;
    while (at < path.size()) {
        qsizetype end = path.indexOf(kSlash, at);
        if (end < 0)
            end = path.size();
        const QStringView comp = path.sliced(at, end - at);
        if (comp.isEmpty() || comp == kDot || comp == kDotDot || end == path.size() - 1)
            return false;
        at = end + 1;
    }
    return true;
}

QString normalisePosix(const QString &path)
{
    // Most paths come normal already; they keep their one copy of the text.
    if (isNormalPosix(path))
        return path;
    if (path.isEmpty())
        return kDot;
    // Exactly two leading slashes keep their meaning under POSIX.
    int leading = path.startsWith(kSlash) ? 1 : 0;
    if (path.startsWith(QLatin1String("//")) && !path.startsWith(QLatin1String("///")))
        leading = 2;

    QStringList kept;
    for (const QString &comp : path.split(kSlash)) {
        if (comp.isEmpty() || comp == kDot)
            continue;
        const bool stepsBack = comp == kDotDot && (leading > 0 || !kept.isEmpty());
        if (!stepsBack || (!kept.isEmpty() && kept.last() == kDotDot))
            kept.append(comp);
        else if (!kept.isEmpty())
            kept.removeLast();
    }
    const QString joined = QString(leading, kSlash) + kept.join(kSlash);
    return joined.isEmpty() ? QString(kDot) : joined;
}

QString normaliseWindows(const QString &path)
{
    QString text = path;
    text.replace(kSlash, kBackslash);
    const WindowsRoot parts = splitWindowsRoot(text);
    const QString prefix = parts.drive + parts.root;

    QStringList comps = parts.rest.split(kBackslash);
    qsizetype i = 0;
    while (i < comps.size()) {
        const QString &comp = comps.at(i);
        if (comp.isEmpty() || comp == kDot) {
            comps.removeAt(i);
        } else if (comp == kDotDot) {
            if (i > 0 && comps.at(i - 1) != kDotDot) {
                comps.remove(i - 1, 2);
                --i;
            } else if (i == 0 && !parts.root.isEmpty()) {
                comps.removeAt(i);
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    if (prefix.isEmpty() && comps.isEmpty())
        return kDot;
    return prefix + comps.join(kBackslash);
}

} // namespace

bool is_separator(QChar c, PlatformProfile profile)
{
    return c == kSlash || (isWindows(profile) && c == kBackslash);
}

QChar preferred_separator(PlatformProfile profile)
{
    return isWindows(profile) ? kBackslash : kSlash;
}

QString final_component(const QString &path, PlatformProfile profile)
{
    const QString body = withoutDrive(path, profile);
    qsizetype end = body.size();
    while (end > 0 && is_separator(body.at(end - 1), profile))
        --end;
    qsizetype start = end;
    while (start > 0 && !is_separator(body.at(start - 1), profile))
        --start;
    return body.mid(start, end - start);
}

QString last_component(const QString &path)
{
    return final_component(path, current_profile());
}

QString suffix(const QString &path, PlatformProfile profile)
{
    const QString name = final_component(path, profile);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot >= name.size() - 1)
        return QString();
    return name.mid(dot);
}

bool is_absolute(const QString &path, PlatformProfile profile)
{
    if (!isWindows(profile))
        return path.startsWith(kSlash);
    const WindowsRoot parts = splitWindowsRoot(path);
    if (parts.drive.isEmpty())
        return false;
    if (!parts.root.isEmpty())
        return true;
    // A share named without anything below it ("\\server\share") is still
    // absolute; a bare "\\server" is not.
    QString drive = parts.drive;
    drive.replace(kSlash, kBackslash);
    if (!drive.startsWith(QLatin1String("\\\\")))
        return false;
    const QStringList pieces = drive.split(kBackslash);
    return (pieces.size() == 4 && pieces.at(2) != QLatin1String("?") && pieces.at(2) != kDot)
        || pieces.size() == 6;
}

QString normalise(const QString &path, PlatformProfile profile)
{
    return isWindows(profile) ? normaliseWindows(path) : normalisePosix(path);
}

QString apply_case_rule(const QString &path, PlatformProfile profile)
{
    if (!isWindows(profile))
        return path;
    QString folded = textnum::lower(path);
    folded.replace(kSlash, kBackslash);
    return folded;
}

QString join(const QString &base, const QString &name, PlatformProfile profile)
{
    if (base.isEmpty() || is_separator(base.back(), profile))
        return base + name;
    if (isWindows(profile)) {
        const WindowsRoot parts = splitWindowsRoot(base);
        if (parts.root.isEmpty() && parts.rest.isEmpty() && parts.drive.size() == 2)
            return base + name;
    }
    return base + preferred_separator(profile) + name;
}

QStringList components(const QString &path, PlatformProfile profile)
{
    QStringList parts = splitOnSeparators(withoutDrive(path, profile), profile);
    parts.removeAll(QString());
    return parts;
}

} // namespace kestrune::platform::path_rules

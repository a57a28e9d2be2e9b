#include "platform/linux/desktop_entries.h"

#include "base/plain_text.h"
#include "base/profile.h"
#include "base/textnum.h"
#include "platform/macos_log.h"
#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::platform::desktop {

namespace {

// Entries are a few kilobytes; anything far larger is not one, and is not
// read into memory whole.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

const QLatin1String kMainGroup("[Desktop Entry]");

// The escapes that string values may hold: \s, \n, \t, \r and \\.
QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default: out.append(c).append(next); break;
        }
    }
    return out;
}

EntryReading refused(EntryProblem problem, const QString &reason)
{
    EntryReading reading;
    reading.problem = problem;
    reading.reason = reason;
    return reading;
}

QString error_text(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Closes the descriptor it holds when it goes.
class OpenEntry
{
public:
    explicit OpenEntry(int fd) : m_fd(fd) {}
    ~OpenEntry()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenEntry(const OpenEntry &) = delete;
    OpenEntry &operator=(const OpenEntry &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The bytes of the entry at `path`, or nothing with `refusal` saying why.
// Only a regular file is read: a pipe, a terminal or a device named like an
// entry (or a link to one) would hold a blocking read for good. The target
// is looked at before it is opened, so no device is opened at all, and the
// open descriptor once more, so nothing swapped in between gets read; the
// open never waits, and reading stops at the cap.
std::optional<QByteArray> entry_bytes(const QString &path, EntryReading &refusal)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        refusal = refused(EntryProblem::unreadable, error_text(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        refusal = refused(EntryProblem::unreadable, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    const OpenEntry file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0) {
        refusal = refused(EntryProblem::unreadable, error_text(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        refusal = refused(EntryProblem::unreadable, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(kMaxEntryBytes);
    if (info.st_size > kMaxEntryBytes) {
        refusal = refused(EntryProblem::malformed, tooLarge);
        return std::nullopt;
    }
    // The size is only a hint (files of the kernel's own report none), so
    // the read itself stops one byte past the cap.
    QByteArray bytes;
    char chunk[16384];
    while (bytes.size() <= kMaxEntryBytes) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof chunk), kMaxEntryBytes + 1 - bytes.size());
        const ssize_t got = ::read(file.fd(), chunk, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            refusal = refused(EntryProblem::unreadable, error_text(errno));
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    if (bytes.size() > kMaxEntryBytes) {
        refusal = refused(EntryProblem::malformed, tooLarge);
        return std::nullopt;
    }
    return bytes;
}

// Fills the keys the program reads from one "Key=Value" line of the main
// group; the first value of a key counts.
void take_key(const QString &line, DesktopEntry &entry, QStringList &seen)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return;
    const QString key = line.left(eq).trimmed();
    if (seen.contains(key))
        return;
    seen.append(key);
    const QString value = line.mid(eq + 1).trimmed();
    if (key.startsWith(QLatin1String("Name[")) && key.endsWith(QLatin1Char(']'))) {
        const QString locale = key.mid(5, key.size() - 6);
        if (!locale.isEmpty())
            entry.translated_names.insert(locale, unescaped(value));
        return;
    }
    if (key == QLatin1String("Type"))
        entry.type = value;
    else if (key == QLatin1String("Name"))
        entry.name = unescaped(value);
    else if (key == QLatin1String("Icon"))
        entry.icon = unescaped(value);
    else if (key == QLatin1String("NoDisplay"))
        entry.no_display = value == QLatin1String("true");
    else if (key == QLatin1String("Hidden"))
        entry.hidden = value == QLatin1String("true");
}

// The entries below one application folder, by desktop-file id.
QList<std::pair<QString, QString>> entries_below(const QString &dir)
{
    QList<std::pair<QString, QString>> entries;
    QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.append({desktop_file_id(dir, path), path});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return textnum::code_point_less(a.first, b.first); });
    return entries;
}

// One entry that cannot be read or makes no sense is logged and left out;
// the scan always goes on.
void add_desktop_entry(const QString &path, QList<std::pair<QString, QString>> &apps)
{
    const EntryReading reading = read_desktop_entry(path);
    if (reading.problem == EntryProblem::unreadable) {
        qCWarning(macos::lcMacos).noquote()
            << QStringLiteral("Skipped unreadable desktop entry %1: %2").arg(core::escape_line_breaks(path), reading.reason);
        return;
    }
    if (reading.problem == EntryProblem::malformed) {
        qCWarning(macos::lcMacos).noquote()
            << QStringLiteral("Skipped malformed desktop entry %1: %2").arg(core::escape_line_breaks(path), reading.reason);
        return;
    }
    if (reading.entry && is_listed_application(*reading.entry))
        apps.append({reading.entry->name, path});
}

} // namespace

EntryReading read_desktop_entry(const QString &path)
{
    EntryReading refusal;
    const std::optional<QByteArray> bytes = entry_bytes(path, refusal);
    if (!bytes)
        return refusal;

    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(*bytes);
    if (decoder.hasError())
        return refused(EntryProblem::malformed, QStringLiteral("not UTF-8"));

    DesktopEntry entry;
    QStringList seen;
    bool in_main_group = false;
    bool main_group_seen = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The main group must come first; later groups (actions) are
            // not read.
            if (main_group_seen)
                break;
            if (line != kMainGroup)
                return refused(EntryProblem::malformed, QStringLiteral("first group is not [Desktop Entry]"));
            in_main_group = main_group_seen = true;
            continue;
        }
        if (!in_main_group)
            return refused(EntryProblem::malformed, QStringLiteral("key before [Desktop Entry]"));
        take_key(line, entry, seen);
    }
    if (!main_group_seen)
        return refused(EntryProblem::malformed, QStringLiteral("no [Desktop Entry] group"));
    if (entry.type.isEmpty() || entry.name.isEmpty())
        return refused(EntryProblem::malformed, QStringLiteral("no Type or Name"));
    EntryReading reading;
    reading.entry = entry;
    return reading;
}

QString localized_name(const DesktopEntry &entry, const QString &locale)
{
    if (entry.translated_names.isEmpty() || locale.isEmpty())
        return entry.name;
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = rest.mid(at + 1);
        rest = rest.left(at);
    }
    if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0)
        rest = rest.left(dot);
    QString country;
    if (const qsizetype under = rest.indexOf(QLatin1Char('_')); under >= 0) {
        country = rest.mid(under + 1);
        rest = rest.left(under);
    }
    const QString &lang = rest;
    QStringList keys;
    if (!country.isEmpty() && !modifier.isEmpty())
        keys << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    if (!country.isEmpty())
        keys << lang + QLatin1Char('_') + country;
    if (!modifier.isEmpty())
        keys << lang + QLatin1Char('@') + modifier;
    keys << lang;
    for (const QString &key : std::as_const(keys)) {
        const auto found = entry.translated_names.constFind(key);
        if (found != entry.translated_names.constEnd() && !found->isEmpty())
            return *found;
    }
    return entry.name;
}

QString message_locale()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

std::optional<QString> launcher_name(const QString &path)
{
    if (current_profile() != PlatformProfile::linux || !path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return std::nullopt;
    const EntryReading reading = read_desktop_entry(path);
    if (!reading.entry)
        return std::nullopt;
    return localized_name(*reading.entry, message_locale());
}

std::optional<LauncherItem> launcher_item(const QString &path)
{
    // A relative text would name whatever sits in the working folder.
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    std::optional<QString> name = launcher_name(path);
    if (!name)
        return std::nullopt;
    return LauncherItem{QStringLiteral("APP"), std::move(*name)};
}

bool is_listed_application(const DesktopEntry &entry)
{
    return entry.type == QLatin1String("Application") && !entry.no_display && !entry.hidden;
}

QStringList application_dirs()
{
    QStringList data_dirs;
    data_dirs.append(xdg::data_home());
    QString system_dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system_dirs.isEmpty())
        system_dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : system_dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            data_dirs.append(dir);
    }
    QStringList dirs;
    for (const QString &dir : std::as_const(data_dirs)) {
        const QString applications = QDir::cleanPath(dir + QStringLiteral("/applications"));
        if (!dirs.contains(applications))
            dirs.append(applications);
    }
    return dirs;
}

QString desktop_file_id(const QString &applications_dir, const QString &entry_path)
{
    return QDir(applications_dir).relativeFilePath(entry_path).replace(QLatin1Char('/'), QLatin1Char('-'));
}

std::optional<ListedApplication> find_listed_application(const QString &id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QString &dir : application_dirs()) {
        const QString path = dir + QLatin1Char('/') + id;
        if (!QFileInfo(path).isFile())
            continue;
        const EntryReading reading = read_desktop_entry(path);
        if (reading.entry && is_listed_application(*reading.entry))
            return ListedApplication{path, *reading.entry};
        return std::nullopt;
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> listed_applications()
{
    QSet<QString> seen_ids;
    QList<std::pair<QString, QString>> apps;
    for (const QString &dir : application_dirs()) {
        for (const auto &[id, path] : entries_below(dir)) {
            // The first entry of an id stands for it, also when it hides
            // the entry or cannot be read.
            if (seen_ids.contains(id))
                continue;
            seen_ids.insert(id);
            add_desktop_entry(path, apps);
        }
    }
    return apps;
}

} // namespace kestrune::platform::desktop

/*
 * Reads and repairs the autostart entry kestrune.desktop on disk. Nothing read from it is cached,
 * so each query or refresh opens the file again and sees changes made by other programs. Both load
 * it as a list of lines; a refresh replaces the Exec lines in that list and writes the whole list
 * back only if one differed. When the entry cannot be opened, both return false and create
 * nothing.
 */
#include "app/start_at_login.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

Q_LOGGING_CATEGORY(lcStartAtLogin, "kestrune.app.start_at_login")

namespace kestrune::app {

namespace {

// The Exec value of a desktop entry for one program without arguments: the
// path in double quotes with the characters the entry format reserves
// inside quotes escaped by a backslash.
QString exec_value(const QString &program)
{
    QString escaped;
    // Escaping goes character by character, so an added backslash is not escaped again:
    // /opt/a$b/50% becomes "/opt/a\$b/50%%", quotes included.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // A literal percent sign is doubled so it is not taken as a field code.
    escaped.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

class XdgStartAtLogin final : public StartAtLogin
{
public:
    XdgStartAtLogin(QString autostart_dir, QString program)
        : m_entry(QDir(autostart_dir).filePath(QStringLiteral("kestrune.desktop")))
        , m_program(std::move(program))
    {
    }

    bool is_autostart_enabled() override
    {
        QStringList lines;
        if (!read_lines(lines))
            return false;
        for (const QString &raw : lines) {
            // Trimming also removes a carriage return, so an entry with CR LF line ends is still
            // recognised as disabled.
            const QString line = raw.trimmed();
            if (line.compare(QLatin1String("Hidden=true"), Qt::CaseInsensitive) == 0
                || line.compare(QLatin1String("X-GNOME-Autostart-enabled=false"), Qt::CaseInsensitive) == 0)
                return false;
        }
        return true;
    }

    bool refresh_autostart_path() override
    {
        QStringList lines;
        if (!read_lines(lines))
            return false;
        const QString wanted = QStringLiteral("Exec=") + exec_value(m_program);
        bool changed = false;
        bool found = false;
        for (QString &line : lines) {
            if (!line.startsWith(QLatin1String("Exec=")))
                continue;
            found = true;
            // The comparison is exact, so an Exec line with extra arguments or other quoting is
            // replaced too.
            if (line != wanted) {
                line = wanted;
                changed = true;
            }
        }
        if (!found)
            return false;
        // An entry that is already current counts as success without touching the disk.
        return !changed || write_lines(lines);
    }

private:
    bool read_lines(QStringList &lines) const
    {
        QFile file(m_entry);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Empty pieces are kept: "A\nB\n" gives "A", "B" and "", so joining with line feeds
        // restores the final one.
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        return true;
    }

    bool write_lines(const QStringList &lines) const
    {
        // QSaveFile writes to a temporary file until commit(), so a failed write leaves the old
        // entry intact.
        QSaveFile file(m_entry);
        if (!file.open(QIODevice::WriteOnly) || file.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0
            || !file.commit()) {
            qCWarning(lcStartAtLogin) << "Could not update the autostart entry" << m_entry;
            return false;
        }
        return true;
    }

    QString m_entry;
    QString m_program;
};

} // namespace

std::shared_ptr<StartAtLogin> make_xdg_start_at_login(const QString &autostart_dir, const QString &program)
{
    return std::make_shared<XdgStartAtLogin>(autostart_dir, program);
}

std::shared_ptr<StartAtLogin> make_default_start_at_login()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // applicationFilePath() needs the application object, so create that first.
    return make_xdg_start_at_login(QDir(config).filePath(QStringLiteral("autostart")),
                                   QCoreApplication::applicationFilePath());
}

} // namespace kestrune::app

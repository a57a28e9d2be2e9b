#include "core/update/update_scripts.h"

#include "core/update/update_download.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace kestrune::core {
namespace {

QByteArray joined_lines(const QStringList &lines, const char *ending)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + ending;
    return text;
}

// cmd.exe expands "%" even between quotes, and a quote or a line break
// would end the path early; nothing escapes them reliably, so such a path
// is refused. The path is written with Windows' own separators, whatever
// the separators it came with (Qt gives "/"), since cmd.exe and its tools
// read a "/" as the start of a switch.
QString batch_quoted(const QString &path)
{
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('%') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            throw UpdatePackageError(UpdatePackageError::Kind::invalid,
                                     QStringLiteral("This path cannot be used by the update script: %1").arg(path));
    }
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('"') + native + QLatin1Char('"');
}

} // namespace

QString bash_double_quoted(const QString &text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray mac_update_script(const MacSwap &swap)
{
    const QString bundle = bash_double_quoted(swap.bundle);
    const QString backup = bash_double_quoted(swap.backup);
    const QString fresh = bash_double_quoted(swap.new_bundle);
    // A failed move aside would let the next mv put the new bundle inside
    // the old one: stop there and start the old version instead.
    const QStringList lines{
        QStringLiteral("#!/bin/bash"),
        QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 0.3; done").arg(swap.pid),
        QStringLiteral("rm -rf %1").arg(backup),
        QStringLiteral("mv %1 %2 || { open -n %1; exit 1; }").arg(bundle, backup),
        QStringLiteral("if mv %1 %2; then").arg(fresh, bundle),
        QStringLiteral("    xattr -dr com.apple.quarantine %1 2>/dev/null || true").arg(bundle),
        QStringLiteral("    rm -rf %1").arg(backup),
        QStringLiteral("    open -n %1").arg(bundle),
        QStringLiteral("else"),
        QStringLiteral("    mv %1 %2").arg(backup, bundle),
        QStringLiteral("    open -n %1").arg(bundle),
        QStringLiteral("fi"),
    };
    return joined_lines(lines, "\n");
}

QByteArray windows_reinstall_script(const QString &package_path)
{
    const QStringList lines{
        QStringLiteral("@echo off"),
        QStringLiteral("timeout /t 2 /nobreak >nul"),
        QStringLiteral("start \"\" %1").arg(batch_quoted(package_path)),
    };
    return joined_lines(lines, "\r\n");
}

QByteArray windows_patch_script(const WindowsPatch &patch)
{
    const QString pid = QString::number(patch.pid);
    QString restart = QStringLiteral("start \"\" %1").arg(batch_quoted(patch.executable));
    if (!patch.packaged)
        restart += QStringLiteral(" -m kestrune");
    const QStringList lines{
        QStringLiteral("@echo off"),
        QStringLiteral(":waitloop"),
        QStringLiteral("tasklist /FI \"PID eq %1\" 2>NUL | find /I \"%1\" >NUL").arg(pid),
        QStringLiteral("if not errorlevel 1 ("),
        QStringLiteral("    timeout /t 1 /nobreak >nul"),
        QStringLiteral("    goto waitloop"),
        QStringLiteral(")"),
        QStringLiteral("xcopy /E /Y /I %1 %2 >nul")
            .arg(batch_quoted(patch.extraction_folder + QStringLiteral("\\*")),
                 batch_quoted(patch.program_folder + QStringLiteral("\\"))),
        restart,
    };
    return joined_lines(lines, "\r\n");
}

void write_update_script(const QString &path, const QByteArray &text, int mode)
{
    // Removed first so that a link left at the name is replaced, not
    // written through.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush())
        throw UpdatePackageError(UpdatePackageError::Kind::io,
                                 QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    file.close();
    if (::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) != 0)
        throw UpdatePackageError(UpdatePackageError::Kind::io, QStringLiteral("Could not set the permissions of %1").arg(path));
}

} // namespace kestrune::core

#pragma once

// The process's resident memory, from the kernel's own count, for the
// benchmarks that check what many open/close cycles leave behind.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace kestrune::bench {

// Resident memory in MiB; 0 when the kernel's status file cannot be read.
inline double resident_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

} // namespace kestrune::bench

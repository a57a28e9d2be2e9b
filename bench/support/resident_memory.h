#pragma once

// The process's resident memory, from the kernel's own count, for the
// benchmarks that check what many open/close cycles leave behind.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace kestrune::bench {

// A line of the kernel's status file in MiB; 0 when it cannot be read.
inline double status_mib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

// Resident memory in MiB; 0 when the kernel's status file cannot be read.
inline double resident_mib()
{
    return status_mib("VmRSS");
}

// The highest resident memory since the last reset_peak_resident(), in
// MiB: what a step cost at its worst, not only what it left.
inline double peak_resident_mib()
{
    return status_mib("VmHWM");
}

// Starts the peak over from the memory resident now.
inline void reset_peak_resident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace kestrune::bench

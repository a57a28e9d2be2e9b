/*
 * Swaps in a process-wide Qt message handler that stores matching lines in one static list, which
 * lines_seen() copies out under the mutex. The handler is a plain function pointer with no object
 * to reach, so list and mutex are static, and constructing another object empties the list for
 * both.
 */
#pragma once

// Captures the Windows platform module's log lines as "<level>: <message>"
// for the lifetime of the object.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace kestrune::test {

class WindowsLog
{
public:
    WindowsLog()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&WindowsLog::handle);
    }
    ~WindowsLog() { qInstallMessageHandler(m_previous); }
    WindowsLog(const WindowsLog &) = delete;
    WindowsLog &operator=(const WindowsLog &) = delete;

    QStringList lines_seen() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Lines of other categories are dropped here, not passed on to the previous handler.
        if (QString::fromUtf8(context.category) != QLatin1String("kestrune.platform.windows"))
            return;
        // Indexed by QtMsgType's numeric value, where info is 4 and so comes last.
        static const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
        QMutexLocker lock(&mutex());
        lines().append(QString::fromLatin1(levels[type]) + QStringLiteral(": ") + message);
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace kestrune::test

#pragma once

// Captures the lines one logging category writes (every level, debug
// included) for the lifetime of the object. Lines written on worker threads
// are captured too. `captured()` gives the bare messages, `lines()` gives
// them as "<level>: <message>" with level debug, info, warning or critical.

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace kestrune::test {

class CategoryLog
{
public:
    explicit CategoryLog(const QString &category)
    {
        QLoggingCategory::setFilterRules(category + QStringLiteral(".debug=true"));
        QMutexLocker lock(&mutex());
        state() = State{category, {}, {}};
        m_previous = qInstallMessageHandler(&CategoryLog::handle);
    }
    explicit CategoryLog(const char *category) : CategoryLog(QString::fromLatin1(category)) {}
    ~CategoryLog() { qInstallMessageHandler(m_previous); }
    CategoryLog(const CategoryLog &) = delete;
    CategoryLog &operator=(const CategoryLog &) = delete;

    QStringList captured() const
    {
        QMutexLocker lock(&mutex());
        return state().messages;
    }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return state().lines;
    }

private:
    struct State
    {
        QString category;
        QStringList messages;
        QStringList lines;
    };
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static State &state()
    {
        static State s;
        return s;
    }
    static QString level(QtMsgType type)
    {
        switch (type) {
        case QtDebugMsg:
            return QStringLiteral("debug");
        case QtInfoMsg:
            return QStringLiteral("info");
        case QtWarningMsg:
            return QStringLiteral("warning");
        case QtCriticalMsg:
        case QtFatalMsg:
            break;
        }
        return QStringLiteral("critical");
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QMutexLocker lock(&mutex());
        if (QString::fromUtf8(context.category) != state().category)
            return;
        state().messages.append(message);
        state().lines.append(level(type) + QStringLiteral(": ") + message);
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace kestrune::test

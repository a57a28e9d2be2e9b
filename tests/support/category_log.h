#pragma once

// Captures the lines one logging category writes (debug included) for the
// lifetime of the object, so tests can check what a failure logged. Lines
// written on worker threads are captured too.

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace kestrune::test {

class CategoryLog
{
public:
    explicit CategoryLog(const char *category)
    {
        QLoggingCategory::setFilterRules(QString::fromLatin1(category) + QStringLiteral(".debug=true"));
        QMutexLocker lock(&mutex());
        lines().clear();
        watched() = QString::fromLatin1(category);
        m_previous = qInstallMessageHandler(&CategoryLog::handle);
    }
    ~CategoryLog() { qInstallMessageHandler(m_previous); }
    CategoryLog(const CategoryLog &) = delete;
    CategoryLog &operator=(const CategoryLog &) = delete;

    QStringList captured() const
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
    static QString &watched()
    {
        static QString category;
        return category;
    }
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        QMutexLocker lock(&mutex());
        if (QString::fromUtf8(context.category) == watched())
            lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace kestrune::test

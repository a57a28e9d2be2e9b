#pragma once

// Captures the wallpaper catalog's debug lines for the lifetime of the
// object, so tests can check what a failed fetch or sync logged.

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace kestrune::test {

class CatalogLog
{
public:
    CatalogLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.core.wallpaper_catalog.debug=true"));
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&CatalogLog::handle);
    }
    ~CatalogLog() { qInstallMessageHandler(m_previous); }
    CatalogLog(const CatalogLog &) = delete;
    CatalogLog &operator=(const CatalogLog &) = delete;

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
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (QString::fromUtf8(context.category) == QLatin1String("kestrune.core.wallpaper_catalog")) {
            QMutexLocker lock(&mutex());
            lines().append(message);
        }
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace kestrune::test

#include "platform/linux/gnome_picture_cache.h"

#include "platform/linux/gnome_wallpaper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <exception>

namespace kestrune::platform::gnome {

namespace {

Q_LOGGING_CATEGORY(lcPictureCache, "kestrune.platform.desktop_picture")

QString default_settings_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/dconf");
}

} // namespace

DesktopPictureCache *DesktopPictureCache::instance()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // A child of the application: it goes, joining its worker, while the
    // event loop and logging still stand.
    static QPointer<DesktopPictureCache> cache;
    if (!cache)
        cache = new DesktopPictureCache({}, {}, kReaskMs, app);
    return cache.data();
}

DesktopPictureCache::DesktopPictureCache(Ask ask, QString settings_folder, int reask_ms, QObject *parent)
    : QObject(parent)
    , m_ask(ask ? std::move(ask) : Ask(&desktop_picture_setting))
    , m_settings_folder(settings_folder.isEmpty() ? default_settings_folder() : std::move(settings_folder))
    , m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(1);
    m_pool->setObjectName(QStringLiteral("Kestrune-DesktopPicture"));
    connect(this, &DesktopPictureCache::_sig_answer, this, &DesktopPictureCache::_on_answer, Qt::QueuedConnection);
    _watch_settings();
    if (reask_ms > 0) {
        m_reask = new QTimer(this);
        m_reask->setInterval(reask_ms);
        connect(m_reask, &QTimer::timeout, this, &DesktopPictureCache::refresh);
        m_reask->start();
    }
}

DesktopPictureCache::~DesktopPictureCache()
{
    // The task posts to this object: it must end before the object does.
    m_pool->clear();
    m_pool->waitForDone();
}

std::optional<QString> DesktopPictureCache::picture()
{
    if (!m_asked)
        refresh();
    // The setting is kept; whether its file is there is one stat, asked now.
    if (!m_picture || !QFileInfo(*m_picture).isFile())
        return std::nullopt;
    return m_picture;
}

void DesktopPictureCache::refresh()
{
    m_asked = true;
    if (m_running) {
        m_again = true;
        return;
    }
    _start_ask();
}

void DesktopPictureCache::_start_ask()
{
    m_running = true;
    m_pool->start([this, ask = m_ask] {
        std::optional<QString> found;
        try {
            found = ask();
        } catch (const std::exception &error) {
            // A tool that cannot be asked means no picture.
            qCDebug(lcPictureCache) << "Desktop picture not read:" << error.what();
        } catch (...) {
            qCDebug(lcPictureCache) << "Desktop picture not read";
        }
        Q_EMIT _sig_answer(found.value_or(QString()), found.has_value());
    });
}

void DesktopPictureCache::_on_answer(const QString &path, bool found)
{
    m_running = false;
    ++m_answers;
    const std::optional<QString> answer = found ? std::optional<QString>(path) : std::nullopt;
    const bool changed = answer != m_picture;
    m_picture = answer;
    if (m_again) {
        m_again = false;
        _start_ask();
    }
    if (changed)
        Q_EMIT picture_changed();
    Q_EMIT answered();
}

void DesktopPictureCache::_watch_settings()
{
    if (!QDir(m_settings_folder).exists())
        return;
    m_watcher = new QFileSystemWatcher(this);
    // dconf writes a new file and renames it over the old one: the folder
    // hears of that where a watch of the file itself would be lost.
    m_watcher->addPath(m_settings_folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DesktopPictureCache::refresh);
}

} // namespace kestrune::platform::gnome

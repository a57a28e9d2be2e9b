#pragma once

// What the benchmarks that start the whole program share: a home of its
// own for each start (data, config, cache, runtime and a folder for the
// items' targets) with the environment that points the program at it, and
// a reader of the private X server's root window.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHashFunctions>
#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kestrune::bench {

// The benchmark's own environment, on the private X server `display`; it
// names the session's own bus too, which test::X11Session put in this
// process's environment, so no start of the program starts a bus of its own.
inline QProcessEnvironment display_environment(const QByteArray &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    return env;
}

// The folders of one start of the program, gone with the object.
class ProgramFolders
{
public:
    ProgramFolders()
    {
        for (const char *sub : {"data", "config", "cache", "runtime", "files"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        // The single-instance channel wants a runtime folder only its owner reads.
        QFile::setPermissions(path("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(path("data")).mkpath(QStringLiteral("Kestrune"));
    }
    ProgramFolders(const ProgramFolders &) = delete;
    ProgramFolders &operator=(const ProgramFolders &) = delete;

    QString root() const { return m_dir.path(); }
    QString path(const char *sub) const { return m_dir.filePath(QString::fromLatin1(sub)); }
    QString database_path() const { return path("data") + QStringLiteral("/Kestrune/kestrune.db"); }

    QProcessEnvironment environment(const QByteArray &display) const
    {
        QProcessEnvironment env = display_environment(display);
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        return env;
    }

private:
    QTemporaryDir m_dir;
};

// Reads the root window, or a rectangle of it, back from the X server.
class ScreenReader
{
public:
    explicit ScreenReader(const QByteArray &display)
        : m_connection(xcb_connect(display.constData(), nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_size = QSize(screen->width_in_pixels, screen->height_in_pixels);
    }
    ~ScreenReader() { xcb_disconnect(m_connection); }
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }

    // A digest of the whole screen, or of `rect`; 0 when it could not be read.
    size_t digest() { return digest(QRect(QPoint(0, 0), m_size)); }
    size_t digest(const QRect &rect)
    {
        xcb_get_image_reply_t *reply = read(rect);
        if (!reply)
            return 0;
        const auto *data = reinterpret_cast<const char *>(xcb_get_image_data(reply));
        const size_t hash = qHashBits(data, size_t(xcb_get_image_data_length(reply)));
        std::free(reply);
        return hash;
    }

    // The whole screen as a picture (a 24 or 32 bit deep root, as Xvfb's is).
    QImage image()
    {
        xcb_get_image_reply_t *reply = read(QRect(QPoint(0, 0), m_size));
        if (!reply)
            return {};
        QImage picture(m_size, QImage::Format_RGB32);
        if (size_t(xcb_get_image_data_length(reply)) == size_t(picture.sizeInBytes()))
            std::memcpy(picture.bits(), xcb_get_image_data(reply), size_t(picture.sizeInBytes()));
        else
            picture = QImage();
        std::free(reply);
        return picture;
    }

private:
    xcb_get_image_reply_t *read(const QRect &rect)
    {
        return xcb_get_image_reply(m_connection,
                                   xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(rect.x()),
                                                 int16_t(rect.y()), uint16_t(rect.width()),
                                                 uint16_t(rect.height()), ~0u),
                                   nullptr);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    QSize m_size;
};

} // namespace kestrune::bench

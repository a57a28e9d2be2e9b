#pragma once

// A small world for the workspace editor's tests: real picture files in a
// temporary folder, listed as the program's built-in pictures for the life
// of the fixture, so the grid shows exactly these.

#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

namespace kestrune::test {

// Runs posted events until `done` holds; false after five seconds.
template <typename Pred>
bool wait_for(Pred done)
{
    QElapsedTimer timer;
    timer.start();
    // Wakes the wait now and then so that a result that never comes ends it.
    QTimer tick;
    tick.start(50);
    while (!done()) {
        if (timer.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class WsEditorWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = ui::_set_built_in_wallpaper_source([this] { return m_pictures; });
    }
    void TearDown() override { ui::_set_built_in_wallpaper_source(m_previous); }

    // A picture file of one colour, `w` x `h`.
    QString picture(const QString &name, const QColor &colour = QColor("#3366AA"), int w = 320, int h = 180)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QDir(m_dir.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    // `count` pictures listed as built-in ones, titled "Picture <i>".
    void list_pictures(int count)
    {
        for (int i = 0; i < count; ++i)
            m_pictures.append({QStringLiteral("Picture %1").arg(i),
                               picture(QStringLiteral("kestrune_pic_%1.png").arg(i),
                                       QColor::fromHsv((i * 37) % 360, 160, 200))});
    }

    QString dir() const { return m_dir.path(); }

    QTemporaryDir m_dir;
    QList<ui::BuiltInWallpaper> m_pictures;
    ui::BuiltInWallpaperSource m_previous;
};

} // namespace kestrune::test

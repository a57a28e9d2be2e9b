#pragma once

// Pictures of widgets for people to look at: written only when
// KESTRUNE_SHOT_DIR names a folder, so a normal test run leaves nothing.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>

namespace kestrune::test {

// Saves `image` as <KESTRUNE_SHOT_DIR>/<name>.png; nothing without the folder.
inline void save_shot(const QImage &image, const QString &name)
{
    const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace kestrune::test

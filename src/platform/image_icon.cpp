/*
 * Makes QIcons from images in memory and from image files. An image gets an engine that keeps it
 * at full size and scales it down for each request, never up, and ignores mode and state, so a
 * disabled icon looks like a normal one. Files are left to Qt's own loading.
 */
#include "platform/image_icon.h"

#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace kestrune::platform {

namespace {

class ImageIconEngine final : public QIconEngine
{
public:
    explicit ImageIconEngine(QImage image)
        : m_image(std::move(image))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize size = actualSize(rect.size(), mode, state);
        // A 100x50 image painted into a 40x40 rectangle at the origin becomes 40x20 with its top
        // at 10.
        QRect target(QPoint(), size);
        target.moveCenter(rect.center());
        painter->drawImage(target, m_image);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QSize own = m_image.size();
        // An image that fits keeps its own size: 16x16 asked for at 48x48 stays 16x16.
        if (own.width() <= size.width() && own.height() <= size.height())
            return own;
        return own.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize wanted = actualSize(size, mode, state);
        if (wanted == m_image.size())
            return QPixmap::fromImage(m_image);
        return QPixmap::fromImage(m_image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_image.size()}; }
    QString key() const override { return QStringLiteral("kestrune_image"); }
    // QImage shares its pixels implicitly, so a clone does not duplicate them.
    QIconEngine *clone() const override { return new ImageIconEngine(m_image); }
    bool isNull() override { return m_image.isNull(); }

private:
    QImage m_image;
};

} // namespace

QIcon icon_from_image(const QImage &image)
{
    if (image.isNull())
        return {};
    // The icon takes ownership of the engine and deletes it.
    return QIcon(new ImageIconEngine(image));
}

std::optional<QIcon> icon_file(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // A file that exists can still yield a null icon; the caller gets nothing then, as for a
    // missing file.
    const QIcon icon(path);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

} // namespace kestrune::platform

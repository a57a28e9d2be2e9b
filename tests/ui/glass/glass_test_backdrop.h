#pragma once

// A backdrop with fixed body and deep images, built from one gradient, so
// the painters' tests and reference pictures do not depend on how a real
// backdrop recolours what lies behind it.

#include "ui/glass/glass_backdrop.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>

#include <utility>

namespace kestrune::test {

inline QImage glass_gradient(QSize size, const QColor &from, const QColor &to)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, from);
    gradient.setColorAt(1.0, to);
    painter.fillRect(image.rect(), gradient);
    return image;
}

class FixedBackdrop final : public ui::Backdrop
{
public:
    // `surface` is the painted surface's logical size (the deep image's);
    // the body is a small image, as real backdrops hand over.
    explicit FixedBackdrop(QSize surface, const QColor &from = QColor(40, 90, 170), const QColor &to = QColor(230, 150, 90))
        : Backdrop(glass_gradient(surface, from, to)),
          m_body(glass_gradient(QSize(24, 16), from.lighter(130), to.lighter(130))),
          m_deep(glass_gradient(surface, from.darker(300), to.darker(300)))
    {
    }

    std::pair<QImage, double> body(const QRectF &) const override { return {m_body, 0.5}; }
    bool is_light(const QRectF &) const override { return false; }
    QImage deep() const override { return m_deep; }

private:
    QImage m_body;
    QImage m_deep;
};

} // namespace kestrune::test

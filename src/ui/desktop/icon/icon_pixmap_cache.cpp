#include "ui/desktop/icon/icon_pixmap_cache.h"

#include "base/textnum.h"

#include <QImage>
#include <QList>
#include <QPainter>

#include <cstring>

namespace kestrune::ui::desktop {

size_t IconCacheKeyHash::operator()(const IconCacheKey &key) const noexcept
{
    return qHashMulti(0, key.item_type, key.target, key.vf_name, key.missing);
}

IconPixmapCache::IconPixmapCache(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

QPixmap IconPixmapCache::find(const IconCacheKey &key) const
{
    const auto found = m_index.find(key);
    return found == m_index.end() ? QPixmap() : found->second->second;
}

bool IconPixmapCache::contains(const IconCacheKey &key) const
{
    return m_index.count(key) != 0;
}

void IconPixmapCache::insert(const IconCacheKey &key, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    if (const auto found = m_index.find(key); found != m_index.end()) {
        found->second->second = pixmap;
        return;
    }
    m_order.emplace_back(key, pixmap);
    m_index.emplace(key, std::prev(m_order.end()));
    while (int(m_index.size()) > m_capacity) {
        m_index.erase(m_order.front().first);
        m_order.pop_front();
    }
}

namespace {

bool same_pixels(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.format() == b.format() && a.devicePixelRatio() == b.devicePixelRatio()
           && a.sizeInBytes() == b.sizeInBytes()
           && std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

} // namespace

QPixmap IconPixmapCache::shared(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    const QImage image = pixmap.toImage();
    const size_t digest =
        qHashMulti(qHashBits(image.constBits(), size_t(image.sizeInBytes())), image.width(), image.height());
    const auto [first, last] = m_distinct.equal_range(digest);
    for (auto held = first; held != last; ++held) {
        if (same_pixels(held->second.toImage(), image))
            return held->second;
    }
    // Bounded: past the bound the table starts afresh; icons keep the
    // images they took, only later ones stop sharing with them.
    if (int(m_distinct.size()) >= m_capacity)
        m_distinct.clear();
    m_distinct.emplace(digest, pixmap);
    return pixmap;
}

void IconPixmapCache::remove(const IconCacheKey &key)
{
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return;
    m_order.erase(found->second);
    m_index.erase(found);
}

void IconPixmapCache::clear()
{
    m_index.clear();
    m_order.clear();
    m_distinct.clear();
}

QList<IconCacheKey> IconPixmapCache::keys() const
{
    QList<IconCacheKey> keys;
    keys.reserve(int(m_order.size()));
    for (const Entry &entry : m_order)
        keys << entry.first;
    return keys;
}

QPixmap CaptionPictures::find(const CaptionPictureKey &key) const
{
    for (const Slot &slot : m_slots) {
        if (!slot.pixmap.isNull() && slot.key == key)
            return slot.pixmap;
    }
    return QPixmap();
}

void CaptionPictures::insert(const CaptionPictureKey &key, const QPixmap &pixmap)
{
    for (Slot &slot : m_slots) {
        if (slot.key == key) {
            slot.pixmap = pixmap;
            return;
        }
    }
    m_slots[m_next] = Slot{key, pixmap};
    m_next = (m_next + 1) % int(m_slots.size());
}

void CaptionPictures::clear()
{
    m_slots = {};
    m_next = 0;
}

int CaptionPictures::size() const
{
    int count = 0;
    for (const Slot &slot : m_slots)
        count += slot.pixmap.isNull() ? 0 : 1;
    return count;
}

QPixmap dim_pixmap(const QPixmap &pix, qreal opacity)
{
    if (pix.isNull())
        return pix;
    QPixmap dimmed(pix.size());
    dimmed.setDevicePixelRatio(pix.devicePixelRatio());
    dimmed.fill(Qt::transparent);
    QPainter painter(&dimmed);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, pix);
    return dimmed;
}

bool _needs_fit(const QPixmap &pm, int size)
{
    // Fractional sizes from odd ratios (87 px at 2.0 is 43.5) round half to
    // even, so they count as already fitting.
    const QSizeF logical = pm.deviceIndependentSize();
    return textnum::round_half_even_to_int(logical.width()) != size
           || textnum::round_half_even_to_int(logical.height()) != size;
}

QPixmap _fit_icon(const QPixmap &pm, int size)
{
    // A ratio below 1 would shrink the image below its logical size.
    const qreal ratio = qMax(1.0, pm.devicePixelRatio());
    const int edge = int(textnum::round_half_even_to_int(size * ratio));
    QPixmap fitted = pm.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

} // namespace kestrune::ui::desktop

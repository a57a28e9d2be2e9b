/*
 * Keeps icon pictures in two linked indexes: an item's key leads to a picture key, and that key
 * leads to the pixmap, so find() takes two lookups. Each index pairs a std::list, which holds the
 * age order, with a hash map of iterators into it; list iterators stay valid while other entries
 * come and go. Pictures with equal pixels share one pixmap, which store() obtains from shared(),
 * counts with hold() and releases with let_go(). m_bytes must follow these steps exactly, since
 * eviction relies on it. The rest holds an icon's caption pictures in two slots and dims or scales
 * pixmaps.
 */
#include "ui/desktop/icon/icon_pixmap_cache.h"

#include "base/textnum.h"

#include <QImage>
#include <QList>
#include <QPainter>

#include <cstring>
#include <utility>

namespace kestrune::ui::desktop {

size_t IconCacheKeyHash::operator()(const IconCacheKey &key) const noexcept
{
    return qHashMulti(0, key.item_type, key.target, key.vf_name, key.missing);
}

size_t IconPictureKeyHash::operator()(const IconPictureKey &key) const noexcept
{
    return qHashMulti(0, quint8(key.source.kind), key.source.name, key.dimmed, key.size, key.ratio);
}

namespace {

bool same_pixels(const QImage &a, const QImage &b)
{
    // The pixel ratio counts too: the same pixels at 1.0 and 2.0 have different logical sizes and
    // must not be merged. Sizes are compared before memcmp so that it reads within both buffers.
    return a.size() == b.size() && a.format() == b.format() && a.devicePixelRatio() == b.devicePixelRatio()
           && a.sizeInBytes() == b.sizeInBytes()
           && std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

size_t pixel_digest(const QImage &image)
{
    return qHashMulti(qHashBits(image.constBits(), size_t(image.sizeInBytes())), image.width(), image.height());
}

qsizetype pixmap_bytes(const QPixmap &pixmap)
{
    // An 88 x 88 pixmap at depth 32 costs 88 * 88 * 32 / 8 = 30976 bytes. The cast comes first so
    // that the product is not computed in int.
    return qsizetype(pixmap.width()) * pixmap.height() * qMax(1, pixmap.depth()) / 8;
}

// What a picture's entry costs beside its pixels: its key and its nodes.
qsizetype entry_bytes(const IconPictureKey &key)
{
    return key.source.name.size() * qsizetype(sizeof(QChar)) + 96;
}

} // namespace

IconPixmapCache::IconPixmapCache(int capacity, qsizetype byte_bound)
    : m_capacity(qMax(1, capacity))
    , m_byte_bound(qMax<qsizetype>(1, byte_bound))
{
}

// ---- what an item shows ------------------------------------------------------

QPixmap IconPixmapCache::find(const IconCacheKey &key) const
{
    const std::optional<IconPictureKey> picture_key = picture_key_of(key);
    // The item key can outlive its picture, which leaves by the byte bound; the result is then
    // null although contains() is still true.
    return picture_key ? picture(*picture_key) : QPixmap();
}

bool IconPixmapCache::contains(const IconCacheKey &key) const
{
    return m_index.count(key) != 0;
}

std::optional<IconPictureKey> IconPixmapCache::picture_key_of(const IconCacheKey &key) const
{
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return std::nullopt;
    return found->second->second;
}

void IconPixmapCache::remember(const IconCacheKey &key, const IconPictureKey &picture)
{
    if (const auto found = m_index.find(key); found != m_index.end()) {
        found->second->second = picture;
        return;
    }
    m_order.emplace_back(key, picture);
    m_index.emplace(key, std::prev(m_order.end()));
    // With a capacity of 2, remembering A, B, A, C drops A, because the second A kept its place.
    // The capacity is at least 1, so the key just added stays.
    while (int(m_index.size()) > m_capacity) {
        // The map entry goes first, as its key is read from the list node that pop_front()
        // destroys.
        m_index.erase(m_order.front().first);
        m_order.pop_front();
    }
}

void IconPixmapCache::remove(const IconCacheKey &key)
{
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return;
    m_order.erase(found->second);
    m_index.erase(found);
}

QList<IconCacheKey> IconPixmapCache::keys() const
{
    QList<IconCacheKey> keys;
    keys.reserve(int(m_order.size()));
    for (const Entry &entry : m_order)
        keys << entry.first;
    return keys;
}

// ---- pictures by source --------------------------------------------------------

QPixmap IconPixmapCache::picture(const IconPictureKey &key) const
{
    const auto found = m_picture_index.find(key);
    return found == m_picture_index.end() ? QPixmap() : found->second->second;
}

QPixmap IconPixmapCache::store(const IconPictureKey &key, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    const QPixmap held = shared(pixmap);
    // The new pixmap is held before the old one is let go. If both are the same, the count goes 1,
    // 2, 1; the other order would reach 0 and drop the pixmap from m_distinct while it is still in
    // use.
    hold(held);
    if (const auto found = m_picture_index.find(key); found != m_picture_index.end()) {
        let_go(std::exchange(found->second->second, held));
    } else {
        m_pictures.emplace_back(key, held);
        m_picture_index.emplace(key, std::prev(m_pictures.end()));
        // Only a new key adds its own cost; a replaced picture keeps its entry.
        m_bytes += entry_bytes(key);
    }
    evict_past_bound();
    return held;
}

void IconPixmapCache::replace(const IconPictureKey &key, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    // The same picture again (every icon of a site hears of its favicon)
    // changes nothing and repaints nothing.
    if (const QPixmap current = picture(key);
        !current.isNull() && (current.cacheKey() == pixmap.cacheKey() || same_pixels(current.toImage(), pixmap.toImage())))
        return;
    // Item keys need no update, since they name the picture key and find the new pixmap through
    // it. With no picture held yet, this stores the first one and the listener is still told.
    const QPixmap held = store(key, pixmap);
    if (m_replaced)
        m_replaced(key, held);
}

QList<IconPictureKey> IconPixmapCache::picture_keys() const
{
    QList<IconPictureKey> keys;
    keys.reserve(int(m_pictures.size()));
    for (const Picture &entry : m_pictures)
        keys << entry.first;
    return keys;
}

void IconPixmapCache::evict_past_bound()
{
    // The newest picture stays whatever it costs: it was asked for now.
    while (m_bytes > m_byte_bound && m_pictures.size() > 1) {
        const Picture &oldest = m_pictures.front();
        m_bytes -= entry_bytes(oldest.first);
        let_go(oldest.second);
        m_picture_index.erase(oldest.first);
        m_pictures.pop_front();
    }
}

void IconPixmapCache::hold(const QPixmap &pixmap)
{
    // Bytes are counted for the first holder only, so ten keys showing one pixmap pay for its
    // pixels once.
    if (m_holders[pixmap.cacheKey()]++ == 0)
        m_bytes += pixmap_bytes(pixmap);
}

void IconPixmapCache::let_go(const QPixmap &pixmap)
{
    const auto found = m_holders.find(pixmap.cacheKey());
    if (found == m_holders.end() || --found->second > 0)
        return;
    m_holders.erase(found);
    m_bytes -= pixmap_bytes(pixmap);
    // Nothing holds these pixels any more: later pictures do not share them.
    const auto [first, last] = m_distinct.equal_range(pixel_digest(pixmap.toImage()));
    for (auto held = first; held != last; ++held) {
        // Several images may have this digest, so the cache key picks the entry to erase.
        if (held->second.cacheKey() == pixmap.cacheKey()) {
            m_distinct.erase(held);
            break;
        }
    }
}

QPixmap IconPixmapCache::shared(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    const size_t digest = pixel_digest(image);
    const auto [first, last] = m_distinct.equal_range(digest);
    for (auto held = first; held != last; ++held) {
        // An equal digest is only a hint; the pixels decide.
        if (held->second.cacheKey() == pixmap.cacheKey() || same_pixels(held->second.toImage(), image))
            return held->second;
    }
    // The entry has no holder yet. The caller must follow with hold(), or let_go() would never
    // remove it.
    m_distinct.emplace(digest, pixmap);
    return pixmap;
}

void IconPixmapCache::clear()
{
    m_index.clear();
    m_order.clear();
    m_picture_index.clear();
    m_pictures.clear();
    m_holders.clear();
    m_distinct.clear();
    m_bytes = 0;
}

QPixmap CaptionPictures::find(const CaptionPictureKey &key) const
{
    for (const Slot &slot : m_slots) {
        // An unused slot has a default key that a lookup could equal, so null pixmaps are skipped.
        if (!slot.pixmap.isNull() && slot.key == key)
            return slot.pixmap;
    }
    return QPixmap();
}

void CaptionPictures::insert(const CaptionPictureKey &key, const QPixmap &pixmap)
{
    for (Slot &slot : m_slots) {
        // A known key is refreshed in place and m_next stays put, so the other look is not pushed
        // out.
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
    // The ratio is set before painting so that both pixmaps have the same logical size and the
    // copy fills the target pixel for pixel.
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
    // Both sides must match: 88 x 44 px at 2.0 is 44 x 22 and needs a fit for 44.
    return textnum::round_half_even_to_int(logical.width()) != size
           || textnum::round_half_even_to_int(logical.height()) != size;
}

QPixmap _fit_icon(const QPixmap &pm, int size)
{
    // A ratio below 1 would shrink the image below its logical size.
    const qreal ratio = qMax(1.0, pm.devicePixelRatio());
    // Size 44 at 2.0 gives an edge of 88 px; a 64 x 32 px source becomes 88 x 44.
    const int edge = int(textnum::round_half_even_to_int(size * ratio));
    QPixmap fitted = pm.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

} // namespace kestrune::ui::desktop

#pragma once

// The images of the desktop icons, shared by every icon of one canvas. An
// icon made or handed to another item asks here first; the cache spares
// asking the system for each image again. It is bounded first in, first out: when it grows past
// its bound the entry stored first goes, however recently it was read.

#include <QHashFunctions>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>

#include <list>
#include <unordered_map>

namespace kestrune::ui::desktop {

// Whether the pixmap's device-independent size, each side rounded half to
// even, differs from `size`.
bool _needs_fit(const QPixmap &pm, int size);
// The pixmap scaled smoothly, keeping its aspect, to fit `size` times its
// device pixel ratio (at least 1), with that ratio.
QPixmap _fit_icon(const QPixmap &pm, int size);

// What an icon's image depends on: the item type, the target, the name of a
// virtual folder (its image follows its name; empty for other types) and
// whether the target was missing (a missing target is drawn dimmed).
struct IconCacheKey
{
    QString item_type;
    QString target;
    QString vf_name;
    bool missing = false;

    bool operator==(const IconCacheKey &) const = default;
};

struct IconCacheKeyHash
{
    size_t operator()(const IconCacheKey &key) const noexcept;
};

class IconPixmapCache
{
public:
    static constexpr int DEFAULT_CAPACITY = 256;

    explicit IconPixmapCache(int capacity = DEFAULT_CAPACITY);

    // The stored image, or a null pixmap. A hit does not reorder.
    QPixmap find(const IconCacheKey &key) const;
    bool contains(const IconCacheKey &key) const;
    // Stores the image (a null one is never stored); replacing an entry
    // keeps its place. Past the bound the first stored entry goes.
    void insert(const IconCacheKey &key, const QPixmap &pixmap);
    void remove(const IconCacheKey &key);
    void clear();

    int size() const { return int(m_index.size()); }
    int capacity() const { return m_capacity; }
    // The keys, first stored first.
    QList<IconCacheKey> keys() const;

    // A pixmap with the same pixels as `pixmap` that an earlier image of this
    // cache holds, else `pixmap` itself (remembered for the next ones). Most
    // files of one kind show the very same image: sharing it keeps one copy
    // for a thousand icons instead of one each. The table of distinct images
    // is bounded like the cache.
    QPixmap shared(const QPixmap &pixmap);
    int distinct_images() const { return int(m_distinct.size()); }

private:
    using Entry = std::pair<IconCacheKey, QPixmap>;
    int m_capacity;
    std::list<Entry> m_order;
    std::unordered_map<IconCacheKey, std::list<Entry>::iterator, IconCacheKeyHash> m_index;
    // Digest of the pixels -> the images with that digest.
    std::unordered_multimap<size_t, QPixmap> m_distinct;
};

// What one icon's caption picture depends on: its text, its look ("plain"
// or "selected"), its size, the pixel ratio and whether it is enabled.
struct CaptionPictureKey
{
    QString text;
    QString look;
    QSize size;
    qreal ratio = 1.0;
    bool enabled = true;

    bool operator==(const CaptionPictureKey &) const = default;
};

// The caption pictures of one icon: the two most recent looks, so that
// selecting and deselecting back and forth draws each look once.
class CaptionPictures
{
public:
    // The stored picture, or a null pixmap.
    QPixmap find(const CaptionPictureKey &key) const;
    // Stores the picture in place of the older of the two.
    void insert(const CaptionPictureKey &key, const QPixmap &pixmap);
    void clear();
    int size() const;

private:
    struct Slot
    {
        CaptionPictureKey key;
        QPixmap pixmap;
    };
    std::array<Slot, 2> m_slots;
    // The slot the next insert overwrites.
    int m_next = 0;
};

// A copy of `pix` drawn at `opacity` on a transparent pixmap of the same
// size and device pixel ratio (how a missing target's image is shown). A
// null pixmap comes back unchanged.
QPixmap dim_pixmap(const QPixmap &pix, qreal opacity);

} // namespace kestrune::ui::desktop

#pragma once

// The pictures of the desktop icons, shared by every icon of one canvas.
//
// A picture is kept once per source: the icon a file type shows, a file's
// or a program's own icon, a site's tile, a stock picture; with its size,
// pixel ratio and whether it is dimmed. A thousand text files thus show one
// picture, and every icon holds the same implicitly shared QPixmap. The
// pictures are bounded by their bytes, first in, first out.
//
// An item finds its source through its own key (type, target, folder name,
// missing) in a small index, so that a reload or a switch does not ask the
// system again what a target is; the index is bounded by its count, first
// in, first out as well, a hit not reordering it.
//
// A source whose picture changes (a site's favicon arrives) has its
// picture replaced; the listener (the canvas) repaints the icons that show
// it.

#include <QHashFunctions>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>

namespace kestrune::ui::desktop {

// Whether the pixmap's device-independent size, each side rounded half to
// even, differs from `size`.
bool _needs_fit(const QPixmap &pm, int size);
// The pixmap scaled smoothly, keeping its aspect, to fit `size` times its
// device pixel ratio (at least 1), with that ratio.
QPixmap _fit_icon(const QPixmap &pm, int size);

// What an item's image depends on: the item type, the target, the name of a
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

// Where a picture comes from.
struct IconSource
{
    enum class Kind : quint8 {
        // The icon of a file type (the platform's type key): every file of
        // the type shows it.
        TypeIcon,
        // A file's or folder's own icon, by its path.
        FileIcon,
        // A program's own icon, by its target.
        ProgramIcon,
        // A site's tile, by its domain (the fallback tile until the favicon
        // is stored).
        Thumbnail,
        // A picture of the system's own: the desktop, the generic folder.
        Stock,
    };
    Kind kind = Kind::Stock;
    QString name;

    bool operator==(const IconSource &) const = default;
};

// One picture: its source, dimmed or not, at a size and pixel ratio.
struct IconPictureKey
{
    IconSource source;
    bool dimmed = false;
    int size = 0;
    qreal ratio = 1.0;

    bool operator==(const IconPictureKey &) const = default;
};

struct IconPictureKeyHash
{
    size_t operator()(const IconPictureKey &key) const noexcept;
};

class IconPixmapCache
{
public:
    // Item keys remembered with their source.
    static constexpr int DEFAULT_CAPACITY = 256;
    // Room for several hundred distinct 44 px pictures at a ratio of 2.
    static constexpr qsizetype DEFAULT_BYTE_BOUND = 8 * 1024 * 1024;

    using ReplacedListener = std::function<void(const IconPictureKey &key, const QPixmap &pixmap)>;

    explicit IconPixmapCache(int capacity = DEFAULT_CAPACITY, qsizetype byte_bound = DEFAULT_BYTE_BOUND);

    // ---- what an item shows ------------------------------------------------
    // The picture the item's key was last served, or a null pixmap (also
    // when the picture has since left). A hit does not reorder.
    QPixmap find(const IconCacheKey &key) const;
    bool contains(const IconCacheKey &key) const;
    std::optional<IconPictureKey> picture_key_of(const IconCacheKey &key) const;
    // Remembers that the item's key shows `picture`; remembering a key again
    // keeps its place. Past the bound the key remembered first goes.
    void remember(const IconCacheKey &key, const IconPictureKey &picture);
    void remove(const IconCacheKey &key);
    int size() const { return int(m_index.size()); }
    int capacity() const { return m_capacity; }
    // The keys, first remembered first.
    QList<IconCacheKey> keys() const;

    // ---- pictures by source ------------------------------------------------
    QPixmap picture(const IconPictureKey &key) const;
    // Stores the picture (a null one is never stored) and gives back the one
    // held: one with the same pixels that an earlier picture holds, else
    // `pixmap` itself. Storing a key again keeps its place. Past the byte
    // bound the pictures stored first go; icons keep what they took.
    QPixmap store(const IconPictureKey &key, const QPixmap &pixmap);
    // Puts `pixmap` in place of the source's picture and tells the listener,
    // unless the picture held has those very pixels already.
    void replace(const IconPictureKey &key, const QPixmap &pixmap);
    void set_replaced_listener(ReplacedListener listener) { m_replaced = std::move(listener); }
    int pictures() const { return int(m_picture_index.size()); }
    QList<IconPictureKey> picture_keys() const;
    // The bytes of the distinct pixmaps held.
    qsizetype picture_bytes() const { return m_bytes; }
    qsizetype byte_bound() const { return m_byte_bound; }
    int distinct_images() const { return int(m_distinct.size()); }

    void clear();

private:
    using Entry = std::pair<IconCacheKey, IconPictureKey>;
    using Picture = std::pair<IconPictureKey, QPixmap>;
    // A pixmap with the same pixels that an earlier picture holds, else
    // `pixmap` itself (remembered for the next ones).
    QPixmap shared(const QPixmap &pixmap);
    void hold(const QPixmap &pixmap);
    void let_go(const QPixmap &pixmap);
    void evict_past_bound();

    int m_capacity;
    qsizetype m_byte_bound;
    std::list<Entry> m_order;
    std::unordered_map<IconCacheKey, std::list<Entry>::iterator, IconCacheKeyHash> m_index;
    std::list<Picture> m_pictures;
    std::unordered_map<IconPictureKey, std::list<Picture>::iterator, IconPictureKeyHash> m_picture_index;
    // How many pictures hold each distinct pixmap (by its cache key).
    std::unordered_map<qint64, int> m_holders;
    qsizetype m_bytes = 0;
    // Digest of the pixels -> the images with that digest.
    std::unordered_multimap<size_t, QPixmap> m_distinct;
    ReplacedListener m_replaced;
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

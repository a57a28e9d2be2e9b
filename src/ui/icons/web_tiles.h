#pragma once

// Web links drawn as square tiles of one look: a dark rounded square with a
// thin outline, and on it the site's favicon with a small globe badge, or,
// while no favicon is cached, a larger globe alone. Each tile is painted once
// per domain and size and then served from memory. GUI thread only.

#include <QtGlobal>

#include <functional>
#include <optional>

class QObject;
class QPixmap;
class QString;

namespace kestrune::ui {

// The favicon tile of the address's or domain's site; nothing when no
// favicon of it is cached or the tile cannot be made. A cached file that
// does not load is deleted, so that the next fetch replaces it.
std::optional<QPixmap> get_web_icon_pixmap(const QString &url_or_domain, int size = 44);

// Asks for the site's favicon without waiting (fetching it in the
// background when it is not cached) and hands its tile to `on_ready` on the
// GUI thread, after this call has returned. Nothing arrives once `context`
// (typically the widget that shows the tile) is gone, nor when no tile can
// be made.
void request_web_icon_pixmap(const QString &url_or_domain, int size, const QObject *context,
                             std::function<void(const QPixmap &tile)> on_ready);

// The globe tile of that size.
QPixmap create_fallback_web_pixmap(int size = 44);

// Forgets every painted tile; later calls paint them anew.
void clear_pixmap_cache();

} // namespace kestrune::ui

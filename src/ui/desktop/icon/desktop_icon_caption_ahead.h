#pragma once

// Captions laid out and drawn ahead of their icons' first paint, on a
// worker: shaping and drawing a screenful of new names took much of the
// first paint after a start or a switch. The GUI thread takes each result
// once it is there, and does the work itself when it is not.

#include "ui/desktop/icon/desktop_icon_caption.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QThreadPool;

namespace kestrune::ui::desktop {

// Lays out on `pool` the captions of `names` not kept yet, for icons about
// to be painted, and draws their plain pictures at pixel ratio `ratio`.
// `pool` is joined before the application goes. GUI thread.
void prelay_captions(QThreadPool &pool, const QStringList &names, qreal ratio);

// The caption laid out ahead for `name`, taken once. Any thread.
std::optional<IconCaption> take_prelaid_caption(const QString &name);

// The plain, enabled picture of caption `text` drawn ahead at `size` and
// `ratio`, taken once; nothing when none was drawn for exactly these.
std::optional<QImage> take_prelaid_caption_picture(const QString &text, const QSize &size, qreal ratio);

// The plain, enabled caption's picture as an icon draws it, on an image.
// Any thread.
QImage plain_caption_image(const QString &text, const QSize &size, qreal ratio);

// How many laid-out captions wait to be taken.
qsizetype _prelaid_caption_count();

} // namespace kestrune::ui::desktop

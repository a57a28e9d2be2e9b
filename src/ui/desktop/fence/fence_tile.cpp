// A fence's tile: one entry of the folder, its icon above a caption of at
// most two lines, with the hover box, the drop-slot box and the badge of a
// missing target. Everything is painted by the tile itself: a fence builds
// hundreds of tiles at once, and a child label or a style sheet on each
// costs more than the whole picture.

#include "ui/desktop/fence/fence_tile.h"

#include "ui/desktop/fence/fence.h"
#include "base/entry_guard.h"
#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/desktop/icon/caption_table.h"
#include "ui/desktop/fence/fence_caption.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/icons/web_tiles.h"

#include <QHash>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrune::ui::desktop {

namespace {

// The box the icon is centred in, the picture's side and the width the
// caption's lines are cut to.
constexpr int kIconBoxSide = 42;
constexpr int kIconSide = 40;
constexpr int kCaptionWidth = 76;
// The tile's margins around its column of icon and caption, and the gap
// between the two.
constexpr int kMargin = 4;
constexpr int kSpacing = 4;
constexpr int kCaptionTop = kMargin + kIconBoxSide + kSpacing;
constexpr qreal kMissingOpacity = 0.45;
constexpr qreal kBoxRadius = 7.0;
const QRectF kBadgeRect(56.0, 6.0, 15.0, 15.0);
const QColor kCaptionInk(0xF8, 0xFA, 0xFC);

// Left edge of an item of width `item` centred in a span of `span` px
// starting at `from`, rounding down as a box layout does.
int centred(int from, int span, int item)
{
    return from + (span - item) / 2;
}

// A name's caption as shown (cut into at most two lines) and the size of
// its text, kept by name for every tile: the caption's font is the same
// everywhere.
struct CaptionText
{
    QString text;
    QSize size;
    // Laid out on its first paint, for every tile of that name.
    std::shared_ptr<KeptCaption> kept;
};

const QFontMetrics &caption_metrics()
{
    // Made once and never destroyed: a font may not outlive the
    // application, and this one lives as long as the program.
    static const auto *metrics = new QFontMetrics(FenceItemTile::caption_font());
    return *metrics;
}

CaptionText caption_text_for(const QString &name)
{
    static CaptionTable<CaptionText> table;
    return table.entry_for(name, [](const QString &shown) {
        const QFontMetrics &metrics = caption_metrics();
        CaptionText made;
        made.text = format_desktop_label(shown, metrics, kCaptionWidth, 2);
        // Measured as a label measures its plain text, so the lines sit
        // where they always have.
        made.size = metrics.boundingRect(0, 0, 2000, 2000, Qt::TextExpandTabs, made.text).size();
        made.kept = std::make_shared<KeptCaption>();
        return made;
    });
}

// What Qt::convertFromPlainText(text, Qt::WhiteSpacePre) gives, without
// its character-by-character appends: every tile of every fence shown gets
// one, and a name or path is mostly characters that pass through as they
// are. Blanks become no-break spaces, a tab fills to the next multiple of
// eight columns (and then counts as a column of its own, as Qt counts
// it), the three markup characters are escaped, a single line
// break is a <br> and a run of them closes the paragraph.
QString tile_tip_markup(const QString &plain)
{
    QString rich;
    rich.reserve(plain.size() + plain.size() / 4 + 16);
    rich += QLatin1String("<p>");
    const qsizetype n = plain.size();
    const QChar *chars = plain.constData();
    qsizetype col = 0;
    qsizetype i = 0;
    while (i < n) {
        // The run of characters that pass through unchanged.
        qsizetype run = i;
        while (run < n) {
            const QChar c = chars[run];
            const char16_t u = c.unicode();
            if (u == u'\n' || u == u'<' || u == u'>' || u == u'&' || c.isSpace())
                break;
            ++run;
        }
        if (run > i) {
            rich.append(chars + i, run - i);
            col += run - i;
            i = run;
            continue;
        }
        const QChar c = chars[i];
        if (c == u'\n') {
            qsizetype breaks = 1;
            while (i + 1 < n && chars[i + 1] == u'\n') {
                ++i;
                ++breaks;
            }
            if (breaks == 1) {
                rich += QLatin1String("<br>\n");
            } else {
                rich += QLatin1String("</p>\n");
                while (--breaks > 1)
                    rich += QLatin1String("<br>\n");
                rich += QLatin1String("<p>");
            }
            col = 0;
        } else if (c == u'\t') {
            rich += QChar::Nbsp;
            ++col;
            while (col % 8) {
                rich += QChar::Nbsp;
                ++col;
            }
            // Qt counts the tab itself as one more column after the fill.
            ++col;
        } else {
            if (c.isSpace())
                rich += QChar::Nbsp;
            else if (c == u'<')
                rich += QLatin1String("&lt;");
            else if (c == u'>')
                rich += QLatin1String("&gt;");
            else
                rich += QLatin1String("&amp;");
            ++col;
        }
        ++i;
    }
    if (col != 0)
        rich += QLatin1String("</p>");
    return rich;
}

} // namespace

FenceItemTile::FenceItemTile(const core::FileRecord &file_record, platform::WindowsIntegration *win_integration,
                             QWidget *parent, qint64 folder_id)
    : QFrame(parent)
    , m_file_record(file_record)
    , m_folder_id(folder_id)
    , m_win(win_integration)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcFence(), "tile context menu", [this](const QPoint &pos) { _show_context_menu(pos); }));
    _read_record();
}

FenceItemTile::~FenceItemTile() = default;

QFont FenceItemTile::caption_font()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

void FenceItemTile::set_file_record(const core::FileRecord &file_record)
{
    const bool shown_same = file_record.filename == m_name && file_record.original_path == m_target_path
                            && file_record.extension == m_extension;
    m_file_record = file_record;
    if (!shown_same) {
        _read_record();
        update();
        return;
    }
    m_file_id = file_record.id.value_or(0);
    // The file may have gone or come back since the tile was made.
    const bool missing = m_is_web ? false : dialogs::_is_entry_missing(m_target_path);
    if (missing != m_is_missing) {
        m_is_missing = missing;
        _read_record();
        update();
    }
}

void FenceItemTile::_read_record()
{
    m_file_id = m_file_record.id.value_or(0);
    m_name = m_file_record.filename;
    m_target_path = m_file_record.original_path;
    m_extension = m_file_record.extension;
    m_is_web = dialogs::_is_web_url(m_target_path);
    // A web link is never missing, whatever the network does.
    m_is_missing = m_is_web ? false : dialogs::_is_entry_missing(m_target_path);
    m_web_domain = m_is_web ? core::extract_domain(m_target_path) : QString();

    // Tool tips guess rich text from their content; a name that looks like
    // markup, or holds runs of blanks, is shown as written.
    const QString tip = m_is_missing ? QStringLiteral("⚠ Not found on disk:\n") + m_target_path
                                     : m_name + QLatin1Char('\n') + m_target_path;
    setToolTip(tile_tip_markup(tip));
    // The caption is painted: assistive tools read the entry's name here.
    setAccessibleName(m_name);
    refresh_icon();
    _layout_caption();
}

void FenceItemTile::_layout_caption()
{
    const CaptionText caption = caption_text_for(m_name);
    m_caption = caption.text;
    m_kept_caption = caption.kept;
    const QSize text = caption.size;
    // The column of icon box and caption is centred in the tile, and each
    // of the two in the column: two roundings, kept as they were.
    const int inner = TILE_WIDTH - 2 * kMargin;
    const int column = std::min(inner, std::max(kIconBoxSide, text.width()));
    const int column_x = std::max(0, centred(0, TILE_WIDTH, column + 2 * kMargin)) + kMargin;
    const int caption_width = std::min(column, text.width());
    m_caption_rect = QRect(centred(column_x, column, caption_width), kCaptionTop, caption_width, text.height());
    m_icon_box_x = centred(column_x, column, kIconBoxSide);
    setFixedSize(TILE_WIDTH, std::max(MIN_TILE_HEIGHT, std::min(MAX_TILE_HEIGHT, 50 + text.height() + 8)));
}

QRect FenceItemTile::icon_rect() const
{
    const QRect box(m_icon_box_x, kMargin, kIconBoxSide, kIconBoxSide);
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_icon.deviceIndependentSize().toSize(), box);
}

void FenceItemTile::refresh_icon()
{
    QPixmap pixmap;
    if (m_is_web) {
        const std::optional<QPixmap> tile = get_web_icon_pixmap(m_target_path, kIconSide);
        if (tile && !tile->isNull()) {
            pixmap = *tile;
        } else {
            // Shown at once; the favicon replaces it when it has arrived.
            core::async_fetch_favicon(m_target_path);
            pixmap = create_fallback_web_pixmap(kIconSide);
        }
    } else {
        const QIcon icon = m_win ? m_win->get_icon_for_file(m_target_path) : QIcon();
        pixmap = icon.pixmap(kIconSide, kIconSide);
        if (m_is_missing)
            pixmap = dim_pixmap(pixmap, kMissingOpacity);
    }
    m_icon = pixmap;
    update(QRect(m_icon_box_x, kMargin, kIconBoxSide, kIconBoxSide));
}

void FenceItemTile::clear_pointer_state()
{
    m_is_hovered = false;
    m_reorder_hovered = false;
    m_press_pos.reset();
    setAttribute(Qt::WA_UnderMouse, false);
}

void FenceItemTile::set_reorder_hovered(bool hovered)
{
    if (hovered == m_reorder_hovered)
        return;
    m_reorder_hovered = hovered;
    update();
}

void FenceItemTile::enterEvent(QEnterEvent *event)
{
    m_is_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void FenceItemTile::leaveEvent(QEvent *event)
{
    m_is_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

QRectF FenceItemTile::hover_box_rect() const
{
    // Down to just below the caption, inside the tile.
    const qreal bottom = std::min(height() - 2, m_caption_rect.bottom() + 6);
    return QRectF(1.0, 1.0, width() - 2, std::max(40.0, bottom));
}

void FenceItemTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Bottom to top as the picture has always been stacked: box, badge,
    // icon (the badge shows through a dimmed icon), caption.
    _paint_box(painter);
    _paint_badge(painter);
    if (!m_icon.isNull()) {
        const QRect at = icon_rect();
        painter.drawPixmap(at.topLeft(), m_icon);
    }
    if (!m_caption.isEmpty()) {
        painter.setFont(caption_font());
        painter.setPen(kCaptionInk);
        m_kept_caption->draw(painter, m_caption_rect, m_caption,
                             m_caption.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

void FenceItemTile::_paint_box(QPainter &painter) const
{
    if (!m_reorder_hovered && !m_is_hovered)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The drop slot wins over a plain hover.
    if (m_reorder_hovered) {
        painter.setBrush(QColor(59, 130, 246, 72));
        painter.setPen(QPen(QColor(96, 165, 250, 230), 1.5));
    } else {
        painter.setBrush(QColor(255, 255, 255, 28));
        painter.setPen(QPen(QColor(147, 197, 253, 130), 1.0));
    }
    painter.drawRoundedRect(hover_box_rect(), kBoxRadius, kBoxRadius);
    painter.restore();
}

void FenceItemTile::_paint_badge(QPainter &painter) const
{
    if (!m_is_missing)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x64, 0x74, 0x8B));
    painter.setPen(QPen(QColor(0x0F, 0x17, 0x2A), 1.4));
    painter.drawEllipse(kBadgeRect);
    painter.setPen(QPen(QColor(0xF8, 0xFA, 0xFC), 1.0));
    QFont font(QStringLiteral("Segoe UI"), 8);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.drawText(kBadgeRect, Qt::AlignCenter, QStringLiteral("!"));
    painter.restore();
}

// ---- the kept caption ----------------------------------------------------------------

KeptCaption::KeptCaption() = default;

KeptCaption::~KeptCaption() = default;

bool KeptCaption::holds(const QPainter &painter, const QRect &box, const QString &text,
                        Qt::LayoutDirection direction) const
{
    return m_layout && m_text == text && m_box == box.size() && m_direction == direction &&
           m_dpi == painter.device()->logicalDpiY() && m_font == painter.font();
}

void KeptCaption::lay_out(const QPainter &painter, const QRect &box, const QString &text,
                          Qt::LayoutDirection direction)
{
    m_text = text;
    m_font = painter.font();
    m_dpi = painter.device()->logicalDpiY();
    m_box = box.size();
    m_direction = direction;
    m_line_at.clear();

    // What drawText lays out: line breaks as line separators, carriage
    // returns and (not expanded when centred) tabs as blanks.
    QString shown = text;
    for (QChar &c : shown) {
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r' || c == u'\t')
            c = u' ';
    }
    QTextOption option;
    option.setTextDirection(direction);
    // The lines are centred below, each on its own.
    option.setAlignment(Qt::AlignLeft);
    m_layout = std::make_unique<QTextLayout>(shown, m_font);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);

    // As drawText places them: one below the other a leading apart, each on
    // a whole pixel, no more than the box holds once it is full.
    const qreal leading = QFontMetricsF(m_font).leading();
    const QRectF area(QPointF(0, 0), QSizeF(m_box));
    qreal height = -leading;
    qreal width = 0;
    m_layout->beginLayout();
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(0x01000000);
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0., height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (height >= area.height())
            break;
    }
    m_layout->endLayout();

    const qreal top = (area.height() - height) / 2;
    m_clipped = !area.contains(QRectF((area.width() - width) / 2, top, width, height));
    for (int i = 0; i < m_layout->lineCount(); ++i)
        m_line_at << QPointF((area.width() - m_layout->lineAt(i).horizontalAdvance()) / 2, top);
}

void KeptCaption::draw(QPainter &painter, const QRect &box, const QString &text, Qt::LayoutDirection direction)
{
    if (text.isEmpty() || painter.pen().style() == Qt::NoPen)
        return;
    // A text of several length variants is drawText's own business.
    if (text.contains(QChar(u'\x9c'))) {
        const int forced = direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        painter.drawText(box, Qt::AlignCenter | Qt::TextExpandTabs | forced, text);
        return;
    }
    if (!holds(painter, box, text, direction))
        lay_out(painter, box, text, direction);
    const QRectF area(box);
    if (m_clipped) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    for (int i = 0; i < m_layout->lineCount(); ++i)
        m_layout->lineAt(i).draw(&painter, QPointF(area.x() + m_line_at.at(i).x(), area.y() + m_line_at.at(i).y()));
    if (m_clipped)
        painter.restore();
}

} // namespace kestrune::ui::desktop

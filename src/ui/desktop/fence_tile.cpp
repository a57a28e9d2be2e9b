// A fence's tile: one entry of the folder, its icon above a caption of at
// most two lines, with the hover box, the drop-slot box and the badge of a
// missing target painted over a transparent frame.

#include "ui/desktop/fence.h"

#include "core/entry_guard.h"
#include "core/web_favicon_worker.h"
#include "core/web_icons.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/desktop/fence_log.h"
#include "ui/desktop/icon_pixmap_cache.h"
#include "ui/dialogs/folder_window.h"
#include "ui/web_tiles.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

constexpr int kIconLabelSide = 42;
constexpr int kIconSide = 40;
constexpr int kCaptionWidth = 76;
constexpr qreal kMissingOpacity = 0.45;
constexpr qreal kBoxRadius = 7.0;
const QRectF kBadgeRect(56.0, 6.0, 15.0, 15.0);

QFont caption_font()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

FenceItemTile::FenceItemTile(const core::FileRecord &file_record, platform::WindowsIntegration *win_integration,
                             QWidget *parent, qint64 folder_id)
    : QFrame(parent)
    , m_file_record(file_record)
    , m_file_id(file_record.id.value_or(0))
    , m_folder_id(folder_id)
    , m_name(file_record.filename)
    , m_target_path(file_record.original_path)
    , m_extension(file_record.extension)
    , m_win(win_integration)
{
    m_is_web = dialogs::_is_web_url(m_target_path);
    // A web link is never missing, whatever the network does.
    m_is_missing = m_is_web ? false : dialogs::_is_entry_missing(m_target_path);
    if (m_is_web)
        m_web_domain = core::extract_domain(m_target_path);

    setFixedWidth(TILE_WIDTH);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcFence(), "tile context menu", [this](const QPoint &pos) { _show_context_menu(pos); }));
    _apply_tile_style();
    _init_ui();
}

FenceItemTile::~FenceItemTile() = default;

void FenceItemTile::_apply_tile_style()
{
    // The boxes are painted; the frame itself stays transparent. The
    // selector is the class's name as Qt spells a class in a namespace. The
    // two labels' rules ride in the same sheet: a fence builds hundreds of
    // tiles at once, and every sheet set on a widget is parsed for it alone.
    setStyleSheet(QStringLiteral("\n            kestrune--ui--desktop--FenceItemTile {\n"
                                 "                background-color: transparent;\n"
                                 "                border: none;\n"
                                 "                border-radius: 7px;\n"
                                 "            }\n"
                                 "            QLabel#fenceTileIcon { background: transparent; border: none; }\n"
                                 "            QLabel#fenceTileName { color: #F8FAFC; font-size: 11px;"
                                 " font-weight: 500; background: transparent; border: none; }\n            "));
}

void FenceItemTile::_init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // Made on the tile, so that the layout does not move them over to it.
    m_icon_label = new QLabel(this);
    m_icon_label->setObjectName(QStringLiteral("fenceTileIcon"));
    m_icon_label->setFixedSize(kIconLabelSide, kIconLabelSide);
    m_icon_label->setAlignment(Qt::AlignCenter);
    refresh_icon();
    layout->addWidget(m_icon_label, 0, Qt::AlignHCenter);

    const QFont font = caption_font();
    m_name_label = new QLabel(format_desktop_label(m_name, QFontMetrics(font), kCaptionWidth, 2), this);
    m_name_label->setObjectName(QStringLiteral("fenceTileName"));
    // An entry's name is the user's text, never markup.
    m_name_label->setTextFormat(Qt::PlainText);
    m_name_label->setFont(font);
    m_name_label->setAlignment(Qt::AlignCenter);
    m_name_label->setWordWrap(false);
    layout->addWidget(m_name_label, 0, Qt::AlignTop | Qt::AlignHCenter);

    // Tool tips guess rich text from their content; a name that looks like
    // markup, or holds runs of blanks, is shown as written.
    const QString tip = m_is_missing ? QStringLiteral("⚠ Not found on disk:\n") + m_target_path
                                     : m_name + QLatin1Char('\n') + m_target_path;
    const QString shown = Qt::convertFromPlainText(tip, Qt::WhiteSpacePre);
    setToolTip(shown);
    m_name_label->setToolTip(shown);

    const int caption_height = m_name_label->sizeHint().height();
    setFixedSize(TILE_WIDTH, std::max(MIN_TILE_HEIGHT, std::min(MAX_TILE_HEIGHT, 50 + caption_height + 8)));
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
    m_icon_label->setPixmap(pixmap);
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
    int provisional = height() - 2;
    if (m_name_label && m_name_label->geometry().bottom() > 0)
        provisional = m_name_label->geometry().bottom() + 6;
    const qreal bottom = std::min(height() - 2, provisional);
    return QRectF(1.0, 1.0, width() - 2, std::max(40.0, bottom));
}

void FenceItemTile::paintEvent(QPaintEvent *event)
{
    if (m_reorder_hovered || m_is_hovered) {
        QPainter painter(this);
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
    }
    QFrame::paintEvent(event);
    if (m_is_missing) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x64, 0x74, 0x8B));
        painter.setPen(QPen(QColor(0x0F, 0x17, 0x2A), 1.4));
        painter.drawEllipse(kBadgeRect);
        painter.setPen(QPen(QColor(0xF8, 0xFA, 0xFC), 1.0));
        QFont font(QStringLiteral("Segoe UI"), 8);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.drawText(kBadgeRect, Qt::AlignCenter, QStringLiteral("!"));
    }
}

} // namespace kestrune::ui::desktop

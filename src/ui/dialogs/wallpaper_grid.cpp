/*
 * Builds a scroll area with one card per built-in picture and lets clicks and arrow keys choose
 * among them. The builder lays the cards out row by row, asks a thumbnail loader for their
 * pictures and gives the key filter a pointer to the caller's card list, which must therefore stay
 * alive as long as the filter. The filter keeps no position of its own: at each key press it looks
 * for the active card, so an arrow moves on from the last choice only if the active marks have
 * been updated since.
 */
#include "ui/dialogs/wallpaper_grid.h"

#include "core/wallpaper_refs.h"
#include "ui/common.h"
#include "ui/dialogs/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper_caption.h"
#include "ui/dialogs/wallpaper_thumb_loader.h"
#include "ui/wallpaper_thumbs.h"

#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

QString picture_file_name(const QString &path)
{
    // The later of the two separators wins, so a path that mixes them still yields its last part.
    // With neither present both searches give -1, and the whole text is returned.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

bool _matches_selected_wallpaper(const QString &selected_type, const QString &selected_value,
                                 const QString &card_norm_path)
{
    if (selected_type != QLatin1StringView("IMAGE") || selected_value.isEmpty())
        return false;
    // The card's path arrives normalised, so only the chosen value is normalised here before the
    // two are compared.
    if (CompactWallpaperCard::normalised_path(selected_value) == card_norm_path)
        return true;
    // A value that yields no name must not match, or it would equal the empty file name of a path
    // ending in a separator.
    const QString name = core::extract_builtin_wallpaper_name(selected_value).toLower();
    return !name.isEmpty() && name == picture_file_name(card_norm_path).toLower();
}

int wallpaper_arrow_target(int key, int current, int count, int cols)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return -1;
    if (count <= 0)
        return -1;
    // With no active card, any arrow starts at the first one.
    if (current < 0)
        return 0;
    cols = std::max(1, cols);
    switch (key) {
    case Qt::Key_Right:
        return std::min(count - 1, current + 1);
    case Qt::Key_Left:
        return std::max(0, current - 1);
    case Qt::Key_Down:
        // The target is clamped, not refused: with 10 cards in 4 columns, Down from 7 gives min(9,
        // 11) = 9, the last card, although it lies in another column.
        return std::min(count - 1, current + cols);
    default:
        return std::max(0, current - cols);
    }
}

WallpaperArrowNavFilter::WallpaperArrowNavFilter(QScrollArea *scroll_area, const QList<CompactWallpaperCard *> *cards,
                                                 int cols, WallpaperSelectCallback on_select)
    : QObject(scroll_area)
    , m_scroll(scroll_area)
    , m_cards(cards)
    , m_cols(std::max(1, cols))
    , m_on_select(std::move(on_select))
{
    setObjectName(QStringLiteral("_arrow_nav_filter"));
}

bool WallpaperArrowNavFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_cards->isEmpty())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const int count = static_cast<int>(m_cards->size());
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (m_cards->at(i)->is_active()) {
            current = i;
            break;
        }
    }
    const int target = wallpaper_arrow_target(key, current, count, m_cols);
    if (target < 0)
        return false;
    // The callback may destroy the card, so the guarded pointer is tested again before scrolling
    // to it.
    const QPointer<CompactWallpaperCard> card = m_cards->at(target);
    if (m_on_select)
        m_on_select(card->file_path(), card->label_text());
    if (card)
        m_scroll->ensureWidgetVisible(card, 10, 10);
    // The key is consumed even when the target is the current card, as with Right on the last one,
    // so the scroll area does not also scroll by it.
    return true;
}

QScrollArea *_build_wallpaper_grid_scroll(QDialog *parent_dialog, QList<CompactWallpaperCard *> &cards_out,
                                          const QString &selected_type, const QString &selected_value,
                                          WallpaperSelectCallback on_select, int cols)
{
    cols = std::max(1, cols);
    auto *scroll = new QScrollArea(parent_dialog);
    scroll->setFixedHeight(176);
    scroll->verticalScrollBar()->setStyleSheet(FLUENT_SCROLLBAR_STYLESHEET);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; border: 1px solid rgba(255, 255, 255, 0.08); border-radius: 8px; }"));

    auto *container = new QWidget;
    container->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *grid = new QGridLayout(container);
    grid->setContentsMargins(6, 6, 8, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);

    auto *loader = new WallpaperThumbLoader(scroll);
    loader->setObjectName(QStringLiteral("_thumb_loader"));
    const QList<BuiltInWallpaper> pictures = built_in_wallpapers();
    int index = 0;
    for (const BuiltInWallpaper &picture : pictures) {
        const QString &path = picture.second;
        // The card starts without a parent; adding it to the grid makes it a child of the
        // container.
        auto *card = new CompactWallpaperCard(_clean_wallpaper_label(picture.first, picture_file_name(path)), path);
        card->set_active(_matches_selected_wallpaper(selected_type, selected_value, card->norm_path()));
        QObject::connect(card, &CompactWallpaperCard::clicked, card,
                         [on_select](const QString &file, const QString &label) {
                             if (on_select)
                                 on_select(file, label);
                         });
        // The filter uses list positions as grid positions, which agree only if the list was empty
        // on entry.
        cards_out.append(card);
        grid->addWidget(card, index / cols, index % cols);
        // The card is also the request's context, so a thumbnail finished after the card is gone
        // is dropped before the raw pointer is used.
        loader->request(path, CompactWallpaperCard::kThumbWidth, CompactWallpaperCard::kThumbHeight, card,
                        [card](const QPixmap &pixmap) { card->set_thumbnail(pixmap); });
        ++index;
    }
    // The first row below the cards takes the spare height and keeps them packed at the top: 10
    // cards in 4 columns fill rows 0 to 2, and (10 + 3) / 4 = 3.
    grid->setRowStretch((index + cols - 1) / cols, 1);
    scroll->setWidget(container);

    auto *filter = new WallpaperArrowNavFilter(scroll, &cards_out, cols, std::move(on_select));
    scroll->installEventFilter(filter);
    scroll->viewport()->installEventFilter(filter);
    return scroll;
}

} // namespace kestrune::ui::dialogs

/*
 * Lays out, fills and paints the boxes of file cards. A box hands its entries to a grid, and the
 * grid's owner calls show_area with the visible part, again and again until it answers true. That
 * call first frees the cards outside the part and then fills the empty cells, from the spare cards
 * before new ones. set_file prepares what a card's paint needs, so painting mostly copies. A
 * double-click travels from card to grid to box, which opens the entry's path.
 */
#include "ui/companion/companion_window_cards.h"

#include "base/entry_guard.h"
#include "platform/windows.h"
#include "ui/widgets/one_line_label.h"

#include <QDeadlineTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcCompanionCards, "kestrune.ui.companion")

constexpr int kCardPitch = kCompanionCardSize + kCompanionCardSpacing;
// The size asked of the icon. QIcon may return a smaller pixmap, which is why painting centres it
// in its part instead of placing it at a corner.
constexpr int kCardIconSize = 44;
// How a card draws its name: as a label draws plain text, centred and
// wrapped.
constexpr int kCardNameFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextForceLeftToRight;

QString fence_title(const core::VirtualFolder &folder, qsizetype count)
{
    const QString glyph = folder.folder_type == core::FolderType::SMART ? QStringLiteral("⭐") : QStringLiteral("📁");
    return QStringLiteral("%1 %2 (%3)").arg(glyph, folder.name).arg(count);
}

} // namespace

// Cells fill row by row from the left: with three columns, index 7 is row 2, column 1.
CompanionCardCell companion_card_cell(int index)
{
    return {index / kCompanionCardColumns, index % kCompanionCardColumns};
}

// Index 7 (row 2, column 1) stands at x 120, y 240, because a card and the gap after it take 120
// px.
QRect companion_card_rect(int index)
{
    const CompanionCardCell cell = companion_card_cell(index);
    return {cell.column * kCardPitch, cell.row * kCardPitch, kCompanionCardSize, kCompanionCardSize};
}

// The gap after the last column and row is taken off again. Seven cards need 3 columns and (7 + 2)
// / 3 = 3 rows, so 350 x 350; two cards need 230 x 110.
QSize companion_grid_size(int count)
{
    // Without this, a count of 0 would give a width of -10.
    if (count <= 0)
        return {0, 0};
    const int columns = std::min(count, kCompanionCardColumns);
    const int rows = (count + kCompanionCardColumns - 1) / kCompanionCardColumns;
    return {columns * kCardPitch - kCompanionCardSpacing, rows * kCardPitch - kCompanionCardSpacing};
}

// ---- DesktopFileCard ------------------------------------------------------

DesktopFileCard::DesktopFileCard(const core::FileRecord &file_record,
                                 std::shared_ptr<platform::WindowsIntegration> win, QWidget *parent,
                                 std::shared_ptr<CompanionCardLook> look)
    : QFrame(parent)
    , m_win(std::move(win))
    , m_look(look ? std::move(look) : std::make_shared<CompanionCardLook>())
{
    setFixedSize(kCompanionCardSize, kCompanionCardSize);
    // Enter, leave and moves over the icon change the look.
    setAttribute(Qt::WA_Hover);
    // A new card and a reused one are filled the same way. m_win is dereferenced there, so a card
    // can't be made with a null platform object.
    set_file(file_record);
}

// The order matters: the parts are worked out from the icon and the name, and the frame and name
// prepared below take their sizes from those parts.
void DesktopFileCard::set_file(const core::FileRecord &file_record)
{
    m_file = file_record;
    m_icon = m_win->get_icon_for_file(m_file.original_path).pixmap(kCardIconSize, kCardIconSize);
    m_parts = m_look->parts(m_icon, m_file.filename);
    // The first card to need the resting look has it rasterised here, in
    // the pass that makes the card, and not in its first paint: that comes
    // in a pass of its own, with the painting of all that is new on screen.
    // Its name is shaped here too, for the same reason.
    const qreal ratio = devicePixelRatioF();
    m_look->card_background(false, ratio);
    m_look->icon_frame_background(m_parts.icon_frame.size(), false, ratio);
    if (LaidOutText::lays_out(m_look->name_font(), layoutDirection(), kCardNameFlags, m_file.filename))
        m_name.prepare(m_look->name_font(), logicalDpiY(), m_parts.name.size(), kCardNameFlags, m_file.filename);
    // The name is painted, not held by a child label, so assistive tools get it from here.
    setAccessibleName(m_file.filename);
    update();
}

bool DesktopFileCard::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        follow_pointer(static_cast<QHoverEvent *>(event)->position(), true);
        break;
    case QEvent::HoverLeave:
        follow_pointer({}, false);
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

// `at` counts only while `inside` is true. A pointer over the icon lights both the card and the
// icon frame; elsewhere on the card it lights the card alone.
void DesktopFileCard::follow_pointer(const QPointF &at, bool inside)
{
    CompanionCardHover hover = CompanionCardHover::None;
    if (inside)
        hover = m_parts.icon_frame.contains(at.toPoint()) ? CompanionCardHover::CardAndIcon : CompanionCardHover::Card;
    // Hover moves arrive for every small step of the pointer; only a change of state is worth a
    // repaint.
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

// Paints from back to front: card, icon frame, icon, name. The clip is set only before the name,
// since an earlier one would cut off the pixmaps.
void DesktopFileCard::paintEvent(QPaintEvent *)
{
    core::guarded(lcCompanionCards(), "paint card", [&] {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        for (const QPixmap &layer : m_look->card_background(m_hover != CompanionCardHover::None, ratio))
            painter.drawPixmap(0, 0, layer);
        for (const QPixmap &layer : m_look->icon_frame_background(
                 m_parts.icon_frame.size(), m_hover == CompanionCardHover::CardAndIcon, ratio))
            painter.drawPixmap(m_parts.icon_frame.topLeft(), layer);
        style()->drawItemPixmap(&painter, m_parts.icon, Qt::AlignCenter, m_icon);
        // As a label draws plain text: centred, wrapped, cut to its box,
        // in the pen QStyle::drawItemText sets.
        painter.setClipRect(m_parts.name);
        painter.setFont(m_look->name_font());
        painter.setPen(QPen(m_look->name_palette().brush(QPalette::WindowText), painter.pen().widthF()));
        // The same flags and file name that set_file prepared the text with.
        m_name.draw(painter, m_parts.name, kCardNameFlags, m_file.filename);
    });
}

void DesktopFileCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    core::guarded(lcCompanionCards(), "card double-click", [&] {
        if (event->button() == Qt::LeftButton)
            Q_EMIT double_clicked(m_file);
    });
    // The base handler still runs on this card after the signal, so a directly connected slot must
    // not delete the card.
    QFrame::mouseDoubleClickEvent(event);
}

// ---- CompanionCardGrid ----------------------------------------------------

CompanionCardGrid::CompanionCardGrid(QList<core::FileRecord> files,
                                     std::shared_ptr<platform::WindowsIntegration> win,
                                     std::shared_ptr<CompanionCardLook> look, QWidget *parent)
    : QWidget(parent)
    , m_files(std::move(files))
    , m_win(std::move(win))
    , m_look(std::move(look))
{
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    setFixedSize(companion_grid_size(static_cast<int>(m_files.size())));
}

// Works in whole rows, whatever columns `area` covers. An area from y 250 to 549 touches rows 250
// / 120 = 2 to 549 / 120 = 4, so first is 6 and end is 15. Clipping to the grid keeps both rows
// within it.
bool CompanionCardGrid::show_area(const QRect &area, const QDeadlineTimer &deadline, int *placed)
{
    const QRect seen = area.intersected(rect());
    int first = 0;
    int end = 0;
    if (!seen.isEmpty()) {
        first = seen.top() / kCardPitch * kCompanionCardColumns;
        // The last row may be part full: with seven files, end is 7 and not 9.
        end = std::min<int>(static_cast<int>(m_files.size()), (seen.bottom() / kCardPitch + 1) * kCompanionCardColumns);
    }
    // A copy of the keys, because take_back removes from m_shown while the loop runs.
    const QList<int> shown = m_shown.keys();
    for (const int index : shown) {
        // Done before any cell is filled, so the cards freed here serve the new cells and no more
        // cards are built than were ever shown at once.
        if (index < first || index >= end)
            take_back(index);
    }
    for (int index = first; index < end; ++index) {
        // A call after a false answer passes over the cells already filled and goes on where the
        // last one stopped.
        if (m_shown.contains(index))
            continue;
        // Asked only when a cell lacks its card: a passed deadline places none, yet the answer is
        // still true if nothing is missing.
        if (deadline.hasExpired())
            return false;
        m_shown.insert(index, take_card(index));
        if (placed)
            ++*placed;
    }
    return true;
}

// The signal is connected only when a card is built. A reused card keeps its connection; a second
// one would report each double-click twice.
DesktopFileCard *CompanionCardGrid::take_card(int index)
{
    DesktopFileCard *card = nullptr;
    if (!m_spare.empty()) {
        card = m_spare.back();
        m_spare.pop_back();
        card->set_file(m_files.at(index));
    } else {
        card = new DesktopFileCard(m_files.at(index), m_win, this, m_look);
        connect(card, &DesktopFileCard::double_clicked, this, &CompanionCardGrid::card_double_clicked);
    }
    card->setGeometry(companion_card_rect(index));
    // Needed in both cases: take_back hid the reused card, and a child added to a visible parent
    // stays hidden until shown.
    card->show();
    return card;
}

// `index` must be a key of m_shown; for another, take() gives null. The card stays a child of the
// grid, which deletes it in the end.
void CompanionCardGrid::take_back(int index)
{
    DesktopFileCard *card = m_shown.take(index);
    card->hide();
    m_spare.push_back(card);
}

// Also null for an index out of range, or for a visible cell whose card the deadline has put off.
DesktopFileCard *CompanionCardGrid::card_at(int index) const
{
    return m_shown.value(index, nullptr);
}

// ---- DesktopFolderFence ---------------------------------------------------

DesktopFolderFence::DesktopFolderFence(const core::VirtualFolder &virtual_folder, QList<core::FileRecord> files,
                                       std::shared_ptr<platform::WindowsIntegration> win_integration, QWidget *parent,
                                       std::shared_ptr<CompanionCardLook> look)
    : BandPaintedFrame(parent)
    , m_folder(virtual_folder)
    , m_files(std::move(files))
    , m_win(std::move(win_integration))
{
    // Qt names a class inside a namespace with "--" in a type selector.
    setStyleSheet(QStringLiteral("kestrune--ui--DesktopFolderFence { background-color: rgba(18, 18, 26, 0.82); "
                                 "border: 1px solid rgba(255, 255, 255, 0.15); border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    // Measured from one layout of the title: each layout of its emoji
    // decodes the emoji's picture again.
    m_title = new OneLineLabel(fence_title(m_folder, m_files.size()), this);
    // A folder name with characters such as <b> is shown as typed, where a label's automatic
    // detection could read it as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: 600; color: #60A5FA; background: transparent; border: none;"));
    header->addWidget(m_title);
    header->addStretch();
    auto *reveal = new QPushButton(QStringLiteral("Reveal"), this);
    reveal->setStyleSheet(QStringLiteral(
        "font-size: 11px; padding: 3px 8px; background: rgba(255,255,255,0.08); border-radius: 4px;"));
    connect(reveal, &QPushButton::clicked, this,
            core::guard_entry(lcCompanionCards(), "reveal first entry", [this] { _reveal_first(); }));
    header->addWidget(reveal);
    layout->addLayout(header);

    if (m_files.isEmpty()) {
        layout->addWidget(build_empty_grid());
    } else {
        // The grid gets a copy of the list, not a move: _reveal_first and files() still read
        // m_files.
        m_grid = new CompanionCardGrid(m_files, m_win,
                                       look ? std::move(look) : std::make_shared<CompanionCardLook>(), this);
        connect(m_grid, &CompanionCardGrid::card_double_clicked, this,
                core::guard_entry(lcCompanionCards(), "open entry",
                                  [this](const core::FileRecord &file) { m_win->open_file(file.original_path); }));
        layout->addWidget(m_grid);
    }
    // Boxes of a row share the tallest one's height; the room left over
    // goes below the cards, so every box reads from its top.
    layout->addStretch();
}

// A label in a layout gives the box some height here; a card grid of no entries would be 0 x 0.
// m_grid stays null.
QWidget *DesktopFolderFence::build_empty_grid()
{
    auto *grid = new QWidget(this);
    grid->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *grid_layout = new QGridLayout(grid);
    grid_layout->setContentsMargins(0, 0, 0, 0);
    grid_layout->setSpacing(kCompanionCardSpacing);
    auto *empty = new QLabel(QStringLiteral("No files in this virtual folder"), grid);
    empty->setObjectName(QStringLiteral("CompanionEmptyFolder"));
    empty->setStyleSheet(QStringLiteral("color: #777788; font-style: italic; background: transparent; border: none;"));
    grid_layout->addWidget(empty, 0, 0);
    return grid;
}

// Takes the first entry in list order, wherever the box is scrolled. The button is there on an
// empty box too, and constFirst needs an entry, hence the test.
void DesktopFolderFence::_reveal_first()
{
    if (!m_files.isEmpty())
        m_win->reveal_in_explorer(m_files.constFirst().original_path);
}

} // namespace kestrune::ui

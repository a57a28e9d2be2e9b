#pragma once

// The boxes and cards of the companion window: a DesktopFolderFence shows
// one virtual folder, a DesktopFileCard one of its entries. A box of many
// entries would cost a widget and an icon look-up per entry, so the box's
// grid (CompanionCardGrid) only reserves the room of every cell and builds
// cards for the cells the window says are on screen, taking back the cards
// that scroll away for the next cells that come in. A card paints itself
// from its window's CompanionCardLook, so a full repaint of a row of boxes
// copies pixmaps instead of working out rounded outlines for every card.

#include "base/models.h"
// The one metatype declaration of FileRecord, which the signals carry.
#include "ui/dialogs/index/file_item_model.h"
#include "ui/companion/companion_card_look.h"
#include "ui/widgets/band_painted_frame.h"
#include "ui/widgets/laid_out_text.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class QDeadlineTimer;
class QLabel;
class QMouseEvent;
class QPaintEvent;

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui {

// Cards stand three to a row, 110 px square, 10 px apart.
inline constexpr int kCompanionCardSize = 110;
inline constexpr int kCompanionCardSpacing = 10;
inline constexpr int kCompanionCardColumns = 3;

struct CompanionCardCell
{
    int row = 0;
    int column = 0;
    friend bool operator==(const CompanionCardCell &, const CompanionCardCell &) = default;
};

// The cell of the entry at `index` in its box's grid.
CompanionCardCell companion_card_cell(int index);
// Where that card stands in the grid, in the grid's own coordinates.
QRect companion_card_rect(int index);
// The room a grid of `count` cards takes.
QSize companion_grid_size(int count);

class DesktopFileCard : public QFrame
{
    Q_OBJECT
public:
    // `look` is shared by the cards of one window; a card made without one
    // gets its own.
    DesktopFileCard(const core::FileRecord &file_record, std::shared_ptr<platform::WindowsIntegration> win,
                    QWidget *parent = nullptr, std::shared_ptr<CompanionCardLook> look = nullptr);

    // Shows another entry in this card, so a card that scrolled away can
    // serve the next cell.
    void set_file(const core::FileRecord &file_record);
    const core::FileRecord &file() const { return m_file; }
    // The name as the card draws it: plain text, never markup.
    const QString &shown_name() const { return m_file.filename; }
    // Where the icon and the name stand, as the card paints them.
    const CompanionCardParts &parts() const { return m_parts; }
    CompanionCardHover hover() const { return m_hover; }

Q_SIGNALS:
    // Declared for owners that want single clicks; nothing emits it yet.
    void clicked(const core::FileRecord &file);
    void double_clicked(const core::FileRecord &file);

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow_pointer(const QPointF &at, bool inside);

    core::FileRecord m_file;
    std::shared_ptr<platform::WindowsIntegration> m_win;
    std::shared_ptr<CompanionCardLook> m_look;
    QPixmap m_icon;
    CompanionCardParts m_parts;
    // The name, shaped once rather than at every paint.
    LaidOutText m_name;
    CompanionCardHover m_hover = CompanionCardHover::None;
};

class CompanionCardGrid : public QWidget
{
    Q_OBJECT
public:
    CompanionCardGrid(QList<core::FileRecord> files, std::shared_ptr<platform::WindowsIntegration> win,
                      std::shared_ptr<CompanionCardLook> look, QWidget *parent = nullptr);

    // Builds or reuses cards for the cells that meet `area` (grid
    // coordinates) and takes back every other card; an empty area takes
    // back all of them. Making a card costs its style sheets, so once
    // `deadline` has passed it stops after the next card and answers false:
    // the caller asks again on a later pass. `placed`, when given, grows by
    // the cards put in a cell.
    bool show_area(const QRect &area, const QDeadlineTimer &deadline, int *placed = nullptr);

    // The card that shows entry `index`, or none while it is off screen.
    DesktopFileCard *card_at(int index) const;
    // Every card made so far, shown or kept for reuse.
    int cards_built() const { return static_cast<int>(m_shown.size() + m_spare.size()); }

Q_SIGNALS:
    void card_double_clicked(const core::FileRecord &file);

private:
    DesktopFileCard *take_card(int index);
    void take_back(int index);

    QList<core::FileRecord> m_files;
    std::shared_ptr<platform::WindowsIntegration> m_win;
    std::shared_ptr<CompanionCardLook> m_look;
    QHash<int, DesktopFileCard *> m_shown;
    std::vector<DesktopFileCard *> m_spare;
};

class DesktopFolderFence : public BandPaintedFrame
{
    Q_OBJECT
public:
    // `look` is shared by the boxes of one window; a box made without one
    // gets its own.
    DesktopFolderFence(const core::VirtualFolder &virtual_folder, QList<core::FileRecord> files,
                       std::shared_ptr<platform::WindowsIntegration> win_integration, QWidget *parent = nullptr,
                       std::shared_ptr<CompanionCardLook> look = nullptr);

    const core::VirtualFolder &folder() const { return m_folder; }
    const QList<core::FileRecord> &files() const { return m_files; }
    // The grid of cards, or none for a box without entries.
    CompanionCardGrid *card_grid() const { return m_grid; }
    QLabel *title_label() const { return m_title; }

private:
    void _reveal_first();
    QWidget *build_empty_grid();

    core::VirtualFolder m_folder;
    QList<core::FileRecord> m_files;
    std::shared_ptr<platform::WindowsIntegration> m_win;
    QLabel *m_title = nullptr;
    CompanionCardGrid *m_grid = nullptr;
};

} // namespace kestrune::ui

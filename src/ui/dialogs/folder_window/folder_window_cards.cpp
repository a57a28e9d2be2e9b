// The folder window's icon page: a card per entry, made only for the grid
// rows in view and one row each side, as the view scrolls. A row without
// cards keeps its height in the grid, so the scroll range and every card's
// place are those of the whole folder; a selection is kept per entry, so it
// holds for rows that have no cards.

#include "ui/dialogs/folder_window/folder_window.h"

#include "base/entry_guard.h"
#include "core/text/platform_wording.h"
#include "ui/dialogs/folder_window/folder_item_card.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderCards, "kestrune.ui.dialogs.folder_window")

constexpr int kCardColumns = 5;
// Rows made beyond those in view, above and below, so a scroll by a row
// shows cards that are already there.
constexpr int kSpareCardRows = 1;
// Cards kept for reuse at most: more than a view's worth is never needed.
constexpr std::size_t kMostSpareCards = 64;

const QString kEmptyFolderText = QStringLiteral(
    "This virtual folder is empty.\n\n"
    "\u2022 Use File(s), Folder, App / Shortcut, or Website above to add items\n"
    "\u2022 Or drag and drop files, apps, folders, or website URLs here from Finder or your browser");

} // namespace

void VirtualFolderWindow::take_down_cards()
{
    m_cards.clear();
    m_selected_cards.clear();
    m_card_of.clear();
    m_built_first = 0;
    m_built_last = -1;
    for (VirtualFolderItemCard *spare : std::exchange(m_spare_cards, {}))
        spare->deleteLater();
    while (QLayoutItem *item = m_grid_layout->takeAt(0)) {
        // A card's own menu may still be running: deleted once its loop ends.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (int row = 0; row < m_grid_layout->rowCount(); ++row)
        m_grid_layout->setRowMinimumHeight(row, 0);
}

void VirtualFolderWindow::build_cards()
{
    m_cards_stale = false;
    m_card_of.assign(std::size_t(m_cached_files.size()), nullptr);
    if (m_cached_files.isEmpty()) {
        auto *empty_lbl = new QLabel(m_grid_container);
        empty_lbl->setObjectName(QStringLiteral("emptyFolderLabel"));
        empty_lbl->setTextFormat(Qt::PlainText);
        empty_lbl->setText(core::platform_wording(kEmptyFolderText));
        empty_lbl->setStyleSheet(QStringLiteral("color: #64748B; font-style: italic; font-size: 13px; padding: 24px;"));
        m_grid_layout->addWidget(empty_lbl, 0, 0);
        return;
    }
    // A row without cards is as tall as a row of cards and the spacing
    // after it: the grid spaces only rows that hold something.
    const int pitch = VirtualFolderItemCard::CARD_HEIGHT + m_grid_layout->verticalSpacing();
    for (int row = 0; row < grid_rows(); ++row)
        m_grid_layout->setRowMinimumHeight(row, pitch);
    // The view takes the folder's height now, and the scroll bar that comes
    // with it, rather than on the loop's next turn: the cards of the rows in
    // view are then placed once, where they stay, not first in the old
    // height and again in a viewport the new scroll bar narrowed. A viewport
    // that changes size shows its rows itself (see eventFilter).
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_icons_scroll, &relayout);
    show_cards_in_view();
}

int VirtualFolderWindow::grid_rows() const
{
    return int((m_cached_files.size() + kCardColumns - 1) / kCardColumns);
}

std::pair<int, int> VirtualFolderWindow::rows_in_view() const
{
    // Until the window is laid out its viewport has no size of its own; the
    // window's height is as much as it can show.
    const QWidget *viewport = m_icons_scroll->viewport();
    const int height = viewport->isVisible() ? viewport->height() : this->height();
    const int top = m_icons_scroll->verticalScrollBar()->value() - m_grid_layout->contentsMargins().top();
    const int pitch = VirtualFolderItemCard::CARD_HEIGHT + m_grid_layout->verticalSpacing();
    const int last_row = grid_rows() - 1;
    const int first = std::clamp(top / pitch - kSpareCardRows, 0, std::max(0, last_row));
    const int last = std::min((top + height) / pitch + kSpareCardRows, last_row);
    return {first, last};
}

void VirtualFolderWindow::show_cards_in_view()
{
    if (m_cards_stale || m_card_of.empty())
        return;
    const auto [first, last] = rows_in_view();
    if (first == m_built_first && last == m_built_last)
        return;
    // A card shown in a grid that lays itself out has the grid place every
    // card again, at each show: the grid waits until the rows are in, and
    // places them once below.
    m_grid_layout->setEnabled(false);
    const auto enable = qScopeGuard([this] { m_grid_layout->setEnabled(true); });
    for (int row = m_built_first; row <= m_built_last; ++row) {
        if (row < first || row > last)
            retire_card_row(row);
    }
    for (int row = first; row <= last; ++row) {
        if (row < m_built_first || row > m_built_last)
            build_card_row(row);
    }
    m_built_first = first;
    m_built_last = last;
    m_cards.clear();
    for (VirtualFolderItemCard *card : m_card_of) {
        if (card)
            m_cards.append(card);
    }
    // Placed now, not when the layout's request comes round: the next
    // frame shows the new cards where they belong.
    m_grid_layout->setEnabled(true);
    m_grid_layout->activate();
}

void VirtualFolderWindow::build_card_row(int row)
{
    const qsizetype end = std::min<qsizetype>(m_cached_files.size(), qsizetype(row + 1) * kCardColumns);
    for (qsizetype idx = qsizetype(row) * kCardColumns; idx < end; ++idx) {
        const core::FileRecord &record = m_cached_files.at(idx);
        // The latest answer of the entry's check; a later one comes in
        // through show_checks.
        const bool missing = m_checks[std::size_t(idx)].missing;
        VirtualFolderItemCard *card = nullptr;
        if (!m_spare_cards.empty()) {
            card = m_spare_cards.back();
            m_spare_cards.pop_back();
            card->setAttribute(Qt::WA_UnderMouse, false);
            card->show_entry(record.original_path, record.filename, record.id.value_or(0), missing);
        } else {
            card = new VirtualFolderItemCard(record.original_path, record.filename, record.id.value_or(0),
                                             m_win.get(), m_grid_container, missing);
        }
        connect_card(card, record);
        const bool selected = m_entry_selected.at(std::size_t(idx));
        card->set_selected(selected);
        if (selected)
            m_selected_cards.insert(card);
        m_card_of[std::size_t(idx)] = card;
        m_grid_layout->addWidget(card, int(idx / kCardColumns), int(idx % kCardColumns));
        card->show();
    }
    m_grid_layout->setRowMinimumHeight(row, 0);
}

void VirtualFolderWindow::retire_card_row(int row)
{
    const qsizetype end = std::min<qsizetype>(m_cached_files.size(), qsizetype(row + 1) * kCardColumns);
    for (qsizetype idx = qsizetype(row) * kCardColumns; idx < end; ++idx) {
        VirtualFolderItemCard *&card = m_card_of[std::size_t(idx)];
        if (!card)
            continue;
        m_grid_layout->removeWidget(card);
        m_selected_cards.remove(card);
        card->hide();
        // Its signals spoke for the entry it showed.
        QObject::disconnect(card, nullptr, this, nullptr);
        if (!card->in_menu() && m_spare_cards.size() < kMostSpareCards)
            m_spare_cards.push_back(card);
        else
            card->deleteLater(); // deferred: the card may be inside a handler of its own
        card = nullptr;
    }
    m_grid_layout->setRowMinimumHeight(row, VirtualFolderItemCard::CARD_HEIGHT + m_grid_layout->verticalSpacing());
}

int VirtualFolderWindow::entry_index_of(const VirtualFolderItemCard *card) const
{
    const auto found = std::find(m_card_of.cbegin(), m_card_of.cend(), card);
    return found == m_card_of.cend() ? -1 : int(found - m_card_of.cbegin());
}

void VirtualFolderWindow::select_entry(qsizetype index, bool selected)
{
    m_entry_selected[std::size_t(index)] = selected;
    VirtualFolderItemCard *card = index < qsizetype(m_card_of.size()) ? m_card_of[std::size_t(index)] : nullptr;
    if (!card)
        return;
    card->set_selected(selected);
    if (selected)
        m_selected_cards.insert(card);
    else
        m_selected_cards.remove(card);
}

bool VirtualFolderWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_icons_scroll->viewport())
        core::guarded(lcFolderCards(), "icon view resize", [this] { show_cards_in_view(); });
    return QDialog::eventFilter(watched, event);
}

void VirtualFolderWindow::connect_card(VirtualFolderItemCard *card, const core::FileRecord &record)
{
    // Direct connections: the click's event lives only while it is sent.
    connect(card, &VirtualFolderItemCard::clicked, this,
            core::guard_entry(lcFolderCards(), "card click", [this](VirtualFolderItemCard *clicked, QMouseEvent *event) {
                _on_card_clicked(clicked, event);
            }));
    connect(card, &VirtualFolderItemCard::double_clicked, this,
            core::guard_entry(lcFolderCards(), "card open", [this](const QString &target) { _launch_item(target); }));
    connect(card, &VirtualFolderItemCard::rename_requested, this,
            core::guard_entry(lcFolderCards(), "card rename", [this](qint64 id, const QString &name) {
                _rename_item(id, name);
            }));
    const bool is_folder_hint = record.extension == QLatin1String("folder");
    connect(card, &VirtualFolderItemCard::relink_requested, this,
            core::guard_entry(lcFolderCards(), "card relink", [this, is_folder_hint](const QString &target) {
                _prompt_relink(target, is_folder_hint);
            }));
    const qint64 id = record.id.value_or(0);
    connect(card, &VirtualFolderItemCard::remove_requested, this,
            core::guard_entry(lcFolderCards(), "card remove", [this, id] { _remove_item(id); }));
}

} // namespace kestrune::ui::dialogs

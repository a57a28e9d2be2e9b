// The workspace category: which workspace the program opens with, and the
// order of the workspaces in the dock. The order list's rows are the one
// working copy of the order until Save; the start-up list follows them.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "core/text/i18n.h"
#include "ui/dialogs/settings/dock_settings_dialog_parts.h"
#include "ui/dialogs/settings/settings_order_rows.h"
#include "ui/icons/icons.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace kestrune::ui::dialogs {

namespace {

constexpr int kWsOrderIconRole = Qt::UserRole + 1;
constexpr int kWsOrderColourRole = Qt::UserRole + 2;
constexpr int kWsOrderMoveButtonMinWidth = 118;

QString ws_icon_key(const core::Workspace &workspace)
{
    return workspace.icon.isEmpty() ? QStringLiteral("desktop_layers") : workspace.icon;
}

QString ws_colour(const core::Workspace &workspace)
{
    return workspace.color.isEmpty() ? QStringLiteral("#60A5FA") : workspace.color;
}

// One entry of the start-up list: the name, its icon and the workspace id.
struct StartupEntry
{
    QString name;
    QIcon icon;
    QVariant id;
};

// The start-up list's entries, handed out as QComboBox::addItem stores
// them (the name for display and edit, the icon when there is one, the id
// as user data). Every rebuild replaces them all in one reset: the list is
// rebuilt from the order list after each move, and thousands of items
// made one by one cost more than the rest of the window.
class StartupEntries final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void replace(QList<StartupEntry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        const StartupEntry &entry = m_entries[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return entry.name;
        case Qt::DecorationRole:
            return entry.icon.isNull() ? QVariant() : QVariant(entry.icon);
        case Qt::UserRole:
            return entry.id;
        default:
            return {};
        }
    }

    // The flags a combo box's own model gives the items it adds.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
               | Qt::ItemIsDropEnabled;
    }

    // QComboBox::clear() empties its model through this.
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override
    {
        if (parent.isValid() || row < 0 || count <= 0 || row + count > m_entries.size())
            return false;
        beginRemoveRows(parent, row, row + count - 1);
        m_entries.remove(row, count);
        endRemoveRows();
        return true;
    }

private:
    QList<StartupEntry> m_entries;
};

QLabel *ws_card_title(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("stCardTitle"));
    return label;
}

// The four move buttons share one width, the widest of their own and
// 118 px. Their own width depends on the window's style sheet, which the
// window sets after the cards are built, so the width is fitted again
// whenever a button's style or font changes.
class WsOrderMoveButton final : public QPushButton
{
public:
    WsOrderMoveButton(const QString &text, QWidget *parent, std::function<void()> refit)
        : QPushButton(text, parent)
        , m_refit(std::move(refit))
    {
        setObjectName(QStringLiteral("stOrderBtn"));
        setFixedHeight(27);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The base forgets the cached size hint first.
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            m_refit();
    }

private:
    std::function<void()> m_refit;
};

// Until its pop-up first opens, the start-up list's rows are measured as
// one: the window's style sheet arrives after the list is filled and each
// style change lays the pop-up out again, which with thousands of
// workspaces measured every entry twice while the window opened. The
// entries are measured one by one before the pop-up shows, so a name wider
// than the pop-up is shown as it always was.
class StartupWorkspaceCombo final : public _NoWheelComboBox
{
public:
    explicit StartupWorkspaceCombo(QWidget *parent)
        : _NoWheelComboBox(parent)
    {
        setModel(new StartupEntries(this));
        if (auto *popup = qobject_cast<QListView *>(view()))
            popup->setUniformItemSizes(true);
    }

    void showPopup() override
    {
        if (auto *popup = qobject_cast<QListView *>(view()); popup && popup->uniformItemSizes()) {
            popup->setUniformItemSizes(false);
            popup->doItemsLayout();
        }
        _NoWheelComboBox::showPopup();
    }
};

} // namespace

void DockSettingsDialog::_build_workspace_cards()
{
    _build_startup_workspace_card();
    _build_workspace_order_card();
}

void DockSettingsDialog::_build_startup_workspace_card()
{
    QFrame *card = _make_card(QStringLiteral("workspaces"),
                              QStringLiteral("startup open last used specific workspace launch"));
    auto *lay = new QVBoxLayout(card);
    pad_card_layout(lay, 8);
    lay->addWidget(
        ws_card_title(card, core::t(QStringLiteral("dock.startup_open_label"), QStringLiteral("On start-up open:"))));

    _startup_group = new QButtonGroup(this);
    _startup_group->setExclusive(true);
    rad_startup_last = new QRadioButton(
        core::t(QStringLiteral("dock.startup_last_used"), QStringLiteral("Last used workspace (Default)")), card);
    rad_startup_last->setCursor(Qt::PointingHandCursor);
    _startup_group->addButton(rad_startup_last);
    lay->addWidget(rad_startup_last);

    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    rad_startup_specific =
        new QRadioButton(core::t(QStringLiteral("dock.startup_specific"), QStringLiteral("Specific workspace:")), card);
    rad_startup_specific->setCursor(Qt::PointingHandCursor);
    _startup_group->addButton(rad_startup_specific);
    combo_startup_ws = new StartupWorkspaceCombo(card);
    combo_startup_ws->setFocusPolicy(Qt::StrongFocus);
    combo_startup_ws->setFixedHeight(30);
    combo_startup_ws->setStyleSheet(_combo_qss(190, 12));
    row->addWidget(rad_startup_specific);
    row->addWidget(combo_startup_ws, 1);
    lay->addLayout(row);

    // Set before anything is connected, so building reports no change.
    const bool specific =
        startup_mode == QLatin1String("specific") && !startup_ws_id.isEmpty() && !_workspaces.isEmpty();
    rad_startup_specific->setChecked(specific);
    rad_startup_last->setChecked(!specific);
    combo_startup_ws->setEnabled(specific);

    connect(rad_startup_specific, &QRadioButton::toggled, combo_startup_ws, &QWidget::setEnabled);
    connect(rad_startup_specific, &QRadioButton::toggled, this, [this] { _update_dirty_indicator(); });
    connect(combo_startup_ws, &QComboBox::currentIndexChanged, this, [this] { _update_dirty_indicator(); });
}

void DockSettingsDialog::_build_workspace_order_card()
{
    QFrame *card = _make_card(QStringLiteral("workspaces"),
                              QStringLiteral("workspace order drag move top up down bottom ctrl 1-9"));
    // The stretch under the move buttons would make the card take a share of
    // the column's spare height, which then opened a gap above and below a
    // short list; the card keeps to the height its content asks for.
    card->setSizePolicy(card->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    auto *lay = new QVBoxLayout(card);
    pad_card_layout(lay, 8);
    lay->addWidget(
        ws_card_title(card, core::t(QStringLiteral("dock.workspace_order_section"), QStringLiteral("Workspace order"))));
    auto *hint = new QLabel(core::t(QStringLiteral("dock.workspace_order_hint"),
                                    QStringLiteral("Drag workspaces or use the buttons to set their order on the dock "
                                                   "and Ctrl+1\u20139 shortcuts.")),
                            card);
    hint->setObjectName(QStringLiteral("stHint"));
    hint->setWordWrap(true);
    lay->addWidget(hint);

    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    ws_order_list = new QListWidget(card);
    ws_order_list->setObjectName(QStringLiteral("stOrderList"));
    ws_order_list->setDragDropMode(QAbstractItemView::InternalMove);
    ws_order_list->setDefaultDropAction(Qt::MoveAction);
    ws_order_list->setSelectionMode(QAbstractItemView::SingleSelection);
    ws_order_list->setIconSize(QSize(15, 15));
    ws_order_list->setUniformItemSizes(true);
    // Painted rows: a long list costs no widget per row.
    ws_order_list->setItemDelegate(new _WorkspaceOrderItemDelegate(ws_order_list));
    ws_order_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _fill_workspace_order_list();
    if (ws_order_list->count() > 0)
        ws_order_list->setCurrentRow(0);
    const int shown_rows = std::min(std::max(ws_order_list->count(), 4), 10);
    ws_order_list->setFixedHeight(shown_rows * _WorkspaceOrderItemDelegate::ROW_HEIGHT + 10);
    row->addWidget(ws_order_list, 1);

    auto *buttons = new QVBoxLayout();
    buttons->setSpacing(5);
    const auto refit = [this] { _fit_ws_order_buttons(); };
    btn_ws_top = new WsOrderMoveButton(core::t(QStringLiteral("dock.move_top"), QStringLiteral("\u2912 Move to Top")), card, refit);
    btn_ws_up = new WsOrderMoveButton(core::t(QStringLiteral("dock.move_up"), QStringLiteral("\u2191 Move Up")), card, refit);
    btn_ws_down =
        new WsOrderMoveButton(core::t(QStringLiteral("dock.move_down"), QStringLiteral("\u2193 Move Down")), card, refit);
    btn_ws_bottom = new WsOrderMoveButton(
        core::t(QStringLiteral("dock.move_bottom"), QStringLiteral("\u2913 Move to Bottom")), card, refit);
    for (QPushButton *button : {btn_ws_top, btn_ws_up, btn_ws_down, btn_ws_bottom})
        buttons->addWidget(button);
    _fit_ws_order_buttons();
    buttons->addStretch();
    row->addLayout(buttons);
    lay->addLayout(row);

    connect(ws_order_list, &QListWidget::currentRowChanged, this, [this] { _update_ws_order_buttons(); });
    // A drag inside the list arrives as a move; the buttons take an item
    // out and put it back, which the model reports as a removal and an
    // insertion, so they call the handler themselves and it runs once.
    connect(ws_order_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this] { _on_workspace_order_changed(); });
    connect(btn_ws_top, &QPushButton::clicked, this, [this] { _move_selected_workspace_to(0); });
    connect(btn_ws_up, &QPushButton::clicked, this, [this] { _move_selected_workspace(-1); });
    connect(btn_ws_down, &QPushButton::clicked, this, [this] { _move_selected_workspace(1); });
    connect(btn_ws_bottom, &QPushButton::clicked, this,
            [this] { _move_selected_workspace_to(ws_order_list->count() - 1); });

    _sync_startup_combo_from_list(startup_ws_id);
    _update_ws_order_buttons();
}

void DockSettingsDialog::_fit_ws_order_buttons()
{
    // Called while the buttons are still being made, too.
    if (!btn_ws_top || !btn_ws_up || !btn_ws_down || !btn_ws_bottom)
        return;
    int width = kWsOrderMoveButtonMinWidth;
    for (QPushButton *button : {btn_ws_top, btn_ws_up, btn_ws_down, btn_ws_bottom})
        width = std::max(width, button->sizeHint().width());
    for (QPushButton *button : {btn_ws_top, btn_ws_up, btn_ws_down, btn_ws_bottom}) {
        if (button->minimumWidth() != width || button->maximumWidth() != width)
            button->setFixedWidth(width);
    }
}

void DockSettingsDialog::_fill_workspace_order_list()
{
    QList<const core::Workspace *> listed;
    QStringList names;
    listed.reserve(_workspaces.size());
    names.reserve(_workspaces.size());
    for (const core::Workspace &workspace : std::as_const(_workspaces)) {
        if (!workspace.id)
            continue;
        listed.append(&workspace);
        // Names are the user's own: a list item shows them as plain text.
        names.append(workspace.name);
    }
    const int first = ws_order_list->count();
    // All rows in one insertion: added one by one, each row made the view
    // react to a row of its own.
    ws_order_list->addItems(names);

    // Workspaces mostly share a few icons and colours: the fields of each
    // look are made once and every row of it starts as a copy of them.
    // A row takes its fields by assignment, which tells the view nothing;
    // it has laid out and painted none of the new rows yet and lays them
    // all out later.
    QHash<QString, QHash<QString, QListWidgetItem>> looks;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const core::Workspace &workspace = *listed[i];
        const QString icon = ws_icon_key(workspace);
        const QString colour = ws_colour(workspace);
        QListWidgetItem &look = looks[icon][colour];
        if (!look.data(kWsOrderIconRole).isValid()) {
            look.setIcon(render_svg_icon(icon, colour, 15));
            look.setData(kWsOrderIconRole, icon);
            look.setData(kWsOrderColourRole, colour);
            look.setSizeHint(QSize(0, _WorkspaceOrderItemDelegate::ROW_HEIGHT));
        }
        QListWidgetItem row(look);
        row.setText(workspace.name);
        row.setData(Qt::UserRole, *workspace.id);
        *ws_order_list->item(first + int(i)) = row;
    }
}

void DockSettingsDialog::_move_selected_workspace(int delta)
{
    const int current = ws_order_list ? ws_order_list->currentRow() : -1;
    if (current < 0)
        return;
    _move_selected_workspace_to(current + delta);
}

void DockSettingsDialog::_move_selected_workspace_to(int target_row)
{
    if (!ws_order_list)
        return;
    const int current = ws_order_list->currentRow();
    const int rows = ws_order_list->count();
    if (current < 0 || target_row < 0 || target_row >= rows || target_row == current)
        return;
    QListWidgetItem *item = ws_order_list->takeItem(current);
    ws_order_list->insertItem(target_row, item);
    ws_order_list->setCurrentRow(target_row);
    _on_workspace_order_changed();
}

void DockSettingsDialog::_on_workspace_order_changed()
{
    _update_ws_order_buttons();
    _sync_startup_combo_from_list();
    // The miniature dock shows the first workspaces in the new order.
    _rebuild_dock_preview();
    _update_dirty_indicator();
}

void DockSettingsDialog::_update_ws_order_buttons()
{
    if (!ws_order_list || !btn_ws_top)
        return;
    const int current = ws_order_list->currentRow();
    const int rows = ws_order_list->count();
    const bool can_rise = current > 0;
    const bool can_sink = current >= 0 && current < rows - 1;
    btn_ws_top->setEnabled(can_rise);
    btn_ws_up->setEnabled(can_rise);
    btn_ws_down->setEnabled(can_sink);
    btn_ws_bottom->setEnabled(can_sink);
}

void DockSettingsDialog::_sync_startup_combo_from_list(const QString &initial_id)
{
    if (!combo_startup_ws || !ws_order_list)
        return;
    QString keep;
    if (combo_startup_ws->count() > 0 && !combo_startup_ws->currentData().toString().isEmpty())
        keep = combo_startup_ws->currentData().toString();
    else
        keep = initial_id;

    const QSignalBlocker quiet(combo_startup_ws);
    int kept_index = -1;
    QList<StartupEntry> entries;
    entries.reserve(ws_order_list->count());
    for (int row = 0; row < ws_order_list->count(); ++row) {
        const QListWidgetItem *item = ws_order_list->item(row);
        const QVariant id = item->data(Qt::UserRole);
        // The row's own icon: drawn from the same icon and colour.
        entries.append({item->text(), item->icon(), id});
        if (kept_index < 0 && !keep.isEmpty() && id.toString() == keep)
            kept_index = row;
    }
    if (auto *model = dynamic_cast<StartupEntries *>(combo_startup_ws->model())) {
        model->replace(std::move(entries));
    } else {
        combo_startup_ws->clear();
        for (const StartupEntry &entry : std::as_const(entries))
            combo_startup_ws->addItem(entry.icon, entry.name, entry.id);
    }
    if (combo_startup_ws->count() > 0)
        combo_startup_ws->setCurrentIndex(std::max(kept_index, 0));
}

} // namespace kestrune::ui::dialogs

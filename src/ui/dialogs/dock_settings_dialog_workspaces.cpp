// The workspace category: which workspace the program opens with, and the
// order of the workspaces in the dock.

#include "ui/dialogs/dock_settings_dialog.h"

#include "core/i18n.h"
#include "ui/dialogs/dock_settings_dialog_parts.h"
#include "ui/dialogs/settings_order_rows.h"
#include "ui/icons.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

QLabel *card_title(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("stCardTitle"));
    return label;
}

} // namespace

// Builds the startup card first and the order card second, then joins them: the startup combo
// takes its entries from the order list's rows, so both show the workspaces in the same order.
// Signals are connected last, after the opening state is in place.
void DockSettingsDialog::_build_workspace_cards()
{
    QFrame *startup = _make_card(QStringLiteral("workspaces"),
                                 QStringLiteral("startup open last used specific workspace launch"));
    auto *startup_lay = new QVBoxLayout(startup);
    pad_card_layout(startup_lay, 8);
    startup_lay->addWidget(card_title(
        startup, core::t(QStringLiteral("dock.startup_workspace"), QStringLiteral("Startup Workspace"))));
    rad_startup_last = new QRadioButton(
        core::t(QStringLiteral("dock.startup_last_used"), QStringLiteral("Last used workspace (Default)")), startup);
    rad_startup_specific =
        new QRadioButton(core::t(QStringLiteral("dock.startup_specific"), QStringLiteral("Specific workspace:")), startup);
    auto *group = new QButtonGroup(startup);
    group->setExclusive(true);
    group->addButton(rad_startup_last);
    group->addButton(rad_startup_specific);
    // All three conditions must hold. With the mode "specific" but an empty id, or with no
    // workspaces at all, the last-used button is checked instead.
    const bool specific =
        startup_mode == QLatin1String("specific") && !startup_ws_id.isEmpty() && !_workspaces.isEmpty();
    (specific ? rad_startup_specific : rad_startup_last)->setChecked(true);
    combo_startup_ws = new _NoWheelComboBox(startup);
    // Strong focus takes Tab and clicks but not the wheel, so scrolling over the combo does not
    // give it the focus.
    combo_startup_ws->setFocusPolicy(Qt::StrongFocus);
    combo_startup_ws->setFixedHeight(30);
    combo_startup_ws->setStyleSheet(_combo_qss(190, 12));
    auto *specific_row = new QHBoxLayout();
    specific_row->setSpacing(10);
    specific_row->addWidget(rad_startup_specific);
    specific_row->addWidget(combo_startup_ws);
    specific_row->addStretch();
    startup_lay->addWidget(rad_startup_last);
    startup_lay->addLayout(specific_row);

    QFrame *order = _make_card(QStringLiteral("workspaces"),
                               QStringLiteral("workspace order drag move top up down bottom ctrl 1-9"));
    auto *order_lay = new QVBoxLayout(order);
    pad_card_layout(order_lay, 8);
    order_lay->addWidget(
        card_title(order, core::t(QStringLiteral("dock.workspace_order"), QStringLiteral("Workspace Order"))));
    ws_order_list = new QListWidget(order);
    ws_order_list->setObjectName(QStringLiteral("stOrderList"));
    // Rows can be dragged only within this list, and a drop moves the row instead of copying it.
    ws_order_list->setDragDropMode(QAbstractItemView::InternalMove);
    ws_order_list->setDefaultDropAction(Qt::MoveAction);
    ws_order_list->setSelectionMode(QAbstractItemView::SingleSelection);
    ws_order_list->setIconSize(QSize(15, 15));
    // Lets the view measure one row and use that size for the rest; rows of differing heights
    // would be laid out wrongly.
    ws_order_list->setUniformItemSizes(true);
    ws_order_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Painted rows: a long list costs no widget per row.
    ws_order_list->setItemDelegate(new _WorkspaceOrderItemDelegate(ws_order_list));
    for (const core::Workspace &workspace : std::as_const(_workspaces)) {
        // Names are the user's own: a list item shows them as plain text.
        auto *item = new QListWidgetItem(render_svg_icon(workspace.icon, workspace.color, 15), workspace.name);
        // A workspace without an id keeps its row but carries no data, so the combo entry copied
        // from it has none either.
        if (workspace.id)
            item->setData(Qt::UserRole, *workspace.id);
        ws_order_list->addItem(item);
    }
    order_lay->addWidget(ws_order_list);
    // Must come after the loop above, because it reads the finished list.
    _fill_startup_combo();

    const auto refresh = [this] { _update_dirty_indicator(); };
    connect(rad_startup_last, &QRadioButton::toggled, this, refresh);
    // A switch between the two buttons toggles both, so the indicator is refreshed twice; the
    // combo follows this button alone.
    connect(rad_startup_specific, &QRadioButton::toggled, this, [this](bool on) {
        combo_startup_ws->setEnabled(on);
        _update_dirty_indicator();
    });
    // The button was checked before its signal was connected, so the combo's first enabled state
    // has to be set by hand.
    combo_startup_ws->setEnabled(rad_startup_specific->isChecked());
    connect(combo_startup_ws, &QComboBox::currentIndexChanged, this, refresh);
    // The model reports a move after it is done, so the slot already reads the new order.
    connect(ws_order_list->model(), &QAbstractItemModel::rowsMoved, this,
            &DockSettingsDialog::_on_workspace_order_changed);
}

void DockSettingsDialog::_fill_startup_combo()
{
    if (!combo_startup_ws || !ws_order_list)
        return;
    // On the first fill the combo is empty and the stored id is the choice to keep. Later it is
    // the current entry's id, so an unsaved choice survives a reorder.
    const QVariant keep = combo_startup_ws->count() > 0 ? combo_startup_ws->currentData() : QVariant(startup_ws_id);
    // Clearing and refilling would otherwise emit index changes and refresh the indicator in the
    // middle of the rebuild.
    const QSignalBlocker quiet(combo_startup_ws);
    combo_startup_ws->clear();
    for (int row = 0; row < ws_order_list->count(); ++row) {
        const QListWidgetItem *item = ws_order_list->item(row);
        combo_startup_ws->addItem(item->text(), item->data(Qt::UserRole));
    }
    if (keep.isValid() && !keep.toString().isEmpty()) {
        // The stored id is text while the entries hold numbers, so both kinds are turned into a
        // number before the search. With ids 1, 2, 3 and 3 chosen, dragging the last row to the
        // top gives 3, 1, 2 and the index moves from 2 to 0.
        const int index = combo_startup_ws->findData(keep.toLongLong());
        // Without a match the combo stays on its first row, which Qt selects when an empty combo
        // receives an entry.
        if (index >= 0)
            combo_startup_ws->setCurrentIndex(index);
    }
}

void DockSettingsDialog::_on_workspace_order_changed()
{
    _fill_startup_combo();
    _update_dirty_indicator();
}

} // namespace kestrune::ui::dialogs

// The appearance category: the theme card (active-theme line, live dock
// preview, theme tiles), the dock card (style, auto-hide,
// always on top, lock in the centre, position reset) and the fence
// transparency card, with the handlers that preview theme, dock style and
// fence opacity while the window is open.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "core/text/i18n.h"
#include "ui/desktop/fence/fence.h"
#include "ui/dialogs/settings/dock_settings_dialog_parts.h"
#include "ui/dialogs/settings/settings_dock_preview.h"
#include "ui/dialogs/settings/settings_fence_swatch.h"
#include "ui/dialogs/settings/settings_theme_card.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/styles/dock_themes.h"
#include "ui/styles/palette.h"
#include "ui/widgets/slider_fill.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

QString kept_colour(const char *colour)
{
    return QLatin1String(colour) + QLatin1Char(' ') + styles::KEEP_COLOR;
}

QString density_qss(bool active)
{
    if (active) {
        return QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 5px; color: %2; "
                              "font-size: 11.5px; font-weight: 600; padding: 2px 11px; }")
            .arg(kept_colour("#2563EB"), kept_colour("#FFFFFF"));
    }
    return QStringLiteral("QPushButton { background-color: transparent; border: none; border-radius: 5px; color: %1; "
                          "font-size: 11.5px; font-weight: 500; padding: 2px 11px; }\n"
                          "QPushButton:hover { background-color: %2; color: %3; }")
        .arg(kept_colour("#94A3B8"), kept_colour("rgba(255, 255, 255, 0.06)"), kept_colour("#E2E8F0"));
}

// A row of the dock card: title and description on the left, the
// control on the right.
QWidget *dock_row(QWidget *parent, const QString &title, const QString &desc, QWidget *control)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("stRow"));
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(14, 6, 14, 6);
    lay->setSpacing(12);
    lay->addLayout(card_texts(row, title, desc, {1, false, false}).column, 1);
    control->setParent(row);
    lay->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("stDivider"));
    line->setFixedHeight(1);
    return line;
}

} // namespace

void DockSettingsDialog::_build_appearance_cards(QWidget *cards_wrap)
{
    QFrame *theme = _make_card(QStringLiteral("appearance"),
                               QStringLiteral("live dock preview app theme ultra acrylic frosted smoke mica oled liquid "
                                              "glass"));
    auto *theme_lay = new QVBoxLayout(theme);
    theme_lay->setContentsMargins(14, 10, 14, 10);
    theme_lay->setSpacing(8);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    auto *header_title =
        new QLabel(core::t(QStringLiteral("dock.theme_preview_header"), QStringLiteral("Theme & Live Dock Preview")), theme);
    header_title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12.5px; font-weight: 700; border: none;").arg(kept_colour("#F8FAFC")));
    lbl_active_theme_desc = new QLabel(theme);
    lbl_active_theme_desc->setTextFormat(Qt::PlainText);
    lbl_active_theme_desc->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11.5px; border: none;").arg(kept_colour("#94A3B8")));
    header->addWidget(header_title);
    header->addStretch();
    header->addWidget(lbl_active_theme_desc);
    theme_lay->addLayout(header);
    _update_active_theme_label();

    // Left empty: the first miniature is built once the workspace order
    // list exists, so it shows the workspaces in the list's order.
    preview_bar = new DockLivePreviewWidget(cards_wrap);
    theme_lay->addWidget(preview_bar);

    auto *grid = new QGridLayout();
    grid->setSpacing(6);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    for (qsizetype i = 0; i < qsizetype(styles::THEME_GRID_ORDER.size()); ++i) {
        const QString key = styles::THEME_GRID_ORDER[i];
        // Every grid key has an entry in the theme table.
        auto *tile = new ThemeCard(key, *styles::find_dock_theme(key), key == current_theme, theme);
        connect(tile, &ThemeCard::clicked, this, &DockSettingsDialog::_on_theme_card_clicked);
        _cards << tile;
        grid->addWidget(tile, int(i / 3), int(i % 3));
    }
    theme_lay->addLayout(grid);

    QFrame *dock = _make_card(QStringLiteral("appearance"),
                              QStringLiteral("dock style density sizing icon title only compact macos auto hide "
                                             "autohide dismiss collapse always on top topmost above windows lock center "
                                             "centre position reset drag move"));
    auto *dock_lay = new QVBoxLayout(dock);
    dock_lay->setContentsMargins(0, 0, 0, 0);
    dock_lay->setSpacing(0);

    auto *segments = new QFrame();
    segments->setObjectName(QStringLiteral("stSegWrap"));
    auto *seg_lay = new QHBoxLayout(segments);
    seg_lay->setContentsMargins(2, 2, 2, 2);
    seg_lay->setSpacing(2);
    btn_density_std = new QPushButton(core::t(QStringLiteral("dock.density_icon_title"), QStringLiteral("Icon + Title")),
                                      segments);
    btn_density_icon = new QPushButton(
        core::t(QStringLiteral("dock.density_icon_only_short"), QStringLiteral("Icon-Only")), segments);
    for (QPushButton *button : {btn_density_std, btn_density_icon}) {
        button->setFixedHeight(26);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        seg_lay->addWidget(button);
    }
    btn_density_std->setChecked(current_density == QLatin1String("standard"));
    btn_density_icon->setChecked(current_density == QLatin1String("icon_only"));
    connect(btn_density_std, &QPushButton::clicked, this, [this] { _set_density(QStringLiteral("standard")); });
    connect(btn_density_icon, &QPushButton::clicked, this, [this] { _set_density(QStringLiteral("icon_only")); });
    _update_density_buttons();
    dock_lay->addWidget(dock_row(dock, core::t(QStringLiteral("dock.dock_style"), QStringLiteral("Dock style")),
                                 core::t(QStringLiteral("dock.dock_style_desc"),
                                         QStringLiteral("Show workspace titles or compact icons only")),
                                 segments));

    const auto switch_row = [&](ToggleSwitch *&member, bool state, const char *key, const char *title,
                                const char *desc_key, const char *desc) {
        const QString text = core::t(QString::fromLatin1(key), QString::fromUtf8(title));
        member = new ToggleSwitch(state, text);
        dock_lay->addWidget(divider(dock));
        dock_lay->addWidget(
            dock_row(dock, text, core::t(QString::fromLatin1(desc_key), QString::fromUtf8(desc)), member));
    };
    switch_row(cb_autohide, is_auto_hide, "dock.autohide_short", "Auto-hide dock", "dock.autohide_desc",
               "Collapse to top edge on click-away");
    switch_row(cb_ontop, is_always_on_top, "dock.always_on_top", "Always on top", "dock.always_on_top_desc",
               "Keep dock visible above open windows");
    switch_row(cb_lock_center, is_lock_center, "dock.lock_center", "Lock dock in the centre", "dock.lock_center_desc",
               "Keeps the dock centred at the top and stops it moving by accident.");
    connect(cb_autohide, &ToggleSwitch::toggled, this, [this] { _update_dirty_indicator(); });
    connect(cb_ontop, &ToggleSwitch::toggled, this, [this] { _update_dirty_indicator(); });
    connect(cb_lock_center, &ToggleSwitch::toggled, this, &DockSettingsDialog::_on_lock_center_toggled);

    btn_reset_dock_pos = new QPushButton(core::t(QStringLiteral("settings.reset_short"), QStringLiteral("Reset")));
    btn_reset_dock_pos->setObjectName(QStringLiteral("stOpacityReset"));
    btn_reset_dock_pos->setFixedHeight(26);
    btn_reset_dock_pos->setCursor(Qt::PointingHandCursor);
    connect(btn_reset_dock_pos, &QPushButton::clicked, this, &DockSettingsDialog::_on_reset_dock_pos_clicked);
    dock_lay->addWidget(divider(dock));
    dock_lay->addWidget(dock_row(
        dock, core::t(QStringLiteral("dock.reset_position"), QStringLiteral("Reset Dock Position to Top-Center")),
        core::t(QStringLiteral("dock.reset_position_desc"),
                QStringLiteral("Move the dock back to top-center if you dragged it away")),
        btn_reset_dock_pos));
    _sync_reset_dock_pos_state();

    QFrame *fence = _make_card(QStringLiteral("appearance"),
                               QStringLiteral("fence transparency opacity alpha glass lighter darker global fences"));
    auto *fence_lay = new QHBoxLayout(fence);
    fence_lay->setContentsMargins(14, 9, 14, 9);
    fence_lay->setSpacing(10);
    _fence_opacity_swatch = new QFrame(fence);
    _fence_opacity_swatch->setFixedSize(24, 24);
    _update_fence_swatch_style(current_fence_opacity);
    fence_lay->addWidget(_fence_opacity_swatch, 0, Qt::AlignVCenter);
    fence_lay->addLayout(
        card_texts(fence, core::t(QStringLiteral("dock.fence_opacity_short"), QStringLiteral("Fence transparency")),
                   core::t(QStringLiteral("dock.fence_opacity_short_desc"), QStringLiteral("All expanded fences (20%–95%)")),
                   {1, false, false})
            .column,
        1);
    slider_fence_opacity = new QSlider(Qt::Horizontal, fence);
    slider_fence_opacity->setObjectName(QStringLiteral("stSlider"));
    slider_fence_opacity->setRange(desktop::MIN_FENCE_OPACITY, desktop::MAX_FENCE_OPACITY);
    slider_fence_opacity->setValue(current_fence_opacity);
    slider_fence_opacity->setFixedWidth(130);
    slider_fence_opacity->setCursor(Qt::PointingHandCursor);
    follow_slider_fill_direction(slider_fence_opacity);
    connect(slider_fence_opacity, &QSlider::valueChanged, this, &DockSettingsDialog::_on_fence_opacity_changed);
    fence_lay->addWidget(slider_fence_opacity);
    lbl_fence_opacity_val = new QLabel(QStringLiteral("%1%").arg(current_fence_opacity), fence);
    lbl_fence_opacity_val->setObjectName(QStringLiteral("stOpacityVal"));
    lbl_fence_opacity_val->setFixedWidth(36);
    lbl_fence_opacity_val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fence_lay->addWidget(lbl_fence_opacity_val);
    btn_fence_opacity_reset = new QPushButton(core::t(QStringLiteral("settings.reset_short"), QStringLiteral("Reset")), fence);
    btn_fence_opacity_reset->setObjectName(QStringLiteral("stOpacityReset"));
    btn_fence_opacity_reset->setFixedHeight(24);
    btn_fence_opacity_reset->setCursor(Qt::PointingHandCursor);
    connect(btn_fence_opacity_reset, &QPushButton::clicked, this,
            [this] { slider_fence_opacity->setValue(desktop::DEFAULT_FENCE_OPACITY); });
    fence_lay->addWidget(btn_fence_opacity_reset);
}

void DockSettingsDialog::_update_active_theme_label()
{
    if (lbl_active_theme_desc)
        lbl_active_theme_desc->setText(styles::active_theme_line(current_theme));
}

void DockSettingsDialog::_on_theme_card_clicked(const QString &selected_key)
{
    current_theme = selected_key;
    // Every tile is restyled, so a stored key no tile carries ends with
    // exactly the clicked one marked.
    for (ThemeCard *tile : std::as_const(_cards)) {
        tile->set_is_selected(tile->key() == selected_key);
        tile->update_style();
    }
    _update_active_theme_label();
    Q_EMIT theme_preview(current_theme, current_density);
    _rebuild_dock_preview();
    _update_dirty_indicator();
}

void DockSettingsDialog::_rebuild_dock_preview()
{
    if (preview_bar)
        preview_bar->set_preview_state(current_theme, current_density, _preview_workspaces());
}

void DockSettingsDialog::_set_density(const QString &mode)
{
    current_density = mode;
    _update_density_buttons();
    Q_EMIT theme_preview(current_theme, current_density);
    _rebuild_dock_preview();
    _update_dirty_indicator();
}

void DockSettingsDialog::_update_density_buttons()
{
    if (!btn_density_std || !btn_density_icon)
        return;
    const bool standard = current_density == QLatin1String("standard");
    btn_density_std->setChecked(standard);
    btn_density_icon->setChecked(!standard);
    btn_density_std->setStyleSheet(density_qss(standard));
    btn_density_icon->setStyleSheet(density_qss(!standard));
}

void DockSettingsDialog::_update_fence_swatch_style(double opacity_pct)
{
    if (!_fence_opacity_swatch)
        return;
    _fence_opacity_swatch->setStyleSheet(fence_swatch_qss(opacity_pct));
}

void DockSettingsDialog::_on_fence_opacity_changed(int value)
{
    current_fence_opacity = desktop::clamp_fence_opacity(value);
    if (lbl_fence_opacity_val)
        lbl_fence_opacity_val->setText(QStringLiteral("%1%").arg(current_fence_opacity));
    _update_fence_swatch_style(current_fence_opacity);
    Q_EMIT fence_opacity_preview(current_fence_opacity);
    _update_dirty_indicator();
}

void DockSettingsDialog::_sync_reset_dock_pos_state()
{
    if (!btn_reset_dock_pos)
        return;
    const bool locked = cb_lock_center && cb_lock_center->isChecked();
    btn_reset_dock_pos->setEnabled(!locked && !_reset_dock_position_requested);
}

void DockSettingsDialog::_on_lock_center_toggled(bool checked)
{
    Q_UNUSED(checked);
    _sync_reset_dock_pos_state();
    _update_dirty_indicator();
}

void DockSettingsDialog::_on_reset_dock_pos_clicked()
{
    _reset_dock_position_requested = true;
    _sync_reset_dock_pos_state();
    _update_dirty_indicator();
}

QList<core::Workspace> DockSettingsDialog::_preview_workspaces() const
{
    if (ws_order_list && ws_order_list->count() > 0) {
        // The preview shows only the first few workspaces of the order:
        // with thousands of them, finding every row's record cost more
        // than the rest of the preview.
        const qsizetype shown =
            std::max(DockLivePreviewWidget::ICON_ONLY_LIMIT, DockLivePreviewWidget::TITLED_LIMIT);
        QList<core::Workspace> ordered;
        for (const qint64 id : _order_ids()) {
            for (const core::Workspace &workspace : _workspaces) {
                if (workspace.id && *workspace.id == id) {
                    ordered << workspace;
                    break;
                }
            }
            if (ordered.size() == shown)
                break;
        }
        if (!ordered.isEmpty())
            return ordered;
    }
    return _workspaces;
}

} // namespace kestrune::ui::dialogs

// The behaviour, file-tracking and shortcut categories.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/profile.h"
#include "core/text/i18n.h"
#include "ui/dialogs/settings/dock_settings_dialog_parts.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/icons/icons.h"
#include "ui/styles/palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// Fills the behaviour, tracking and shortcut categories of the settings window and keeps the
// Windows + D button pair in step with its setting. The builders register cards through _make_card
// or _make_switch_card and take each switch's starting state from dialog members, so those members
// must be loaded before the cards are built. The Windows + D choice lives in current_win_d: a
// click writes it, then both buttons are repainted from it. Change handlers end in
// _update_dirty_indicator, while the shortcut card is display only and has no handlers.
QString wind_qss(bool selected)
{
    // Every colour gets KEEP_COLOR behind it, separated by a space. A colour added to these sheets
    // must pass through k as well, or it lacks the marker.
    const auto k = [](const char *colour) { return QLatin1String(colour) + QLatin1Char(' ') + styles::KEEP_COLOR; };
    if (selected) {
        // One arg() call with all three strings replaces the placeholders in a single pass, so
        // inserted text is never scanned again for a placeholder. This sheet has no hover rule, so
        // the selected button looks the same under the pointer.
        return QStringLiteral("QPushButton { background-color: %1; border: 1.5px solid %2; border-radius: 8px; "
                              "color: %3; font-size: 12.5px; font-weight: 600; padding: 6px 14px; }")
            .arg(k("rgba(29, 78, 216, 0.85)"), k("#60A5FA"), k("#FFFFFF"));
    }
    // %1 to %3 colour the resting state and %4 to %6 the hover state, so the order of the
    // arguments matters.
    return QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; border-radius: 8px; color: %3; "
                          "font-size: 12.5px; font-weight: 500; padding: 6px 14px; }\n"
                          "QPushButton:hover { background-color: %4; border-color: %5; color: %6; }")
        .arg(k("rgba(15, 23, 42, 0.84)"), k("rgba(255, 255, 255, 0.12)"), k("#CBD5E1"), k("rgba(30, 41, 59, 0.92)"),
             k("rgba(96, 165, 250, 0.45)"), k("#FFFFFF"));
}

// One line of the shortcut card. Both pointers refer to string literals, so the rows need no
// cleanup. The texts are shown as written, without passing through core::t.
struct ShortcutRow
{
    // Read with QString::fromUtf8, so signs such as ⌃ and – must be stored as UTF-8.
    const char *keys;
    const char *desc;
};

// Written with the key signs of a Mac keyboard.
const ShortcutRow kMacShortcuts[] = {
    {"⌃⇧ 1–9", "Switch to Workspace 1–9 (or ⌘ 1–9 inside Kestrune)"},
    {"⌃⇧ ← / →", "Cycle Previous / Next Workspace"},
    {"⌃⇧ T", "Toggle Dock Always On Top"},
    {"⌘ Z", "Undo last workspace change (restore deleted, moved, or renamed icons)"},
    {"fn ⌃⇧ F5", "Restart Kestrune"},
    {"⌘⌥ D", "Expand / Collapse the Dock"},
    {"Esc", "Show the macOS desktop / Clear selection"},
};

// The keys as the X11 grabs of this desktop take them.
const ShortcutRow kLinuxShortcuts[] = {
    {"Ctrl+Shift+1–9", "Switch to Workspace 1–9 (or Ctrl+1–9 inside Kestrune)"},
    {"Ctrl+Shift+← / →", "Cycle Previous / Next Workspace"},
    {"Ctrl+Shift+T", "Toggle Dock Always On Top"},
    {"Ctrl+Z", "Undo last workspace change (restore deleted, moved, or renamed icons)"},
    {"Ctrl+Shift+F5", "Restart Kestrune"},
    {"Ctrl+Alt+D", "Expand / Collapse the Dock"},
    {"Esc", "Show the native desktop / Clear selection"},
};

// Explains the signs used in kMacShortcuts; a new modifier sign in that table needs an entry here
// too.
const char kMacShortcutHint[] =
    "* ⌃ Control  ⇧ Shift  ⌘ Command  ⌥ Option. ⌃⇧ shortcuts work in any app. F5 needs fn on Mac keyboards.";
const char kLinuxShortcutHint[] = "* Ctrl+Shift shortcuts work in any app.";

} // namespace

// Builds four cards, shown in the order they are made here. The cards tied to Windows are built on
// every platform and carry a flag instead of being skipped, so their control pointers are set
// everywhere.
void DockSettingsDialog::_build_behavior_cards()
{
    const QString cat = QStringLiteral("behavior");
    // The show-desktop hook and the shell menu exist on Windows only.
    const bool windows_only = !platform::takes_mac_branch();
    cb_autostart = _make_switch_card(
        cat, core::t(QStringLiteral("dock.autostart"), QStringLiteral("Start Kestrune automatically when Windows starts")),
        QStringLiteral("Launch automatically when signing in so your virtual workspaces are ready"), is_autostart,
        QStringLiteral("autostart boot startup login"));

    // _make_card only records windows_only and leaves the card visible; hiding it is up to the
    // filter pass. Only the listed keywords become search text, since the labels added below are
    // not registered.
    QFrame *wind = _make_card(cat, QStringLiteral("win d shortcut preserve workspace native desktop"), false,
                              windows_only);
    auto *wind_lay = new QVBoxLayout(wind);
    pad_card_layout(wind_lay, 8);
    auto *wind_title = new QLabel(core::t(QStringLiteral("dock.win_d_behavior"),
                                          QStringLiteral("Windows + D Shortcut Behavior (in Virtual Workspace)")),
                                  wind);
    wind_title->setWordWrap(true);
    wind_title->setObjectName(QStringLiteral("stCardTitle"));
    wind_lay->addWidget(wind_title);
    auto *wind_row = new QHBoxLayout();
    wind_row->setSpacing(10);
    btn_wind_preserve = new QPushButton(
        core::t(QStringLiteral("dock.preserve_workspace"), QStringLiteral("Preserve Workspace (Default)")), wind);
    btn_wind_preserve->setIcon(render_svg_icon(QStringLiteral("desktop_switch"), QStringLiteral("#60A5FA"), 16));
    btn_wind_native =
        new QPushButton(core::t(QStringLiteral("dock.switch_native"), QStringLiteral("Switch to Native Desktop")), wind);
    btn_wind_native->setIcon(render_svg_icon(QStringLiteral("desktop_layers"), QStringLiteral("#34D399"), 16));
    for (QPushButton *button : {btn_wind_preserve, btn_wind_native}) {
        button->setIconSize(QSize(16, 16));
        button->setFixedHeight(32);
        button->setMinimumWidth(0);
        // Must come before _update_wind_buttons, because Qt ignores setChecked on a button that is
        // not checkable.
        button->setCheckable(true);
    }
    // Qt flips a checkable button before it emits clicked, so clicking the selected button would
    // uncheck it. _set_wind_mode then repaints both from current_win_d and checks it again. The
    // repaint uses setChecked, which does not emit clicked, so there is no loop.
    connect(btn_wind_preserve, &QPushButton::clicked, this, [this] { _set_wind_mode(QStringLiteral("preserve_virtual")); });
    connect(btn_wind_native, &QPushButton::clicked, this, [this] { _set_wind_mode(QStringLiteral("switch_to_native")); });
    // Gives both buttons their first checked state and style sheet; until this call neither has
    // one.
    _update_wind_buttons();
    wind_row->addWidget(btn_wind_preserve, 1);
    wind_row->addWidget(btn_wind_native, 1);
    wind_lay->addLayout(wind_row);

    // When windows_only is false the factory hides the switch and its card, yet the switch still
    // exists and holds enable_native_menu.
    cb_native_menu = _make_switch_card(
        cat,
        core::t(QStringLiteral("dock.enable_windows_native_menu"),
                QStringLiteral("Show Windows Native Menu on right-click (Advanced — affects real disk files)")),
        QStringLiteral("Expose Explorer shell actions directly inside workspace context menus"), enable_native_menu,
        QStringLiteral("native menu explorer shell context right click"), windows_only);
    cb_fetch_web_icons = _make_switch_card(
        cat,
        core::t(QStringLiteral("dock.fetch_web_icons"),
                QStringLiteral("Fetch website icons online (uses Google / DuckDuckGo for web shortcuts)")),
        QStringLiteral("Download crisp site favicons automatically for URL shortcuts"), fetch_web_icons_online,
        QStringLiteral("web icons favicon website privacy online"));
}

// Stores the mode before the repaint, because _update_wind_buttons reads current_win_d and not the
// argument.
void DockSettingsDialog::_set_wind_mode(const QString &mode)
{
    current_win_d = mode;
    _update_wind_buttons();
    _update_dirty_indicator();
}

void DockSettingsDialog::_update_wind_buttons()
{
    // A call before both buttons exist changes nothing; the builder makes its own call once they
    // do.
    if (!btn_wind_preserve || !btn_wind_native)
        return;
    // Only the exact text "preserve_virtual" selects the first button. "switch_to_native", an
    // empty string or an unknown value all give false and highlight the second, so exactly one
    // button is checked at a time.
    const bool preserving = current_win_d == QLatin1String("preserve_virtual");
    btn_wind_preserve->setChecked(preserving);
    btn_wind_native->setChecked(!preserving);
    btn_wind_preserve->setStyleSheet(wind_qss(preserving));
    btn_wind_native->setStyleSheet(wind_qss(!preserving));
}

// Builds one card with a master switch and two dependent ones, then a separate card for
// uninstalled programs. The three switches of the first card are wired by hand, as
// _make_switch_card handles only one switch per card.
void DockSettingsDialog::_build_file_tracking_cards()
{
    const QString cat = QStringLiteral("tracking");
    QFrame *notices =
        _make_card(cat, QStringLiteral("notifications file awareness renamed moved deleted missing"));
    auto *lay = new QVBoxLayout(notices);
    pad_card_layout(lay, 10);
    auto *master = new QHBoxLayout();
    master->setSpacing(12);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *header = new QLabel(
        core::t(QStringLiteral("sync.settings_section"), QStringLiteral("Notifications & File Awareness")), notices);
    header->setObjectName(QStringLiteral("stSecHeader"));
    auto *desc = new QLabel(core::t(QStringLiteral("sync.settings_master"),
                                    QStringLiteral("Tell me when files or folders on my desktops are renamed, moved "
                                                   "or deleted")),
                            notices);
    desc->setWordWrap(true);
    desc->setObjectName(QStringLiteral("stCardDesc"));
    texts->addWidget(header);
    texts->addWidget(desc);
    master->addLayout(texts, 1);
    cb_notify_changes = new ToggleSwitch(notify_file_changes, desc->text(), notices);
    master->addWidget(cb_notify_changes);
    lay->addLayout(master);

    // Adds one dependent row to the notices card and returns its switch. The lambda refers to
    // local variables and may only be called inside this function; the toggled handler it connects
    // captures just the dialog, so that one can run later.
    const auto sub_switch_row = [&](const QString &label_text, bool checked, bool enabled) {
        auto *row = new QHBoxLayout();
        // The left margin of 14 indents the row below the master switch it depends on.
        row->setContentsMargins(14, 0, 0, 0);
        row->setSpacing(12);
        auto *label = new QLabel(label_text, notices);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("stSubText"));
        row->addWidget(label, 1);
        auto *toggle = new ToggleSwitch(checked, label_text, notices);
        toggle->setEnabled(enabled);
        connect(toggle, &ToggleSwitch::toggled, this, [this] { _update_dirty_indicator(); });
        row->addWidget(toggle);
        lay->addLayout(row);
        return toggle;
    };
    // The checked state comes from the row's own setting and the enabled state from the master.
    // With notify_file_updates true and notify_file_changes false, the switch is on but greyed
    // out.
    cb_notify_updates = sub_switch_row(
        core::t(QStringLiteral("sync.settings_updates"),
                QStringLiteral("Show quiet notifications when icons update automatically")),
        notify_file_updates, notify_file_changes);
    cb_notify_missing = sub_switch_row(
        core::t(QStringLiteral("sync.settings_missing"),
                QStringLiteral("Alert me when a file or folder goes missing (badge always stays)")),
        notify_file_missing, notify_file_changes);
    // A disabled dependent switch keeps its own state; Save writes it.
    connect(cb_notify_changes, &ToggleSwitch::toggled, this, [this](bool checked) {
        // Both pointers are assigned before this handler is connected, so it can use them without
        // a null check.
        cb_notify_updates->setEnabled(checked);
        cb_notify_missing->setEnabled(checked);
        _update_dirty_indicator();
    });

    // Not governed by the master switch above: it stays usable when notifications are off.
    cb_auto_remove_apps = _make_switch_card(
        cat,
        core::t(QStringLiteral("sync.settings_auto_remove_apps"),
                QStringLiteral("Automatically remove icons of programs that were uninstalled")),
        QStringLiteral("Clean up broken app shortcuts after uninstalling software"), auto_remove_uninstalled,
        QStringLiteral("uninstalled programs cleanup apps"));
}

void DockSettingsDialog::_build_shortcuts_cards()
{
    QFrame *card = _make_card(QStringLiteral("shortcuts"),
                              QStringLiteral("keyboard shortcuts hotkeys ctrl shift alt d f5 esc workspace cycle"));
    auto *lay = new QVBoxLayout(card);
    lay->setContentsMargins(16, 14, 16, 14);
    lay->setSpacing(10);
    auto *header = new QLabel(
        core::t(QStringLiteral("dock.keyboard_shortcuts"), QStringLiteral("Keyboard Shortcuts & Hotkeys")), card);
    header->setObjectName(QStringLiteral("stSecHeader"));
    lay->addWidget(header);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    const bool linux_keys = platform::current_profile() == platform::PlatformProfile::linux;
    // Both tables must have the same number of rows, now seven each. With different lengths the
    // two array types differ, the conditional yields a plain pointer, and the range loop below no
    // longer compiles.
    const auto &rows = linux_keys ? kLinuxShortcuts : kMacShortcuts;
    int index = 0;
    for (const ShortcutRow &row : rows) {
        auto *keys = new QLabel(QString::fromUtf8(row.keys), card);
        keys->setObjectName(QStringLiteral("stShortcutKey"));
        // Keeps the key label from growing beyond its text, while the stretch on column 1 gives
        // the spare width to the description.
        keys->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        grid->addWidget(keys, index, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto *desc = new QLabel(QString::fromUtf8(row.desc), card);
        desc->setObjectName(QStringLiteral("stShortcutDesc"));
        desc->setWordWrap(true);
        desc->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        desc->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        desc->setContentsMargins(0, 2, 0, 2);
        // The list gives other dialog code access to these wrapping labels; the card stays their
        // parent and deletes them.
        _wrapped_desc_labels << desc;
        grid->addWidget(desc, index, 1);
        ++index;
    }
    lay->addLayout(grid);
    // Uses the same flag as the table, so the hint and the key notation always match.
    auto *hint = new QLabel(QString::fromUtf8(linux_keys ? kLinuxShortcutHint : kMacShortcutHint), card);
    hint->setWordWrap(true);
    hint->setObjectName(QStringLiteral("stHint"));
    hint->setContentsMargins(0, 4, 0, 0);
    lay->addWidget(hint);
}

} // namespace kestrune::ui::dialogs

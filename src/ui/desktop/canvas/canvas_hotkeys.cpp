// The canvas's global hot keys: Control+Shift with the digits, Left, Right,
// T and F5, registered once at the end of construction and given back on
// shut-down; and the reaction to the system's show-desktop gesture.

#include "ui/desktop/canvas/canvas.h"

#include "base/blackbox.h"
#include "core/database.h"
#include "base/entry_guard.h"
#include "platform/mac_hotkeys.h"
#include "base/profile.h"
#include "ui/desktop/dock/dock.h"

#include <QStringList>

#include <vector>

using namespace kestrune;

namespace {

QString hex_id(int hotkey_id)
{
    return QStringLiteral("0x%1").arg(hotkey_id, 4, 16, QLatin1Char('0'));
}

// (id, key code) in registration order.
std::vector<std::pair<int, int>> hotkey_table()
{
    using namespace platform::mac_hotkeys;
    std::vector<std::pair<int, int>> table;
    for (const auto &[digit, key_code] : KEY_DIGITS)
        table.emplace_back(KestruneCanvas::HOTKEY_DIGIT_FIRST + digit - 1, key_code);
    table.emplace_back(KestruneCanvas::HOTKEY_PREV, KEY_LEFT);
    table.emplace_back(KestruneCanvas::HOTKEY_NEXT, KEY_RIGHT);
    table.emplace_back(KestruneCanvas::HOTKEY_ON_TOP, KEY_T);
    table.emplace_back(KestruneCanvas::HOTKEY_RESTART, KEY_F5);
    return table;
}

} // namespace

void KestruneCanvas::_setup_win_d_hook()
{
    // The show-desktop detector is a Windows hook; nothing installs it
    // elsewhere, and the windows profile has no such hook yet.
}

void KestruneCanvas::_cleanup_win_d_hook()
{
    _unregister_global_hotkeys();
}

void KestruneCanvas::_register_global_hotkeys()
{
    // Windows registers through its own hot-key service, which arrives with
    // the Windows shell integration; every other profile goes through
    // MacHotkeys (X11 key grabs on the Linux desktop).
    if (platform::current_profile() == platform::PlatformProfile::windows)
        return;
    _register_mac_global_hotkeys();
}

void KestruneCanvas::_register_mac_global_hotkeys()
{
    if (!platform::MacHotkeys::available()) {
        core::bb_log(core::BB_EVENT, QStringLiteral("macOS global hotkeys unavailable (not running on the Cocoa platform)"));
        return;
    }
    try {
        if (!m_mac_hotkeys) {
            // The service posts each press to the event loop, so this runs
            // on the GUI thread after the system's dispatch has returned.
            m_mac_hotkeys = std::make_unique<platform::MacHotkeys>([this](int hotkey_id) {
                core::guarded(lcCanvas(), "global hotkey", [&] { _handle_global_hotkey(hotkey_id); });
            });
        }
        const auto table = hotkey_table();
        constexpr int modifiers = platform::mac_hotkeys::CONTROL | platform::mac_hotkeys::SHIFT;
        for (const auto &[hotkey_id, key_code] : table) {
            if (m_mac_hotkeys->register_hotkey(hotkey_id, key_code, modifiers))
                m_registered_global_hotkeys.insert(hotkey_id);
        }
        QStringList refused;
        for (const auto &[hotkey_id, key_code] : table) {
            if (!m_registered_global_hotkeys.count(hotkey_id))
                refused << hex_id(hotkey_id);
        }
        QString line = QStringLiteral("macOS global hotkeys registered: %1/%2")
                           .arg(m_registered_global_hotkeys.size())
                           .arg(table.size());
        if (!refused.isEmpty())
            line += QStringLiteral(" (refused: %1)").arg(refused.join(QStringLiteral(", ")));
        core::bb_log(core::BB_EVENT, line);
    } catch (const std::exception &error) {
        core::bb_log(core::BB_ERROR,
                     QStringLiteral("Failed to register macOS global hotkeys: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        core::bb_log(core::BB_ERROR, QStringLiteral("Failed to register macOS global hotkeys: unknown error"));
    }
}

void KestruneCanvas::_unregister_global_hotkeys()
{
    if (m_mac_hotkeys)
        m_mac_hotkeys->unregister_all();
    m_registered_global_hotkeys.clear();
}

void KestruneCanvas::_on_wind_hotkey_detected()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    const QString mode = m_db->get_setting(QStringLiteral("win_d_behavior"), QStringLiteral("preserve_virtual"))
                             .value_or(QStringLiteral("preserve_virtual"));
    core::bb_log(core::BB_WIND, QStringLiteral("_on_wind_hotkey_detected (mode=%1)").arg(mode));
    if (mode == QLatin1String("switch_to_native"))
        switch_to_native_desktop();
    else
        _preserve_virtual_desktop_after_wind();
}

void KestruneCanvas::_handle_global_hotkey(int hotkey_id)
{
    core::bb_log(core::BB_EVENT, QStringLiteral("Global hotkey received: ") + hex_id(hotkey_id));
    if (hotkey_id >= HOTKEY_DIGIT_FIRST && hotkey_id <= HOTKEY_DIGIT_LAST) {
        m_navigator._switch_to_workspace_by_index(hotkey_id - HOTKEY_DIGIT_FIRST);
    } else if (hotkey_id == HOTKEY_PREV) {
        m_navigator._cycle_workspace_prev();
    } else if (hotkey_id == HOTKEY_NEXT) {
        m_navigator._cycle_workspace_next();
    } else if (hotkey_id == HOTKEY_ON_TOP) {
        toggle_dock_always_on_top();
    } else if (hotkey_id == HOTKEY_DOCK_TOGGLE) {
        if (m_is_minimized_to_tray) {
            core::bb_log(core::BB_EVENT, QStringLiteral("Restored from tray via Ctrl+Alt+D"));
            switch_to_virtual_desktop();
        } else if (m_dock) {
            m_dock->_toggle_dock_hotkey();
        } else {
            _toggle_desktop();
        }
    } else if (hotkey_id == HOTKEY_RESTART) {
        restart_application();
    }
}

bool KestruneCanvas::toggle_dock_always_on_top()
{
    // The always-on-top state is the dock's; without a dock there is
    // nothing to flip and nothing to say.
    if (!m_dock)
        return false;
    const bool on_top = m_dock->toggle_always_on_top();
    ui::desktop::ShowToastOptions options;
    options.timeout_ms = 3000;
    const QString layer = on_top ? QStringLiteral("Always On Top (Pinned)") : QStringLiteral("Standard Desktop Layer");
    show_toast(QStringLiteral("Dock Always On Top"), QStringLiteral("Kestrune Top Dock is now in %1.").arg(layer),
               options);
    return on_top;
}

// The canvas's global hot keys: Control+Shift with the digits, Left, Right,
// T and F5, registered once at the end of construction and given back on
// shut-down.

#include "ui/desktop/canvas/shared/canvas_hotkeys.h"

#include "base/blackbox.h"
#include "base/entry_guard.h"
#include "platform/mac/mac_hotkeys.h"
#include "base/profile.h"

#include <QLoggingCategory>

#include <QStringList>

#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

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
        table.emplace_back(CanvasHotkeys::HOTKEY_DIGIT_FIRST + digit - 1, key_code);
    table.emplace_back(CanvasHotkeys::HOTKEY_PREV, KEY_LEFT);
    table.emplace_back(CanvasHotkeys::HOTKEY_NEXT, KEY_RIGHT);
    table.emplace_back(CanvasHotkeys::HOTKEY_ON_TOP, KEY_T);
    table.emplace_back(CanvasHotkeys::HOTKEY_RESTART, KEY_F5);
    return table;
}

} // namespace

CanvasHotkeys::CanvasHotkeys(Actions actions)
    : m_actions(std::move(actions))
{
}

CanvasHotkeys::~CanvasHotkeys() = default;

void CanvasHotkeys::setup_win_d_hook()
{
    // The show-desktop detector is a Windows hook; nothing installs it
    // elsewhere, and the windows profile has no such hook yet.
}

void CanvasHotkeys::cleanup_win_d_hook()
{
    unregister_global_hotkeys();
}

void CanvasHotkeys::register_afresh()
{
    m_win_d_hook = nullptr;
    m_win_d_hook_proc = nullptr;
    m_registered.clear();
    m_mac_hotkeys.reset();
    register_global_hotkeys();
}

void CanvasHotkeys::register_global_hotkeys()
{
    // Windows registers through its own hot-key service, which arrives with
    // the Windows shell integration; every other profile goes through
    // MacHotkeys (X11 key grabs on the Linux desktop).
    if (platform::current_profile() == platform::PlatformProfile::windows)
        return;
    register_mac_global_hotkeys();
}

void CanvasHotkeys::register_mac_global_hotkeys()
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
                core::guarded(lcCanvas(), "global hotkey", [&] { handle_global_hotkey(hotkey_id); });
            });
        }
        const auto table = hotkey_table();
        constexpr int modifiers = platform::mac_hotkeys::CONTROL | platform::mac_hotkeys::SHIFT;
        for (const auto &[hotkey_id, key_code] : table) {
            if (m_mac_hotkeys->register_hotkey(hotkey_id, key_code, modifiers))
                m_registered.insert(hotkey_id);
        }
        QStringList refused;
        for (const auto &[hotkey_id, key_code] : table) {
            if (!m_registered.count(hotkey_id))
                refused << hex_id(hotkey_id);
        }
        QString line = QStringLiteral("macOS global hotkeys registered: %1/%2")
                           .arg(m_registered.size())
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

void CanvasHotkeys::unregister_global_hotkeys()
{
    if (m_mac_hotkeys)
        m_mac_hotkeys->unregister_all();
    m_registered.clear();
}

void CanvasHotkeys::handle_global_hotkey(int hotkey_id)
{
    core::bb_log(core::BB_EVENT, QStringLiteral("Global hotkey received: ") + hex_id(hotkey_id));
    if (hotkey_id >= HOTKEY_DIGIT_FIRST && hotkey_id <= HOTKEY_DIGIT_LAST) {
        m_actions.switch_to_workspace_by_index(hotkey_id - HOTKEY_DIGIT_FIRST);
    } else if (hotkey_id == HOTKEY_PREV) {
        m_actions.previous_workspace();
    } else if (hotkey_id == HOTKEY_NEXT) {
        m_actions.next_workspace();
    } else if (hotkey_id == HOTKEY_ON_TOP) {
        m_actions.toggle_dock_always_on_top();
    } else if (hotkey_id == HOTKEY_DOCK_TOGGLE) {
        m_actions.toggle_dock();
    } else if (hotkey_id == HOTKEY_RESTART) {
        m_actions.restart();
    }
}

} // namespace kestrune::ui::desktop

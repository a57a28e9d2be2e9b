#include "platform/mac/mac_hotkeys.h"

#include "base/entry_guard.h"

#include "platform/linux/x11_hotkeys.h"
#include "base/profile.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace kestrune::platform {

Q_LOGGING_CATEGORY(lcMacHotkeys, "kestrune.platform.mac_hotkeys")

namespace {

enum class Backend { carbon, x11, none };

// Asked per call: macOS uses Carbon, the Linux desktop X11 grabs, and the
// windows profile has no hot keys of this kind.
Backend backend()
{
    switch (current_profile()) {
    case PlatformProfile::mac:
        return Backend::carbon;
    case PlatformProfile::linux:
        return Backend::x11;
    case PlatformProfile::windows:
        break;
    }
    return Backend::none;
}

// The event manager that loaded; compared with the one in use, so one put
// in place later (tests) is loaded afresh. GUI thread only.
std::weak_ptr<native::CarbonEvents> &loaded_carbon()
{
    static std::weak_ptr<native::CarbonEvents> carbon;
    return carbon;
}

void log_refused(int hotkey_id, int status)
{
    qCInfo(lcMacHotkeys, "Hotkey 0x%04x not registered (status %d)", static_cast<unsigned>(hotkey_id), status);
}

} // namespace

namespace mac_hotkeys {

std::shared_ptr<native::CarbonEvents> _load_carbon()
{
    const std::shared_ptr<native::CarbonEvents> carbon = native::carbon_events();
    if (loaded_carbon().lock() == carbon)
        return carbon;
    std::optional<QString> error;
    try {
        error = carbon->load();
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (error) {
        qCWarning(lcMacHotkeys, "Carbon hotkey API unavailable: %s", qUtf8Printable(*error));
        return nullptr;
    }
    loaded_carbon() = carbon;
    return carbon;
}

std::uint32_t x11_keysym_for_key_code(int key_code)
{
    for (const auto &[digit, code] : KEY_DIGITS) {
        if (code == key_code)
            return static_cast<std::uint32_t>('0' + digit);
    }
    switch (key_code) {
    case KEY_T:
        return 't';
    case KEY_D:
        return 'd';
    case KEY_F5:
        return 0xffc2;
    case KEY_LEFT:
        return 0xff51;
    case KEY_RIGHT:
        return 0xff53;
    default:
        return 0;
    }
}

std::uint16_t x11_modifiers_for(int modifiers)
{
    constexpr std::uint16_t shift_mask = 0x1, control_mask = 0x4, mod1_mask = 0x8, mod4_mask = 0x40;
    std::uint16_t mask = 0;
    if (modifiers & SHIFT)
        mask |= shift_mask;
    if (modifiers & CONTROL)
        mask |= control_mask;
    if (modifiers & OPTION)
        mask |= mod1_mask;
    if (modifiers & CMD)
        mask |= mod4_mask;
    return mask;
}

} // namespace mac_hotkeys

using namespace mac_hotkeys;

MacHotkeys::MacHotkeys(Callback callback)
    : m_shared(std::make_shared<Shared>(Shared{std::move(callback)}))
{
}

MacHotkeys::~MacHotkeys()
{
    if (!m_refs.empty() || m_handler_ref || m_x11)
        unregister_all();
}

bool MacHotkeys::available()
{
    switch (backend()) {
    case Backend::carbon: {
        try {
            if (native::carbon_events()->platform_name() != QLatin1String("cocoa"))
                return false;
        } catch (const std::exception &) {
            return false;
        }
        return _load_carbon() != nullptr;
    }
    case Backend::x11:
        return native::x11::X11Hotkeys::available();
    case Backend::none:
        break;
    }
    return false;
}

bool MacHotkeys::register_hotkey(int hotkey_id, int key_code, int modifiers)
{
    if (!available() || !_ensure_handler())
        return false;
    unregister(hotkey_id);
    const std::optional<void *> ref = backend() == Backend::x11
                                          ? register_with_x11(hotkey_id, key_code, modifiers)
                                          : register_with_carbon(hotkey_id, key_code, modifiers);
    if (!ref)
        return false;
    m_refs.emplace_back(hotkey_id, *ref);
    return true;
}

std::optional<void *> MacHotkeys::register_with_carbon(int hotkey_id, int key_code, int modifiers)
{
    const std::shared_ptr<native::CarbonEvents> carbon = _load_carbon();
    if (!carbon)
        return std::nullopt;
    void *ref = nullptr;
    const native::EventHotKeyID id{SIGNATURE, static_cast<std::uint32_t>(hotkey_id)};
    const std::int32_t status = carbon->RegisterEventHotKey(static_cast<std::uint32_t>(key_code),
                                                            static_cast<std::uint32_t>(modifiers), id,
                                                            carbon->GetApplicationEventTarget(), 0, &ref);
    if (status != 0) {
        log_refused(hotkey_id, status);
        return std::nullopt;
    }
    return ref;
}

std::optional<void *> MacHotkeys::register_with_x11(int hotkey_id, int key_code, int modifiers)
{
    const std::uint32_t keysym = x11_keysym_for_key_code(key_code);
    const int status = keysym ? m_x11->grab(hotkey_id, keysym, x11_modifiers_for(modifiers))
                              : native::x11::X11Hotkeys::NO_KEY;
    if (status != 0) {
        log_refused(hotkey_id, status);
        return std::nullopt;
    }
    // The grab itself is the registration; there is no reference to keep.
    return nullptr;
}

void MacHotkeys::unregister(int hotkey_id)
{
    void *ref = nullptr;
    const auto found = std::find_if(m_refs.begin(), m_refs.end(),
                                    [hotkey_id](const auto &entry) { return entry.first == hotkey_id; });
    const bool was_registered = found != m_refs.end();
    if (was_registered) {
        ref = found->second;
        m_refs.erase(found);
    }
    switch (backend()) {
    case Backend::carbon: {
        const std::shared_ptr<native::CarbonEvents> carbon = _load_carbon();
        if (ref && carbon)
            carbon->UnregisterEventHotKey(ref);
        break;
    }
    case Backend::x11:
        if (was_registered && m_x11)
            m_x11->ungrab(hotkey_id);
        break;
    case Backend::none:
        break;
    }
}

void MacHotkeys::unregister_all()
{
    std::vector<int> in_order;
    for (const auto &[hotkey_id, ref] : m_refs)
        in_order.push_back(hotkey_id);
    for (const int hotkey_id : in_order)
        unregister(hotkey_id);
    switch (backend()) {
    case Backend::carbon: {
        const std::shared_ptr<native::CarbonEvents> carbon = _load_carbon();
        if (carbon && m_handler_ref) {
            carbon->RemoveEventHandler(m_handler_ref);
            m_handler_ref = nullptr;
        }
        break;
    }
    case Backend::x11:
    case Backend::none:
        break;
    }
    // Stops looking at the X event stream; a later registration starts anew.
    m_x11.reset();
}

std::set<int> MacHotkeys::registered_ids() const
{
    std::set<int> ids;
    for (const auto &[hotkey_id, ref] : m_refs)
        ids.insert(hotkey_id);
    return ids;
}

bool MacHotkeys::_ensure_handler()
{
    if (backend() == Backend::x11) {
        if (!m_x11)
            m_x11 = std::make_unique<native::x11::X11Hotkeys>([this](int hotkey_id) { post_callback(hotkey_id); });
        return true;
    }
    if (m_handler_ref)
        return true;
    const std::shared_ptr<native::CarbonEvents> carbon = _load_carbon();
    if (!carbon)
        return false;
    const native::EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    void *ref = nullptr;
    const std::int32_t status =
        carbon->InstallEventHandler(carbon->GetApplicationEventTarget(), &MacHotkeys::proc, 1, &pressed, this, &ref);
    if (status != 0) {
        qCWarning(lcMacHotkeys, "InstallEventHandler failed: %d", status);
        return false;
    }
    m_handler_ref = ref;
    return true;
}

std::int32_t MacHotkeys::proc(void *call_ref, void *event, void *user_data)
{
    return static_cast<MacHotkeys *>(user_data)->_on_event(call_ref, event, nullptr);
}

std::int32_t MacHotkeys::_on_event(void *, void *event, void *)
{
    try {
        native::EventHotKeyID pressed;
        const std::shared_ptr<native::CarbonEvents> carbon = _load_carbon();
        if (!carbon)
            throw std::runtime_error("Carbon is not loaded");
        const std::int32_t status = carbon->GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID,
                                                              nullptr, sizeof pressed, nullptr, &pressed);
        if (status != 0 || pressed.signature != SIGNATURE)
            return eventNotHandledErr;
        post_callback(static_cast<int>(pressed.id));
        return 0;
    } catch (const std::exception &error) {
        qCDebug(lcMacHotkeys, "hotkey handler error: %s", error.what());
        return eventNotHandledErr;
    }
}

void MacHotkeys::post_callback(int hotkey_id)
{
    // Never inside the system's dispatch: the callback may show windows,
    // register hot keys or quit, none of which is safe from in there.
    QTimer::singleShot(0, core::guard_entry(lcMacHotkeys(), "hot key callback",
                                            [shared = std::weak_ptr<Shared>(m_shared), hotkey_id] {
                                                const std::shared_ptr<Shared> alive = shared.lock();
                                                if (alive && alive->callback)
                                                    alive->callback(hotkey_id);
                                            }));
}

} // namespace kestrune::platform

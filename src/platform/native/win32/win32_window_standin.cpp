#include "platform/native/win32/win32_window_standin.h"

namespace kestrune::platform::native {

std::optional<qint32> StandInWin32WindowApi::dwm_set_window_attribute(quintptr hwnd, quint32 attribute,
                                                                       qint32 value)
{
    const std::lock_guard lock(m_mutex);
    m_attributeCalls.append({hwnd, attribute, value});
    return 0; // S_OK
}

bool StandInWin32WindowApi::flash_window(const FlashWindowInfo &info)
{
    const std::lock_guard lock(m_mutex);
    m_flashes.append(info);
    return true;
}

quintptr StandInWin32WindowApi::get_ancestor(quintptr hwnd, quint32 flags)
{
    const std::lock_guard lock(m_mutex);
    if (flags != GA_ROOT)
        return 0;
    return m_roots.value(hwnd, hwnd);
}

void StandInWin32WindowApi::message_beep(quint32 type)
{
    const std::lock_guard lock(m_mutex);
    m_beeps.append(type);
}

void StandInWin32WindowApi::set_root(quintptr hwnd, quintptr root)
{
    const std::lock_guard lock(m_mutex);
    m_roots.insert(hwnd, root);
}

QList<StandInWin32WindowApi::AttributeCall> StandInWin32WindowApi::attribute_calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_attributeCalls;
}

QList<FlashWindowInfo> StandInWin32WindowApi::flashes() const
{
    const std::lock_guard lock(m_mutex);
    return m_flashes;
}

QList<quint32> StandInWin32WindowApi::beeps() const
{
    const std::lock_guard lock(m_mutex);
    return m_beeps;
}

} // namespace kestrune::platform::native

#include "platform/native/win32/window_enum_standin.h"

#include <cstring>

namespace kestrune::platform::native {

namespace {

// The access right the stand-in grants; anything wider is refused, as a
// protected process would refuse it.
constexpr std::uint32_t kQueryLimited = 0x1000;
constexpr std::uint32_t kCloaked = 14;
constexpr std::uint32_t kFrameBounds = 9;

} // namespace

void StandInWindowSystem::add_window(const StandInWindow &window)
{
    const std::lock_guard lock(m_mutex);
    m_windows.append(window);
}

void StandInWindowSystem::set_process(std::uint32_t pid, const StandInProcess &process)
{
    const std::lock_guard lock(m_mutex);
    m_processes.insert(pid, process);
}

void StandInWindowSystem::set_window_at_point(Handle hwnd)
{
    const std::lock_guard lock(m_mutex);
    m_pointWindow = hwnd;
}

void StandInWindowSystem::set_user32_loadable(bool loadable)
{
    const std::lock_guard lock(m_mutex);
    m_user32 = loadable;
}

void StandInWindowSystem::set_dwmapi_loadable(bool loadable)
{
    const std::lock_guard lock(m_mutex);
    m_dwmapi = loadable;
}

int StandInWindowSystem::open_count(std::uint32_t pid) const
{
    const std::lock_guard lock(m_mutex);
    return m_openCounts.value(pid);
}

int StandInWindowSystem::open_handles() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_openHandles.size());
}

std::shared_ptr<User32Windows> StandInWindowSystem::load_user32()
{
    const std::lock_guard lock(m_mutex);
    if (!m_user32)
        throw NativeError("user32 could not be loaded");
    return shared_from_this();
}

std::shared_ptr<Kernel32Processes> StandInWindowSystem::load_kernel32()
{
    return shared_from_this();
}

std::shared_ptr<DwmWindows> StandInWindowSystem::load_dwmapi()
{
    const std::lock_guard lock(m_mutex);
    if (!m_dwmapi)
        throw NativeError("dwmapi could not be loaded");
    return shared_from_this();
}

std::optional<StandInWindow> StandInWindowSystem::window(Handle hwnd) const
{
    const std::lock_guard lock(m_mutex);
    for (const StandInWindow &window : m_windows) {
        if (window.hwnd == hwnd && window.alive)
            return window;
    }
    return std::nullopt;
}

bool StandInWindowSystem::enum_windows(const std::function<bool(Handle)> &callback)
{
    QList<Handle> handles;
    {
        const std::lock_guard lock(m_mutex);
        for (const StandInWindow &window : m_windows)
            handles.append(window.hwnd);
    }
    for (const Handle hwnd : handles) {
        if (!callback(hwnd))
            break;
    }
    return true;
}

bool StandInWindowSystem::is_window(Handle hwnd)
{
    return window(hwnd).has_value();
}

bool StandInWindowSystem::is_window_visible(Handle hwnd)
{
    const auto found = window(hwnd);
    return found && found->visible;
}

bool StandInWindowSystem::is_iconic(Handle hwnd)
{
    const auto found = window(hwnd);
    return found && found->iconic;
}

bool StandInWindowSystem::get_window_rect(Handle hwnd, WinRect *rect)
{
    const auto found = window(hwnd);
    if (!found || !found->rect)
        return false;
    *rect = *found->rect;
    return true;
}

int StandInWindowSystem::get_class_name(Handle hwnd, QString *text, int buffer_chars)
{
    const auto found = window(hwnd);
    if (!found || found->class_name.isEmpty() || buffer_chars <= 1)
        return 0;
    // The buffer holds buffer_chars - 1 characters and the terminating NUL.
    *text = found->class_name.left(buffer_chars - 1);
    return int(text->size());
}

std::uintptr_t StandInWindowSystem::get_window_long_ptr(Handle hwnd, int index)
{
    const auto found = window(hwnd);
    if (!found)
        return 0;
    if (index == kGWL_STYLE)
        return found->style;
    if (index == kGWL_EXSTYLE)
        return found->ex_style;
    return 0;
}

std::uint32_t StandInWindowSystem::get_window_thread_process_id(Handle hwnd, std::uint32_t *pid)
{
    const auto found = window(hwnd);
    if (!found)
        return 0;
    *pid = found->pid;
    return 1;
}

bool StandInWindowSystem::get_layered_window_attributes(Handle hwnd, std::uint32_t *color_key, std::uint8_t *alpha,
                                                        std::uint32_t *flags)
{
    const auto found = window(hwnd);
    if (!found || !found->layered)
        return false;
    *color_key = found->layered->color_key;
    *alpha = found->layered->alpha;
    *flags = found->layered->flags;
    return true;
}

Handle StandInWindowSystem::window_from_point(int, int)
{
    const std::lock_guard lock(m_mutex);
    return m_pointWindow;
}

Handle StandInWindowSystem::get_ancestor(Handle hwnd, unsigned)
{
    const auto found = window(hwnd);
    if (!found)
        return 0;
    return found->root ? found->root : hwnd;
}

Handle StandInWindowSystem::open_process(std::uint32_t access, bool, std::uint32_t pid)
{
    const std::lock_guard lock(m_mutex);
    ++m_openCounts[pid];
    const auto it = m_processes.constFind(pid);
    if (access != kQueryLimited || it == m_processes.constEnd() || !it->openable)
        return 0;
    const Handle handle = m_nextProcessHandle += 4;
    m_openHandles.insert(handle, pid);
    return handle;
}

bool StandInWindowSystem::query_full_process_image_name(Handle process, std::uint32_t, QString *path,
                                                        std::uint32_t *size)
{
    const std::lock_guard lock(m_mutex);
    const auto handle = m_openHandles.constFind(process);
    if (handle == m_openHandles.constEnd())
        return false;
    const StandInProcess found = m_processes.value(*handle);
    if (!found.image_path || qsizetype(*size) <= found.image_path->size())
        return false;
    *path = *found.image_path;
    *size = std::uint32_t(path->size());
    return true;
}

bool StandInWindowSystem::close_handle(Handle handle)
{
    const std::lock_guard lock(m_mutex);
    return m_openHandles.remove(handle) > 0;
}

HResult StandInWindowSystem::get_window_attribute(Handle hwnd, std::uint32_t attribute, void *value,
                                                   std::uint32_t size)
{
    const auto found = window(hwnd);
    if (!found)
        return kE_FAIL;
    if (attribute == kCloaked && size == sizeof(std::uint32_t)) {
        if (!hresult_failed(found->cloak_result))
            std::memcpy(value, &found->cloaked, sizeof found->cloaked);
        return found->cloak_result;
    }
    if (attribute == kFrameBounds && size == sizeof(WinRect)) {
        if (!hresult_failed(found->frame_result))
            std::memcpy(value, &found->frame, sizeof found->frame);
        return found->frame_result;
    }
    return kE_FAIL;
}

} // namespace kestrune::platform::native

#pragma once

// In-process stand-in for the window functions: a scripted table of
// top-level windows (in z-order) and of processes. Each window says which of
// its queries fail; processes count how often they were opened and whether
// every handle was closed again.

#include "platform/native/win32/window_enum.h"

#include <QHash>
#include <QList>

#include <mutex>
#include <optional>

namespace kestrune::platform::native {

struct StandInLayered
{
    std::uint32_t color_key = 0;
    std::uint8_t alpha = 0;
    std::uint32_t flags = 0;
};

struct StandInWindow
{
    Handle hwnd = 0;
    bool alive = true;                     // IsWindow
    QString class_name;                    // empty: GetClassNameW fails
    std::optional<WinRect> rect = WinRect{0, 0, 100, 100}; // absent: GetWindowRect fails
    std::uint32_t pid = 0;
    std::uintptr_t style = 0;
    std::uintptr_t ex_style = 0;
    bool visible = true;
    bool iconic = false;
    std::optional<StandInLayered> layered; // absent: GetLayeredWindowAttributes fails
    HResult cloak_result = kS_OK;
    std::uint32_t cloaked = 0;
    HResult frame_result = kE_FAIL;
    WinRect frame;
    Handle root = 0;                       // GetAncestor(GA_ROOT); 0: the window itself
};

struct StandInProcess
{
    bool openable = true;
    std::optional<QString> image_path;     // absent: the query fails
};

class StandInWindowSystem final : public WindowApiLoader,
                                  public User32Windows,
                                  public Kernel32Processes,
                                  public DwmWindows,
                                  public std::enable_shared_from_this<StandInWindowSystem>
{
public:
    void add_window(const StandInWindow &window);
    void set_process(std::uint32_t pid, const StandInProcess &process);
    void set_window_at_point(Handle hwnd);
    void set_user32_loadable(bool loadable);
    void set_dwmapi_loadable(bool loadable);

    int open_count(std::uint32_t pid) const;
    // Process handles opened and not closed.
    int open_handles() const;

    std::shared_ptr<User32Windows> load_user32() override;
    std::shared_ptr<Kernel32Processes> load_kernel32() override;
    std::shared_ptr<DwmWindows> load_dwmapi() override;

    bool enum_windows(const std::function<bool(Handle)> &callback) override;
    bool is_window(Handle hwnd) override;
    bool is_window_visible(Handle hwnd) override;
    bool is_iconic(Handle hwnd) override;
    bool get_window_rect(Handle hwnd, WinRect *rect) override;
    int get_class_name(Handle hwnd, QString *text, int buffer_chars) override;
    std::uintptr_t get_window_long_ptr(Handle hwnd, int index) override;
    std::uint32_t get_window_thread_process_id(Handle hwnd, std::uint32_t *pid) override;
    bool get_layered_window_attributes(Handle hwnd, std::uint32_t *color_key, std::uint8_t *alpha,
                                       std::uint32_t *flags) override;
    Handle window_from_point(int x, int y) override;
    Handle get_ancestor(Handle hwnd, unsigned flags) override;

    Handle open_process(std::uint32_t access, bool inherit_handle, std::uint32_t pid) override;
    bool query_full_process_image_name(Handle process, std::uint32_t flags, QString *path,
                                       std::uint32_t *size) override;
    bool close_handle(Handle handle) override;

    HResult get_window_attribute(Handle hwnd, std::uint32_t attribute, void *value, std::uint32_t size) override;

private:
    std::optional<StandInWindow> window(Handle hwnd) const;

    mutable std::mutex m_mutex;
    QList<StandInWindow> m_windows;
    QHash<std::uint32_t, StandInProcess> m_processes;
    QHash<std::uint32_t, int> m_openCounts;
    QHash<Handle, std::uint32_t> m_openHandles;
    Handle m_nextProcessHandle = (Handle(1) << 33) + 4;
    Handle m_pointWindow = 0;
    bool m_user32 = true;
    bool m_dwmapi = true;
};

} // namespace kestrune::platform::native

// The platform object itself: its class state, construction and the
// binding of the profile's class. Known folders, start at login and the
// registrations with the file manager have sources of their own.

#include "platform/windows.h"

#include "base/entry_guard.h"
#include "base/models.h"
#include "platform/icon_sources.h"
#include "platform/macos.h"
#include "platform/native/win32/package_identity.h"
#include "base/profile.h"
#include "platform/wallpaper_list_cache.h"
#include "platform/windows/windows_class_state.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_program_lists.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <exception>
#include <mutex>


namespace kestrune::platform {

using windows_detail::ClassState;
using windows_detail::class_state;

namespace {

template <class T>
T read_state(T ClassState::*member)
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    return state.*member;
}

} // namespace

// ---- class state ---------------------------------------------------------

ClassState &windows_detail::class_state()
{
    static ClassState state;
    return state;
}

std::optional<QString> WindowsIntegration::_msix_startup_cache()
{
    return read_state(&ClassState::msix_startup);
}

double WindowsIntegration::_msix_startup_cache_ts()
{
    return read_state(&ClassState::msix_startup_ts);
}

bool WindowsIntegration::_msix_startup_inflight()
{
    return read_state(&ClassState::msix_startup_inflight);
}

bool WindowsIntegration::_lnk_resolve_warned()
{
    return read_state(&ClassState::lnk_resolve_warned);
}

void WindowsIntegration::set_lnk_resolve_warned()
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    state.lnk_resolve_warned = true;
}

double WindowsIntegration::monotonic_seconds()
{
    std::function<double()> clock = read_state(&ClassState::clock);
    if (clock)
        return clock();
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Offset so that a cache stamped 0.0 at start counts as old.
    return 1.0e6 + timer.nsecsElapsed() / 1.0e9;
}

void WindowsIntegration::set_monotonic_clock(std::function<double()> clock)
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    state.clock = std::move(clock);
}

void WindowsIntegration::reset_class_state()
{
    ClassState &state = class_state();
    const std::lock_guard lock(state.mutex);
    state.lnk_resolve_warned = false;
    windows_wallpaper_list_cache().clear();
    mac_wallpaper_list_cache().clear();
    state.msix_startup.reset();
    state.msix_startup_ts = 0.0;
    state.msix_startup_inflight = false;
    state.clock = {};
    windows::detail::reset_program_lists();
}

// ---- packaged builds -----------------------------------------------------

bool WindowsIntegration::is_msix_packaged()
{
    if (!is_windows_profile())
        return false;
    return native::package_identity_api()->is_packaged();
}

QString WindowsIntegration::_get_msix_pfn()
{
    if (!is_msix_packaged())
        return QString();
    return native::package_identity_api()->package_family_name();
}

// ---- construction and binding ----------------------------------------------

WindowsIntegration::WindowsIntegration()
    : m_icon_provider(make_file_icon_provider())
    , m_tasks(std::make_unique<QThreadPool>())
{
    // One thread: two quick switches of start at login land in order.
    m_tasks->setMaxThreadCount(1);
}

WindowsIntegration::~WindowsIntegration()
{
    // A queued switch still happens; it is never cut off or left running.
    m_tasks->waitForDone();
}

bool WindowsIntegration::_wait_for_tasks(int timeout_ms)
{
    return m_tasks->waitForDone(timeout_ms);
}

bool WindowsIntegration::_wait_for_class_tasks(int timeout_ms)
{
    return class_state().tasks.waitForDone(timeout_ms);
}

std::unique_ptr<WindowsIntegration> create_platform_integration()
{
    if (is_windows_profile())
        return std::make_unique<WindowsIntegration>();
    return std::make_unique<MacIntegration>();
}

WindowsIntegration &platform_class()
{
    // Kept for the whole process: class operations may be asked from any
    // thread until the very end, so the objects are never destroyed.
    static WindowsIntegration *const windows_class = new WindowsIntegration;
    static WindowsIntegration *const mac_class = new MacIntegration;
    return is_windows_profile() ? *windows_class : *mac_class;
}

QIcon WindowsIntegration::cached_icon(const QString &key, const std::function<QIcon()> &make)
{
    const auto it = m_icon_cache.constFind(key);
    if (it != m_icon_cache.constEnd())
        return *it;
    QIcon icon = make();
    m_icon_cache.insert(key, icon);
    return icon;
}

// ---- small helpers ---------------------------------------------------------------

QString path_stem(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file_name.size() - 1)
        return file_name;
    return file_name.left(dot);
}

QString running_executable_path()
{
    if (QCoreApplication::instance()) {
        const QString path = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        if (!path.isEmpty())
            return path;
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace kestrune::platform

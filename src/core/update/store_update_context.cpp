#include "core/update/store_update_context.h"

#include "platform/native/store/winrt_runtime_calls.h"

#include <string>

namespace kestrune::core::store {

Q_LOGGING_CATEGORY(lcStoreUpdates, "kestrune.platform.store_updates")

namespace winrt = platform::native::winrt;
using platform::native::HString;
using platform::native::NativeError;
using platform::native::hresult_failed;

namespace {

constexpr char16_t kStoreContextClass[] = u"Windows.Services.Store.StoreContext";

[[noreturn]] void fail_call(const char *what, HResult hr)
{
    throw NativeError(std::string(what) + winrt::hresult_hex8(hr).toStdString());
}

} // namespace

RoInitialized _ro_initialize(CombaseApi &combase, bool multithreaded)
{
    const HResult hr = combase.RoInitialize(multithreaded ? _RO_INIT_MULTITHREADED : _RO_INIT_SINGLETHREADED);
    if (hr == platform::native::kS_OK || hr == platform::native::kS_FALSE)
        return {true, true};
    if (hr == _RPC_E_CHANGED_MODE)
        return {true, false};
    return {false, false};
}

void _ro_uninitialize(CombaseApi &combase) noexcept
{
    try {
        combase.RoUninitialize();
    } catch (...) {
        // The thread is the platform's to mind from here.
    }
}

void *_create_store_context(CombaseApi &combase)
{
    HString class_name = nullptr;
    const auto length = static_cast<std::uint32_t>(std::char_traits<char16_t>::length(kStoreContextClass));
    HResult hr = combase.WindowsCreateString(kStoreContextClass, length, &class_name);
    if (hresult_failed(hr) || !class_name)
        fail_call("WindowsCreateString failed: 0x", hr);

    winrt::ComHolder factory;
    struct DeleteName
    {
        CombaseApi &combase;
        HString name;
        ~DeleteName()
        {
            try {
                (void)combase.WindowsDeleteString(name);
            } catch (...) {
                // A name that will not go away is the platform's to mind.
            }
        }
    };
    // Declared after the factory, so the name goes first and the factory
    // after it on every way out.
    const DeleteName delete_name{combase, class_name};

    const platform::native::_GUID iid = winrt::_make_guid(winrt::_IID_ISTORE_CONTEXT_STATICS);
    hr = combase.RoGetActivationFactory(class_name, &iid, factory.out());
    if (hresult_failed(hr) || !factory.get())
        fail_call("RoGetActivationFactory(StoreContext) failed: 0x", hr);

    winrt::ComHolder context;
    hr = winrt::call_slot<HResult>(factory.get(), 6, context.out());
    if (hresult_failed(hr) || !context.get())
        fail_call("StoreContext.GetDefault() failed: 0x", hr);
    return context.take();
}

void _initialize_with_window(void *ctx_ptr, std::intptr_t hwnd)
{
    if (hwnd == 0)
        throw std::invalid_argument("A valid top-level window handle (HWND) is required for StoreContext UI operations.");
    winrt::ComHolder with_window(winrt::_qi(ctx_ptr, winrt::_IID_IINITIALIZE_WITH_WINDOW));
    const HResult hr = winrt::call_slot<HResult>(with_window.get(), 3, reinterpret_cast<void *>(hwnd));
    if (hresult_failed(hr))
        fail_call("IInitializeWithWindow::Initialize failed: 0x", hr);
}

std::pair<_AsyncStatus, std::int32_t> _async_get_status_and_error(void *async_op_ptr)
{
    winrt::ComHolder info(winrt::_qi(async_op_ptr, winrt::_IID_IASYNC_INFO));
    std::int32_t status = 0;
    const HResult status_hr = winrt::call_slot<HResult>(info.get(), 7, &status);
    if (hresult_failed(status_hr))
        return {_AsyncStatus::ERROR, status_hr};
    if (status < static_cast<int>(_AsyncStatus::STARTED) || status > static_cast<int>(_AsyncStatus::ERROR))
        throw std::invalid_argument("unknown asynchronous status " + std::to_string(status));
    const auto known = static_cast<_AsyncStatus>(status);
    std::int32_t error_code = 0;
    if (known == _AsyncStatus::ERROR || known == _AsyncStatus::CANCELED) {
        std::int32_t read = 0;
        if (!hresult_failed(winrt::call_slot<HResult>(info.get(), 8, &read)))
            error_code = read;
    }
    return {known, error_code};
}

void _async_cancel(void *async_op_ptr) noexcept
{
    if (!async_op_ptr)
        return;
    try {
        winrt::ComHolder info(winrt::_qi(async_op_ptr, winrt::_IID_IASYNC_INFO));
        (void)winrt::call_slot<HResult>(info.get(), 9);
    } catch (...) {
        // An operation that cannot be asked to stop ends on its own; the
        // caller releases it all the same.
    }
}

} // namespace kestrune::core::store

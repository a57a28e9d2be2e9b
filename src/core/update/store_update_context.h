#pragma once

// The Windows Runtime steps the Store check and the Store download share:
// joining the runtime on a thread, the user's default StoreContext, tying
// it to a window for the Store's own dialogs, and reading or cancelling an
// asynchronous operation. Failures are raised (NativeError for a failing
// call, std::invalid_argument for a bad argument or an answer out of range);
// pointers passed in are borrowed and never released here.

#include "platform/native/store/winrt_runtime.h"

#include <QLoggingCategory>

#include <cstdint>
#include <utility>

namespace kestrune::core::store {

Q_DECLARE_LOGGING_CATEGORY(lcStoreUpdates)

using platform::native::CombaseApi;
using platform::native::HResult;

// Windows.Foundation.AsyncStatus.
enum class _AsyncStatus : int {
    STARTED = 0,
    COMPLETED = 1,
    CANCELED = 2,
    ERROR = 3,
};

inline constexpr std::int32_t _RO_INIT_SINGLETHREADED = 0;
inline constexpr std::int32_t _RO_INIT_MULTITHREADED = 1;
inline constexpr HResult _RPC_E_CHANGED_MODE = -2147417850;

// Whether the runtime may be used on this thread, and whether the caller
// owes the thread one RoUninitialize when done.
struct RoInitialized
{
    bool initialized = false;
    bool must_uninitialize = false;
};

// RoInitialize in the given mode; a refusal is an answer, not a failure.
RoInitialized _ro_initialize(CombaseApi &combase, bool multithreaded);

// Balances an _ro_initialize that asked for it; a failure of the call is
// not passed on, since nothing else could be done for the thread.
void _ro_uninitialize(CombaseApi &combase) noexcept;

// The default StoreContext, holding one reference that the caller gives
// back; never null.
void *_create_store_context(CombaseApi &combase);

// Lets the Store show its dialogs over the top-level window `hwnd`.
void _initialize_with_window(void *ctx_ptr, std::intptr_t hwnd);

// The operation's status and, when it was canceled or failed, its error
// code. A status read that fails reads as ERROR with that read's code.
std::pair<_AsyncStatus, std::int32_t> _async_get_status_and_error(void *async_op_ptr);

// Asks the operation to stop; never fails, and the caller still owns it.
void _async_cancel(void *async_op_ptr) noexcept;

} // namespace kestrune::core::store

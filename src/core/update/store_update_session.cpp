/*
 * Runs two Store operations in turn as a state machine whose state is m_phase plus the raw
 * interface pointers in the members. A successful start leaves the query in m_query_op; poll goes
 * by the phase to poll_query or poll_install, and transition_to_install replaces the first
 * operation with the second. Endings met while polling pass through done or unreadable, which
 * clean up before the caller gets the result. Standard exceptions from the runtime calls become a
 * refused start or a failed result.
 */
#include "core/update/store_update_session.h"

#include "core/text/i18n.h"
#include "core/update/store_update_context.h"
#include "core/update/update_checks.h"
#include "platform/native/store/winrt_runtime_calls.h"

namespace kestrune::core::store {

namespace winrt = platform::native::winrt;
using platform::native::NativeError;
using platform::native::hresult_failed;
using State = StorePackageUpdateState;

namespace {

const QString kIdle = QStringLiteral("idle");
const QString kQuerying = QStringLiteral("querying");
const QString kInstalling = QStringLiteral("installing");
const QString kDone = QStringLiteral("done");

// The message is derived from the state, so the two cannot disagree; the caller has to pass flags
// that match the state.
StoreUpdateInstallResult session_ending(State state, bool succeeded, bool canceled, std::int32_t hresult)
{
    return StoreUpdateInstallResult(state, succeeded, canceled, format_store_update_state_message(state), hresult);
}

StoreUpdateInstallResult other_error(std::int32_t hresult = 0)
{
    return session_ending(State::OTHER_ERROR, false, false, hresult);
}

// The text in `what` ends in "0x" so that the hex digits complete it. Thrown from
// transition_to_install, the error is caught in poll_query, which ends the session.
[[noreturn]] void fail_session_step(const char *what, HResult hr)
{
    throw NativeError(std::string(what) + winrt::hresult_hex8(hr).toStdString());
}

void debug_line(const char *prefix, const std::exception &error)
{
    qCDebug(lcStoreUpdates).noquote() << QString::fromLatin1(prefix) + QString::fromUtf8(error.what());
}

// The operation's state, or nothing with `failure` set when it cannot be read.
std::optional<std::pair<_AsyncStatus, std::int32_t>> read_status(void *operation, QString *failure)
{
    try {
        return _async_get_status_and_error(operation);
    } catch (const std::exception &error) {
        *failure = QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

} // namespace

StoreUpdateDownloadSession::StoreUpdateDownloadSession()
    : m_phase(kIdle)
{
}

StoreUpdateDownloadSession::~StoreUpdateDownloadSession()
{
    cleanup();
}

std::pair<bool, QString> StoreUpdateDownloadSession::start(std::intptr_t hwnd)
{
    // Both refusals come before the cleanup below, so a refused call leaves a session that is
    // already running untouched.
    if (!is_store_managed_updates())
        return {false, QStringLiteral("Store package updates are only available in the Microsoft Store MSIX version.")};
    if (hwnd <= 0)
        return {false, QStringLiteral("A valid top-level window handle (HWND) is required to download Store updates.")};
    cleanup();
    try {
        m_combase = winrt::_get_combase();
        const RoInitialized init = _ro_initialize(*m_combase, false);
        // Stored before the outcome is checked, because the cleanup on the failure path reads this
        // flag to decide whether the apartment must be left.
        m_should_uninit = init.must_uninitialize;
        if (!init.initialized) {
            cleanup();
            return {false, QStringLiteral("Failed to initialize Windows Runtime on the UI thread.")};
        }
        m_ctx = _create_store_context(*m_combase);
        _initialize_with_window(m_ctx, hwnd);
        void *operation = nullptr;
        const HResult hr = winrt::call_slot<HResult>(m_ctx, 23, &operation);
        if (hresult_failed(hr) || !operation) {
            cleanup();
            return {false, QStringLiteral("Could not query Microsoft Store updates (0x%1).").arg(winrt::hresult_hex8(hr))};
        }
        // From here on cleanup is responsible for the operation; until now only the local variable
        // held it.
        m_query_op = operation;
        m_phase = kQuerying;
        return {true, QString()};
    } catch (const std::exception &error) {
        debug_line("StoreUpdateDownloadSession.start failed: ", error);
        cleanup();
        return {false, QString::fromUtf8(error.what())};
    }
}

StoreSessionPoll StoreUpdateDownloadSession::poll()
{
    if (m_phase == kQuerying && m_query_op)
        return poll_query();
    if (m_phase == kInstalling && m_install_op)
        return poll_install();
    // "done" is never stored in m_phase, since cleanup has set it back to "idle" by the time an
    // ending is returned. The result is therefore handed out once, and a further poll answers
    // "idle" without one.
    return {m_phase};
}

StoreSessionPoll StoreUpdateDownloadSession::unreadable(const QString &failure)
{
    // An operation whose state cannot be read would keep the caller busy
    // for good: the session ends as a failure and gives everything back.
    qCDebug(lcStoreUpdates).noquote() << QStringLiteral("StoreUpdateDownloadSession status read failed: ") + failure;
    cancel();
    return {kDone, other_error(), failure};
}

StoreSessionPoll StoreUpdateDownloadSession::poll_query()
{
    QString failure;
    const auto read = read_status(m_query_op, &failure);
    if (!read)
        return unreadable(failure);
    const auto [status, error_code] = *read;
    if (status == _AsyncStatus::STARTED)
        return {kQuerying};
    if (status != _AsyncStatus::COMPLETED) {
        const bool canceled = status == _AsyncStatus::CANCELED;
        return done(session_ending(canceled ? State::CANCELED : State::OTHER_ERROR, false, canceled, error_code));
    }
    try {
        return transition_to_install();
    } catch (const std::exception &error) {
        debug_line("StoreUpdateDownloadSession transition to install failed: ", error);
        // The result carries hresult 0; the code of the failed step appears only in the debug
        // line. Pointers already stored in members are released by done.
        return done(other_error());
    }
}

StoreSessionPoll StoreUpdateDownloadSession::transition_to_install()
{
    // Written straight into the member, so that cleanup releases the list even when a later step
    // throws.
    HResult hr = winrt::call_slot<HResult>(m_query_op, 8, &m_updates_vec);
    if (hresult_failed(hr) || !m_updates_vec)
        fail_session_step("GetResults on Store query failed: 0x", hr);
    std::uint32_t count = 0;
    (void)winrt::call_slot<HResult>(m_updates_vec, 7, &count);
    if (count == 0) {
        // Counts as success although nothing was installed, and brings its own text because the
        // usual COMPLETED message tells the user to restart.
        return done(StoreUpdateInstallResult(
            State::COMPLETED, true, false,
            t(QStringLiteral("update.store_up_to_date_msg"),
              QStringLiteral("Kestrune is already up to date in the Microsoft Store.")),
            0));
    }
    // The install request takes the list through its iterable interface. That is a reference of
    // its own, released separately from the vector.
    m_updates_iter = winrt::_qi(m_updates_vec, winrt::_IID_IITERABLE_STORE_PACKAGE_UPDATE);
    void *install = nullptr;
    hr = winrt::call_slot<HResult>(m_ctx, 25, m_updates_iter, &install);
    if (hresult_failed(hr) || !install)
        fail_session_step("RequestDownloadAndInstallStorePackageUpdatesAsync failed: 0x", hr);
    // The query is let go only once the install request has been accepted. Phase and operation
    // then change together, as poll tests both.
    winrt::_release(m_query_op);
    m_install_op = install;
    m_phase = kInstalling;
    return {kInstalling};
}

StoreSessionPoll StoreUpdateDownloadSession::poll_install()
{
    QString failure;
    const auto read = read_status(m_install_op, &failure);
    if (!read)
        return unreadable(failure);
    const auto [status, error_code] = *read;
    switch (status) {
    case _AsyncStatus::STARTED:
        return {kInstalling};
    case _AsyncStatus::CANCELED:
        return done(session_ending(State::CANCELED, false, true, error_code));
    case _AsyncStatus::ERROR:
        return done(other_error(error_code));
    // Completion only says that the operation ran to its end; whether the updates were installed
    // has to be read from its result.
    case _AsyncStatus::COMPLETED:
        break;
    }
    return read_install_result();
}

StoreSessionPoll StoreUpdateDownloadSession::read_install_result()
{
    winrt::ComHolder update_result;
    std::optional<StoreUpdateInstallResult> result;
    try {
        const HResult hr = winrt::call_slot<HResult>(m_install_op, 10, update_result.out());
        // Starts as a failure and changes only if both calls succeed and the number is known. An
        // overall value of 3 gives COMPLETED with succeeded set, 4 sets canceled, 7 sets neither
        // flag but gets the Wi-Fi message, and 42 stays OTHER_ERROR.
        State state = State::OTHER_ERROR;
        if (!hresult_failed(hr) && update_result.get()) {
            std::int32_t overall = static_cast<std::int32_t>(State::OTHER_ERROR);
            if (!hresult_failed(winrt::call_slot<HResult>(update_result.get(), 6, &overall)))
                state = store_update_state_from_int(overall).value_or(State::OTHER_ERROR);
        }
        result = session_ending(state, state == State::COMPLETED, state == State::CANCELED, std::max<HResult>(0, hr));
    } catch (const std::exception &error) {
        debug_line("StoreUpdateDownloadSession GetResults failed: ", error);
        result = other_error();
    }
    // Released by hand because done may leave the apartment, and the holder's destructor would run
    // only after that.
    update_result.reset();
    return done(std::move(*result));
}

StoreSessionPoll StoreUpdateDownloadSession::done(StoreUpdateInstallResult result)
{
    cleanup();
    return {kDone, std::move(result)};
}

void StoreUpdateDownloadSession::cancel()
{
    // The requests to stop must precede cleanup, which gives up the pointers they need.
    _async_cancel(m_install_op);
    _async_cancel(m_query_op);
    cleanup();
}

void StoreUpdateDownloadSession::cleanup()
{
    // Interfaces go in the reverse order of their creation, and all of them before the apartment
    // is left.
    winrt::_release(m_install_op);
    winrt::_release(m_updates_iter);
    winrt::_release(m_updates_vec);
    winrt::_release(m_query_op);
    winrt::_release(m_ctx);
    // Leaves the apartment only if start's join has to be balanced. Clearing the flag afterwards
    // keeps a second cleanup, such as the destructor's after a cancel, from leaving it twice.
    if (m_combase && m_should_uninit)
        _ro_uninitialize(*m_combase);
    m_combase.reset();
    m_should_uninit = false;
    m_phase = kIdle;
}

} // namespace kestrune::core::store

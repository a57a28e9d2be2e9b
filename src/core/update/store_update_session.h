#pragma once

// Downloading and installing the Store's updates of the program's package
// without ever blocking: start sends the Store its update query, each poll
// reads the pending operation's state once and moves on when it has
// finished (query, then download-and-install), and the last poll reports
// how it ended. Every call comes from the thread that called start (the
// GUI thread), which joins the runtime's single-threaded apartment from
// start to the session's clean-up.

#include "core/update/store_update_records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace kestrune::platform::native {
class CombaseApi;
}

namespace kestrune::core::store {

// One answer of poll: the phase ("idle", "querying", "installing" or
// "done") and, with "done" only, how the session ended. `failure` holds why
// the pending operation could not be read, when that was what ended it.
struct StoreSessionPoll
{
    QString phase;
    std::optional<StoreUpdateInstallResult> result{};
    QString failure{};
};

class StoreUpdateDownloadSession
{
public:
    StoreUpdateDownloadSession();
    // Gives back whatever is still held; an owner abandoning a running
    // session calls cancel first.
    ~StoreUpdateDownloadSession();
    StoreUpdateDownloadSession(const StoreUpdateDownloadSession &) = delete;
    StoreUpdateDownloadSession &operator=(const StoreUpdateDownloadSession &) = delete;

    // (true, "") once the query is on its way; (false, the reason) when
    // refused. `hwnd` is the window the Store's own dialogs belong to.
    std::pair<bool, QString> start(std::intptr_t hwnd);
    // Advances by at most one step and never waits.
    StoreSessionPoll poll();
    // Asks what is pending to stop, then cleans up; never fails.
    void cancel();
    // Gives back everything held and returns to "idle"; never fails.
    void cleanup();

    const QString &phase() const { return m_phase; }

private:
    StoreSessionPoll poll_query();
    StoreSessionPoll poll_install();
    StoreSessionPoll transition_to_install();
    StoreSessionPoll read_install_result();
    StoreSessionPoll done(StoreUpdateInstallResult result);
    StoreSessionPoll unreadable(const QString &failure);

    std::shared_ptr<platform::native::CombaseApi> m_combase;
    bool m_should_uninit = false;
    void *m_ctx = nullptr;
    void *m_query_op = nullptr;
    void *m_updates_vec = nullptr;
    void *m_updates_iter = nullptr;
    void *m_install_op = nullptr;
    QString m_phase;
};

} // namespace kestrune::core::store

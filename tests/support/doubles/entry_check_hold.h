#pragma once

// A folder window's checks of its entries' targets, held on their worker
// for the entries of one name until the test releases them.

#include "base/models.h"
#include "ui/dialogs/folder_window/folder_entry_checker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrune::test {

// Every check of the entries named `held` waits until released, as a look
// at a stalled disk would; the others are the real ones.
class EntryCheckHold
{
public:
    explicit EntryCheckHold(const QString &held)
    {
        ui::dialogs::FolderEntryChecker::set_check([this, held](const core::FileRecord &record) {
            if (record.filename == held) {
                std::unique_lock lock(m_lock);
                m_reached = true;
                // Bounded, so a window that wrongly waited shows as a
                // failure below instead of hanging the run.
                m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
                m_ended = true;
            }
            return ui::dialogs::check_entry(record);
        });
    }
    ~EntryCheckHold()
    {
        release();
        EXPECT_TRUE(ui::dialogs::FolderEntryChecker::wait_for_workers(30000));
        ui::dialogs::FolderEntryChecker::set_check({});
    }
    EntryCheckHold(const EntryCheckHold &) = delete;
    EntryCheckHold &operator=(const EntryCheckHold &) = delete;

    void release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_wake.notify_all();
    }
    bool reached()
    {
        const std::lock_guard lock(m_lock);
        return m_reached;
    }
    bool ended()
    {
        const std::lock_guard lock(m_lock);
        return m_ended;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_reached = false;
    bool m_released = false;
    bool m_ended = false;
};

} // namespace kestrune::test

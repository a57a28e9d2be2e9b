#pragma once

// In-process stand-in for the shell's Applications folder: a scripted list
// of items, each with its parsing name and display name (or a failing
// name call, a broken item or a null one), and the code with which the
// enumerator ends. Every call and release goes to a call log, so a test can
// check that each interface is released once and before COM is balanced.

#include "platform/native/store/apps_folder.h"
#include "platform/native/call_log.h"

#include <QList>

#include <mutex>

namespace kestrune::platform::native {

struct StandInAppsFolderItem
{
    // Absent: GetDisplayName of that kind fails with E_FAIL.
    std::optional<QString> parsing_name;
    std::optional<QString> display_name;
    // Asking the item anything throws, as a broken item would.
    bool broken = false;
    // Next delivers one item that is a null pointer.
    bool null_item = false;
};

class StandInAppsFolderApi final : public AppsFolderApi,
                                   public std::enable_shared_from_this<StandInAppsFolderApi>
{
public:
    void set_items(const QList<StandInAppsFolderItem> &items);
    // Next's answer once the items are used up (S_FALSE unless set).
    void set_end_code(HResult hr);
    // Next answers S_OK with no item once the items are used up.
    void set_end_with_empty_delivery(bool empty);
    // Next throws a NativeError instead of delivering item `index`.
    void set_next_throws_at(std::optional<int> index);
    // SHCreateItemFromParsingName answers `hr` (a failure) instead.
    void set_create_result(std::optional<HResult> hr);
    // BindToHandler answers `hr` instead; with kS_OK it gives no enumerator.
    void set_bind_result(std::optional<HResult> hr);

    void set_call_log(std::shared_ptr<CallLog> log);
    std::shared_ptr<CallLog> call_log() const;
    // Folder items made, that is walks started.
    int walks() const;
    // Interface references handed out and not yet released.
    int live_objects() const;

    HResult create_item_from_parsing_name(const QString &name, const QByteArray &interface_id,
                                          std::unique_ptr<ShellItem> *item) override;

    // Used by the stand-in's objects.
    void object_made();
    void object_released(const QString &what);
    struct Script
    {
        QList<StandInAppsFolderItem> items;
        HResult end_code = kS_FALSE;
        bool end_empty = false;
        std::optional<int> throws_at;
        std::optional<HResult> bind_result;
    };
    Script script() const;

private:
    mutable std::mutex m_mutex;
    Script m_script;
    std::optional<HResult> m_createResult;
    std::shared_ptr<CallLog> m_log = std::make_shared<CallLog>();
    int m_walks = 0;
    int m_live = 0;
};

} // namespace kestrune::platform::native

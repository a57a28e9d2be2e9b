#pragma once

// In-process stand-in for ole32's apartment calls: answers a scripted
// CoInitializeEx result and records every call ("CoInitializeEx(<flags>)",
// "CoUninitialize") in a call log.

#include "platform/native/call_log.h"
#include "platform/native/shell/com_runtime.h"

#include <atomic>

namespace kestrune::platform::native {

class StandInComRuntime final : public ComRuntimeApi
{
public:
    explicit StandInComRuntime(std::shared_ptr<CallLog> log = std::make_shared<CallLog>())
        : m_log(std::move(log))
    {
    }

    void set_libraries_available(bool available) { m_available = available; }
    void set_initialize_result(HResult hr) { m_initializeResult = hr; }
    std::shared_ptr<CallLog> log() const { return m_log; }
    int initialize_calls() const { return m_log->count(QStringLiteral("CoInitializeEx(2)")); }
    int uninitialize_calls() const { return m_log->count(QStringLiteral("CoUninitialize")); }

    bool load_libraries(QString *error) override
    {
        if (m_available)
            return true;
        *error = QStringLiteral("ole32 cannot be loaded");
        return false;
    }
    HResult co_initialize_ex(std::uint32_t flags) override
    {
        m_log->append(QStringLiteral("CoInitializeEx(%1)").arg(flags));
        return m_initializeResult;
    }
    void co_uninitialize() override { m_log->append(QStringLiteral("CoUninitialize")); }

private:
    std::shared_ptr<CallLog> m_log;
    std::atomic<bool> m_available{true};
    std::atomic<HResult> m_initializeResult{kS_OK};
};

} // namespace kestrune::platform::native

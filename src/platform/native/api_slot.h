#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace kestrune::platform::native {

// Holds the implementation a native interface currently answers through.
// The Linux implementation is made on first use; tests put a stand-in in
// its place and hand back nullptr to return to the default.
template <class Api>
class ApiSlot
{
public:
    using Factory = std::shared_ptr<Api> (*)();

    explicit ApiSlot(Factory makeDefault)
        : m_makeDefault(makeDefault)
    {
    }

    std::shared_ptr<Api> get()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_api)
            m_api = m_makeDefault();
        return m_api;
    }

    void set(std::shared_ptr<Api> api)
    {
        const std::lock_guard lock(m_mutex);
        m_api = std::move(api);
    }

private:
    std::mutex m_mutex;
    Factory m_makeDefault;
    std::shared_ptr<Api> m_api;
};

} // namespace kestrune::platform::native

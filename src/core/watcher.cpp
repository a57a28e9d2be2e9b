#include "core/watcher.h"

#include <utility>

namespace kestrune::core {

SaveAsMonitorService::SaveAsMonitorService(Callback on_new_file)
    : m_on_new_file(std::move(on_new_file))
{
}

SaveAsMonitorService::~SaveAsMonitorService()
{
    stop();
}

void SaveAsMonitorService::stop()
{
    // No watch runs a thread yet; this is where it is joined once one does.
    m_stopped = true;
}

} // namespace kestrune::core

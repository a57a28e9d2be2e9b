#include "core/sharing/work_watch.h"

#include <algorithm>

namespace kestrune::core {

void WorkWatch::report(qint64 done, qint64 total)
{
    const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 100;
    if (m_percent.exchange(percent) != percent && m_listener)
        m_listener(percent);
}

} // namespace kestrune::core

#pragma once

// Captures the Windows platform module's log lines as "<level>: <message>"
// for the lifetime of the object.

#include "support/logs/category_log.h"

namespace kestrune::test {

class WindowsLog
{
public:
    QStringList lines_seen() const { return m_log.lines(); }

private:
    CategoryLog m_log{"kestrune.platform.windows"};
};

} // namespace kestrune::test

#pragma once

// Captures the wallpaper catalog's debug lines for the lifetime of the
// object, so tests can check what a failed fetch or sync logged.

#include "support/logs/category_log.h"

namespace kestrune::test {

class CatalogLog : public CategoryLog
{
public:
    CatalogLog()
        : CategoryLog("kestrune.core.wallpaper_catalog")
    {
    }
};

} // namespace kestrune::test

#include "core/store/rows.h"
#include "base/text.h"
// #include "core/sync/deep/scan.h"

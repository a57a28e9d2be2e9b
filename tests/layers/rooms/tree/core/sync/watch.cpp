#include "core/sync/watch.h"
#include "core/store/rows.h"
// A nested folder is a room of its own, later than the one it sits in.
#include "core/sync/deep/scan.h"

#include "core/sync/deep/scan.h"
#include "core/sync/watch.h"
// A file in no room is named once, for itself, not for every include of it.
#include "core/loose/odd.h"

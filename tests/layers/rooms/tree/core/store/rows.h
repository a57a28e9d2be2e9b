#pragma once
// The lowest room of the core reaching the sync room: one half of a circle
// (the sync room includes this file back).
#include "core/sync/watch.h"

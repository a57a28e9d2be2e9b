#pragma once
// The core's top may include the room below it.
#include "core/store/rows.h"

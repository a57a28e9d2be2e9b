#include "core/names.h"
#  include <core/sync/watch.h>

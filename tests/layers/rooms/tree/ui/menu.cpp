// The ui lists no top room.
#include "ui/widgets/button.h"

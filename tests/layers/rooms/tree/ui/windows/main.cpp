#include "ui/windows/main.h"
#include "ui/widgets/button.h"
// Another layer's rooms are not this layer's order.
#include "core/sync/deep/scan.h"

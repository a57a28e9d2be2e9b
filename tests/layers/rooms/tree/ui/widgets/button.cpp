#include "ui/widgets/button.h"
#include "ui/windows/main.h"

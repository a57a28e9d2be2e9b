// The platform lists no rooms: its folders are not judged.
#include "platform/window.h"

// Importing the entries of the system's desktop folders.

#include "ui/desktop/canvas.h"

using namespace kestrune;

void KestruneCanvas::import_native_desktop_icons()
{
    // Importing the system desktop's icons arrives with the import feature.
}

/*
 * Defines the single logging category object that the header declares.
 */
#include "core/web/web_log.h"

namespace kestrune::core {
Q_LOGGING_CATEGORY(lcWebIcons, "kestrune.core.web_icons")
}

/*
 * The fall-back body uses none of its arguments and runs only ZEL_FALLBACK_REACHED.
 */
#include "config/commands/PanModeLinks.h"

#include "core/base/Fallbacks.h"

void PanModeLinks::PanModeChanged(bool /*on*/, double /*centreLat*/, double /*centreLon*/) {
    ZEL_FALLBACK_REACHED();
}

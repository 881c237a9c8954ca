#include "config/commands/PanModeLinks.h"

void PanModeLinks::PanModeChanged(bool /*on*/, double /*centreLat*/, double /*centreLon*/) {}

#include "app/ProgramPanModeLinks.h"

#include "app/FaiArea.h"

void ProgramPanModeLinks::PanModeChanged(bool /*on*/, double /*centreLat*/, double /*centreLon*/) {
    FaiArea().Clear();
}

/*
 * Passes each switch of pan mode to the draw thread, then clears the FAI area, even when no thread
 * exists.
 */
#include "app/ProgramPanModeLinks.h"

#include "app/FaiArea.h"
#include "app/ZelDrawThread.h"
#include "app/ZelmarApp.h"

void ProgramPanModeLinks::PanModeChanged(bool on, double centreLat, double centreLon) {
    if (const CZelmarApp* app = GetApp()) {
        if (CZelDrawThread* draw = app->GetDrawThread()) {
            draw->SetPanMode(on ? 1 : 0, centreLat, centreLon);
        }
    }
    FaiArea().Clear();
}

/*
 * Clears the FAI area directly on the user-interface thread, elsewhere by request.
 */
#include "app/ProgramFlightStateLinks.h"

#include "app/FaiArea.h"
#include "platform/gui/window/UiThread.h"

void ProgramFlightStateLinks::ClearFaiArea() {
    if (plat::IsUiThread()) {
        FaiArea().Clear();
        return;
    }
    RequestFaiAreaClear();
}

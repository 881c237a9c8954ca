// The drawing half of the settings' map profile.

#include "config/settings/Settings.h"

bool CMapProfile::SelectAltitudeFill(plat::DC* dc, int altitude) const {
    const int band = AltitudeFillIndex(altitude);
    if (band < 0) {
        return false;
    }
    altitudeFills[static_cast<std::size_t>(band)].Select(dc);
    return true;
}

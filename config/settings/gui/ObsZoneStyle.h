#pragma once

#include "navdata/task/gui/ObsZoneDraw.h"

class CMapProfile;
class CSettings;

// The settings' look of observation zones for CObsZone::Draw: the profile's OzFillStyle and
// OzFill, and the second of the settings' fixed drawing fills (light grey), which the
// translucent style masks with.
ObsZoneDrawStyle MakeObsZoneDrawStyle(const CSettings& settings, const CMapProfile& profile);
// The same where the settings may be missing: then the zones have no grey to mask with.
ObsZoneDrawStyle MakeObsZoneDrawStyle(const CSettings* settings, const CMapProfile& profile);

#pragma once

#include "platform/gui/dialog/ComboBox.h"

#include <cstdint>

namespace plat {
class Dialog;
}

// Reading values that the pilot typed into dialog fields, and the zoom-limit combo boxes.

// Reads an angle (degrees, with or without the degree sign) from an edit control into radians.
// A text that holds no digit at all is refused: the focus goes back to the field and the result
// is false, with `radians` unchanged. An empty field reads as 0.
bool GetAngleFromEdit(plat::Dialog& dialog, int editId, double& radians);

// Reads a distance (in the distance unit unless the text names its own) into whole metres,
// rounded half up. Refused like GetAngleFromEdit, and also when the distance does not fit the
// metres' range.
bool GetDistanceFromEdit(plat::Dialog& dialog, int editId, std::int32_t& meters);

// The angle and radius fields of an observation zone. An enabled field is read as above and
// also refused (the focus goes back to it) when the angle lies outside 0 .. maxDegrees or the
// radius is negative; `value` changes only when the field reads. A disabled field cannot take
// the focus to be put right, so it is not read and keeps `value`.
bool ReadZoneAngle(plat::Dialog& dialog, int editId, double maxDegrees, double& radians);
bool ReadZoneRadius(plat::Dialog& dialog, int editId, std::int32_t& meters);
// Fills the combo box with the zoom-limit labels (built in the current distance unit, all of
// them again when `rebuild`), item data = row id, and selects the row nearest to the width;
// `index` is that row (-1 for an empty table).
void ComboFillZoomLimits(plat::ComboBox combo, double widthMeters, int& index, bool rebuild);

// The width in metres of the zoom-limit row selected in the combo box (row 0 without a
// selection).
double GetComboZoomLimit(plat::ComboBox combo);

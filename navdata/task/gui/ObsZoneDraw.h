#pragma once

#include "platform/gui/draw/DrawStyle.h"

#include <cstdint>
#include <optional>

// How an observation zone is painted (CObsZone::Draw): the map profile's zone fill style and
// fill, and the settings' light grey drawing fill that the translucent style masks with. The
// settings sit above the navigation data, so their owner resolves these values
// (config/settings/gui/ObsZoneStyle.h) and hands them down. A pen or brush that is not set
// leaves the one selected in the device context, as a fill without a drawing object does.
struct ObsZoneDrawStyle {
    static constexpr std::int32_t kFillNone = 0;
    static constexpr std::int32_t kFillTranslucent = 1; // any other value: opaque

    std::int32_t fillStyle = kFillTranslucent;
    std::optional<plat::Pen> pen; // the zone fill's pen: outline and polygon edge
    std::optional<plat::Brush> brush;
    std::optional<plat::Pen> maskPen; // the light grey fill the translucent style masks with
    std::optional<plat::Brush> maskBrush;
};

#include "config/settings/gui/ObsZoneStyle.h"

#include "config/settings/Settings.h"

namespace {

constexpr int kMaskFill = 1; // light grey C0C0C0

std::optional<plat::Pen> PenOf(const CFillDesc& fill) {
    if (const auto pen = fill.Pen().GetHandle()) {
        return *pen;
    }
    return std::nullopt;
}

std::optional<plat::Brush> BrushOf(const CFillDesc& fill) {
    if (const auto brush = fill.Brush().GetHandle()) {
        return *brush;
    }
    return std::nullopt;
}

} // namespace

ObsZoneDrawStyle MakeObsZoneDrawStyle(const CSettings& settings, const CMapProfile& profile) {
    return MakeObsZoneDrawStyle(&settings, profile);
}

ObsZoneDrawStyle MakeObsZoneDrawStyle(const CSettings* settings, const CMapProfile& profile) {
    ObsZoneDrawStyle style;
    style.fillStyle = profile.ozFillStyle;
    style.pen = PenOf(profile.ozFill);
    style.brush = BrushOf(profile.ozFill);
    if (settings != nullptr) {
        const CFillDesc& mask = settings->drawFills[kMaskFill];
        style.maskPen = PenOf(mask);
        style.maskBrush = BrushOf(mask);
    }
    return style;
}

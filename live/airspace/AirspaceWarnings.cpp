// The airspace warning scan: fix by fix, which airspace the glider is about to enter.

#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceWarningSound.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A setting as a usable number: non-finite and negative values count as 0.
double NonNegative(double value) {
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

// The altitude the band is built around: the energy altitude (what the glider can reach)
// when the state has one, else the barometric and then the GPS altitude; unknown without any.
double BandAltitude(const CPlaneData& plane) {
    for (const double altitude : {plane.energyAltitude, plane.baroAltitude, plane.gpsAltitude}) {
        if (!IsUnknown(altitude) && std::isfinite(altitude)) {
            return altitude;
        }
    }
    return UnknownValue;
}

bool KnownPosition(const CPlaneData& plane) {
    return !IsUnknown(plane.latitude) && !IsUnknown(plane.longitude) &&
           std::isfinite(plane.latitude) && std::isfinite(plane.longitude);
}

} // namespace

bool CAirspaceContainer::IsWarnType(const AirspaceRecord* record) const {
    const CSettings* settings = GetSettings();
    if (settings == nullptr || GetIndex(record) < 0) {
        return false;
    }
    return IsWarnType(record, m_band.Load(), *settings, settings->qnhCorrection);
}

bool CAirspaceContainer::IsWarnType(const AirspaceRecord* record, const WarnBand& band,
                                    const CSettings& settings, double qnhCorrection) const {
    // A flight-level limit is a standard-pressure altitude: the band is turned into one.
    const double lower = record->LowerValue();
    switch (record->LowerKind()) {
    case kLimitMsl:
        if (band.top < lower) {
            return false;
        }
        break;
    case kLimitFl:
        if (band.top - qnhCorrection < lower) {
            return false;
        }
        break;
    default:
        break;
    }
    const double upper = record->UpperValue();
    switch (record->UpperKind()) {
    case kLimitMsl:
        if (band.bottom > upper) {
            return false;
        }
        break;
    case kLimitFl:
        if (band.bottom - qnhCorrection > upper) {
            return false;
        }
        break;
    default:
        break;
    }
    return settings.warnings
               .asWarnings[static_cast<std::size_t>(WarningIndex(record->TypeByte()))] != 0;
}

int CAirspaceContainer::CheckWarnings(const CPlaneData& plane) {
    const CSettings* settings = GetSettings();
    // A file without records (an empty file, or a header that counts none) has nothing to scan;
    // the position below is taken modulo the count, which must therefore not be 0.
    const auto count = static_cast<std::uint32_t>(std::max(GetCount(), 0));
    if (m_table == nullptr || count == 0 || settings == nullptr ||
        !settings->warnings.airspaceShowWarnings) {
        return -1;
    }
    // Without a position there is no path to test: nothing changes until a fix has one (the
    // marks of the last known position stay).
    if (!KnownPosition(plane)) {
        return -1;
    }
    const CSettings::WarningsGroup& warnings = settings->warnings;
    const double qnh = settings->qnhCorrection;

    // The state the prediction time ahead.
    const std::int64_t aheadMs = std::clamp<std::int64_t>(
        std::int64_t{warnings.asWarnMeTime} * 1000, 0, std::numeric_limits<unsigned int>::max());
    plane.Predict(static_cast<unsigned int>(aheadMs), m_predicted);
    const std::int32_t now = AirspaceClock(plane.time);

    // The search box around the current and the predicted position, the warning distance
    // wide. In longitude the margin is widened by the latitude's cosine, so that the box
    // reaches the warning distance east and west as it does north and south.
    const double lat0 = plane.latitude;
    const double lon0 = plane.longitude;
    const double lat1 = KnownPosition(m_predicted) ? m_predicted.latitude : lat0;
    const double lon1 = KnownPosition(m_predicted) ? m_predicted.longitude : lon0;
    const double warnDistance = NonNegative(warnings.asWarnMeDis);
    const double margin = warnDistance / EarthRadius;
    const double farthestLat =
        std::min(std::max(std::fabs(lat0), std::fabs(lat1)) + margin, std::numbers::pi / 2);
    const double lonMargin = margin / std::max(std::cos(farthestLat), 1e-3);
    const GeoRect box{std::max(lat0, lat1) + margin, std::min(lat0, lat1) - margin,
                      std::min(lon0, lon1) - lonMargin, std::max(lon0, lon1) + lonMargin};

    // The altitude band around the current and the predicted altitude. A state that tells no
    // altitude cannot rule any airspace out: its band holds every altitude.
    WarnBand band{-kNoLimit, kNoLimit};
    const double alt0 = BandAltitude(plane);
    if (!IsUnknown(alt0)) {
        double alt1 = BandAltitude(m_predicted);
        alt1 = IsUnknown(alt1) ? alt0 : alt1;
        const double altMargin = NonNegative(warnings.asWarnMeAlt);
        band = WarnBand{std::min(alt0, alt1) - altMargin, std::max(alt0, alt1) + altMargin};
    }
    m_band.Store(band);

    // The path from the current to the predicted position.
    const double dx = lon1 - lon0;
    const double dy = lat1 - lat0;

    const std::uint32_t start = plat::TickCount();
    std::uint32_t position = m_scanPosition.load(std::memory_order_relaxed) % count;
    Nearest nearest = GetNearest();
    if (position == 0) {
        nearest = Nearest{};
        m_nearest.Store(nearest);
    }
    // The records examined: those whose box may meet the search box, and any other whose word
    // asks for it (a mark to end, a timed deactivation that may have run out). An active,
    // unmarked record outside the box is left alone by the examination, so passing it over
    // changes nothing; it costs the clock reading of the slice and two bits.
    thread_local CBoxGrid::Candidates near;
    FindBoxCandidates(box, near);
    int result = -1;
    for (; position < count && MsSince(start) <= kWarnBudgetMs; ++position) {
        if (!near.Contains(static_cast<int>(position)) &&
            !HasAttention(static_cast<int>(position))) {
            continue;
        }
        SettleAttention(static_cast<int>(position));
        const AirspaceRecord* record = GetRecord(static_cast<int>(position));
        std::int32_t word = GetDeactivation(record);
        if (word > 0 && word >= now) {
            continue; // deactivated: until a later time, for today or always
        }
        if (word > 0) {
            // A timed deactivation that has run out ends here, and the record is examined at
            // once. Should the user have changed the word meanwhile, the new word stands and
            // the record waits for the next sweep.
            if (!CompareExchangeDeactivation(record, word, 0)) {
                continue;
            }
            word = 0;
        }
        const bool marked = word < 0;
        if (!IsWarnType(record, band, *settings, qnh)) {
            UnmarkRecord(record);
            continue;
        }
        // Outside the box an unmarked record is left alone; a marked one is tested further, so
        // that its mark can end.
        if (!marked && !(record->West() < box.east && record->East() > box.west &&
                         record->North() > box.south && record->South() < box.north)) {
            continue;
        }
        double distance = 0.0;
        const int hit = HitTest(record, lon0, lat0, dx, dy, &distance);
        if (IsUnknown(nearest.distance) || distance < nearest.distance) {
            nearest = Nearest{record, distance};
            m_nearest.Store(nearest);
        }
        const bool inside = (hit & kHitInside) != 0;
        if (hit == kHitCrossed || (!inside && distance < warnDistance)) {
            if (!marked && MarkRecord(record, now)) {
                Installed<AirspaceWarningSound>::Get().Play(*settings);
            }
            // Reported while the path crosses the outline within the warning distance, and as
            // long as the record stays marked (the user may have deactivated it just now).
            if (distance < warnDistance && hit == kHitCrossed && GetDeactivation(record) < 0) {
                result = static_cast<int>(position);
                break; // the next call examines this record first
            }
            continue;
        }
        UnmarkRecord(record); // inside, or neither near nor on the path
    }
    m_scanPosition.store(position, std::memory_order_relaxed);
    return result;
}

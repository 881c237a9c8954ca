#include "core/geo/Geometry.h"

#include "core/base/ZelTime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// 100 km in radians of arc: below it the flat distance is good enough for searches.
constexpr double kFlatLimit = 0.015696677356929332;

// The unknown marker, a NaN or an infinity: no coordinate to compute with.
bool IsUnusable(double v) {
    return IsUnknown(v) || !std::isfinite(v);
}

} // namespace

double DegMinToRad(double value) {
    const double deg = std::floor(value);
    return (deg + (value - deg) * 1.6666666666666667) * kPi / 180.0;
}

double CosMeanLat(double lat1, double lat2) {
    return std::cos((lat1 + lat2) / 2.0);
}

double AngularDistance(const GeoPoint& p1, const GeoPoint& p2, double cosFactor) {
    const double lat1 = p1.lat;
    const double lon1 = p1.lon;
    const double lat2 = p2.lat;
    const double lon2 = p2.lon;
    const double dLat = lat2 - lat1;
    const double dLon = lon2 - lon1;
    if (dLat == 0.0 && dLon == 0.0) {
        return 0.0;
    }
    const double factor = cosFactor != 0.0 ? cosFactor : CosMeanLat(lat1, lat2);
    const double x = dLon * factor;
    const double flat = std::sqrt(x * x + dLat * dLat);
    if (!(flat > kFlatLimit)) {
        return flat;
    }
    const double c =
        std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos(dLon);
    if (c > 1.0) {
        return 0.0;
    }
    if (c < -1.0) {
        return kPi;
    }
    return std::acos(c);
}

bool DistanceBearing(double& distance, double& bearing, const GeoPoint& p1, const GeoPoint& p2) {
    const double lat1 = p1.lat;
    const double lon1 = p1.lon;
    const double lat2 = p2.lat;
    const double lon2 = p2.lon;
    distance = UnknownValue;
    bearing = UnknownValue;
    if (IsUnusable(lon1) || IsUnusable(lat1) || IsUnusable(lon2) || IsUnusable(lat2)) {
        return false;
    }
    const double sinLat1 = std::sin(lat1);
    const double sinLat2 = std::sin(lat2);
    const double cosLat1 = std::cos(lat1);
    const double cosLat2 = std::cos(lat2);
    // The great-circle arc in its haversine form: the law of cosines, acos(sin sin + cos cos
    // cos), cannot resolve less than about 10 cm (it gives that for two identical points) and
    // is noisy at centimetre level on legs of metres.
    const double sinHalfDLat = std::sin((lat2 - lat1) / 2.0);
    const double sinHalfDLon = std::sin((lon2 - lon1) / 2.0);
    const double h = sinHalfDLat * sinHalfDLat + cosLat1 * cosLat2 * sinHalfDLon * sinHalfDLon;
    const double arc = 2.0 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
    distance = arc * EarthRadius;

    if (distance < 10.0) {
        bearing = 0.0;
        return true;
    }
    if (cosLat1 < 1e-8) {
        // From a pole every course leads along a meridian: south from the north pole.
        bearing = lat1 > 0.0 ? kPi : 0.0;
        return true;
    }
    const double b = (sinLat2 - sinLat1 * std::cos(arc)) / (std::sin(arc) * cosLat1);
    double course;
    if (b > 1.0) {
        course = 0.0;
    } else if (b < -1.0) {
        course = kPi;
    } else {
        course = std::acos(b);
    }
    // acos gives the course east of the meridian; a target to the west mirrors it.
    if (std::sin(lon1 - lon2) > 0.0) {
        course = kTwoPi - course;
    }
    // Due north to a target west of the meridian (the pole seen from a western longitude)
    // mirrors to a whole turn, which is north again.
    bearing = course >= kTwoPi ? 0.0 : course;
    return true;
}

GeoPoint DestinationPoint(const GeoPoint& start, double distance, double bearing) {
    const double lat1 = start.lat;
    const double lon1 = start.lon;
    const double delta = distance * EarthRadiusInv;
    const double sinLat1 = std::sin(lat1);
    const double cosLat1 = std::cos(lat1);
    const double sinDelta = std::sin(delta);
    const double cosDelta = std::cos(delta);
    // Rounding can push the sine a hair beyond 1 on the way to a pole.
    const double sinLat2 =
        std::clamp(sinLat1 * cosDelta + cosLat1 * sinDelta * std::cos(bearing), -1.0, 1.0);
    GeoPoint end;
    end.lat = std::asin(sinLat2);
    if (std::fabs(std::cos(end.lat)) < 1e-8) {
        end.lon = 0.0;
        return end;
    }
    const double dLon =
        std::atan2(std::sin(bearing) * sinDelta * cosLat1, cosDelta - sinLat1 * sinLat2);
    end.lon = kPi - ModFloor(kPi - lon1 - dLon, kTwoPi);
    return end;
}

double BisectorDirection(double incoming, double outgoing) {
    const double back = incoming >= kPi ? incoming - kPi : incoming + kPi;
    double d = outgoing - back;
    if (d <= 0.0) {
        d += kTwoPi;
    }
    double result;
    if (d > kPi) {
        result = back + d / 2.0 + kPi;
    } else {
        double d2 = back - outgoing;
        if (d2 < 0.0) {
            d2 += kTwoPi;
        }
        result = outgoing + d2 / 2.0 + kPi;
    }
    // Courses within [0, 2 pi) need at most one turn off; courses outside still end in range.
    result = ModFloor(result, kTwoPi);
    return result >= kTwoPi ? 0.0 : result;
}

double ModFloor(double x, double y) {
    return x - std::floor(x / y) * y;
}

double AngleDiff(double from, double to) {
    double d = to - from;
    if (d > kPi) {
        d -= kTwoPi;
    } else if (d < -kPi) {
        d += kTwoPi;
    }
    return d;
}

void MakeGeoRect(GeoRect& rect, double west, double north, double east, double south) {
    rect.north = north;
    rect.south = south;
    rect.west = west;
    rect.east = east;
}

bool GeoRectsOverlap(const GeoRect& a, const GeoRect& b) {
    return a.east >= b.west && a.west <= b.east && a.south <= b.north && a.north >= b.south;
}

void ScreenDelta(const ScreenPoint& p1, const ScreenPoint& p2, double& dx, double& dy) {
    // In double, so that points far off the screen cannot overflow the difference.
    dx = static_cast<double>(p2.x) - static_cast<double>(p1.x);
    dy = static_cast<double>(p1.y) - static_cast<double>(p2.y);
}

double VectorLength(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

double VectorAngle(double dx, double dy) {
    double angle = std::atan2(dx, dy);
    if (angle < 0.0) {
        angle += kTwoPi;
    }
    // A tiny negative angle rounds up to a whole turn.
    return angle >= kTwoPi ? 0.0 : angle;
}

void GetSunTimes(const GeoPoint& where, double oleDate, double& sunrise, double& sunset) {
    const double lat = where.lat;
    const double lon = where.lon;
    sunrise = UnknownValue;
    sunset = UnknownValue;
    if (IsUnusable(lon) || IsUnusable(lat) || !std::isfinite(oleDate)) {
        return;
    }
    const int n = DayOfYear(oleDate);
    if (n < 1 || n > 364) {
        return;
    }
    const double B = (n - 81) * 0.017261498096647215;
    const double eqTimeSeconds =
        (9.87 * std::sin(2.0 * B) - 7.53 * std::cos(B) - 1.5 * std::sin(B)) * 60.0;
    const double decl = 0.4092797095926703 * std::sin((n + 284) * 0.017202423838958484);
    // Zenith of 90 degrees 50 minutes: refraction and the sun's radius.
    const double zenith = 1.585340737222365;
    const double cosH =
        std::cos(zenith) / (std::cos(lat) * std::cos(decl)) - std::tan(lat) * std::tan(decl);
    if (!(std::fabs(cosH) < 1.0)) {
        return; // the sun stays up or down all day
    }
    const double H = std::acos(cosH);
    const double riseSeconds = (kPi - H - lon) * 13750.987083139758 - eqTimeSeconds;
    const double setSeconds = (kPi + H - lon) * 13750.987083139758 - eqTimeSeconds;
    sunrise = RoundHalfUp(riseSeconds) * 1.1574074074074073e-05;
    sunset = RoundHalfUp(setSeconds) * 1.1574074074074073e-05;
}

bool MeetsFaiRule(double a, double b, double c, double total, const FaiRules& rules) {
    if (!(total > 0.0)) {
        return false;
    }
    // Shares rather than products: 0.28 x 600 km is a hair above 168 km in binary, and a leg
    // of exactly 28 % must count.
    const double sa = a / total;
    const double sb = b / total;
    const double sc = c / total;
    if (total < rules.faiDist) {
        return sa >= rules.fac28 && sb >= rules.fac28 && sc >= rules.fac28;
    }
    return sa >= rules.fac25 && sb >= rules.fac25 && sc >= rules.fac25 && sa <= rules.fac45 &&
           sb <= rules.fac45 && sc <= rules.fac45;
}

bool IsFaiTriangle(const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3, double& perimeter,
                   const FaiRules& rules) {
    perimeter = UnknownValue;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double course = 0.0;
    if (!DistanceBearing(a, course, p1, p2) || !DistanceBearing(b, course, p2, p3) ||
        !DistanceBearing(c, course, p1, p3)) {
        return false;
    }
    perimeter = a + b + c;
    return MeetsFaiRule(a, b, c, perimeter, rules);
}

#pragma once

#include "core/types/GeoPoint.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"

// Geometry on the sphere and on the screen plane. Positions are GeoPoints (latitude and
// longitude in radians, core/types/GeoPoint.h); courses are radians clockwise from true north.
// All functions are free functions and keep no state.

// Radius of the sphere every distance and the map projection use, in metres, and its inverse
// that turns metres into radians of arc.
inline constexpr double EarthRadius = 6370775.019839136;
inline constexpr double EarthRadiusInv = 1.5696677356929333e-07;

// The FAI triangle limits of the task options, with their stored defaults: below faiDist
// metres of perimeter every leg must be at least fac28 of it; from faiDist on every leg must
// lie between fac25 and fac45 of it.
struct FaiRules {
    double faiDist = 750000.0;
    double fac28 = 0.28;
    double fac25 = 0.25;
    double fac45 = 0.45;
};

// An NMEA-style magnitude DD.MMmmm (degrees, then minutes / 100) in radians; the caller
// applies the hemisphere.
double DegMinToRad(double value);

// cos((lat1 + lat2) / 2): the longitude factor of the flat distance, computed once per search.
double CosMeanLat(double lat1, double lat2);

// Fast angular distance in radians of arc for searches and sorting: flat below 100 km (with
// cosFactor, or the cosine of the mean latitude when cosFactor is 0), spherical beyond.
double AngularDistance(const GeoPoint& p1, const GeoPoint& p2, double cosFactor = 0.0);

// Great-circle distance (m) and initial course (rad, [0, 2 pi)) from p1 to p2. Below 10 m the
// course is 0. False, with both outputs UnknownValue, when a coordinate is unknown or not a
// number.
bool DistanceBearing(double& distance, double& bearing, const GeoPoint& p1, const GeoPoint& p2);

// The point reached from start after distance metres on the initial course bearing; its
// longitude lies in (-pi, pi], and is 0 at a pole.
GeoPoint DestinationPoint(const GeoPoint& start, double distance, double bearing);

// Direction that halves the smaller angle between the way back (incoming + pi) and the
// outgoing course, in [0, 2 pi): the orientation of a symmetric zone at a turn point.
double BisectorDirection(double incoming, double outgoing);

// x - floor(x / y) * y: the remainder takes the sign of y.
double ModFloor(double x, double y);

// to - from wrapped into [-pi, pi]; the inputs are expected within one turn of each other.
double AngleDiff(double from, double to);

// Builds a rectangle from arguments in west, north, east, south order.
void MakeGeoRect(GeoRect& rect, double west, double north, double east, double south);

// True when the rectangles overlap; rectangles that only touch overlap.
bool GeoRectsOverlap(const GeoRect& a, const GeoRect& b);

// dx = p2.x - p1.x, dy = p1.y - p2.y: an east/north vector with y up.
void ScreenDelta(const ScreenPoint& p1, const ScreenPoint& p2, double& dx, double& dy);

double VectorLength(double dx, double dy);

// Compass direction of an east/north vector, in [0, 2 pi).
double VectorAngle(double dx, double dy);

// Sunrise and sunset (UTC time of day as a fraction of a day, rounded to whole seconds; may lie
// outside 0..1 far from Greenwich) by a whole-year approximation. Both stay UnknownValue for
// an unknown position, for day 365 and 366 of a year, and when the sun does not rise or set.
void GetSunTimes(const GeoPoint& where, double oleDate, double& sunrise, double& sunset);

// True when legs a, b, c with the given total (normally a + b + c) meet the FAI rule. Shares
// are compared as leg / total, so a leg of exactly 28 % counts, and a zero total never does.
bool MeetsFaiRule(double a, double b, double c, double total, const FaiRules& rules = {});

// True when the three points form an FAI triangle; perimeter receives the sum of the three
// legs (UnknownValue, and false, when a coordinate is unknown).
bool IsFaiTriangle(const GeoPoint& p1, const GeoPoint& p2, const GeoPoint& p3, double& perimeter,
                   const FaiRules& rules = {});

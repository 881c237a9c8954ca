#include "navdata/waypoints/Wp.h"

#include "config/settings/Settings.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/io/FileParser.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TeamPoint.h"
#include "navdata/waypoints/WpNameRules.h"

#include <cmath>

const ComboTableRow WaypointStyleTable[kWpStyleCount + 1] = {
    {0, 45451, L"Unknown", 0.0},
    {1, 45452, L"Waypoint", 0.0},
    {2, 45453, L"Mountain top", 0.0},
    {3, 45454, L"Grass airfield", 0.0},
    {4, 45455, L"Outlanding", 0.0},
    {5, 45456, L"Glider site", 0.0},
    {6, 45457, L"Solid airfield", 0.0},
    {7, 45458, L"Mountain pass", 0.0},
    {8, 45459, L"Sender", 0.0},
    {9, 45460, L"Vor", 0.0},
    {10, 45461, L"Ndb", 0.0},
    {11, 45462, L"Cooling tower", 0.0},
    {12, 45463, L"Dam", 0.0},
    {13, 45464, L"Tunnel", 0.0},
    {14, 45465, L"Bridge", 0.0},
    {15, 45466, L"Power plant", 0.0},
    {16, 45467, L"Castle", 0.0},
    {17, 45468, L"Intersection", 0.0},
    kComboTableEnd,
};

namespace {

// The most fields one point text is split into.
constexpr int kPointTextFields = 100;

std::wstring Cut(std::wstring_view text, int maxChars) {
    if (maxChars > 0 && text.size() > static_cast<std::size_t>(maxChars)) {
        text = text.substr(0, static_cast<std::size_t>(maxChars));
    }
    return std::wstring(text);
}

bool Contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != std::wstring_view::npos;
}

// The runway number of a direction in degrees: 1 .. 36, 36 for north.
int RunwayNumber(double degrees) {
    const int n = static_cast<int>((ModFloor(degrees, 360.0) + 5.0) * 0.1) % 36;
    return n == 0 ? 36 : n;
}

// The MacCready value at which a glide of dist metres from h metres above the point against
// the headwind arrives exactly: the speed that flies the glide ratio dist / h over ground (its
// tail wind is the negative headwind), turned back into the MacCready value whose speed to fly
// it is. Unknown without live settings.
double ExactArrivalMc(double dist, double h, double headwind) {
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return UnknownValue;
    }
    const WorkingPolar& polar = settings->workingPolar;
    return polar.PolarSquareTerm(polar.SolvePolarSpeed(dist / h, -headwind));
}

} // namespace

bool IsAirfieldStyle(std::int32_t style) {
    return style == kWpStyleGrassAirfield || style == kWpStyleGliderSite ||
           style == kWpStyleSolidAirfield;
}

const wchar_t* WaypointStyleText(std::int32_t style) {
    const wchar_t* text = TableTextOfId(WaypointStyleTable, style);
    return text != nullptr ? text : WaypointStyleTable[0].text;
}

CWp::CWp() = default;

CWp::~CWp() = default;

void CWp::FreeStrings() {
    if ((flags & kSharedStrings) != 0) {
        return;
    }
    name.Clear();
    country.Clear();
    code.Clear();
    desc.Clear();
    freq.Clear();
}

void CWp::MakeOwnStrings() {
    for (CWpText* text : {&name, &country, &code, &desc, &freq}) {
        if (!text->IsOwn() && !text->IsSharedEmpty()) {
            text->Assign(text->View());
        }
    }
    flags &= ~kSharedStrings;
}

void CWp::CopyFrom(const CWp& other) {
    if (&other == this) {
        MakeOwnStrings();
        return;
    }
    FreeStrings();
    flags &= ~kSharedStrings;
    name.Assign(other.name.View());
    country.Assign(other.country.View());
    code.Assign(other.code.View());
    desc.Assign(other.desc.View());
    freq.Assign(other.freq.View());
    style = other.style;
    lat = other.lat;
    lon = other.lon;
    elev = other.elev;
    rwdir = other.rwdir;
    rwlen = other.rwlen;
}

void CWp::FillTargetData(CTargetData& target) const {
    target.kind = kTargetWaypoint;
    target.source = this;
    target.name = name.View();
    target.code = code.View();
    target.desc = desc.View();
    target.lat = lat;
    target.lon = lon;
    target.elev = elev;
}

std::wstring CWp::GetDisplayName(const CWpNameRules* rules) const {
    std::wstring text;
    if (rules != nullptr && rules->useCode && !code.IsEmpty()) {
        text = code.View();
    } else {
        text = name.View();
    }
    if (rules != nullptr) {
        if (rules->maxNameLen >= 0 && text.size() > static_cast<std::size_t>(rules->maxNameLen)) {
            text.resize(static_cast<std::size_t>(rules->maxNameLen));
        }
        if (rules->upperCase) {
            text = CStrList::ToUpper(text);
        }
    }
    return std::wstring(codec::Trim(text, codec::Blanks::CSpace));
}

std::wstring CWp::GetColumnText(int kind, int maxChars) const {
    const WpNavValues nav = GetNav();
    switch (kind) {
    case kColumnName:
        return Cut(name.View(), maxChars);
    case kColumnCode:
        return Cut(code.IsEmpty() ? name.View() : code.View(), maxChars);
    case kColumnElevation:
        return FormatAltitude(L"%.0f", elev, true);
    case kColumnArrival:
        return FormatAltitude(L"%+.0f", nav.arrAlt, true);
    case kColumnRequired:
        return FormatAltitude(L"%.0f", nav.reqAlt, true);
    case kColumnArrivalMc:
        if (!IsUnknown(nav.arrAltMc0) && nav.arrAltMc0 > 0.0) {
            if (IsUnknown(nav.arrAlt) || IsUnknown(nav.reqAlt) || IsUnknown(nav.dist)) {
                return NotAvailableText;
            }
            const double h = nav.arrAlt + nav.reqAlt;
            if (!(h > 0.0)) {
                return NotAvailableText;
            }
            const double headwind = IsUnknown(nav.headwind) ? 0.0 : nav.headwind;
            const double mc = ExactArrivalMc(nav.dist, h, headwind);
            return IsUnknown(mc) ? std::wstring(NotAvailableText) : FormatVarioSigned(mc, true);
        }
        return FormatAltitude(L"%+.0f", nav.arrAlt, false);
    case kColumnGlideRatio:
        if (IsUnknown(nav.arrAlt) || IsUnknown(nav.reqAlt) || IsUnknown(nav.dist)) {
            return NotAvailableText;
        }
        return FormatGlideRatioOf(nav.dist, nav.arrAlt + nav.reqAlt);
    case kColumnTeamCode:
        return CTeamPoint::Encode(lon, lat);
    case kColumnFrequency:
        return std::wstring(freq.View());
    default:
        return {};
    }
}

std::wstring CWp::GetRunwayText() const {
    if (IsUnknown(rwdir) || !std::isfinite(rwdir)) {
        return L"--/--";
    }
    const int n = RunwayNumber(rwdir * kDegreesPerRadian);
    const int opposite = (n + 18) % 36;
    return StrPrintf(L"%02.2d/%02.2d", n, opposite == 0 ? 36 : opposite);
}

void CWp::UpdateNavValues(const TargetFix& fix, const GlidePolar& polar) {
    WpNavValues nav;
    DistanceBearing(nav.dist, nav.bearing, GeoPoint{fix.lat, fix.lon}, GeoPoint{lat, lon});
    if (IsUnknown(nav.dist)) {
        // Without the distance nothing is known of the way there.
        nav.headwind = 0.0;
        SetNav(nav);
        return;
    }
    nav.headwind = HeadwindOf(nav.bearing, fix.windDirection, fix.windSpeed);
    nav.reqAlt = GlideHeight(nav.dist, polar.speedMc, polar.sinkMc, nav.headwind);
    if (!IsUnknown(fix.glideAltitude) && !IsUnknown(elev)) {
        const double h = fix.glideAltitude - elev;
        if (!IsUnknown(nav.reqAlt)) {
            nav.arrAlt = h - nav.reqAlt;
        }
        const double reqAltMc0 = GlideHeight(nav.dist, polar.speed0, polar.sink0, nav.headwind);
        if (!IsUnknown(reqAltMc0)) {
            nav.arrAltMc0 = h - reqAltMc0;
        }
    }
    SetNav(nav);
}

std::wstring CWp::FormatPointLine(int n) const {
    if (IsUnknown(lat) || IsUnknown(lon)) {
        return {};
    }
    // A height that rounds to zero is written as "0.0": "-0.0" reads back as 0 and would
    // write differently the next time.
    const double shown = std::fabs(elev) < 0.05 ? 0.0 : elev;
    const std::wstring elevation =
        IsUnknown(elev) ? std::wstring() : StrPrintf(L",Elev=%.1fm", shown);
    return StrPrintf(L"Point=%d,Lat=%s,Lon=%s%s", n, FormatLatitudeFile(lat, true, false),
                     FormatLongitudeFile(lon, true, false), elevation);
}

bool CWp::ParsePointLine(const CFileParser& parser) {
    bool ok = true;
    // A value that does not parse leaves its field unknown: kept, it would be written back as
    // a text that no longer reads.
    const auto take = [&ok](double v, bool err, double& field) {
        if (err || !std::isfinite(v)) {
            field = UnknownValue;
            ok = false;
        } else {
            field = v;
        }
    };
    ForEachKeyField(parser, [&](std::wstring_view key, std::wstring_view value) {
        bool err = false;
        if (Contains(key, L"NAME")) {
            MakeOwnStrings();
            name.Assign(value);
        } else if (Contains(key, L"LAT")) {
            const double v = ParseLatitudeFile(value, err);
            take(v, err, lat);
        } else if (Contains(key, L"LON")) {
            const double v = ParseLongitudeFile(value, err);
            take(v, err, lon);
        } else if (Contains(key, L"ELEV")) {
            const double v = ParseLength(value, err, 1.0);
            take(v, err, elev);
        }
    });
    return ok;
}

bool CWp::ParsePointText(std::wstring_view text) {
    CFileParser parser{std::wstring(text), kPointTextFields};
    if (!parser.ParseLine()) {
        return false;
    }
    return ParsePointLine(parser);
}

/*
 * Turns unit texts, coordinates and durations into numbers (SI values, radians, seconds) and keeps
 * the display units and zoom tables that depend on them. The suffix parsers search a table for a
 * unit name and otherwise divide by the display factor of the current unit. UnitConfig::Update
 * uses the same parsers to derive each unit's factor from its name, then looks up its steps. The
 * finished configuration is shared through a mutex-guarded slot: Units() hands out a snapshot and
 * SetUnits() replaces it. Zoom rows get their labels from the distance unit, and those labels are
 * parsed back into metres to find the row nearest to a width.
 */
#include "core/geo/Units.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/text/LocaleFreeFormat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <utility>

namespace {

// The text must be in upper case, because it is searched for in an upper-cased copy of the input.
struct Suffix {
    const wchar_t* text;
    double siPerUnit;
};

// Search orders and SI values per unit. The odd mile and nautical mile values are the ones
// every stored distance of the program was made with.
constexpr Suffix kLengthSuffixes[] = {
    {L"KM", 1000.0}, {L"ML", 1609.343}, {L"NM", 1853.181}, {L"F", 0.3048}, {L"PIED", 0.3048},
    {L"IN", 0.0254}, {L"\"", 0.0254},   {L"MM", 0.001},    {L"CM", 0.01},  {L"M", 1.0},
};
// The search takes the first entry found anywhere in the text. The mile entries are the table's
// mile per hour: 1609.343 / 3600 = 0.44703972.
constexpr Suffix kSpeedSuffixes[] = {
    {L"M/S", 1.0},           {L"KM/H", 0.2777777777},
    {L"KM/T", 0.2777777777}, {L"KPH", 0.2777777777},
    {L"KTS", 0.5147724242},  {L"NM/H", 0.5147724242},
    {L"MPH", 0.4470397222},  {L"ML/H", 0.4470397222},
    {L"FPM", 0.0050799999},  {L"FT/MIN", 0.0050799999},
    {L"PIED", 0.0050799999},
};
// HPA has to stand before PA: "1013hPa" contains both, and a match on PA would give 1013 instead
// of 101300.
constexpr Suffix kPressureSuffixes[] = {
    {L"MBAR", 100.0}, {L"HPA", 100.0}, {L"MMHG", 133.32239}, {L"INHG", 3386.38866666}, {L"PA", 1.0},
};
constexpr Suffix kWingLoadSuffixes[] = {
    {L"KG/M2", 1.0},
    {L"LB/FT2", 4.8824276},
};
constexpr Suffix kScaledSuffixes[] = {
    {L"\u00B0", kRadiansPerDegree},
};

// Blanks inside a number text are spaces and tabs; around a value, all of isspace().
bool IsBlank(wchar_t c) {
    return codec::IsBlank(c, codec::Blanks::SpaceTab);
}

// The result is a view into the caller's text and lives only as long as that text.
std::wstring_view Trim(std::wstring_view text) {
    return codec::Trim(text, codec::Blanks::CSpace);
}

// A range of the text; a start before the text counts from 0, a range beyond it is cut.
std::wstring_view SubRange(std::wstring_view text, int start, int length) {
    // A negative start does not shorten the length: start -2 with length 5 gives the first five
    // characters. A negative length means up to the end of the text.
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (from >= text.size()) {
        return {};
    }
    return length < 0 ? text.substr(from) : text.substr(from, static_cast<std::size_t>(length));
}

bool Contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != std::wstring_view::npos;
}

// Whether the text contains one of the parts; a list without parts matches every text.
bool ContainsAny(std::wstring_view text, const wchar_t* const (&parts)[4]) {
    // Only an empty first place makes a list match everything; unused places after a name are
    // skipped below.
    if (parts[0] == nullptr) {
        return true;
    }
    for (const wchar_t* part : parts) {
        if (part != nullptr && Contains(text, part)) {
            return true;
        }
    }
    return false;
}

// Reads the number in front of the first matching suffix and scales it to SI. Table order decides,
// not position in the text, so a name contained in another must come after it: with M before KM,
// "3km" would be 3 m. Without a suffix the number counts as display units and is divided by the
// units per SI unit: "3" with the factor 0.001 gives 3000.
double ParseWithSuffixes(std::wstring_view text, std::span<const Suffix> suffixes,
                         double defaultFactor) {
    // Upper-casing maps one character to one, so positions in the copy hold for the text.
    const std::wstring upper = CStrList::ToUpper(text);
    for (const Suffix& suffix : suffixes) {
        const std::size_t pos = upper.find(suffix.text);
        if (pos != std::wstring::npos) {
            // Only the characters before the suffix are read; whatever follows it has no influence
            // on the value.
            return ParseDouble(text.substr(0, pos)) * suffix.siPerUnit;
        }
    }
    const double value = ParseDouble(text);
    // A zero factor would turn every typed number into infinity.
    return defaultFactor != 0.0 && std::isfinite(defaultFactor) ? value / defaultFactor : value;
}

// Reads a coordinate as shown to the user and returns radians. With a hemisphere letter in front,
// N47°30'36" gives 47 + 30/60 + 36/3600 = 47.51 degrees; otherwise the text is one signed decimal
// number of degrees.
double ParseDisplayCoordinate(std::wstring_view text, bool& err, bool latitude) {
    const std::wstring upper = CStrList::ToUpper(text);
    // Dashes before the degree sign stand for a position that is not known. That is a valid text,
    // so err stays untouched and the caller has to check for UnknownValue.
    if (Contains(upper, L"--\u00B0")) {
        return UnknownValue;
    }
    if (upper.empty()) {
        err = true;
        return 0.0;
    }
    const wchar_t hemisphere = upper[0];
    const bool positiveLetter = hemisphere == (latitude ? L'N' : L'E');
    const bool negativeLetter = hemisphere == (latitude ? L'S' : L'W');
    double degrees = 0.0;
    if (positiveLetter || negativeLetter) {
        std::wstring_view rest(upper);
        rest.remove_prefix(1);
        // Each part ends at its mark; a missing mark skips the part.
        const struct {
            wchar_t mark;
            double divisor;
        } parts[] = {{L'\u00B0', 1.0}, {L'\'', 60.0}, {L'"', 3600.0}};
        for (const auto& part : parts) {
            const std::size_t pos = rest.find(part.mark);
            if (pos != std::wstring_view::npos) {
                degrees += ParseDouble(rest.substr(0, pos)) / part.divisor;
                // Cutting off the part together with its mark lets the next number start cleanly,
                // so the parts must come in the order degrees, minutes, seconds. Decimals work in
                // each part: N47°30.6' is also 47.51 degrees.
                rest.remove_prefix(pos + 1);
            }
        }
        if (negativeLetter) {
            // The sign goes on after the sum, so that minutes and seconds move away from zero
            // together with the degrees.
            degrees = -degrees;
        }
    } else {
        degrees = ParseDouble(upper);
    }
    const double limit = latitude ? 90.0 : 180.0;
    if (degrees < -limit || degrees > limit) {
        // Only err reports the range violation; the value is still converted and returned.
        err = true;
    }
    return degrees * kRadiansPerDegree;
}

// Reads the fixed-column form by position. "4730.500N" has degrees 47 at 0, minutes 30 at 2,
// thousandths 500 at 5 and the letter at 8; a longitude has one more degree digit, which shifts
// everything by one. Unreadable or missing digits count as 0, so err reports nothing but a value
// out of range.
double ParseFileCoordinate(std::wstring_view text, bool& err, bool latitude) {
    if (text.size() >= 3 && CStrList::EqualNoCase(text.substr(0, 3), L"N/A")) {
        return UnknownValue;
    }
    // DDMM.mmmH or DDDMM.mmmH; the point itself is not checked.
    const int w = latitude ? 2 : 3;
    const double deg = ParseIgcDigits(text, 0, w, 0);
    const double min = ParseIgcDigits(text, w, 2, 0);
    const double thousandths = ParseIgcDigits(text, w + 3, 3, 0);
    // Everything is summed in thousandths of a minute, 60000 to a degree, so the sum is exact and
    // only the division rounds: (2820000 + 30000 + 500) / 60000 = 47.508333 degrees.
    double value = (deg * 60000.0 + min * 1000.0 + thousandths) / 60000.0;
    const std::size_t letter = latitude ? 8 : 9;
    if (text.size() > letter && text[letter] == (latitude ? L'S' : L'W')) {
        value = -value;
    }
    // A longitude of +180 is accepted and -180 is not, so the meridian they share has just one
    // valid form here.
    if (latitude ? (value > 90.0 || value < -90.0) : (value > 180.0 || value <= -180.0)) {
        err = true;
    }
    return value * kRadiansPerDegree;
}

// Steps and decimals for the unit names that contain one of the given parts. The parts are in
// upper case, like the name they are compared with.
struct StepRule {
    const wchar_t* names[4]; // none: matches every name
    double smallStep;
    double largeStep;
    int decimals;
};

// Rules per quantity in search order; the last rule of each list matches everything.
const StepRule kDistanceSteps[] = {
    {{L"KM", L"ML", L"NM"}, 0.1, 1.0, 1},
    {{L"F"}, 100.0, 1000.0, 0},
    {{L"IN", L"\""}, 1000.0, 10000.0, 0},
    {{L"MM"}, 100000.0, 1000000.0, 0},
    {{L"CM"}, 10000.0, 100000.0, 0},
    {{L"M"}, 10.0, 100.0, 0},
    {{}, 100.0, 1000.0, 0},
};
const StepRule kAltitudeSteps[] = {
    {{L"KM", L"ML", L"NM"}, 0.001, 0.01, 3}, {{L"F"}, 10.0, 200.0, 0},
    {{L"IN", L"\""}, 100.0, 2000.0, 0},      {{L"MM"}, 1000.0, 10000.0, 0},
    {{L"CM"}, 100.0, 100000.0, 0},           {{}, 1.0, 10.0, 0},
};
const StepRule kSpeedSteps[] = {
    {{L"M/S"}, 1.0, 10.0, 0},
    {{L"KM/H", L"KPH"}, 3.0, 30.0, 0},
    {{L"KTS", L"NM/H", L"MPH", L"ML/H"}, 1.0, 10.0, 0},
    {{L"FPM", L"FT/MIN"}, 100.0, 1000.0, 0},
    {{}, 1.0, 10.0, 0},
};
const StepRule kVarioSteps[] = {
    {{L"M/S"}, 0.1, 0.5, 1},
    {{L"KM/H", L"KPH"}, 1.0, 10.0, 1},
    {{L"KTS"}, 0.2, 1.0, 1},
    {{L"NM/H", L"MPH", L"ML/H"}, 1.0, 10.0, 1},
    {{L"FPM", L"FT/MIN"}, 10.0, 100.0, 0},
    {{}, 0.1, 1.0, 1},
};
const StepRule kPressureSteps[] = {
    {{L"MBAR"}, 0.1, 1.0, 0},  {{L"HPA", L"MMHG"}, 1.0, 10.0, 0},
    {{L"INHG"}, 0.01, 0.1, 0}, {{L"PA"}, 10.0, 100.0, 0},
    {{}, 1.0, 10.0, 0},
};

// WingLoad ends at the pressure list only to give every quantity a result; GetUnitSteps answers it
// before it asks for a list.
std::span<const StepRule> StepRulesOf(UnitQuantity quantity) {
    switch (quantity) {
    case UnitQuantity::Distance:
        return kDistanceSteps;
    case UnitQuantity::Altitude:
        return kAltitudeSteps;
    case UnitQuantity::Speed:
    case UnitQuantity::XcSpeed:
        return kSpeedSteps;
    case UnitQuantity::Vario:
        return kVarioSteps;
    case UnitQuantity::Pressure:
    case UnitQuantity::WingLoad:
        break;
    }
    return kPressureSteps;
}

void StepsOfCurrent(UnitQuantity quantity, double& smallStep, double& largeStep, int& decimals) {
    // The snapshot has to stay alive during the call, because the name is passed as a view into
    // it.
    const auto units = Units();
    GetUnitSteps(quantity, units->Get(quantity).name, smallStep, largeStep, decimals);
}

} // namespace

// A mask that is not in the table falls back to index 0, so the result is never negative.
int LatLonFormatIndex(std::wstring_view mask) {
    const int id = TableIdOfText(LatLonFormatTable, mask);
    return id < 0 ? 0 : id;
}

// ---- unit configuration ----

namespace {

// Needs seven names in the order of the assignments below. The count is not checked, and a shorter
// list would be read past its end.
UnitConfig MakeConfig(std::initializer_list<const wchar_t*> names) {
    UnitConfig config;
    const wchar_t* const* n = names.begin();
    config.distance.name = n[0];
    config.altitude.name = n[1];
    config.speed.name = n[2];
    config.xcSpeed.name = n[3];
    config.vario.name = n[4];
    config.pressure.name = n[5];
    config.wingLoad.name = n[6];
    config.latLonMask = L"DDMMSS";
    config.Update();
    return config;
}

// A function-local static is created on first use, so the units can already be asked for while
// other static objects are being set up.
std::mutex& UnitsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch the slot only with UnitsMutex() held. Its first use builds the metric configuration under
// that lock, so nothing reached from UnitConfig::Metric() may call Units(): the mutex is not
// recursive.
std::shared_ptr<const UnitConfig>& UnitsSlot() {
    static std::shared_ptr<const UnitConfig> slot =
        std::make_shared<const UnitConfig>(UnitConfig::Metric());
    return slot;
}

} // namespace

UnitConfig UnitConfig::Metric() {
    return MakeConfig({L"km", L"m", L"km/h", L"km/h", L"m/s", L"mbar", L"kg/m2"});
}

UnitConfig UnitConfig::UsCustomary() {
    return MakeConfig({L"ml", L"ft", L"mph", L"mph", L"kts", L"inHg", L"lb/ft2"});
}

// Must run after a change of names or mask, because factors, steps, decimals and the format index
// are all derived from them. Names are repaired first so that the derivation sees the final ones.
void UnitConfig::Update() {
    // Texts write a value with its unit name right behind the number ("3.000km", the zones of
    // a task) and read it back from there: a name that would read as more digits of the
    // number, or that holds a separator of those texts, would change the value on every save
    // and load. Such a name (only a damaged or foreign profile has one) gives way to the
    // metric one.
    const auto writable = [](const std::wstring& name) {
        if (!name.empty()) {
            const wchar_t c = name.front();
            if ((c >= L'0' && c <= L'9') || c == L'.' || c == L'+' || c == L'-' || c == L'e' ||
                c == L'E') {
                return false;
            }
        }
        return std::none_of(name.begin(), name.end(), [](wchar_t c) {
            return c < 0x20 || c == 0x7F || c == L',' || c == L'=' || c == L';';
        });
    };
    // Those texts read a length back in metres unless a length suffix says otherwise, while an
    // unknown length name keeps whatever factor the unit had: its texts would read back off by
    // that factor (a 3 km radius written "3.000xyz" reads as 3 m), so it gives way too.
    const auto namesALength = [](const std::wstring& name) {
        const std::wstring upper = CStrList::ToUpper(name);
        return std::ranges::any_of(
            kLengthSuffixes, [&](const Suffix& suffix) { return Contains(upper, suffix.text); });
    };
    for (UnitQuantity q : {UnitQuantity::Distance, UnitQuantity::Altitude, UnitQuantity::Speed,
                           UnitQuantity::XcSpeed, UnitQuantity::Vario, UnitQuantity::Pressure,
                           UnitQuantity::WingLoad}) {
        // An unknown name of any other quantity may stay, as long as it can be written behind a
        // number.
        const bool length = q == UnitQuantity::Distance || q == UnitQuantity::Altitude;
        if (!writable(Get(q).name) || (length && !namesALength(Get(q).name))) {
            // Metric() itself runs Update(), so the metric names have to pass both tests above. A
            // metric name that failed would make this call itself without end.
            Get(q).name = Metric().Get(q).name;
        }
    }
    DeriveUnit(UnitQuantity::Distance, distance);
    DeriveUnit(UnitQuantity::Altitude, altitude);
    DeriveUnit(UnitQuantity::Speed, speed);
    DeriveUnit(UnitQuantity::XcSpeed, xcSpeed);
    DeriveUnit(UnitQuantity::Vario, vario);
    latLonFormat = LatLonFormatIndex(latLonMask);
    DeriveUnit(UnitQuantity::Pressure, pressure);
    DeriveUnit(UnitQuantity::WingLoad, wingLoad);
}

const UnitSetting& UnitConfig::Get(UnitQuantity quantity) const {
    switch (quantity) {
    case UnitQuantity::Distance:
        return distance;
    case UnitQuantity::Altitude:
        return altitude;
    case UnitQuantity::Speed:
        return speed;
    case UnitQuantity::XcSpeed:
        return xcSpeed;
    case UnitQuantity::Vario:
        return vario;
    case UnitQuantity::Pressure:
        return pressure;
    case UnitQuantity::WingLoad:
        break;
    }
    return wingLoad;
}

UnitSetting& UnitConfig::Get(UnitQuantity quantity) {
    // Casting const away is allowed here, since this overload is only called on an object that is
    // not const. It keeps the choice of the member in one place.
    return const_cast<UnitSetting&>(std::as_const(*this).Get(quantity));
}

// The returned snapshot does not change. Take it once and use it for related values, because two
// calls can return different configurations if SetUnits() runs in between.
std::shared_ptr<const UnitConfig> Units() {
    std::lock_guard lock(UnitsMutex());
    return UnitsSlot();
}

// The configuration is stored as it is, so Update() must have run on it before. Holders of an
// earlier snapshot keep the old units until they ask again.
void SetUnits(const UnitConfig& config) {
    auto next = std::make_shared<const UnitConfig>(config);
    std::lock_guard lock(UnitsMutex());
    UnitsSlot() = std::move(next);
}

// Finds the display units per SI unit by writing one unit as text and parsing it: "1.0000km" reads
// as 1000 m, which gives 0.001. An unknown length or speed name is divided by currentFactor when
// parsed, and the reciprocal brings that factor back, so the unit keeps what it had.
double DeriveUnitFactor(UnitQuantity quantity, std::wstring_view name, double currentFactor) {
    bool err = false;
    double si = 0.0;
    switch (quantity) {
    case UnitQuantity::Distance:
    case UnitQuantity::Altitude:
        si = ParseLength(StrPrintf(L"%.4f%s", 1.0, name), err, currentFactor);
        break;
    case UnitQuantity::Speed:
    case UnitQuantity::XcSpeed:
    case UnitQuantity::Vario:
        si = ParseSpeed(StrPrintf(L"%d%s", 1, name), err, currentFactor);
        break;
    case UnitQuantity::Pressure:
        // With the fixed 1.0 an unknown pressure or wing load name gets the factor 1 instead of
        // keeping the current one.
        si = ParsePressure(StrPrintf(L"%d%s", 1, name), err, 1.0);
        break;
    case UnitQuantity::WingLoad:
        si = ParseWingLoad(StrPrintf(L"%d%s", 1, name), err, 1.0);
        break;
    }
    // A name whose number part misparses must not leave a zero or infinite factor behind.
    if (si == 0.0 || !std::isfinite(si) || !std::isfinite(1.0 / si)) {
        return currentFactor;
    }
    return 1.0 / si;
}

// Searches the rules by the same kind of contained upper-case names as the parsers. The outputs
// are written only on a match, which the catch-all rule at the end of each list guarantees.
void GetUnitSteps(UnitQuantity quantity, std::wstring_view name, double& smallStep,
                  double& largeStep, int& decimals) {
    const std::wstring upper = CStrList::ToUpper(name);
    // Wing load has just two cases and no list: steps of 0.1 and 1 with one decimal for lb/ft2,
    // and 1 and 10 without decimals for any other name.
    if (quantity == UnitQuantity::WingLoad) {
        const bool pounds = Contains(upper, L"LB/FT2") && !Contains(upper, L"KG/M2");
        smallStep = pounds ? 0.1 : 1.0;
        largeStep = pounds ? 1.0 : 10.0;
        decimals = pounds ? 1 : 0;
        return;
    }
    for (const StepRule& rule : StepRulesOf(quantity)) {
        if (ContainsAny(upper, rule.names)) {
            smallStep = rule.smallStep;
            largeStep = rule.largeStep;
            decimals = rule.decimals;
            return;
        }
    }
}

void DeriveUnit(UnitQuantity quantity, UnitSetting& unit) {
    // The old factor goes in as the fallback, so the unit must hold a meaningful one before an
    // unknown name is derived.
    unit.factor = DeriveUnitFactor(quantity, unit.name, unit.factor);
    int decimals = 0;
    GetUnitSteps(quantity, unit.name, unit.smallStep, unit.largeStep, decimals);
    unit.decimals = decimals;
}

// This and the getters below look the steps up by the name in the current snapshot, not from the
// step fields stored in the configuration.
void GetDistanceSteps(double& smallStep, double& largeStep, int& decimals) {
    StepsOfCurrent(UnitQuantity::Distance, smallStep, largeStep, decimals);
}
void GetAltitudeSteps(double& smallStep, double& largeStep, int& decimals) {
    StepsOfCurrent(UnitQuantity::Altitude, smallStep, largeStep, decimals);
}
void GetSpeedSteps(double& smallStep, double& largeStep, int& decimals) {
    StepsOfCurrent(UnitQuantity::Speed, smallStep, largeStep, decimals);
}
void GetXcSpeedSteps(double& smallStep, double& largeStep, int& decimals) {
    StepsOfCurrent(UnitQuantity::XcSpeed, smallStep, largeStep, decimals);
}
void GetVarioSteps(double& smallStep, double& largeStep, int& decimals) {
    StepsOfCurrent(UnitQuantity::Vario, smallStep, largeStep, decimals);
}
void GetPressureSteps(double& smallStep, double& largeStep, int& decimals) {
    StepsOfCurrent(UnitQuantity::Pressure, smallStep, largeStep, decimals);
}
void GetWingLoadSteps(double& smallStep, double& largeStep, int& decimals) {
    StepsOfCurrent(UnitQuantity::WingLoad, smallStep, largeStep, decimals);
}

// ---- parsers ----

int FindSubstring(std::wstring_view text, std::wstring_view part) {
    const std::size_t pos = text.find(part);
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

// Reads the first number in the text without regard to the locale and without reporting errors.
// Characters before it are skipped, reading ends at the first character that is neither digit nor
// point, and a text without digits gives 0. A comma ends the number too: "3,5" is 3.
double ParseDouble(std::wstring_view text) {
    std::size_t i = 0;
    bool negative = false;
    // Leading zeros are skipped because they add nothing, and each minus on the way flips the
    // sign. In "-0.5" the minus is noted, the 0 skipped, and the number starts at the point: 5 /
    // 10, negated.
    while (i < text.size() && !((text[i] >= L'1' && text[i] <= L'9') || text[i] == L'.')) {
        if (text[i] == L'-') {
            negative = !negative;
        }
        ++i;
    }
    // The mantissa is an integer while it fits; a longer run of digits goes on in a double
    // instead of overflowing.
    std::int64_t mantissa = 0;
    double bigMantissa = 0.0;
    bool big = false;
    bool point = false;
    double divisor = 1.0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            const int d = static_cast<int>(c - L'0');
            // The check comes before the multiplication, since a signed integer overflow would be
            // undefined behaviour.
            if (!big && mantissa > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
                big = true;
                bigMantissa = static_cast<double>(mantissa);
            }
            if (big) {
                if (point) {
                    continue; // beyond the precision of a double: dropped
                }
                bigMantissa = bigMantissa * 10.0 + d;
            } else {
                mantissa = mantissa * 10 + d;
            }
            if (point) {
                // The divisor grows with each decimal taken into the mantissa: "12.34" ends as
                // 1234 / 100. Dropped digits must not reach this line, or the value would shrink.
                divisor *= 10.0;
            }
        } else if (c == L'.') {
            point = true;
            divisor = 1.0;
        } else {
            break;
        }
    }
    double result;
    if (big) {
        result = negative ? -bigMantissa : bigMantissa;
    } else {
        // The sign goes onto the integer, so "-0" gives +0.0.
        result = static_cast<double>(negative ? -mantissa : mantissa);
    }
    if (point) {
        result /= divisor;
        if (std::isnan(result)) { // inf / inf after a thousand digits
            result = 0.0;
        }
    }
    return result;
}

double ParseDoubleAt(std::wstring_view text, int start, int length) {
    return ParseDouble(SubRange(text, start, length));
}

// Reads a decimal integer and tolerates spaces, tabs, signs and zeros in front and blanks behind.
// Other characters set err, but digits are still read. err is only ever set, so the caller has to
// clear it first. An empty or blank text gives 0 without an error.
std::int32_t ParseInt(std::wstring_view text, bool& err) {
    std::size_t i = 0;
    bool negative = false;
    while (i < text.size() && !(text[i] >= L'1' && text[i] <= L'9')) {
        const wchar_t c = text[i];
        if (c == L'-') {
            negative = !negative;
        } else if (c != L'+' && c != L'0' && !IsBlank(c)) {
            err = true;
        }
        ++i;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    // The negative range reaches one further, so "-2147483648" is accepted while "2147483648" is
    // cut to 2147483647 and reported.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // After an overflow the remaining digits are still consumed, but no longer added; the
        // value stays at the limit.
        if (!overflow) {
            value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
            if (value > limit) {
                overflow = true;
                value = limit;
            }
        }
    }
    for (; i < text.size(); ++i) {
        if (!IsBlank(text[i])) {
            err = true;
        }
    }
    if (overflow) {
        err = true;
    }
    // The negation is done in 64 bits, because 2147483648 has no positive counterpart in 32 bits.
    return negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}

// The default stands in for malformed or overflowing text only. An empty text is no error for
// ParseInt and gives 0.
std::int32_t ParseIntOr(std::wstring_view text, std::int32_t defaultValue) {
    bool err = false;
    const std::int32_t value = ParseInt(text, err);
    return err ? defaultValue : value;
}

// Reads a fixed column of digits: start 2 and length 2 of "4730.500N" give 30. A column beyond the
// end of the text is empty and gives 0, not the default.
std::int32_t ParseIgcDigits(std::wstring_view text, int start, int length,
                            std::int32_t defaultValue) {
    return ParseIntOr(SubRange(text, start, length), defaultValue);
}

// err is left as it was, and a text without a number reads as 0.
double ParseLength(std::wstring_view text, bool& /*err*/, double defaultFactor) {
    return ParseWithSuffixes(text, kLengthSuffixes, defaultFactor);
}

double ParseLengthOr(std::wstring_view text, double defaultValue, double defaultFactor) {
    bool err = false;
    const double value = ParseLength(text, err, defaultFactor);
    return err ? defaultValue : value;
}

double ParseLengthOrAt(std::wstring_view text, int start, int length, double defaultValue,
                       double defaultFactor) {
    return ParseLengthOr(SubRange(text, start, length), defaultValue, defaultFactor);
}

double ParseSpeed(std::wstring_view text, bool& /*err*/, double defaultFactor) {
    const std::wstring_view trimmed = Trim(text);
    if (trimmed.empty()) {
        return 0.0;
    }
    return ParseWithSuffixes(trimmed, kSpeedSuffixes, defaultFactor);
}

double ParseSpeedOr(std::wstring_view text, double defaultValue, double defaultFactor) {
    bool err = false;
    const double value = ParseSpeed(text, err, defaultFactor);
    return err ? defaultValue : value;
}

double ParsePressure(std::wstring_view text, bool& /*err*/, double defaultFactor) {
    return ParseWithSuffixes(text, kPressureSuffixes, defaultFactor);
}

double ParseWingLoad(std::wstring_view text, bool& /*err*/, double defaultFactor) {
    return ParseWithSuffixes(text, kWingLoadSuffixes, defaultFactor);
}

double ParseScaled(std::wstring_view text, bool& /*err*/, double defaultFactor) {
    return ParseWithSuffixes(text, kScaledSuffixes, defaultFactor);
}

double ParseScaledOr(std::wstring_view text, double defaultValue, double defaultFactor) {
    bool err = false;
    const double value = ParseScaled(text, err, defaultFactor);
    return err ? defaultValue : value;
}

// A number with a degree sign is multiplied by kRadiansPerDegree, and one without it is divided by
// kDegreesPerRadian, so both are taken as degrees and returned in radians.
double ParseAngle(std::wstring_view text, bool& err) {
    return ParseScaled(text, err, kDegreesPerRadian);
}

double ParseLatitude(std::wstring_view text, bool& err) {
    return ParseDisplayCoordinate(text, err, true);
}

double ParseLongitude(std::wstring_view text, bool& err) {
    return ParseDisplayCoordinate(text, err, false);
}

// The default replaces an empty or out-of-range text. The dashes of an unknown position are no
// error, so UnknownValue passes through.
double ParseLatitudeOr(std::wstring_view text, double defaultValue) {
    bool err = false;
    const double value = ParseLatitude(text, err);
    return err ? defaultValue : value;
}

double ParseLongitudeOr(std::wstring_view text, double defaultValue) {
    bool err = false;
    const double value = ParseLongitude(text, err);
    return err ? defaultValue : value;
}

double ParseLatitudeFile(std::wstring_view text, bool& err) {
    return ParseFileCoordinate(text, err, true);
}

double ParseLongitudeFile(std::wstring_view text, bool& err) {
    return ParseFileCoordinate(text, err, false);
}

// The word may stand anywhere in the text and in any case.
bool TextIsTrue(std::wstring_view text) {
    return Contains(CStrList::ToUpper(text), L"TRUE");
}

// Returns seconds. Without a colon it takes a decimal number with an optional unit: "1.5h" is
// 5400, and a bare number is seconds. With colons it reads hours, minutes and optional seconds:
// "1:30" is 5400 and "1:30:15" is 5415. Unreadable parts count as 0.
std::int32_t ParseDuration(std::wstring_view text) {
    // Upper case instead of the lower case the units are written in: the same positions.
    const std::wstring upper = CStrList::ToUpper(Trim(text));
    const std::wstring_view t(upper);
    const std::size_t colon = t.find(L':');
    if (colon == std::wstring_view::npos) {
        const struct {
            const wchar_t* unit;
            double factor;
        } units[] = {{L"S", 1.0}, {L"SEC", 1.0}, {L"MIN", 60.0}, {L"H", 3600.0}};
        double factor = 1.0;
        std::wstring_view number = t;
        for (const auto& unit : units) {
            const std::size_t pos = t.find(unit.unit);
            if (pos != std::wstring_view::npos) {
                factor = unit.factor;
                number = t.substr(0, pos);
                break;
            }
        }
        return ClampToInt32(RoundHalfUp(ParseDouble(number) * factor));
    }
    const std::int64_t hours = ParseIntOr(Trim(t.substr(0, colon)), 0);
    const std::wstring_view rest = t.substr(colon + 1);
    const std::size_t second = rest.find(L':');
    // Without a second colon, second is npos and substr takes the whole rest as minutes.
    const std::wstring_view minutesText = Trim(rest.substr(0, second));
    const std::int64_t minutes = minutesText.empty() ? 0 : ParseIntOr(minutesText, 0);
    const std::int64_t seconds =
        second == std::wstring_view::npos ? 0 : ParseIntOr(Trim(rest.substr(second + 1)), 0);
    // The sum is made in 64 bits, since the hours alone can exceed 32 bits once multiplied by
    // 3600. The clamp then brings it back into range.
    return ClampToInt32(static_cast<double>(hours * 3600 + minutes * 60 + seconds));
}

// Cuts the text behind its last digit, sign, comma or point. "12.5 km" becomes "12.5" and " km";
// the blank stays with the unit. Without such a character the text is left alone and the unit is
// emptied.
void SplitUnitSuffix(std::wstring& text, std::wstring& unit) {
    for (std::size_t i = text.size(); i-- > 0;) {
        const wchar_t c = text[i];
        if ((c >= L'0' && c <= L'9') || c == L'+' || c == L',' || c == L'-' || c == L'.') {
            unit = text.substr(i + 1);
            text.resize(i + 1);
            return;
        }
    }
    unit.clear();
}

// ---- zoom tables ----

ZoomTable::ZoomTable() {
    // Rows are kept with the end row last, so they can be walked like a static table. m_owned has
    // one entry per row at the same index, the end row included, and every insertion must serve
    // both vectors.
    m_rows.push_back(kComboTableEnd);
    m_owned.emplace_back();
}

// Delegating first puts the end row in place, which the insertions before end() - 1 rely on.
// Copied rows keep pointing at the source's texts, so those must outlive the table; their owner
// entry stays null.
ZoomTable::ZoomTable(const ComboTableRow* rows) : ZoomTable() {
    if (rows == nullptr) {
        return;
    }
    for (int i = 0; rows[i].id >= 0; ++i) {
        m_rows.insert(m_rows.end() - 1, rows[i]);
        m_owned.insert(m_owned.end() - 1, nullptr);
    }
}

void ZoomTable::AddRow(std::int32_t id, std::int32_t stringId, std::wstring_view label,
                       double value) {
    m_rows.insert(m_rows.end() - 1, ComboTableRow{id, stringId, nullptr, value});
    m_owned.insert(m_owned.end() - 1, nullptr);
    if (!label.empty()) {
        // make_unique fills the array with zeros, so the extra character is already the terminator
        // after the copy.
        auto copy = std::make_unique<wchar_t[]>(label.size() + 1);
        label.copy(copy.get(), label.size());
        // The new row sits just before the end row, hence size minus 2.
        const std::size_t position = m_rows.size() - 2;
        m_rows[position].text = copy.get();
        ReplaceOwnedPtr(&m_owned[position], copy.release());
    }
}

// Gives the row its own copy of the label, cut to 29 characters. A position out of range is
// ignored.
void ZoomTable::SetLabel(int position, std::wstring_view label) {
    if (position < 0 || position >= GetCount()) {
        return;
    }
    constexpr std::size_t kMaxLabel = 29;
    const std::size_t length = label.size() < kMaxLabel ? label.size() : kMaxLabel;
    auto copy = std::make_unique<wchar_t[]>(length + 1);
    label.copy(copy.get(), length);
    // The pointer is taken before release() empties the local owner.
    m_rows[position].text = copy.get();
    ReplaceOwnedPtr(&m_owned[position], copy.release());
}

// Frees only a label the table owns; a text borrowed from the source rows stays. If SetLabel had
// replaced a borrowed text, the row is left without any text afterwards.
void ZoomTable::FreeLabel(int position) {
    if (position < 0 || position >= GetCount() || !m_owned[position]) {
        return;
    }
    m_owned[position].reset();
    m_rows[position].text = nullptr;
}

namespace {

// Rows without a string id hold a number in the current distance unit and get their label when
// needed. Rows with a string id have a fixed text and a value in kilometres.
constexpr ComboTableRow kZoomLimitRows[] = {
    {0, 45319, L"never", 0.0},
    {1, 0, nullptr, 1.0},
    {2, 0, nullptr, 2.0},
    {3, 0, nullptr, 5.0},
    {4, 0, nullptr, 10.0},
    {5, 0, nullptr, 20.0},
    {6, 0, nullptr, 35.0},
    {7, 0, nullptr, 50.0},
    {8, 0, nullptr, 100.0},
    {9, 0, nullptr, 200.0},
    {10, 0, nullptr, 500.0},
    {11, 45320, L"always", 999999.0},
    kComboTableEnd,
};

// The rows are not sorted by value: the small steps follow the Target row. Searches therefore have
// to look at every row.
constexpr ComboTableRow kZoomStepRows[] = {
    {0, 0, nullptr, 2.0},   {1, 0, nullptr, 5.0},    {2, 0, nullptr, 10.0},
    {3, 0, nullptr, 20.0},  {4, 0, nullptr, 35.0},   {5, 0, nullptr, 50.0},
    {6, 0, nullptr, 100.0}, {7, 0, nullptr, 200.0},  {8, 45216, L"Target", -102.0},
    {9, 0, nullptr, 0.1},   {10, 0, nullptr, 0.2},   {11, 0, nullptr, 0.5},
    {12, 0, nullptr, 1.0},  {13, 0, nullptr, 500.0}, {14, 0, nullptr, 999.0},
    kComboTableEnd,
};

std::unique_ptr<ZoomTable>& LoadedZoomSteps() {
    static std::unique_ptr<ZoomTable> loaded;
    return loaded;
}

// Plain rows are the ones whose label is made from the value and so depends on the distance unit.
bool IsPlainRow(const ComboTableRow& row) {
    return row.stringId == 0 && row.value >= 0.0;
}

// Width of a row in metres. String id rows come first because their text may be a word and not a
// width; "always" gives 999999 * 1000. Other rows are read from their label, so the width matches
// what is shown. A label keeps the unit it was written with: "5km" stays 5000 m after a switch to
// nautical miles until it is rebuilt.
double RowWidth(const ComboTableRow& row, const UnitSetting& distance) {
    bool err = false;
    if (row.stringId != 0) {
        return row.value * 1000.0;
    }
    if (row.text != nullptr) {
        return ParseLength(row.text, err, distance.factor);
    }
    if (row.value >= 0.0) {
        // Without a stored label a temporary one is built and parsed, so the result equals that of
        // a freshly labelled row: 5 with "nm" reads "5nm", which is 9265.905 m.
        return ParseLength(BuildScaleLabel(row.value, distance.name), err, distance.factor);
    }
    return 0.0;
}

int NearestRow(const ZoomTable& table, double widthMeters, const UnitSetting& distance) {
    int best = -1;
    double bestDiff = 0.0;
    for (int i = 0; i < table.GetCount(); ++i) {
        const double diff = std::fabs(RowWidth(table.GetRow(i), distance) - widthMeters);
        // The first row is taken unconditionally, and on a tie the earlier row stays. An empty
        // table returns -1.
        if (best < 0 || diff < bestDiff) {
            best = i;
            bestDiff = diff;
        }
    }
    return best;
}

} // namespace

ZoomTable& ZoomLimitTable() {
    static ZoomTable table(kZoomLimitRows);
    return table;
}

ZoomTable& ZoomStepTable() {
    static ZoomTable table(kZoomStepRows);
    return table;
}

// A loaded table takes precedence over the built-in one. The reference to it ends with the next
// SetCurrentZoomSteps(), which destroys the old table.
ZoomTable& CurrentZoomSteps() {
    auto& loaded = LoadedZoomSteps();
    return loaded ? *loaded : ZoomStepTable();
}

// Takes ownership of the table; null goes back to the built-in steps.
void SetCurrentZoomSteps(std::unique_ptr<ZoomTable> table) {
    LoadedZoomSteps() = std::move(table);
}

// Below 1 the label has one decimal ("0.5km"), up to 999 none ("50km"), and from 1000 on a blank
// separates number and unit ("1000 km").
std::wstring BuildScaleLabel(double value, std::wstring_view unitName) {
    if (value < 1.0) {
        return StrPrintf(L"%0.1f%s", value, unitName);
    }
    // %d truncates the value toward zero.
    return StrPrintf(value < 1000.0 ? L"%d%s" : L"%d %s", value, unitName);
}

double ZoomRowWidth(const ZoomTable& table, int position) {
    if (position < 0 || position >= table.GetCount()) {
        return 0.0;
    }
    const auto units = Units();
    return RowWidth(table.GetRow(position), units->distance);
}

// Writes missing labels and returns the index of the row nearest to the width, or -1 for an empty
// table. After a change of the distance unit rebuild must be true, or the old labels stay and are
// still used for the comparison. A null table means the limit table.
void GetScaleIndex(bool rebuild, double widthMeters, int& index, ZoomTable* table) {
    ZoomTable& t = table != nullptr ? *table : ZoomLimitTable();
    const auto units = Units();
    for (int i = 0; i < t.GetCount(); ++i) {
        const ComboTableRow& row = t.GetRow(i);
        if (IsPlainRow(row) && (rebuild || row.text == nullptr)) {
            t.SetLabel(i, BuildScaleLabel(row.value, units->distance.name));
        }
    }
    // The search has to follow the labelling, because RowWidth reads the labels, and it uses the
    // same snapshot so that both work in one unit.
    index = NearestRow(t, widthMeters, units->distance);
}

// Unlike GetScaleIndex, this leaves the labels of the shared table untouched.
int FindNearestZoomLimit(double widthMeters) {
    const auto units = Units();
    return NearestRow(ZoomLimitTable(), widthMeters, units->distance);
}

// Without all, only plain rows lose their labels; GetScaleIndex writes those again, as it finds no
// text there. Fixed labels that the table owns go only when all is set.
void FreeTableLabels(ZoomTable& table, bool all) {
    for (int i = 0; i < table.GetCount(); ++i) {
        if (all || IsPlainRow(table.GetRow(i))) {
            table.FreeLabel(i);
        }
    }
}

// The built-in tables keep their rows and fixed texts and remain usable. The loaded table is
// dropped as a whole, so its labels need no separate freeing.
void FreeZoomTables() {
    FreeTableLabels(ZoomLimitTable(), false);
    SetCurrentZoomSteps(nullptr);
    FreeTableLabels(ZoomStepTable(), false);
}

// Cuts the fraction toward zero; a caller that wants rounding has to round first, as ParseDuration
// does. The limits are checked before the cast because converting an out-of-range double to an
// integer is undefined, and NaN needs its own test since it fails every comparison.
std::int32_t ClampToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

#pragma once

#include "core/text/ComboTable.h"
#include "core/types/Unknown.h" // UnknownValue: the parsers' "none"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every measured quantity is held in SI units (metres, metres per second, pascal, kg/m2,
// radians, seconds) and shown in a unit of the pilot's choice. This file holds the unit records,
// the rules that turn a unit name into a factor and spin steps, the parsers that turn typed or
// stored texts into SI values, and the zoom tables whose labels are built in the distance unit.
//
// Parsers never fail loudly: those that can report an error take an error flag that they only
// ever set (the caller clears it beforehand); the "Or" forms return a default instead.

// Shown for unknown file coordinates and glide ratios.
inline constexpr wchar_t NotAvailableText[] = L"N/A";

inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// One quantity's display unit.
struct UnitSetting {
    std::wstring name;   // as the pilot chose it ("km", "ft", "kts" ...); the rest derives from it
    double factor = 1.0; // display units per SI unit (0.001 for km)
    double smallStep = 1.0; // spin steps, in display units
    double largeStep = 10.0;
    std::int32_t decimals = 0; // decimals of spin edits
};

enum class UnitQuantity { Distance, Altitude, Speed, XcSpeed, Vario, Pressure, WingLoad };

// Latitude/longitude display formats: 0 "DDMMSS", 1 "DDMMmmm", 2 "DDdddd".
inline constexpr ComboTableRow LatLonFormatTable[] = {
    {0, 0, L"DDMMSS", 0.0},
    {1, 0, L"DDMMmmm", 0.0},
    {2, 0, L"DDdddd", 0.0},
    kComboTableEnd,
};

// The index of a format text in LatLonFormatTable (case ignored); 0 when unknown.
int LatLonFormatIndex(std::wstring_view mask);

// The unit configuration every parser and formatter reads. The settings object owns the unit
// names; after it changes them it runs Update() and publishes the result with SetUnits.
struct UnitConfig {
    UnitSetting distance;
    UnitSetting altitude;
    UnitSetting speed;
    UnitSetting xcSpeed;
    UnitSetting vario;
    std::wstring latLonMask = L"DDMMSS";
    std::int32_t latLonFormat = 0;
    UnitSetting pressure;
    UnitSetting wingLoad;

    // Unit names of the metric and the US column, with everything derived.
    static UnitConfig Metric();
    static UnitConfig UsCustomary();

    // Recomputes every factor, step and decimals and the coordinate format index from the names.
    // A name that cannot follow a number in a text (it starts like a number: a digit, '.', a
    // sign or an exponent letter; or it holds a control character, ',', '=' or ';'), and a
    // distance or altitude name without a length unit the length parser knows, is first
    // replaced by the metric name of its quantity.
    void Update();

    const UnitSetting& Get(UnitQuantity quantity) const;
    UnitSetting& Get(UnitQuantity quantity);
};

// The one accessor through which parsers and formatters read the units: a snapshot that stays
// whole while another thread publishes new units. Metric until SetUnits is called.
std::shared_ptr<const UnitConfig> Units();
// Publishes a configuration (as it is: run Update() first).
void SetUnits(const UnitConfig& config);

// The factor of a unit name: 1 / (SI value of one unit); an unrecognised name keeps the current
// factor for distance, altitude and the speeds, and gives 1 for pressure and wing load.
double DeriveUnitFactor(UnitQuantity quantity, std::wstring_view name, double currentFactor);
// Spin steps and decimals of a unit name.
void GetUnitSteps(UnitQuantity quantity, std::wstring_view name, double& smallStep,
                  double& largeStep, int& decimals);
// Factor, steps and decimals of a unit record from its name.
void DeriveUnit(UnitQuantity quantity, UnitSetting& unit);

// Spin steps of the current unit of each quantity.
void GetDistanceSteps(double& smallStep, double& largeStep, int& decimals);
void GetAltitudeSteps(double& smallStep, double& largeStep, int& decimals);
void GetSpeedSteps(double& smallStep, double& largeStep, int& decimals);
void GetXcSpeedSteps(double& smallStep, double& largeStep, int& decimals);
void GetVarioSteps(double& smallStep, double& largeStep, int& decimals);
void GetPressureSteps(double& smallStep, double& largeStep, int& decimals);
void GetWingLoadSteps(double& smallStep, double& largeStep, int& decimals);

// Character index of the first occurrence of part (case-sensitive), -1 when absent.
int FindSubstring(std::wstring_view text, std::wstring_view part);

// Number parser: never fails. Skips to the first digit 1-9 or '.', each '-' skipped toggling
// the sign; reads digits and points ('.' only, a second point restarts the divisor, so 1.2.3
// is 12.3); no exponent. Text without digits gives 0.0.
double ParseDouble(std::wstring_view text);
// ParseDouble of a range (negative length: to the end); a range outside the text is empty.
double ParseDoubleAt(std::wstring_view text, int start, int length);

// Integer parser: blanks, '+' and leading '0' skipped, '-' toggles the sign, any other
// character before or after the digits sets err. A value beyond 32 bits sets err and saturates.
std::int32_t ParseInt(std::wstring_view text, bool& err);
std::int32_t ParseIntOr(std::wstring_view text, std::int32_t defaultValue);
// Fixed-width digit fields of IGC records and file coordinates.
std::int32_t ParseIgcDigits(std::wstring_view text, int start, int length,
                            std::int32_t defaultValue);

// Quantity parsers: a unit suffix in the text fixes the unit; without one the number is in the
// display unit whose factor is defaultFactor (it is divided by it). Results in SI units.
double ParseLength(std::wstring_view text, bool& err, double defaultFactor);
double ParseLengthOr(std::wstring_view text, double defaultValue, double defaultFactor);

// The whole part of a number as a 32-bit integer, held at the type's ends (NaN reads as 0).
std::int32_t ClampToInt32(double value);
double ParseLengthOrAt(std::wstring_view text, int start, int length, double defaultValue,
                       double defaultFactor);
double ParseSpeed(std::wstring_view text, bool& err, double defaultFactor);
double ParseSpeedOr(std::wstring_view text, double defaultValue, double defaultFactor);
double ParsePressure(std::wstring_view text, bool& err, double defaultFactor);
double ParseWingLoad(std::wstring_view text, bool& err, double defaultFactor);
// A degree sign makes the number degrees, converted to radians.
double ParseScaled(std::wstring_view text, bool& err, double defaultFactor);
double ParseScaledOr(std::wstring_view text, double defaultValue, double defaultFactor);
// Radians from degrees, with or without the degree sign.
double ParseAngle(std::wstring_view text, bool& err);

// Display forms: N47°30'05", S 47°30.5', or signed decimal degrees. Radians, or UnknownValue
// for the unknown placeholder (a text containing "--°"). err for an empty text or out of range.
double ParseLatitude(std::wstring_view text, bool& err);
double ParseLongitude(std::wstring_view text, bool& err);
double ParseLatitudeOr(std::wstring_view text, double defaultValue);
double ParseLongitudeOr(std::wstring_view text, double defaultValue);
// File forms DDMM.mmmH and DDDMM.mmmH ("N/A": UnknownValue). err when out of range; the
// value is returned also then.
double ParseLatitudeFile(std::wstring_view text, bool& err);
double ParseLongitudeFile(std::wstring_view text, bool& err);

// True when the upper-cased text contains "TRUE".
bool TextIsTrue(std::wstring_view text);

// Whole seconds of "90", "2 min", "1.5 h", "1:30" (h:mm) or "1:30:15". Any 's' in a text
// without ':' counts as the seconds unit ("2 hours" is 2 s).
std::int32_t ParseDuration(std::wstring_view text);

// Splits "12.5km" into the number part "12.5" (left in text) and the unit "km": the unit is
// everything after the last character that is a digit or one of + , - . ; without such a
// character the text stays and the unit is empty.
void SplitUnitSuffix(std::wstring& text, std::wstring& unit);

// A zoom table: ComboTableRow rows ended by an end row, whose labels may be owned by the
// table. Rows with a string id stand for special steps ("never", "always", "Target") and their
// width is value x 1000; plain rows are widths in the distance unit and get built labels.
// Zoom tables belong to the user-interface thread.
class ZoomTable {
public:
    ZoomTable();
    // Rows of a constant table up to its end row; their texts are not owned.
    explicit ZoomTable(const ComboTableRow* rows);
    ZoomTable(ZoomTable&&) = default;
    ZoomTable& operator=(ZoomTable&&) = default;

    // Appends a row before the end row; the label is copied and owned (none when empty).
    void AddRow(std::int32_t id, std::int32_t stringId, std::wstring_view label, double value);

    // The rows, end row included, for the table functions and combo boxes.
    const ComboTableRow* Rows() const { return m_rows.data(); }
    int GetCount() const { return static_cast<int>(m_rows.size()) - 1; }
    const ComboTableRow& GetRow(int position) const { return m_rows[position]; }

    // Replaces a row's label by an owned copy of at most 29 characters.
    void SetLabel(int position, std::wstring_view label);
    // Frees an owned label and clears the row's text; a constant text is never freed and stays.
    void FreeLabel(int position);

private:
    std::vector<ComboTableRow> m_rows;
    std::vector<std::unique_ptr<wchar_t[]>> m_owned; // parallel to m_rows
};

// The program-wide zoom-limit list: "never" (0), 1 2 5 10 20 35 50 100 200 500, "always".
ZoomTable& ZoomLimitTable();
// The built-in zoom steps: 2 5 10 20 35 50 100 200, "Target" (-102), 0.1 0.2 0.5 1 500 999.
ZoomTable& ZoomStepTable();
// The zoom steps in use: the built-in table unless settings loaded their own.
ZoomTable& CurrentZoomSteps();
// Makes a loaded table the one in use (the previous loaded one is freed); null restores the
// built-in table.
void SetCurrentZoomSteps(std::unique_ptr<ZoomTable> table);

// The label of a plain row: value below 1 "%0.1f<unit>", below 1000 "%d<unit>", else
// "%d <unit>" (value truncated).
std::wstring BuildScaleLabel(double value, std::wstring_view unitName);
// Width in metres of a row (0.0 outside the table). A plain row without a label yet counts
// with the label it would get.
double ZoomRowWidth(const ZoomTable& table, int position);
// Builds missing labels (all when rebuilding) of the plain rows and gives the position of the
// row nearest to the width (the earlier on equal distance), -1 for an empty table. No table:
// ZoomLimitTable().
void GetScaleIndex(bool rebuild, double widthMeters, int& index, ZoomTable* table = nullptr);
// The same search over ZoomLimitTable() without building labels.
int FindNearestZoomLimit(double widthMeters);
// Frees every label (all) or only the built ones.
void FreeTableLabels(ZoomTable& table, bool all);
// At program end: frees built labels and makes the built-in zoom steps current again.
void FreeZoomTables();

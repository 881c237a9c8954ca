// ctest-labels: locale
#include "config/settings/Settings.h"

#include "config/glide/GliderPolar.h"
#include "config/settings/SettingsKeys.h"
#include "config/settings/SettingsServices.h"
#include "config/settings/SettingsTestServices.h"
#include "config/store/ZelConfig.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "config/symbols/MapProfileSymbols.h"
#include "config/symbols/MapSym.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "navdata/igc/IgcSecurity.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "support/FakeClock.h"
#include "support/MemConfig.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- the expected key table, typed from the description of the settings ------------------

enum class T {
    // The kind of a row decides which stored names StoredNames lists, which SettingKind KindOf
    // gives, which check CheckStored runs and which changed value the read-back test writes. A new
    // kind needs a look at all four places.
    Int,
    NotStored, // read only: never written
    Bool,
    Double,
    Angle,
    String,
    Font,
    Fill,
    ZoomFill,
    ZoomFillStyle,
    Label,
    Scheme,
    Polar,
    Bytes,    // fixed-size block
    ByteList, // block of any length
    Ids,
    // A list of 16-bit numbers packed into one binary value, low byte first: the bytes 7, 0, 8, 1
    // stand for 7 and 264.
    Words,
    // Stored as a count under the key with "Cnt" plus one string per item under the key with its
    // index. Nothing lies under the bare key after a write.
    History,
    Zone,
    // Several colour schemes, each stored like a Scheme under the key with its index, so "AltClr"
    // becomes "AltClr0", "AltClr1" and "AltClr2".
    SchemeList,
};

// Colours are written here as 0xRRGGBB, the way they are read in a description. CheckStored passes
// them through RgbHex before comparing, because a stored Color holds its channels in the opposite
// order, with red in the low byte.
struct FillExp {
    std::uint32_t pen = 0;
    int width = 1;
    std::uint32_t brush = 0;
};

// One row of the expected table. The kind says which of the other fields count; the rest keep
// their initial values and are not looked at, so a row is best built with one of the short
// functions below rather than by hand.
struct Exp {
    std::wstring section;
    std::wstring key;
    T kind = T::Int;
    // Carries the default of the Int, Bool, Double and Angle kinds. A Bool is held as 1.0 or 0.0,
    // and a 32-bit integer fits a double exactly, so the cast back in CheckStored loses nothing.
    double num = 0.0;
    std::wstring text;
    FillExp fill;
    double zoom = 0.0;
    int style = 0;
    LabelStyleValue label;
    // Multiplied by kBaseFontHeight and rounded half up to give the expected height: 0.75 gives
    // -9.75, which becomes -10.
    double fontFactor = 0.0;
    bool bold = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> ids;
    std::vector<std::wstring> items;
    std::vector<std::uint32_t> colors; // scheme, RGB hex
    bool relative = false;
    T storedAs = T::Int; // the kind of a read-only key
};

// The common base of the builders below: it sets the place, the kind and the plain number, and
// each builder then fills the fields its kind needs. Kinds whose check has fixed expectations,
// such as Polar and SchemeList, use it directly.
Exp E(std::wstring s, std::wstring k, T kind, double num = 0.0) {
    Exp e;
    e.section = std::move(s);
    e.key = std::move(k);
    e.kind = kind;
    e.num = num;
    return e;
}

Exp I(std::wstring s, std::wstring k, double v) {
    return E(s, k, T::Int, v);
}
// Takes no default, since nothing may be stored to compare with. The second kind matters for the
// key table test alone, where the program's table lists such a key under the kind in which it is
// read.
Exp NS(std::wstring s, std::wstring k, T storedAs = T::Int) {
    Exp e = E(s, k, T::NotStored);
    e.storedAs = storedAs;
    return e;
}
Exp B(std::wstring s, std::wstring k, bool v) {
    return E(s, k, T::Bool, v ? 1.0 : 0.0);
}
Exp D(std::wstring s, std::wstring k, double v) {
    return E(s, k, T::Double, v);
}
// The value is the stored one, so it would be in degrees. The rows using it hold the unknown
// marker, which has to come through without any conversion.
Exp A(std::wstring s, std::wstring k, double v) {
    return E(s, k, T::Angle, v);
}
Exp S(std::wstring s, std::wstring k, std::wstring v) {
    Exp e = E(s, k, T::String);
    e.text = std::move(v);
    return e;
}
Exp Font(std::wstring s, std::wstring k, double factor, bool bold) {
    Exp e = E(s, k, T::Font);
    e.fontFactor = factor;
    e.bold = bold;
    return e;
}
// Pen and brush share one colour here. A row whose two colours differ needs a FillExp of its own,
// as "ZoomColor5" has through ZF.
Exp F(std::wstring s, std::wstring k, std::uint32_t rgb, int width = 1) {
    Exp e = E(s, k, T::Fill);
    e.fill = FillExp{rgb, width, rgb};
    return e;
}
Exp ZF(std::wstring s, std::wstring k, double zoom, FillExp fill) {
    Exp e = E(s, k, T::ZoomFill);
    e.zoom = zoom;
    e.fill = fill;
    return e;
}
// The airspace rows differ in zoom, colour and style but agree in the pen width, so the 2 is fixed
// here. Changing it moves the expectation of all fifteen airspace types in both profiles.
Exp ZFS(std::wstring s, std::wstring k, double zoom, std::uint32_t rgb, int style) {
    Exp e = E(s, k, T::ZoomFillStyle);
    e.zoom = zoom;
    e.fill = FillExp{rgb, 2, rgb};
    e.style = style;
    return e;
}
Exp L(std::wstring s, std::wstring k, LabelStyleValue label) {
    Exp e = E(s, k, T::Label);
    e.label = label;
    return e;
}
// The colour list must hold 50 entries: CheckStored indexes 0 to 49 without asking for the size,
// so a shorter list would be read past its end.
Exp Scheme(std::wstring s, std::wstring k, std::wstring name, std::vector<std::uint32_t> colors,
           bool relative) {
    Exp e = E(s, k, T::Scheme);
    e.text = std::move(name);
    e.colors = std::move(colors);
    e.relative = relative;
    return e;
}
Exp Bytes(std::wstring s, std::wstring k, std::vector<std::uint8_t> bytes) {
    Exp e = E(s, k, T::Bytes);
    e.bytes = std::move(bytes);
    return e;
}
// Has no parameter for a value because the default of such a list is empty. CheckStored then
// demands that the name exists and holds zero bytes, which is different from the name being
// absent.
Exp ByteList(std::wstring s, std::wstring k) {
    return E(s, k, T::ByteList);
}
Exp Ids(std::wstring s, std::wstring k, std::vector<std::int32_t> ids) {
    Exp e = E(s, k, T::Ids);
    e.ids = std::move(ids);
    return e;
}
Exp Words(std::wstring s, std::wstring k) {
    return E(s, k, T::Words);
}
// The items are the strings in stored order. An empty list still expects one stored name, the
// count with the value 0.
Exp History(std::wstring s, std::wstring k, std::vector<std::wstring> items) {
    Exp e = E(s, k, T::History);
    e.items = std::move(items);
    return e;
}
// The text is compared character for character after SetDefaults, so it depends on metric units
// being in force: the radii are written with the current distance unit.
Exp Zone(std::wstring s, std::wstring k, std::wstring text) {
    Exp e = E(s, k, T::Zone);
    e.text = std::move(text);
    return e;
}

const std::vector<std::uint32_t> kZelmarDefault = {
    0x6EC0AB, 0x80C7AD, 0x92CFB0, 0xA4D7B2, 0xB6DFB5, 0xC8E7B8, 0xDAEFBA, 0xECF7BD, 0xFFFFC0,
    0xFAF4B8, 0xF5E9B0, 0xF0DEA7, 0xEBD39F, 0xE6C896, 0xE1BC8E, 0xDCB185, 0xD7A67D, 0xD29B74,
    0xCD906C, 0xC78463, 0xCA8F71, 0xCE9A80, 0xD2A58F, 0xD5B09E, 0xD9BBAC, 0xDDC6BB, 0xE0D1CA,
    0xE4DCD9, 0xE8E8E8, 0xE6E6E9, 0xE4E4EA, 0xE2E2EB, 0xE0E0EC, 0xDDDDED, 0xDBDBEE, 0xD9D9EF,
    0xD7D7F0, 0xD4D4F1, 0xD2D2F2, 0xD0D0F4, 0xCECEF5, 0xCBCBF6, 0xC9C9F7, 0xC7C7F8, 0xC5C5F9,
    0xC2C2FA, 0xC0C0FB, 0xBEBEFC, 0xBCBCFD, 0xB9B9FF};
// Entry i is the colour at 100 * i metres, so 0x99C790 at index 2 belongs to 200 m. Both profiles
// start with this scheme, and the altitude colour test below relies on its entries, including the
// white one at index 31.
const std::vector<std::uint32_t> kHighContrast = {
    0xFFF7EF, 0xCCDFC0, 0x99C790, 0x66AF60, 0x339730, 0x007F00, 0x55A900, 0x7FBF00, 0xAAD400,
    0xD4E900, 0xFFFF00, 0xF0E000, 0xE0C000, 0xD0A000, 0xC08000, 0xB06000, 0xA04000, 0x902000,
    0x800000, 0x891313, 0x932727, 0x9D3A3A, 0xA74E4E, 0xB06262, 0xBA7575, 0xC48989, 0xCE9C9C,
    0xD7B0B0, 0xE1C4C4, 0xEBD7D7, 0xF5EBEB, 0xFFFFFF, 0xFAFCFF, 0xF5F8FE, 0xEFF5FD, 0xEAF1FC,
    0xE5EEFB, 0xDFEAFA, 0xDAE7F9, 0xD5E3F8, 0xCFDFF7, 0xCADCF7, 0xC5D8F6, 0xBFD5F5, 0xBAD1F4,
    0xB5CEF3, 0xAFCAF2, 0xAAC7F1, 0xA5C3F0, 0x9FBFEF};
// Builds the third built-in scheme: 21 white entries followed by the 29 listed colours, which
// makes the 50 a scheme needs. The first colour that is not white therefore sits at index 21, and
// index 25 is 0xFFE100.
std::vector<std::uint32_t> RelativeScheme() {
    std::vector<std::uint32_t> c(21, 0xFFFFFF);
    const std::uint32_t rest[] = {0xFFF9CC, 0xFFF399, 0xFFED66, 0xFFE733, 0xFFE100, 0xFFB400,
                                  0xFF8700, 0xFF5A00, 0xFF2D00, 0xFF0000, 0xDF0000, 0xBF0000,
                                  0x9F0000, 0x7F0000, 0x8D1C1C, 0x9B3838, 0xA95555, 0xB77171,
                                  0xC68D8D, 0xD4AAAA, 0xE2C6C6, 0xF0E2E2, 0xFFFFFF, 0xFAFCFF,
                                  0xF5F8FE, 0xEFF5FD, 0xEAF1FC, 0xE5EEFB, 0xDFEAFA};
    c.insert(c.end(), std::begin(rest), std::end(rest));
    return c;
}

// The expected block is built by offset instead of through the program's own type, so a change of
// layout there shows up as a difference. The bytes between the fields stay zero, and since the
// whole block is compared, they have to be zero in the stored one as well.
std::vector<std::uint8_t> Lx1600Block() {
    std::vector<std::uint8_t> b(120, 0);
    // Copying with memcpy works at any offset and avoids writing through a pointer of another
    // type. The size is not checked: the last integer starts at 116 and ends exactly at the
    // block's 120 bytes, so a field further on needs a larger block.
    const auto putInt = [&](std::size_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); };
    const auto putDouble = [&](std::size_t at, double v) { std::memcpy(&b[at], &v, 8); };
    putInt(4, 1);
    putInt(8, 2);
    putInt(12, 1);
    putInt(24, 300);
    putInt(28, 500);
    putInt(32, 1000);
    putInt(40, 25);
    putDouble(48, 0.0);
    // This double is compared by its bytes, not within a tolerance, so the expression has to give
    // the same value to the last bit as the one in the settings.
    putDouble(56, 100.0 / 3.6);
    putDouble(64, 1.0);
    putDouble(72, 5.0);
    putDouble(80, 3.0);
    putDouble(88, 4.0);
    putInt(96, 3000);
    putInt(100, 2000);
    putInt(104, 2);
    putInt(108, 2);
    putInt(112, 10);
    putInt(116, 0);
    return b;
}

// The folders SetDefaults starts from in these tests.
struct Folders {
    std::wstring documents; // with a trailing separator
    // Ends with a separator too, because SetUp adds one and the rows append names such as
    // "Sounds/asalarm.wav" directly.
    std::wstring program;
};

// The table of everything outside the map profiles. The folders are passed in because each test
// has its own temporary directory. The order of the rows is free, as the tests compare sets and
// maps, but a section and key may appear just once: the key table test fails on a repeat.
std::vector<Exp> ExpectedSettings(const Folders& f) {
    const std::wstring sys = L"System";
    return {
        I(sys, L"Page", 0),
        D(sys, L"MapOvershoot", 10000),
        NS(sys, L"DblClickX"),
        NS(sys, L"DblClickY"),
        NS(sys, L"DblClickTime"),
        I(sys, L"DragLimit", 12), // on the 240 x 320 reference screen
        I(sys, L"DialogTimeout", 10000),
        B(sys, L"DialogFullScreen", true),
        I(sys, L"Reader", 0),
        E(sys, L"Polar", T::Polar),
        I(sys, L"AudioVolumeStep", 5),
        B(sys, L"AutoPopupFlightProps", false),
        B(sys, L"SyncClock", false),
        B(sys, L"ShowCommandBar", true),
        B(sys, L"ShowTaskBar", true),
        S(sys, L"RecoverFolder", f.documents),
        S(sys, L"FileTerrain", f.documents + L"demo.zmt"),
        S(sys, L"FileWaypoints", f.documents + L"demo.zmp"),
        S(sys, L"FileAirspace", f.documents + L"demo.zmb"),
        S(sys, L"FolderFlights", f.documents + L"Flights/"),
        B(sys, L"RegisterToday", true),
        B(sys, L"TapHoldActivation", false),
        I(sys, L"DefaultInfoTimeout", 3000),
        B(sys, L"TaskAutoAdvance", true),
        B(sys, L"TaskFinish1000m", false),
        NS(sys, L"HistSize"),
        I(sys, L"WpContainerSlots", 100),
        I(sys, L"RteContainerSlots", 20),
        I(sys, L"DSAFlags", 0),
        D(sys, L"AutoZoomMin", 5000),
        D(sys, L"AutoZoomMax", 200000),
        B(sys, L"ColorizeWpList", true),
        B(sys, L"ColorizeChildTrack", false),
        I(sys, L"OptLegs", 5),
        I(sys, L"StatTime", 3600),
        I(sys, L"StatPage", 0),
        B(sys, L"Wind1", true),
        B(sys, L"Wind2", true),
        B(sys, L"Wind3", true),
        S(sys, L"SoundAsAlarm", f.program + L"Sounds/asalarm.wav"),
        S(sys, L"SoundAsWarning", f.program + L"Sounds/aswarning.wav"),
        S(sys, L"SoundZone", f.program + L"Sounds/tpwarning.wav"),
        S(sys, L"SoundEnterOz", f.program + L"Sounds/enteroz.wav"),
        Ids(sys, L"Menu",
            {29001, 29021, 29022, 29030, 29023, 29024, 29025, 29026, 29027, 29028, 29029, 29009,
             29007, 29013, 29010, 29004, 29002, 29003, 29031}),

        S(L"Units", L"Distance", L"km"),
        S(L"Units", L"Altitude", L"m"),
        S(L"Units", L"Speed", L"km/h"),
        S(L"Units", L"XC-Speed", L"km/h"),
        S(L"Units", L"VertSpeed", L"m/s"),
        S(L"Units", L"Pressure", L"mbar"),
        S(L"Units", L"Load", L"kg/m2"),
        S(L"Units", L"LatLonMask", L"DDMMSS"),

        S(L"SerialReader", L"ComParams", L""),
        I(L"SerialReader", L"Last_In_Block", 0),
        B(L"SerialReader", L"IgnoreChecksum", false),

        A(L"SimReader", L"Lat", UnknownValue),
        A(L"SimReader", L"Lon", UnknownValue),
        S(L"SimReader", L"LaLoUnit", L"deg"),
        D(L"SimReader", L"Alt", 3000),
        D(L"SimReader", L"Trk", 0),
        D(L"SimReader", L"Speed", 20),
        I(L"SimReader", L"DataRate", 1000),
        B(L"SimReader", L"SimMovablePlane", false),

        I(L"FileReader", L"DataRate", 20),
        S(L"FileReader", L"FileName", f.documents + L"Flights/Demo.Igc"),
        B(L"FileReader", L"Repeat", true),

        Font(L"Fonts", L"StatSmall", 1.0, false),
        Font(L"Fonts", L"StatLarge", 1.5, false),
        Font(L"Fonts", L"ListItem", 1.0, false),
        Font(L"Fonts", L"ToolZoom", 1.0, true),
        I(L"Fonts", L"FileHeight", 0),

        D(L"FlightProps", L"Mc", 0),
        D(L"FlightProps", L"Bugs", 0),
        D(L"FlightProps", L"Load", 0),
        D(L"FlightProps", L"AltRes", 100),
        B(L"FlightProps", L"AltLinked", true),
        I(L"FlightProps", L"EteKind", 0),
        B(L"FlightProps", L"EteUseAlt", true),
        D(L"FlightProps", L"McStep", 0),

        Bytes(L"Warnings", L"AsWarnings", {1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1}),
        I(L"Warnings", L"AsWarningMinutesOff", 5),
        I(L"Warnings", L"AsWarnMeTime", 120),
        D(L"Warnings", L"AsWarnMeDis", 500),
        D(L"Warnings", L"AsWarnMeAlt", 100),
        F(L"Warnings", L"AirspaceWarnFill", 0xFF4800, 4),
        B(L"Warnings", L"AirspaceShowWarnings", true),
        D(L"Warnings", L"AltWarnMeAlt", 5486.4),
        I(L"Warnings", L"AltWarnMeTime", 60),
        B(L"Warnings", L"AltitudeShowWarnings", false),

        I(L"DlgGoto", L"Sort", 2),
        ByteList(L"DlgGoto", L"Order"),
        ByteList(L"DlgGoto", L"Width"),

        I(L"UserPolars", L"PolarLen", 72),
        ByteList(L"UserPolars", L"Polars"),

        Words(L"Command", L"Assignments"),
        Words(L"Command", L"KbdMap"),

        E(L"AltClrSchemes", L"AltClr", T::SchemeList),

        D(L"TaskOptions", L"FaiDist", 750000),
        D(L"TaskOptions", L"Fac28", 0.28),
        D(L"TaskOptions", L"Fac25", 0.25),
        D(L"TaskOptions", L"Fac45", 0.45),
        B(L"TaskOptions", L"OpenMapTaskEdit", false),
        Zone(L"TaskOptions", L"OzStart",
             L"ObsZone=-1,Style=2,R1=3.000km,A1=45,R2=0.000km,A2=0,A12=0.0,Maxa=0m"),
        Zone(L"TaskOptions", L"OzPoint",
             L"ObsZone=-1,Style=1,R1=3.000km,A1=45,R2=0.000km,A2=0,A12=0.0,Maxa=0m"),
        Zone(L"TaskOptions", L"OzFinish",
             L"ObsZone=-1,Style=3,R1=3.000km,A1=45,R2=0.000km,A2=0,A12=0.0,Maxa=0m"),

        History(L"Loger", L"Pilot", {L"Owner Name"}),
        History(L"Loger", L"RegNum", {}),
        History(L"Loger", L"Cid", {}),
        History(L"Loger", L"Ccl", {}),
        D(L"Loger", L"Interval", 4.0 / 86400.0),
        B(L"Loger", L"Enable", true),
        I(L"Loger", L"LastFlight", 0),
        I(L"Loger", L"FlightCount", 1),
        NS(L"Loger", L"SecKey", T::Bytes),
        NS(L"Loger", L"SecAdd", T::Bytes),
        NS(L"Loger", L"SecMix"),

        D(L"Team", L"OrigLon", UnknownValue),
        D(L"Team", L"OrigLat", UnknownValue),
        I(L"Team", L"Pwd", 0),

        B(L"Hardware", L"DeviceToPocket", true),
        B(L"Hardware", L"PocketToDevice", true),
        B(L"Hardware", L"FastEnumPorts", false),
        B(L"Hardware", L"AutoCloseUpload", true),
        I(L"Hardware", L"LastEnumPort", 2),
        I(L"Hardware", L"HwIndex", -1),
        S(L"Hardware", L"DevDefDevice", L""),
        Bytes(L"Hardware", L"LX1600Setting", Lx1600Block()),
    };
}

// One map profile: n = 1 or 2.
std::vector<Exp> ExpectedProfile(int n) {
    // The two profiles differ in the screen distance, the label zoom of the airspaces and the zoom
    // of some airspace types; the other rows have the same default in both.
    const bool first = n == 1;
    // The profile number is the suffix of each section name, so the same key lies in "Map1" for
    // the first profile and in "Map2" for the second.
    const std::wstring d = std::to_wstring(n);
    const std::wstring map = L"Map" + d;
    const std::wstring fonts = L"Fonts" + d;
    const std::wstring paint = L"MapPaint" + d;
    const std::wstring flight = L"Flight" + d;
    const std::wstring task = L"Task" + d;
    const std::wstring points = L"Points" + d;
    const std::wstring air = L"Airspace" + d;
    const std::wstring sym = L"Symbols" + d;
    std::vector<Exp> e = {
        D(map, L"ScreenDist", first ? 35000 : 5000),
        I(map, L"ZoomKind", 0),
        I(map, L"MapOrientation", 1),
        I(map, L"AutoPlaceNavBoxes", 1),
        B(map, L"ShowNavBoxes", true),
        I(map, L"MapMode", 0),
        Scheme(map, L"AltClr", L"", kHighContrast, false),

        Font(fonts, L"Map", 0.75, false),
        Font(fonts, L"Airspace", 0.75, false),
        Font(fonts, L"Waypoints", 0.75, false),
        Font(fonts, L"Task", 0.75, false),
        Font(fonts, L"NavBoxTitle", 0.8, true),
        Font(fonts, L"NavBoxLine1", 1.25, true),
        Font(fonts, L"NavBoxLine2", 0.75, false),
        Font(fonts, L"Symbols", 1.0, true),

        I(paint, L"TerrainResolution", 2),
        I(paint, L"MapElements", 5),
        ZF(paint, L"ZoomColor1", 100000, {0x0000FF, 1, 0x0000FF}),
        ZF(paint, L"ZoomColor2", 100000, {0xFF0000, 1, 0xFF0000}),
        ZF(paint, L"ZoomColor3", 100000, {0x804000, 1, 0x804000}),
        ZF(paint, L"ZoomColor4", 100000, {0xFF0000, 1, 0xFF0000}),
        ZF(paint, L"ZoomColor5", 100000, {0xC0C0C0, 1, 0xFFFF00}),
        D(paint, L"LabelZoom", 200000),
        B(paint, L"ShowMap", true),

        F(flight, L"FltColor", 0x808080),
        F(flight, L"OptColor", 0xFFC000, 2),
        F(flight, L"FaiFill", 0x8080FF),
        F(flight, L"TargetColor", 0xFF00FF, 2),
        F(flight, L"CurTrkColor", 0x808080, 2),
        B(flight, L"FltTrack", true),
        B(flight, L"FltVario", true),
        B(flight, L"ShowOpt", false),
        B(flight, L"ShowFai", false),
        B(flight, L"ShowTarget", true),
        B(flight, L"ShowCurTrk", false),
        I(flight, L"FltLen", 300),
        I(flight, L"FaiFillStyle", 1),

        B(task, L"ShowTask", true),
        F(task, L"TaskColor", 0x0000FF, 2),
        F(task, L"OzFill", 0xFF8080, 2),
        I(task, L"OzFillStyle", 1),

        I(points, L"WaypointTypes", 18),
        I(points, L"WaypointMaxVisible", 150),
    };
    // WaypointSettings k: zoom, Len, Label1, Label2, Col1, Col2, SingleLine.
    const LabelStyleValue labels[18] = {
        {20000, 0, 0, 0, false, false, false}, {20000, 0, 1, 0, false, false, false},
        {20000, 0, 1, 0, false, false, false}, {200000, 0, 1, 7, false, true, false},
        {200000, 0, 1, 7, false, true, false}, {200000, 0, 1, 7, false, true, false},
        {200000, 0, 1, 7, false, true, false}, {20000, 0, 1, 7, false, false, true},
        {20000, 0, 1, 0, false, false, false}, {20000, 0, 1, 0, false, false, false},
        {20000, 0, 1, 0, false, false, false}, {20000, 0, 1, 0, false, false, false},
        {20000, 0, 1, 0, false, false, false}, {20000, 0, 1, 0, false, false, false},
        {20000, 0, 1, 0, false, false, false}, {20000, 0, 1, 0, false, false, false},
        {20000, 0, 1, 0, false, false, false}, {20000, 0, 1, 0, false, false, false},
    };
    // The stored keys count from 1 and the array from 0. The array length, this bound and the
    // "WaypointTypes" row all say 18 and have to change together.
    for (int k = 1; k <= 18; ++k) {
        e.push_back(L(points, L"WaypointSettings" + std::to_wstring(k), labels[k - 1]));
    }
    e.push_back(B(points, L"ShowWp", true));

    e.push_back(D(air, L"LabelZoom", first ? 20000 : 100000));
    e.push_back(B(air, L"UseFileColor", false));
    e.push_back(I(air, L"AirspaceTypes", 15));
    // The zoom shared by nine of the fifteen airspace types: 500000 in the first profile and 20000
    // in the second. The types written with a plain 500000 do not vary with the profile.
    const double z = first ? 500000 : 20000;
    struct AirspaceExp {
        double zoom;
        std::uint32_t rgb;
        int style;
    };
    // Row 0 becomes "AirspaceSettings1". The seventh row stands out: it has a zoom of its own in
    // each profile, 999999000 and 500000, and is the one row with style 1.
    const AirspaceExp airspaces[15] = {
        {z, 0xFF0000, 0},
        {z, 0xFF0000, 0},
        {500000, 0x00FF00, 0},
        {500000, 0x00FF00, 0},
        {z, 0xFF0000, 0},
        {z, 0xFFC000, 0},
        {first ? 999999000.0 : 500000.0, 0xFF0000, 1},
        {500000, 0x0000FF, 0},
        {500000, 0x0000FF, 0},
        {500000, 0x0000FF, 0},
        {z, 0xC0C0C0, 0},
        {z, 0xC0C0C0, 0},
        {z, 0xC0C0C0, 0},
        {z, 0xC0C0C0, 0},
        {z, 0xC0C0C0, 0},
    };
    // As with the waypoints, the key number is one above the index. The 15 here has to agree with
    // the array and with the "AirspaceTypes" row.
    for (int k = 1; k <= 15; ++k) {
        const AirspaceExp& a = airspaces[k - 1];
        e.push_back(ZFS(air, L"AirspaceSettings" + std::to_wstring(k), a.zoom, a.rgb, a.style));
    }
    e.push_back(B(air, L"ShowAirspace", true));
    e.push_back(B(air, L"HideOffAirspace", true));

    e.push_back(S(sym, L"SymAirplane", L"Glider 2"));
    e.push_back(S(sym, L"SymOrientation", L""));
    e.push_back(S(sym, L"SymWind", L""));
    e.push_back(S(sym, L"SymFinalGlide", L""));
    return e;
}

std::vector<Exp> ExpectedAll(const Folders& f) {
    std::vector<Exp> all = ExpectedSettings(f);
    for (int n = 1; n <= 2; ++n) {
        // The loop keeps the returned vector alive until it ends, so moving the rows out of it is
        // fine; they are not used again there.
        for (Exp& e : ExpectedProfile(n)) {
            all.push_back(std::move(e));
        }
    }
    return all;
}

// The names under which a value of each kind lies in a registry-layout store.
std::vector<std::wstring> StoredNames(const Exp& e) {
    const std::wstring& k = e.key;
    switch (e.kind) {
    // An empty list makes the presence check in CheckStored pass over the key. It also keeps the
    // name out of the expected set, so a write of it would show as a name too many.
    case T::NotStored:
        return {};
    // A font takes two values, the description under the key itself and its colour beside it:
    // "StatSmall" and "StatSmallColor".
    case T::Font:
        return {k, k + L"Color"};
    case T::Fill:
        return {k + L"Pen", k + L"Brush"};
    case T::ZoomFill:
        return {k + L"Zoom", k + L"FillPen", k + L"FillBrush"};
    case T::ZoomFillStyle:
        return {k + L"Zoom", k + L"FillPen", k + L"FillBrush", k + L"Style"};
    case T::Label:
        return {k + L"Zoom", k + L"Len",  k + L"Label1",    k + L"Label2",
                k + L"Col1", k + L"Col2", k + L"SingleLine"};
    case T::Scheme:
        return {k, k + L"Name", k + L"Relative"};
    // The number of names depends on the expected items: one pilot gives "PilotCnt" and "Pilot0",
    // an empty list just the count.
    case T::History: {
        std::vector<std::wstring> names{k + L"Cnt"};
        for (std::size_t i = 0; i < e.items.size(); ++i) {
            names.push_back(k + std::to_wstring(i));
        }
        return names;
    }
    // The bound is the number of built-in schemes that SetDefaults puts in the list. Each gives
    // three names, so nine in all, for example "AltClr0", "AltClr0Name" and "AltClr0Relative".
    case T::SchemeList: {
        std::vector<std::wstring> names;
        for (int i = 0; i < 3; ++i) {
            const std::wstring key = k + std::to_wstring(i);
            names.insert(names.end(), {key, key + L"Name", key + L"Relative"});
        }
        return names;
    }
    default:
        return {k};
    }
}

// Translates the kinds typed here into those of the program's key table. NotStored has no
// counterpart and comes out as Int, so the key table test puts the row's storedAs in its place
// before calling this.
SettingKind KindOf(T t) {
    switch (t) {
    case T::Int:
    case T::NotStored:
        return SettingKind::Int;
    case T::Bool:
        return SettingKind::Bool;
    case T::Double:
        return SettingKind::Double;
    case T::Angle:
        return SettingKind::Angle;
    case T::String:
        return SettingKind::String;
    case T::Font:
        return SettingKind::Font;
    case T::Fill:
        return SettingKind::Fill;
    case T::ZoomFill:
        return SettingKind::ZoomFill;
    case T::ZoomFillStyle:
        return SettingKind::ZoomFillStyle;
    case T::Label:
        return SettingKind::LabelStyle;
    case T::Scheme:
        return SettingKind::ColorScheme;
    case T::Polar:
        return SettingKind::Polar;
    case T::Bytes:
        return SettingKind::Binary;
    case T::ByteList:
        return SettingKind::ByteList;
    case T::Ids:
        return SettingKind::IdList;
    case T::Words:
        return SettingKind::WordList;
    case T::History:
        return SettingKind::HistoryList;
    case T::Zone:
        return SettingKind::ZoneText;
    case T::SchemeList:
        return SettingKind::SchemeList;
    }
    // Reached just for a value outside the enumeration. The switch has no default label on purpose
    // of use: a compiler that checks switches over enumerations can then point out a kind that was
    // left out.
    return SettingKind::Int;
}

// A store that also records the exact spelling of every section and value name written.
class RecordingConfig : public test::MemConfig {
public:
    // A set, so a name that is written twice counts once, and the order of writing plays no part
    // in the comparison with the expected names.
    std::set<std::wstring> written; // "section/name"

    // Each of these overrides notes the name before handing the value on, so a name is recorded
    // even if the store then refuses the write. Composite values such as fonts and fills show up
    // here as the single values they are made of.
    bool WriteBinary(std::wstring_view s, std::wstring_view k,
                     std::span<const std::uint8_t> bytes) override {
        Note(s, k);
        return MemConfig::WriteBinary(s, k, bytes);
    }
    bool WriteBool(std::wstring_view s, std::wstring_view k, bool v) override {
        Note(s, k);
        return MemConfig::WriteBool(s, k, v);
    }
    bool WriteInt(std::wstring_view s, std::wstring_view k, std::int32_t v) override {
        Note(s, k);
        return MemConfig::WriteInt(s, k, v);
    }
    bool WriteString(std::wstring_view s, std::wstring_view k, std::wstring_view v) override {
        Note(s, k);
        return MemConfig::WriteString(s, k, v);
    }
    bool WriteDouble(std::wstring_view s, std::wstring_view k, double v) override {
        Note(s, k);
        return MemConfig::WriteDouble(s, k, v);
    }

private:
    void Note(std::wstring_view s, std::wstring_view k) {
        // The joined form has to match the one the tests build for their expected sets: section,
        // slash, name.
        written.insert(std::wstring(s) + L"/" + std::wstring(k));
    }
};

// Halves go towards plus infinity, which differs from std::round for negative numbers. A height of
// -19.5 becomes floor(-19.0), that is -19, where std::round would give -20. The heights are
// negative, so the direction matters.
std::int32_t RoundHalfUpInt(double x) {
    return static_cast<std::int32_t>(std::floor(x + 0.5));
}

// The height of the screen font that the test services supply, and the base of all the expected
// font heights. It has to follow the services: another height there makes the font checks fail.
constexpr std::int32_t kBaseFontHeight = -13;

// ---- fixture: the machine's locale, folders, registry and screen font stay out ----------

// The services of the tests: a set locale, screen font, folders and owner name; the program's
// parts keep their fall-backs.
using TestServices = test::SettingsTestServices;

class SettingsTest : public ::testing::Test {
protected:
    // Prepares two empty folders and points the services at them before a test builds its
    // CSettings. Tests that need files or further folders create them afterwards and before
    // calling SetDefaults, which is what looks for them.
    void SetUp() override {
        // The separator belongs to the expected strings; the services get the bare paths further
        // down, so the tests also show that SetDefaults adds it.
        m_folders.documents = Wide(m_temp.path() / "docs") + L"/";
        m_folders.program = Wide(m_temp.path() / "prog") + L"/";
        std::filesystem::create_directories(m_temp.path() / "docs");
        std::filesystem::create_directories(m_temp.path() / "prog");
        m_services.documents = m_temp.path() / "docs";
        m_services.program = m_temp.path() / "prog";
        // The unit defaults are taken from the locale when a CSettings is constructed, so metric
        // has to be set first. A test that wants another system calls this again before it
        // constructs its own.
        UseMeasurement(L'0');
        // With a symbol side installed, the profiles would be filled with symbols and their
        // records would be written too, which would break the exact comparison of stored names.
        // Tests that want symbols install one themselves.
        ASSERT_FALSE(Installed<MapProfileSymbols>::IsInstalled());
    }

    void TearDown() override {
        // The published units and the history size belong to the process and not to a CSettings.
        // The read-back test changes both, so they are put back here to keep the tests independent
        // of their order. 21600 is also the size SetDefaults asks for.
        SetUnits(UnitConfig::Metric());
        SetHistSize(21600);
    }

    static std::wstring Wide(const std::filesystem::path& p) {
        const std::string s = p.string();
        return std::wstring(s.begin(), s.end()); // temporary folders are ASCII
    }

    void UseMeasurement(wchar_t measurement) { m_services.measurement = measurement; }

    test::TempDir m_temp;
    Folders m_folders;
    TestServices m_services;
    // Declared after m_services because members are built in order and destroyed in reverse: the
    // services exist before they are installed and are still there when the installation ends.
    ScopedInstall<SettingsServices> m_useServices{m_services};
};

// Compares the value a store holds for one expected key with the description.
void CheckStored(test::MemConfig& store, const Exp& e) {
    // Adds the section and key to each failure message below. Without it, a failure in this
    // function would name a line shared by dozens of keys.
    SCOPED_TRACE(testing::Message() << "key " << std::string(e.section.begin(), e.section.end())
                                    << "/" << std::string(e.key.begin(), e.key.end()));
    using Kind = test::MemConfig::Kind;
    // The fall-back for an absent name is Dword, which is also a valid answer. That does no harm,
    // because the loop below has ended the check already if one of the listed names is missing.
    const auto kindOf = [&](const std::wstring& name) {
        const test::MemConfig::Value* v = store.Find(e.section, name);
        return v ? v->kind : Kind::Dword;
    };
    // The assertion leaves this function at the first missing name. The cases below depend on it,
    // since they use the result of Find without testing it for null.
    for (const std::wstring& name : StoredNames(e)) {
        ASSERT_TRUE(store.Has(e.section, name)) << std::string(name.begin(), name.end());
    }
    switch (e.kind) {
    case T::NotStored:
        EXPECT_FALSE(store.Has(e.section, e.key));
        break;
    case T::Int:
        EXPECT_EQ(kindOf(e.key), Kind::Dword);
        // The fall-back 12345 is the default of no key in the table, so a value that cannot be
        // read fails instead of passing by chance. The fall-back in the Double and Angle cases has
        // the same purpose.
        EXPECT_EQ(store.GetInt(e.section, e.key, 12345), static_cast<std::int32_t>(e.num));
        break;
    case T::Bool:
        EXPECT_EQ(kindOf(e.key), Kind::Dword);
        // Looks at the raw number instead of calling a reader for booleans, so that true must be
        // stored as exactly 1 and not as some other value that merely counts as true.
        EXPECT_EQ(store.Find(e.section, e.key)->dword, e.num != 0.0 ? 1u : 0u);
        break;
    case T::Double:
        EXPECT_EQ(kindOf(e.key), Kind::Binary);
        EXPECT_DOUBLE_EQ(store.GetDouble(e.section, e.key, 12345.0), e.num);
        break;
    case T::Angle:
        // Stored in degrees; the unknown marker as it is.
        EXPECT_EQ(kindOf(e.key), Kind::Binary);
        EXPECT_EQ(store.GetDouble(e.section, e.key, 12345.0), e.num);
        break;
    case T::String:
        EXPECT_EQ(kindOf(e.key), Kind::String);
        // The fall-back is not empty because several defaults are. A stored empty string is thus
        // told apart from one that could not be read.
        EXPECT_EQ(store.GetString(e.section, e.key, L"?"), e.text);
        break;
    case T::Font: {
        FontValue font;
        store.GetFont(e.section, e.key, font);
        // Examples with the base of -13: a factor of 1.25 gives -16.25 and so -16, and 1.5 gives
        // -19.5 and so -19.
        EXPECT_EQ(font.logFont.height, RoundHalfUpInt(kBaseFontHeight * e.fontFactor));
        EXPECT_EQ(font.logFont.weight, e.bold ? 700 : 400);
        EXPECT_EQ(font.logFont.width, 0);
        EXPECT_EQ(font.logFont.faceName, L"Tahoma");
        EXPECT_EQ(font.color, 0u);
        break;
    }
    case T::Fill:
    case T::ZoomFill:
    case T::ZoomFillStyle: {
        // The flags begin as missing, and zoom and style begin at -1, which no row expects. A
        // reader that left one of them alone would therefore be noticed.
        FillValue fill;
        bool penMissing = true;
        bool brushMissing = true;
        double zoom = -1.0;
        std::int32_t style = -1;
        if (e.kind == T::Fill) {
            store.GetFill(e.section, e.key, fill, penMissing, brushMissing);
        } else if (e.kind == T::ZoomFill) {
            store.GetZoomFill(e.section, e.key, zoom, fill, penMissing, brushMissing);
            EXPECT_EQ(zoom, e.zoom);
        } else {
            store.GetZoomFillStyle(e.section, e.key, zoom, fill, style, penMissing, brushMissing);
            EXPECT_EQ(zoom, e.zoom);
            EXPECT_EQ(style, e.style);
        }
        // Pen and brush are stored under names of their own, so each has a flag of its own; both
        // halves must have been found before the colours below mean anything.
        EXPECT_FALSE(penMissing);
        EXPECT_FALSE(brushMissing);
        EXPECT_EQ(fill.pen.style, 0u);
        EXPECT_EQ(fill.pen.color, RgbHex(e.fill.pen));
        EXPECT_EQ(fill.pen.widthX, e.fill.width);
        EXPECT_EQ(fill.pen.widthY, e.fill.width);
        EXPECT_EQ(fill.brush.style, kBrushSolid);
        EXPECT_EQ(fill.brush.color, RgbHex(e.fill.brush));
        break;
    }
    case T::Label: {
        // Starts with values opposite to the usual defaults of 0 and false, so a field that was
        // not read does not pass as a default that was.
        LabelStyleValue label{-1, -1, -1, -1, true, true, true};
        store.GetLabelStyle(e.section, e.key, label);
        EXPECT_EQ(label, e.label);
        break;
    }
    case T::Scheme: {
        ColorSchemeValue scheme;
        // The profiles' own schemes have an empty name, so the name starts as something else to
        // show that the empty one was really read.
        scheme.name = L"?";
        ASSERT_TRUE(store.GetColorScheme(e.section, e.key, scheme));
        EXPECT_EQ(scheme.name, e.text);
        EXPECT_EQ(scheme.relative, e.relative);
        for (std::size_t i = 0; i < 50; ++i) {
            EXPECT_EQ(scheme.colors[i], RgbHex(e.colors[i])) << "entry " << i;
        }
        break;
    }
    case T::Polar: {
        // The size of the stored record is checked by itself, before it is decoded. It is the same
        // 72 that the "PolarLen" row expects as the length of one user polar.
        EXPECT_EQ(store.Find(e.section, e.key)->bytes.size(), 72u);
        CGliderPolar polar;
        ASSERT_TRUE(store.GetPolar(e.section, e.key, polar));
        EXPECT_EQ(polar.name, L"Default");
        EXPECT_DOUBLE_EQ(polar.a, 0.00251424);
        EXPECT_DOUBLE_EQ(polar.b, -0.1044);
        EXPECT_DOUBLE_EQ(polar.c, 1.69);
        EXPECT_DOUBLE_EQ(polar.vstall, 20.0);
        EXPECT_EQ(polar.loadmin, 30);
        EXPECT_EQ(polar.flags, 128);
        break;
    }
    case T::Bytes:
        EXPECT_EQ(store.Find(e.section, e.key)->bytes, e.bytes);
        break;
    case T::ByteList:
    case T::Words:
        EXPECT_EQ(kindOf(e.key), Kind::Binary);
        // Empty but present: the presence loop above has already seen the name, and here its
        // length must be zero.
        EXPECT_TRUE(store.Find(e.section, e.key)->bytes.empty());
        break;
    case T::Ids: {
        const std::vector<std::uint8_t>& bytes = store.Find(e.section, e.key)->bytes;
        // Each id takes four bytes. The size is asserted first, because the loop reads at offset 4
        // * i and would run past a shorter block.
        ASSERT_EQ(bytes.size(), 4 * e.ids.size());
        for (std::size_t i = 0; i < e.ids.size(); ++i) {
            std::int32_t id = 0;
            std::memcpy(&id, &bytes[4 * i], 4);
            EXPECT_EQ(id, e.ids[i]) << "entry " << i;
        }
        break;
    }
    case T::History:
        // The fall-back of -1 keeps a missing count apart from the count 0 of an empty list.
        EXPECT_EQ(store.GetInt(e.section, e.key + L"Cnt", -1),
                  static_cast<std::int32_t>(e.items.size()));
        for (std::size_t i = 0; i < e.items.size(); ++i) {
            EXPECT_EQ(store.GetString(e.section, e.key + std::to_wstring(i), L"?"), e.items[i]);
        }
        EXPECT_FALSE(store.Has(e.section, e.key));
        break;
    case T::Zone:
        EXPECT_EQ(store.GetString(e.section, e.key, L"?"), e.text);
        break;
    case T::SchemeList: {
        const std::pair<const wchar_t*, std::vector<std::uint32_t>> schemes[] = {
            {L"Zelmar Default", kZelmarDefault},
            {L"High Contrast", kHighContrast},
            {L"Relative", RelativeScheme()},
        };
        for (int i = 0; i < 3; ++i) {
            // Runs this function once more for each scheme, as a Scheme row under the numbered
            // key. It goes one level deep, since that kind does not call back. The third scheme is
            // the one marked relative.
            Exp one = Scheme(e.section, e.key + std::to_wstring(i), schemes[i].first,
                             schemes[i].second, i == 2);
            CheckStored(store, one);
        }
        // The list ends after the third scheme; an entry with the index 3 would be read as one
        // more scheme.
        EXPECT_FALSE(store.Has(e.section, e.key + L"3"));
        break;
    }
    }
}

// ---- every key, its group, kind and default --------------------------------------------

TEST_F(SettingsTest, EveryKeyIsStoredWithItsDefault) {
    // Constructor, SetDefaults, write into an empty store, then compare. SetDefaults has to come
    // before the write, because it is what fills the folders, the file names, the colour schemes
    // and the pilot that the rows expect.
    CSettings settings(L"Settings");
    settings.SetDefaults();
    RecordingConfig store;
    ASSERT_TRUE(settings.WriteGroups(store));

    const std::vector<Exp> expected = ExpectedAll(m_folders);
    std::set<std::wstring> names;
    std::set<std::wstring> sections;
    for (const Exp& e : expected) {
        // Checks the values, while the two sets built in this loop check the names. Both are
        // needed: a row check cannot notice a key that no row describes.
        CheckStored(store, e);
        for (const std::wstring& name : StoredNames(e)) {
            names.insert(e.section + L"/" + name);
        }
        if (e.kind != T::NotStored) {
            sections.insert(e.section);
        }
    }
    // Exactly these sections and names, spelled exactly so: nothing more, nothing less.
    EXPECT_EQ(store.written, names);
    EXPECT_EQ(store.SectionCount(), sections.size());
    // Sixteen sections stand by themselves and eight exist once for each of the two profiles,
    // which gives 16 + 2 * 8 = 32. The number guards the typed table itself, which the line above
    // would follow if it lost a section.
    EXPECT_EQ(sections.size(), 32u);
}

TEST_F(SettingsTest, KeyTableMatchesTheDescription) {
    // The implementation's table against the one typed here: every (section, key, kind).
    std::map<std::wstring, SettingKind> described;
    for (const Exp& e : ExpectedAll(m_folders)) {
        // A read-only key appears in the program's table under its true kind, for instance Bytes
        // for "SecKey", so the kind it is stored as takes the place of NotStored.
        const T kind = e.kind == T::NotStored ? e.storedAs : e.kind;
        // The result of the insertion is asserted as well, so a section and key typed twice in the
        // tables above fails here instead of being dropped silently.
        ASSERT_TRUE(described.emplace(e.section + L"/" + e.key, KindOf(kind)).second);
    }
    std::map<std::wstring, SettingKind> table;
    for (const SettingKey& k : SettingsKeyTable()) {
        // One entry stands for both map profiles. It is unfolded here with the suffixes 1 and 2,
        // so a group "Map" of the profile table turns into "Map1" and "Map2".
        if (k.kind == SettingKind::MapProfiles) {
            for (const wchar_t* suffix : {L"1", L"2"}) {
                for (const SettingKey& p : MapProfileKeyTable()) {
                    // The symbols write records named after their ids, and those depend on which
                    // symbol side is installed, so there is no fixed key to describe.
                    if (p.kind != SettingKind::SymbolList) {
                        table.emplace(std::wstring(p.group) + suffix + L"/" + std::wstring(p.key),
                                      p.kind);
                    }
                }
            }
            continue;
        }
        if (k.kind == SettingKind::TaskGroup || k.kind == SettingKind::ZoomSteps) {
            continue; // the places of the program-wide groups, no keys of the settings
        }
        table.emplace(std::wstring(k.group) + L"/" + std::wstring(k.key), k.kind);
    }
    // Map equality covers both directions and the kinds: a key missing on either side fails, and
    // so does a key whose kind differs.
    EXPECT_EQ(table, described);
}

TEST_F(SettingsTest, ChangedValuesReadBackThroughTheStore) {
    // Every key holds a value other than its default; after reading them, writing gives the
    // same stored values (read-only keys land in the fields, the written-only unit marker and
    // the fixed counts stay as they are written).
    const std::vector<Exp> expected = ExpectedAll(m_folders);
    // Has to name each key of the "Units" section, because the lookup below uses at(), which
    // throws for one that is not listed. The names must be ones that the unit parsers accept.
    const std::map<std::wstring, std::wstring> changedUnits = {
        {L"Distance", L"m"},   {L"Altitude", L"ft"},        {L"Speed", L"kts"},
        {L"XC-Speed", L"mph"}, {L"VertSpeed", L"fpm"},      {L"Pressure", L"hPa"},
        {L"Load", L"lb/ft2"},  {L"LatLonMask", L"DDMMmmm"},
    };
    test::MemConfig input;
    // Goes into most of the written numbers, so that neighbouring keys hold different values. Two
    // keys of the same kind that were mixed up would otherwise read back without a difference.
    int n = 0;
    for (const Exp& e : expected) {
        ++n;
        const std::wstring& s = e.section;
        const std::wstring& k = e.key;
        switch (e.kind) {
        case T::Int:
        case T::NotStored:
            // The base of 1000 serves the checks at the end, which just ask for more than 1000 and
            // so need not know the row number of the key.
            input.WriteInt(s, k, 1000 + n);
            break;
        case T::Bool:
            input.WriteBool(s, k, e.num == 0.0);
            break;
        case T::Double:
            input.WriteDouble(s, k, e.num + 1.25 + n);
            break;
        case T::Angle:
            EXPECT_TRUE(input.WriteAngle(s, k, 0.5 + 0.01 * n));
            break;
        case T::String:
            if (s == L"Units") {
                // Other units that the parsers know, so that the values shown in them (the
                // zone radii) still read back.
                input.WriteString(s, k, changedUnits.at(k));
            } else {
                // The simulator's unit marker keeps its value. Without "deg" the stored position
                // would be taken unconverted, while the output is written in degrees with the
                // marker, and latitude and longitude would no longer match.
                input.WriteString(s, k, k == L"LaLoUnit" ? std::wstring(L"deg") : L"changed " + k);
            }
            break;
        case T::Font: {
            FontValue font;
            font.logFont.height = -20 - n;
            font.logFont.weight = 600;
            font.logFont.italic = 1;
            font.logFont.faceName = L"DejaVu Sans";
            font.color = 0x123456;
            EXPECT_TRUE(input.WriteFont(s, k, font));
            break;
        }
        case T::Fill:
        case T::ZoomFill:
        case T::ZoomFillStyle: {
            FillValue fill;
            fill.pen = LogPenValue{1, 3, 3, static_cast<Color>(0x010203 + n)};
            fill.brush = LogBrushValue{kBrushNone, static_cast<Color>(0x040506 + n), 0};
            if (e.kind == T::Fill) {
                EXPECT_TRUE(input.WriteFill(s, k, fill));
            } else if (e.kind == T::ZoomFill) {
                EXPECT_TRUE(input.WriteZoomFill(s, k, 1234.5 + n, fill));
            } else {
                EXPECT_TRUE(input.WriteZoomFillStyle(s, k, 1234.5 + n, fill, 3));
            }
            break;
        }
        case T::Label:
            EXPECT_TRUE(input.WriteLabelStyle(
                s, k, LabelStyleValue{1111.0 + n, 2, 3, 4, true, true, true}));
            break;
        case T::Scheme: {
            ColorSchemeValue scheme;
            scheme.name = L"Mine";
            for (int i = 0; i < 50; ++i) {
                scheme.colors[static_cast<std::size_t>(i)] = static_cast<Color>(i * 3 + n);
            }
            scheme.relative = true;
            EXPECT_TRUE(input.WriteColorScheme(s, k, scheme));
            break;
        }
        case T::Polar: {
            // Starts from the default polar and changes a name, a coefficient and two integers, so
            // the record stays complete in the fields that are not named here.
            CGliderPolar polar = CGliderPolar::Default();
            polar.name = L"Test";
            polar.a = 0.003;
            polar.loadmin = 35;
            polar.flags = 1;
            EXPECT_TRUE(input.WritePolar(s, k, polar));
            break;
        }
        case T::Bytes: {
            // The block gets its full expected length. A shorter one would fill just the beginning
            // of the field and leave defaults behind it, and the bytes written later would then
            // differ from these.
            std::vector<std::uint8_t> bytes(e.bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
            }
            input.WriteBinary(s, k, bytes);
            break;
        }
        case T::ByteList:
            input.WriteBinary(s, k, std::vector<std::uint8_t>{1, 2, 3});
            break;
        case T::Ids:
            // Four bytes per id, low byte first: 0x7149 is 29001 and 0x715C is 29020. The check of
            // the menu at the end expects these two.
            input.WriteBinary(s, k, std::vector<std::uint8_t>{0x49, 0x71, 0, 0, 0x5C, 0x71, 0, 0});
            break;
        case T::Words:
            input.WriteBinary(s, k, std::vector<std::uint8_t>{7, 0, 8, 1});
            break;
        case T::History:
            input.WriteInt(s, k + L"Cnt", 2);
            input.WriteString(s, k + L"0", L"first " + k);
            input.WriteString(s, k + L"1", L"second " + k);
            break;
        case T::Zone:
            input.WriteString(s, k,
                              L"ObsZone=-1,Style=4,R1=1.500km,A1=90,R2=0.500km,A2=180,A12=12.5,"
                              L"Maxa=1000m,Line=1");
            break;
        // One scheme is stored out of a possible three, which is why the comparison below passes
        // over the names of the other two.
        case T::SchemeList: {
            ColorSchemeValue scheme;
            scheme.name = L"Stored";
            scheme.colors.fill(0x00112233);
            EXPECT_TRUE(input.WriteColorScheme(s, k + L"0", scheme));
            break;
        }
        }
    }

    CSettings settings(L"Settings");
    // The flag asks for the groups that are read just once as well, "UserPolars" and "Command"
    // among them. SetDefaults is left out here: it would add menu commands and built-in schemes
    // and look for the files, and the output would no longer equal the input.
    settings.ReadGroups(input, true);
    RecordingConfig output;
    ASSERT_TRUE(settings.WriteGroups(output));

    for (const Exp& e : expected) {
        SCOPED_TRACE(testing::Message() << std::string(e.section.begin(), e.section.end()) << "/"
                                        << std::string(e.key.begin(), e.key.end()));
        if (e.kind == T::NotStored) {
            EXPECT_FALSE(output.Has(e.section, e.key));
            continue;
        }
        // Zones cannot be compared as text, since the output shows the radii in the newly read
        // distance unit and the input in kilometres. Both texts are parsed, and the zones are
        // compared: 1.500km has to arrive as 1500 metres.
        if (e.kind == T::Zone) {
            CObsZone in;
            CObsZone out;
            ASSERT_TRUE(in.ParseText(input.GetString(e.section, e.key, L"")));
            ASSERT_TRUE(out.ParseText(output.GetString(e.section, e.key, L"")));
            EXPECT_TRUE(in.IsEqual(out));
            // Formats both zones under the same units, so fields that the equality test above may
            // leave out, but the text contains, are compared too.
            EXPECT_EQ(in.FormatText(-1, L"ObsZone"), out.FormatText(-1, L"ObsZone"));
            EXPECT_EQ(out.a12, in.a12);
            EXPECT_EQ(out.style, 4);
            EXPECT_EQ(out.r1, 1500);
            continue;
        }
        if (e.kind == T::History) {
            // Compares number and text for each of the three names. For the count the text has no
            // part, and for an item the number has none, so the unused half is equal on both
            // sides.
            for (const wchar_t* suffix : {L"Cnt", L"0", L"1"}) {
                const test::MemConfig::Value* in = input.Find(e.section, e.key + suffix);
                const test::MemConfig::Value* out = output.Find(e.section, e.key + suffix);
                ASSERT_TRUE(in != nullptr && out != nullptr);
                EXPECT_EQ(in->dword, out->dword);
                EXPECT_EQ(in->text, out->text);
            }
            continue;
        }
        // These three counts describe the fixed size of a profile's tables. The input held a
        // number above 1000, yet the output has to carry the default of 5, 18 or 15 again.
        if (e.key == L"MapElements" || e.key == L"WaypointTypes" || e.key == L"AirspaceTypes") {
            EXPECT_EQ(output.GetInt(e.section, e.key, -1), static_cast<std::int32_t>(e.num));
            continue;
        }
        for (const std::wstring& name : StoredNames(e)) {
            // Only the scheme with the index 0 was put into the input, and its three names are the
            // ones in this list that contain the digit 0.
            if (e.kind == T::SchemeList && name.find(L'0') == std::wstring::npos) {
                continue; // one scheme was stored
            }
            const test::MemConfig::Value* in = input.Find(e.section, name);
            const test::MemConfig::Value* out = output.Find(e.section, name);
            ASSERT_NE(out, nullptr) << std::string(name.begin(), name.end());
            ASSERT_NE(in, nullptr) << std::string(name.begin(), name.end());
            // Compares the raw stored form, including the value type, so a key that changed its
            // type on the way fails even if its content reads the same.
            EXPECT_EQ(in->kind, out->kind);
            EXPECT_EQ(in->dword, out->dword);
            EXPECT_EQ(in->text, out->text);
            EXPECT_EQ(in->bytes, out->bytes);
        }
    }

    // The read-only values went where they belong.
    EXPECT_GT(settings.system.dblClickX, 1000);
    EXPECT_GT(settings.system.dblClickY, 1000);
    EXPECT_GT(settings.system.dblClickTime, 1000);
    // The history size is kept outside the settings object, so it is asked from the function that
    // owns it. TearDown sets it back.
    EXPECT_GT(GetHistSize(), 1000);
    // The fixed counts were read (the drawing code may look at them), but are written fixed.
    EXPECT_GT(settings.profiles[0].mapElements, 1000);
    // The unit names took effect at once.
    EXPECT_EQ(Units()->distance.name, L"m");
    EXPECT_EQ(Units()->latLonFormat, 1);
    // The menu came from a store without a version.
    EXPECT_EQ(settings.menuVersion, L"");
    // The two commands that old menus gain are not here yet: reading leaves the menu as stored,
    // and SetDefaults is what adds them.
    EXPECT_EQ(settings.system.menu, (std::vector<std::int32_t>{29001, 29020}));
}

// ---- the map profiles ------------------------------------------------------------------

TEST_F(SettingsTest, MapProfilesHoldTheirDefaults) {
    // No SetDefaults in this test: the values below have to be in place once the constructor is
    // done.
    CSettings settings(L"Settings");
    const CMapProfile& p1 = settings.profiles[0];
    const CMapProfile& p2 = settings.profiles[1];
    EXPECT_EQ(p1.screenDist, 35000.0);
    EXPECT_EQ(p2.screenDist, 5000.0);
    EXPECT_EQ(p1.airspaceLabelZoom, 20000.0);
    EXPECT_EQ(p2.airspaceLabelZoom, 100000.0);
    EXPECT_EQ(p1.airspaceSettings[6].zoom, 999999000.0);
    EXPECT_EQ(p2.airspaceSettings[6].zoom, 500000.0);
    EXPECT_EQ(p1.airspaceSettings[0].zoom, 500000.0);
    EXPECT_EQ(p2.airspaceSettings[0].zoom, 20000.0);
    // Compares addresses, to show that GetProfile hands out the profile inside the settings and
    // not a copy, so changes made through it count.
    EXPECT_EQ(&settings.GetProfile(0), &p1);
    EXPECT_EQ(&settings.GetProfile(1), &p2);
    // No symbol routines installed: empty lists.
    EXPECT_EQ(p1.GetSymbolCount(), 0);
    EXPECT_TRUE(p1.symOrder.empty());
    EXPECT_EQ(p1.symList.GetName(), L"SymList");
    // The altitude fills are those of the scheme from the start.
    EXPECT_EQ(p1.altitudeFills[4].GetBrushColor(), RgbHex(0x99C790));
    // Fill k is the colour at 50 * k metres, so fill 4 belongs to 200 m and takes entry 2 of the
    // scheme, 0x99C790.
    EXPECT_EQ(p1.altitudeFills[4].GetPenColor(), RgbHex(0x99C790));
}

// A stand-in for the symbol side: two symbols per profile, told apart by the profile index.
void TwoSymbols(const CSettings& settings, CMapProfile& profile, int index) {
    // Checks that the index and the profile passed in belong together; the ids given below depend
    // on that index.
    EXPECT_EQ(&settings.profiles[static_cast<std::size_t>(index)], &profile);
    profile.AddSymbol(std::make_unique<CMapSym>(L"AirplaneSym", CMapSym::kIdAirplane));
    // The id is 20 in the first profile and 21 in the second, so a lookup in the wrong profile
    // returns null instead of a symbol that looks right.
    auto box = std::make_unique<CMapSym>(L"Vario", 20 + index);
    profile.AddSymbol(std::move(box));
    // Of the two symbols the first counts as a map symbol. The box comes after it and stays out of
    // the count.
    profile.mapSymbolCount = 1;
}

// Kept outside the class and shared by the whole process, so the test sets it to zero before it
// begins.
int g_shapeCalls = 0;

// The stand-in as the settings' symbol side, counting the calls for the shapes.
class TwoSymbolSide : public MapProfileSymbols {
public:
    void InitSymbols(const CSettings& settings, CMapProfile& profile, int index) override {
        TwoSymbols(settings, profile, index);
    }
    void ApplySymDefs(CMapProfile& /*profile*/) override { ++g_shapeCalls; }
};

TEST_F(SettingsTest, SymbolRoutinesBuildAndStoreTheSymbolLists) {
    g_shapeCalls = 0;
    TwoSymbolSide symbols;
    // Has to come before the settings are constructed, because the constructor is what asks the
    // symbol side to fill the profiles. The declaration order also lets the symbol side outlive
    // the settings.
    ScopedInstall<MapProfileSymbols> useSymbols{symbols};

    CSettings settings(L"Settings");
    const CMapProfile& p1 = settings.profiles[0];
    ASSERT_EQ(p1.GetSymbolCount(), 2);
    // The drawing order holds indexes into the symbol list and not ids; adding a symbol appends
    // its index.
    EXPECT_EQ(p1.symOrder, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(p1.mapSymbolCount, 1);
    EXPECT_EQ(p1.FindSymbol(CMapSym::kIdAirplane), p1.GetSymbol(0));
    EXPECT_EQ(settings.profiles[1].FindSymbol(21)->GetName(), L"Vario");
    EXPECT_EQ(p1.FindSymbol(21), nullptr);
    // The index just past the end gives null and not an error, so callers have to test the result.
    EXPECT_EQ(p1.GetSymbol(2), nullptr);

    settings.SetDefaults();
    // Once for each of the two profiles, and caused by SetDefaults, not by the constructor.
    EXPECT_EQ(g_shapeCalls, 2);

    // Each symbol keeps its own record in the profile's section.
    settings.profiles[0].GetSymbol(1)->SetRect(ScreenRect{10, 20, 60, 40});
    test::MemConfig store;
    ASSERT_TRUE(settings.WriteGroups(store));
    // The record name is the symbol's id in three digits with the field behind it, so the box with
    // id 20 is "MapSym020_Rect". The section comes from the profile.
    EXPECT_TRUE(store.Has(L"Symbols1", L"MapSym010_Rect"));
    EXPECT_TRUE(store.Has(L"Symbols1", L"MapSym020_Rect"));
    EXPECT_TRUE(store.Has(L"Symbols2", L"MapSym021_Rect"));

    // A second object builds its own symbols in its constructor; reading then fills in their
    // records. The symbols must exist before the read, since the store supplies values and not new
    // symbols.
    CSettings loaded(L"DlgSettings");
    loaded.ReadGroups(store, true);
    const ScreenRect r = loaded.profiles[0].GetSymbol(1)->GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 40);

    // Clears the list and the drawing order together. Indexes left in the order would point at
    // symbols that no longer exist.
    settings.ClearMapSymbols(settings.profiles[0]);
    EXPECT_EQ(settings.profiles[0].GetSymbolCount(), 0);
    EXPECT_TRUE(settings.profiles[0].symOrder.empty());
}

// With the symbol side's default set plugged in, each profile holds the eleven map symbols
// and the forty-one navigation boxes, every one in the drawing order.
TEST_F(SettingsTest, DefaultSymbolSetOfEachProfile) {
    DefaultMapProfileSymbols symbols;
    ScopedInstall<MapProfileSymbols> useSymbols{symbols};
    CSettings settings(L"Settings");
    for (const CMapProfile& profile : settings.profiles) {
        ASSERT_EQ(profile.GetSymbolCount(), 52);
        EXPECT_EQ(profile.mapSymbolCount, 11);
        ASSERT_EQ(profile.symOrder.size(), 52u);
        // The order begins as 0, 1, 2 and so on, so symbols are drawn in the sequence in which
        // they were added until that is changed.
        for (int i = 0; i < 52; ++i) {
            EXPECT_EQ(profile.symOrder[static_cast<std::size_t>(i)], i);
        }
        // The sequence is the one in which the symbols are added and is not sorted by id. As the
        // order above starts with it, moving an id here means a different drawing order.
        const int mapSymbolIds[11] = {10, 11, 15, 18, 16, 17, 1, 12, 13, 2, 14};
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(profile.GetSymbol(i)->GetId(), mapSymbolIds[i]) << i;
        }
        std::set<int> boxIds;
        // The boxes follow the eleven map symbols. A set of 41 different ids with 20 as the
        // smallest and 60 as the largest can only be the full range from 20 to 60, so no separate
        // list of them is needed.
        for (int i = 11; i < 52; ++i) {
            boxIds.insert(profile.GetSymbol(i)->GetId());
        }
        EXPECT_EQ(boxIds.size(), 41u);
        EXPECT_EQ(*boxIds.begin(), 20);
        EXPECT_EQ(*boxIds.rbegin(), 60);
    }
    EXPECT_EQ(settings.profiles[0].FindSymbol(37)->GetName(), L"To");

    // The symbols go through the store with their profile.
    settings.profiles[1].FindSymbol(37)->SetRect(ScreenRect{1, 2, 41, 22});
    test::MemConfig store;
    ASSERT_TRUE(settings.WriteGroups(store));
    EXPECT_TRUE(store.Has(L"Symbols2", L"MapSym037_Rect"));
    CSettings loaded(L"DlgSettings");
    loaded.ReadGroups(store, true);
    EXPECT_EQ(loaded.profiles[1].FindSymbol(37)->GetRect().right, 41);
    // The other profile has a symbol with the same id, and its rectangle is still empty: the
    // records are kept apart by section.
    EXPECT_EQ(loaded.profiles[0].FindSymbol(37)->GetRect().right, 0);
}

// ---- construction and SetDefaults -----------------------------------------------------

TEST_F(SettingsTest, UsLocaleSelectsUsUnits) {
    // Must come before the construction, since that is when the unit defaults are chosen.
    UseMeasurement(L'1');
    CSettings settings(L"Settings");
    EXPECT_EQ(settings.units.distance.name, L"ml");
    EXPECT_EQ(settings.units.altitude.name, L"ft");
    EXPECT_EQ(settings.units.speed.name, L"mph");
    EXPECT_EQ(settings.units.xcSpeed.name, L"mph");
    EXPECT_EQ(settings.units.vario.name, L"kts");
    EXPECT_EQ(settings.units.pressure.name, L"inHg");
    EXPECT_EQ(settings.units.wingLoad.name, L"lb/ft2");
    EXPECT_EQ(settings.units.latLonMask, L"DDMMSS");
    // The limit is kept in metres whatever the units are, so it equals the metric default.
    EXPECT_EQ(settings.warnings.altWarnMeAlt, 5486.4);
    // Derived at once, published by UpdateUnits.
    EXPECT_NEAR(settings.units.altitude.factor, 1.0 / 0.3048, 1e-9);
    // Until this call the units belong to the object alone. Code that goes through Units() sees
    // them from here on, and TearDown restores the metric ones.
    settings.UpdateUnits();
    EXPECT_EQ(Units()->distance.name, L"ml");

    // Anything else, and an unreadable locale, is metric.
    UseMeasurement(0);
    EXPECT_EQ(CSettings(L"Settings").units.distance.name, L"km");
    UseMeasurement(L'2');
    EXPECT_EQ(CSettings(L"Settings").units.distance.name, L"km");
}

TEST_F(SettingsTest, DeriveFontScalesHeightsOrTakesPoints) {
    CFontDesc base;
    FontValue value;
    value.logFont.height = -13;
    // A width is given so that the check below can show it is dropped: the derived font has width
    // 0, because a width made for the old height would not suit the new one.
    value.logFont.width = 5;
    value.logFont.faceName = L"Tahoma";
    value.color = 0x00FF00;
    base.SetValue(value);

    CFontDesc font;
    CSettings::DeriveFont(font, &base, 0.8, true);
    EXPECT_EQ(font.GetLogFont().height, -10); // -10.4 rounded half up
    EXPECT_EQ(font.GetLogFont().width, 0);
    EXPECT_EQ(font.GetLogFont().weight, 700);
    EXPECT_EQ(font.GetLogFont().faceName, L"Tahoma");
    EXPECT_EQ(font.GetColor(), 0x00FF00u); // the base's colour goes with it

    // A factor of 0 or below is a size in points at the display's resolution (96 dpi).
    CSettings::DeriveFont(font, &base, -9.0, false);
    // A point is 1/72 inch, so 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels. The height stays
    // negative, as for the scaled fonts.
    EXPECT_EQ(font.GetLogFont().height, -12);
    EXPECT_EQ(font.GetLogFont().weight, 400);

    // Without a base: the screen's font, without colour.
    CSettings::DeriveFont(font, nullptr, 1.5, false);
    // With the base height of -13 the product is -19.5, which rounds half up to -19.
    EXPECT_EQ(font.GetLogFont().height, RoundHalfUpInt(kBaseFontHeight * 1.5));
    EXPECT_EQ(font.GetColor(), 0u);
}

TEST_F(SettingsTest, ConstructorValuesNotStored) {
    CSettings settings(L"Settings");
    EXPECT_EQ(settings.GetName(), L"Settings");
    EXPECT_EQ(settings.GetConfig(), nullptr);
    EXPECT_EQ(settings.helpFile, L"file:mZelmar.htm");
    EXPECT_EQ(settings.menuVersion, L"2.3");
    EXPECT_UNKNOWN(settings.instrumentValue);
    EXPECT_EQ(settings.utcOffsetSetting, -100.0);
    EXPECT_EQ(settings.qnhCorrection, 0.0);
    EXPECT_EQ(settings.altOffset, 0.0);
    // The double-click limits start as -1, meaning that they are not known yet; SetDefaults is
    // what puts usable numbers in their place.
    EXPECT_EQ(settings.system.dblClickX, -1);
    EXPECT_EQ(settings.system.dblClickTime, -1);
    EXPECT_EQ(settings.RecoveryArchive(), nullptr);
    EXPECT_FALSE(settings.hasLoggerId);
    EXPECT_TRUE(settings.openLogPath.empty());

    // Each row is an RGB colour, shared by pen and brush, and the pen width. The third row is the
    // one with a width of 2.
    const std::uint32_t fills[8][2] = {{0xFF0000, 1}, {0xC0C0C0, 1}, {0x000000, 2}, {0x0000FF, 1},
                                       {0xFF0000, 1}, {0x00FF00, 1}, {0xFFC000, 1}, {0x0000FF, 1}};
    for (int i = 0; i < 8; ++i) {
        const CFillDesc& fill = settings.drawFills[static_cast<std::size_t>(i)];
        EXPECT_EQ(fill.GetPenColor(), RgbHex(fills[i][0])) << i;
        EXPECT_EQ(fill.GetBrushColor(), RgbHex(fills[i][0])) << i;
        EXPECT_EQ(fill.Pen().GetLogPen().widthX, static_cast<std::int32_t>(fills[i][1])) << i;
    }
    EXPECT_EQ(settings.baseFont.GetLogFont().height, kBaseFontHeight);

    CZelConfig* none = nullptr;
    test::MemConfig store;
    settings.SetConfig(&store);
    EXPECT_EQ(settings.GetConfig(), &store);
    // The store is declared after the settings and so is destroyed before them. Taking it out
    // again keeps the settings from holding the address of a store that is gone.
    settings.SetConfig(none);
}

// The secrets of the logs' security record default to the built-in ones; a configured value
// is read, and none is ever written into a store.
TEST_F(SettingsTest, SecurityRecordSecretsAreReadButNeverWritten) {
    CSettings settings(L"Settings");
    const IgcSecurityKey builtIn = IgcSecurityKey::BuiltIn();
    EXPECT_EQ(settings.loger.secKey, builtIn.key);
    EXPECT_EQ(settings.loger.secAdd, builtIn.addends);
    EXPECT_EQ(settings.loger.secMix, builtIn.mixSteps);

    test::MemConfig input;
    // Sixteen bytes here and three below are the full lengths of the two fields, so the arrays
    // checked afterwards consist of stored bytes alone.
    input.WriteBinary(L"Loger", L"SecKey", std::vector<std::uint8_t>(16, 0x42));
    input.WriteBinary(L"Loger", L"SecAdd", std::vector<std::uint8_t>{1, 2, 3});
    input.WriteInt(L"Loger", L"SecMix", 99);
    settings.ReadGroups(input, true);
    EXPECT_EQ(settings.loger.secKey,
              (std::array<std::uint8_t, 16>{0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                                            0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42}));
    EXPECT_EQ(settings.loger.secAdd, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(settings.loger.secMix, 99);

    RecordingConfig output;
    ASSERT_TRUE(settings.WriteGroups(output));
    for (const wchar_t* key : {L"SecKey", L"SecAdd", L"SecMix"}) {
        EXPECT_FALSE(output.Has(L"Loger", key));
    }
}

TEST_F(SettingsTest, SetDefaultsCompletesTheSettings) {
    test::FakeClock clock; // the clock stands still: the offset is known exactly
    CSettings settings(L"Settings");
    settings.SetDefaults();
    EXPECT_EQ(settings.system.dblClickX, 4);
    EXPECT_EQ(settings.system.dblClickY, 4);
    EXPECT_EQ(settings.system.dblClickTime, 500);
    EXPECT_EQ(settings.programFolder, m_folders.program);
    EXPECT_EQ(settings.workingPolar.A, settings.system.polar.a); // clean wings, no ballast
    // The offset is the difference between local time and UTC in this program's time unit. It can
    // be compared this closely because both readings here are made with the clock standing still.
    EXPECT_DOUBLE_EQ(settings.utcOffset, NowLocal() - NowUtc());
    ASSERT_EQ(settings.colorSchemes.GetSize(), 3);
    EXPECT_EQ(settings.colorSchemes.GetAt(0)->GetName(), L"Zelmar Default");
    EXPECT_EQ(settings.colorSchemes.GetAt(1)->GetName(), L"High Contrast");
    EXPECT_EQ(settings.colorSchemes.GetAt(2)->GetName(), L"Relative");
    EXPECT_TRUE(settings.colorSchemes.GetAt(2)->IsRelative());
    // The menu of the current version is left alone.
    EXPECT_EQ(settings.system.menu.size(), 19u);

    // A second SetDefaults adds nothing.
    settings.SetDefaults();
    // SetDefaults looks for what is already there before it adds something. Without that, each
    // call would append three more schemes and another entry with the owner's name.
    EXPECT_EQ(settings.colorSchemes.GetSize(), 3);
    EXPECT_EQ(settings.loger.pilot.GetCount(), 1);
}

// The fixture's services with the program's parts, which record their calls.
class RecordingServices : public TestServices {
public:
    // Copies the fixture's services with their folders, locale and font as they are at this
    // moment; later changes to the fixture's object do not reach the copy.
    explicit RecordingServices(const TestServices& base) : TestServices(base) {}
    std::vector<std::wstring> calls;

    // The height is 0 to show that a limit of zero is not taken over. The test expects 6 and 350
    // as given here, but 4 for the height.
    void DoubleClickLimits(int& w, int& h, int& t) override {
        w = 6;
        h = 0;
        t = 350;
    }
    // These overrides write down the call and do not pass it on, so the test sees what was asked
    // for and in which order, without side effects on the process.
    void SetHistoryCapacity(std::int32_t size) override {
        calls.push_back(L"hist" + std::to_wstring(size));
    }
    void BuildCommandTable(const CSettings& /*settings*/) override { calls.push_back(L"commands"); }
    void SetupHelpFile(std::wstring_view ref) override { calls.push_back(std::wstring(ref)); }
    void RegisterToday(std::wstring_view folder) override {
        calls.push_back(L"today " + std::wstring(folder));
    }
    void RecalculateTask() override { calls.push_back(L"task"); }
};

TEST_F(SettingsTest, SetDefaultsUsesThePlatformAndTheServices) {
    RecordingServices s(m_services);
    // The owner's name is what SetDefaults offers as the first pilot. It is removed before the
    // settings are built, to see that no empty entry is made from it.
    s.owner.clear();
    ScopedInstall<SettingsServices> useRecording{s};
    std::vector<std::wstring>& calls = s.calls;

    CSettings settings(L"Settings");
    settings.SetDefaults();
    EXPECT_EQ(settings.system.dblClickX, 6);
    EXPECT_EQ(settings.system.dblClickY, 4);
    EXPECT_EQ(settings.system.dblClickTime, 350);
    // Compares the sequence and not just the content. The history size comes first and the task
    // last; the Today registration receives the program folder with its separator.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"hist21600", L"commands", L"file:mZelmar.htm",
                                                L"today " + m_folders.program, L"task"}));
    // No owner name: no empty pilot.
    EXPECT_EQ(settings.loger.pilot.GetCount(), 0);

    // Without the Today registration set, nothing is registered.
    calls.clear();
    settings.system.registerToday = false;
    settings.SetDefaults();
    // Counts the one entry in question, because the other calls are made again by the second
    // SetDefaults and the list is not empty.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"today " + m_folders.program), 0);
}

TEST_F(SettingsTest, SetDefaultsFindsDataFilesAndFolders) {
    // Files missing where configured but present in the program folder are taken from there;
    // configured values that exist stay.
    const std::filesystem::path prog = m_temp.path() / "prog";
    std::filesystem::create_directories(prog / "Flights");
    // The first file exists in the program folder alone and the next one in the documents folder
    // alone, which gives one case of falling back and one of staying.
    test::WriteFileBytes(prog / "demo.zmt", "x");
    test::WriteFileBytes(m_temp.path() / "docs" / "demo.zmp", "x");
    std::filesystem::create_directories(m_temp.path() / "rcv");

    CSettings settings(L"Settings");
    // Given without a separator on purpose: an existing folder is kept, but it comes out with one
    // at its end, because file names are appended to it directly.
    settings.system.recoverFolder = Wide(m_temp.path() / "rcv");
    // This file exists nowhere, neither at its configured place nor by its name in the program
    // folder, so there is nothing to replace it with and the setting keeps its value.
    settings.system.fileAirspace = Wide(m_temp.path() / "elsewhere" / "mine.zmb");
    settings.SetDefaults();
    EXPECT_EQ(settings.system.recoverFolder, Wide(m_temp.path() / "rcv") + L"/");
    EXPECT_EQ(settings.system.fileTerrain, m_folders.program + L"demo.zmt");
    EXPECT_EQ(settings.system.fileWaypoints, m_folders.documents + L"demo.zmp");
    EXPECT_EQ(settings.system.fileAirspace, Wide(m_temp.path() / "elsewhere" / "mine.zmb"));
    // The documents folder has no Flights folder, the program folder has.
    EXPECT_EQ(settings.system.folderFlights, m_folders.program + L"Flights/");
    // The default replay file lies inside the flights folder, so it moves along when that folder
    // is taken from the program folder, even though the file itself does not exist there.
    EXPECT_EQ(settings.fileReader.fileName, m_folders.program + L"Flights/Demo.Igc");

    // A configured replay file stays as it is.
    CSettings other(L"Settings");
    other.fileReader.fileName = L"/data/x.igc";
    other.SetDefaults();
    EXPECT_EQ(other.fileReader.fileName, L"/data/x.igc");
}

TEST_F(SettingsTest, MissingRecoveryFolderFallsBackToDocumentsThenState) {
    CSettings settings(L"Settings");
    // The folder is named but not created, so the configured value cannot be used and the search
    // moves on to the documents folder.
    settings.system.recoverFolder = Wide(m_temp.path() / "gone");
    settings.SetDefaults();
    EXPECT_EQ(settings.system.recoverFolder, m_folders.documents);

    // Without a documents folder either, the user's state folder: never the root of the file
    // system.
    std::filesystem::create_directories(m_temp.path() / "state");
    // The installed services are this very object, so the change takes effect at once for the
    // settings built next. The folder is again not created, which makes it count as absent.
    m_services.documents = m_temp.path() / "nodocs";
    m_services.state = m_temp.path() / "state";
    CSettings second(L"Settings");
    second.system.recoverFolder = Wide(m_temp.path() / "gone");
    second.SetDefaults();
    EXPECT_EQ(second.system.recoverFolder, Wide(m_temp.path() / "state") + L"/");

    // And with no folder at all, none: no recovery file is kept rather than one in "/".
    m_services.state = m_temp.path() / "nostate";
    // Each step uses new settings, since SetDefaults has replaced the configured folder in the
    // previous object by the one it found.
    CSettings third(L"Settings");
    third.system.recoverFolder = Wide(m_temp.path() / "gone");
    third.SetDefaults();
    EXPECT_EQ(third.system.recoverFolder, L"");
    EXPECT_NE(third.system.recoverFolder, L"/");
}

TEST_F(SettingsTest, OldMenusGainAddWaypointAndTeam) {
    const std::vector<std::uint8_t> menu = {0x49, 0x71, 0, 0, 0x5C, 0x71, 0, 0}; // 29001, 29020
    // Menus stored with a version before 2.1 gain the two commands. A store with an empty version
    // counts as old as well; from 2.1 on, a missing command is taken as the user's choice and left
    // out.
    const struct {
        const wchar_t* version;
        bool gains;
    } cases[] = {{L"2.0", true}, {L"", true}, {L"2.1", false}, {L"2.3", false}};
    for (const auto& c : cases) {
        test::MemConfig store;
        store.WriteString(L"Version", L"Version", c.version);
        store.WriteBinary(L"System", L"Menu", menu);
        CSettings settings(L"Settings");
        settings.ReadGroups(store, true);
        EXPECT_EQ(settings.menuVersion, c.version);
        settings.SetDefaults();
        std::vector<std::int32_t> expected = {29001, 29020};
        if (c.gains) {
            // The new commands go to the end in this order, so the user's own arrangement in front
            // of them is unchanged.
            expected.insert(expected.end(), {29030, 29031});
        }
        EXPECT_EQ(settings.system.menu, expected)
            << std::string(c.version, c.version + std::wcslen(c.version));
    }
    // A menu holding one of them gains only the other.
    CSettings settings(L"Settings");
    settings.system.menu = {29031};
    settings.menuVersion = L"1.5";
    settings.SetDefaults();
    // The command that was there keeps its place, and just 29030 is appended. Sorting or
    // rebuilding the menu would give the opposite order.
    EXPECT_EQ(settings.system.menu, (std::vector<std::int32_t>{29031, 29030}));
    // Adding a command that the menu already has changes nothing, which is why the size is still
    // 2.
    settings.AddMenuCommand(29031);
    EXPECT_EQ(settings.system.menu.size(), 2u);
}

// ---- loading rules ----------------------------------------------------------------------

TEST_F(SettingsTest, LoadingRules) {
    test::MemConfig store;
    store.WriteInt(L"System", L"Page", -1);
    // A longer warnings block is cut; a shorter LX1600 block fills only its length.
    store.WriteBinary(L"Warnings", L"AsWarnings", std::vector<std::uint8_t>(20, 0));
    store.WriteBinary(L"Hardware", L"LX1600Setting", std::vector<std::uint8_t>{9, 9, 9, 9, 9});
    // An odd byte at the end of an id list is not an id.
    store.WriteBinary(L"DlgGoto", L"Order", std::vector<std::uint8_t>{5, 6, 7});
    // Three bytes make one whole 16-bit number, 1, and a rest that is dropped. The byte list above
    // keeps all three of its bytes, as its entries are single bytes.
    store.WriteBinary(L"Command", L"KbdMap", std::vector<std::uint8_t>{1, 0, 2});
    CSettings settings(L"Settings");
    settings.ReadGroups(store, true);
    // The stored page of -1 is not taken over; the page is 0 after the read. The value 1 at the
    // end of the test shows that a valid page does come through.
    EXPECT_EQ(settings.system.page, 0);
    EXPECT_EQ(settings.warnings.asWarnings, (std::array<std::uint8_t, 15>{}));
    // The expectation is the built-in block with its first five bytes replaced. Later bytes keep
    // their defaults, so a block stored by a program with fewer fields can still be read.
    std::array<std::uint8_t, 120> lx = CSettings::DefaultLx1600Setting();
    std::fill_n(lx.begin(), 5, 9);
    EXPECT_EQ(settings.hardware.lx1600Setting, lx);
    EXPECT_EQ(settings.dlgGoto.order, (std::vector<std::uint8_t>{5, 6, 7}));
    EXPECT_EQ(settings.command.kbdMap, (std::vector<std::uint16_t>{1}));

    store.WriteInt(L"System", L"Page", 1);
    settings.ReadGroups(store, true);
    EXPECT_EQ(settings.system.page, 1);
}

TEST_F(SettingsTest, SimulatorPositionInDegreesOnlyWhenMarked) {
    CSettings settings(L"Settings");
    test::MemConfig old;
    old.WriteDouble(L"SimReader", L"Lat", 0.8);
    // This store has no unit marker, so the number is taken as radians just as it stands.
    settings.ReadGroups(old, true);
    EXPECT_DOUBLE_EQ(settings.simReader.lat, 0.8);

    test::MemConfig marked;
    marked.WriteString(L"SimReader", L"LaLoUnit", L"deg");
    marked.WriteDouble(L"SimReader", L"Lat", 45.8);
    settings.ReadGroups(marked, true);
    // With the marker the number counts as degrees and is converted on reading; 45.8 degrees are
    // about 0.799 radians in memory.
    EXPECT_DOUBLE_EQ(settings.simReader.lat, 45.8 * std::numbers::pi / 180.0);

    // Saved in degrees with the marker.
    test::MemConfig out;
    ASSERT_TRUE(settings.WriteGroups(out));
    EXPECT_DOUBLE_EQ(out.GetDouble(L"SimReader", L"Lat", 0.0), 45.8);
    EXPECT_EQ(out.GetString(L"SimReader", L"LaLoUnit", L""), L"deg");
}

TEST_F(SettingsTest, HistoryListsReadTenAndWriteAll) {
    test::MemConfig store;
    store.WriteString(L"Loger", L"Pilot", L"A");
    store.WriteInt(L"Loger", L"PilotCnt", 12);
    for (int i = 0; i < 12; ++i) {
        store.WriteString(L"Loger", L"Pilot" + std::to_wstring(i), L"P" + std::to_wstring(i));
    }
    CSettings settings(L"Settings");
    settings.ReadGroups(store, true);
    // The entry under the bare key comes first, followed by ten of the twelve numbered ones, P0 to
    // P9, so there are 11. P10 and P11 are beyond the reading limit.
    ASSERT_EQ(settings.loger.pilot.GetCount(), 11);
    EXPECT_EQ(settings.loger.pilot.GetAt(0), L"A");
    EXPECT_EQ(settings.loger.pilot.GetAt(10), L"P9");

    ASSERT_TRUE(settings.WriteGroups(store));
    // Writing moves the list fully to the numbered form and removes the bare key from the store.
    // If it stayed, the next read would find "A" twice, once there and once as "Pilot0".
    EXPECT_FALSE(store.Has(L"Loger", L"Pilot"));
    EXPECT_EQ(store.GetInt(L"Loger", L"PilotCnt", 0), 11);
    EXPECT_EQ(store.GetString(L"Loger", L"Pilot10", L""), L"P9");

    // A second store holding the same list replaces it instead of adding to it; one without
    // the list leaves it.
    settings.ReadGroups(store, true);
    // The store now has eleven numbered entries and no bare one, so the limit of ten applies to
    // all of them, and the last, P9, is not read.
    EXPECT_EQ(settings.loger.pilot.GetCount(), 10);
    test::MemConfig empty;
    settings.ReadGroups(empty, true);
    EXPECT_EQ(settings.loger.pilot.GetCount(), 10);
}

TEST_F(SettingsTest, FailedWritesAreReported) {
    DefaultMapProfileSymbols symbols; // the symbols' own records are written too
    ScopedInstall<MapProfileSymbols> useSymbols{symbols};
    CSettings settings(L"Settings");
    settings.SetDefaults();
    ASSERT_GT(settings.profiles[0].GetSymbolCount(), 0);
    test::MemConfig all;
    EXPECT_TRUE(settings.WriteGroups(all));
    // The number of single writes in a complete run. It is the range of positions from which the
    // failing write is picked below.
    const int total = all.WriteCount();
    ASSERT_GT(total, 0);

    // A store that can write nothing, and one that fails a single write here and there,
    // the last one included.
    test::MemConfig none;
    none.SetWriteBudget(0);
    EXPECT_FALSE(settings.WriteGroups(none));
    // (A run over every single write showed each one reported; a sample keeps this fast.)
    for (int failing = total - 1; failing >= 0; failing -= std::max(1, total / 19)) {
        // A new store for each run, so the position of the failing write is counted from the start
        // again.
        test::MemConfig store;
        store.SetFailingWrite(failing);
        EXPECT_FALSE(settings.WriteGroups(store)) << "failing write " << failing;
    }

    test::MemConfig profile;
    // Does the same for one profile by itself, because WriteMapProfile returns a result of its own
    // that callers may use without WriteGroups.
    EXPECT_TRUE(settings.WriteMapProfile(profile, settings.profiles[0], L"1"));
    const int profileWrites = profile.WriteCount();
    ASSERT_GT(profileWrites, 0);
    for (int failing = profileWrites - 1; failing >= 0;
         failing -= std::max(1, profileWrites / 19)) {
        test::MemConfig store;
        store.SetFailingWrite(failing);
        EXPECT_FALSE(settings.WriteMapProfile(store, settings.profiles[0], L"1"))
            << "failing write " << failing;
    }
}

TEST_F(SettingsTest, OnceGroupsOnlyWithTheDoneFlag) {
    test::MemConfig store;
    store.WriteInt(L"UserPolars", L"PolarLen", 50);
    store.WriteBinary(L"UserPolars", L"Polars", std::vector<std::uint8_t>{1});
    store.WriteBinary(L"Command", L"Assignments", std::vector<std::uint8_t>{1, 0});
    CSettings settings(L"Settings");
    // Without the flag the two groups are passed over even though the store has them, and the
    // defaults stay: a polar length of 72 and empty lists.
    settings.ReadGroups(store, false);
    EXPECT_EQ(settings.userPolars.polarLen, 72);
    EXPECT_TRUE(settings.userPolars.polars.empty());
    EXPECT_TRUE(settings.command.assignments.empty());
    // The same store and the same object, now with the flag, which shows that the first call
    // skipped the values and did not use them up.
    settings.ReadGroups(store, true);
    EXPECT_EQ(settings.userPolars.polarLen, 50);
    EXPECT_EQ(settings.command.assignments, (std::vector<std::uint16_t>{1}));
}

TEST_F(SettingsTest, ColorSchemesAreReadOnceEach) {
    CSettings source(L"Settings");
    source.SetDefaults();
    test::MemConfig store;
    ASSERT_TRUE(source.WriteGroups(store));
    // A fourth scheme with another name but the colours of the first.
    ColorSchemeValue copy = source.colorSchemes.GetAt(0)->GetValue();
    // Just the name changes. Schemes are recognised as equal by their colours, so this one counts
    // as a repeat of the first and is not added.
    copy.name = L"Copy";
    EXPECT_TRUE(store.WriteColorScheme(L"AltClrSchemes", L"AltClr3", copy));

    CSettings loaded(L"Settings");
    loaded.ReadGroups(store, true);
    ASSERT_EQ(loaded.colorSchemes.GetSize(), 3);
    // Reading the same store again adds nothing.
    loaded.ReadGroups(store, true);
    EXPECT_EQ(loaded.colorSchemes.GetSize(), 3);
    // The three built-in schemes are there already, so SetDefaults finds nothing to add.
    loaded.SetDefaults();
    EXPECT_EQ(loaded.colorSchemes.GetSize(), 3);

    // A list that shrank leaves no old scheme behind in a store that keeps its keys.
    loaded.colorSchemes.RemoveAt(2);
    // The store still holds the schemes with the indexes 0 to 3. Writing a list of two has to
    // remove the rest, or the next read would bring the deleted scheme back.
    ASSERT_TRUE(loaded.WriteGroups(store));
    CSettings again(L"Settings");
    again.ReadGroups(store, true);
    EXPECT_EQ(again.colorSchemes.GetSize(), 2);
}

// ---- altitude colours ------------------------------------------------------------------

TEST_F(SettingsTest, AltitudeColors) {
    CSettings settings(L"Settings");
    CMapProfile& p = settings.profiles[0];
    const CColorScheme& scheme = p.altClr;
    EXPECT_EQ(p.AltitudeColor(0), scheme.GetColor(0));
    EXPECT_EQ(p.AltitudeColor(100), scheme.GetColor(1));
    // The last entry belongs to 4900 m. Altitudes above that keep its colour, and altitudes below
    // zero keep the one of entry 0.
    EXPECT_EQ(p.AltitudeColor(4950), scheme.GetColor(49));
    EXPECT_EQ(p.AltitudeColor(7000), scheme.GetColor(49));
    EXPECT_EQ(p.AltitudeColor(-300), scheme.GetColor(0));
    // 150 m: the mean of entries 1 (CCDFC0) and 2 (99C790), each channel rounded half up.
    EXPECT_EQ(p.AltitudeColor(150), Rgb(0xB3, 0xD3, 0xA8));
    // 4850 m: entries 48 and 49.
    const Color c48 = RgbHex(0xA5C3F0);
    const Color c49 = RgbHex(0x9FBFEF);
    // Takes one channel out of both colours by its shift, averages it and rounds half up. A Color
    // has red in the lowest byte, so the shifts 0, 8 and 16 give the arguments of Rgb in their
    // order.
    const auto mid = [](Color a, Color b, int shift) {
        return static_cast<std::uint8_t>(
            std::floor(((a >> shift) & 0xFF) * 0.5 + ((b >> shift) & 0xFF) * 0.5 + 0.5));
    };
    EXPECT_EQ(p.AltitudeColor(4850), Rgb(mid(c48, c49, 0), mid(c48, c49, 8), mid(c48, c49, 16)));

    // Fill k is the colour of 50 k metres.
    for (int k = 0; k < CMapProfile::kAltitudeFillCount; ++k) {
        // The fills hold colours worked out beforehand, so drawing can use an index in place of an
        // interpolation. This loop shows that both ways agree for each fill.
        EXPECT_EQ(p.altitudeFills[static_cast<std::size_t>(k)].GetBrushColor(),
                  p.AltitudeColor(50.0 * k));
    }
    // Below zero the first fill is used and above the range the last: 6000 m would be index 120
    // and is held at 99.
    EXPECT_EQ(p.AltitudeFillIndex(-10), 0);
    EXPECT_EQ(p.AltitudeFillIndex(6000), 99);
    // The index is cut and not rounded: 149 / 50 is 2.98 and gives fill 2.
    EXPECT_EQ(p.AltitudeFillIndex(149), 2);

    // A white band is left unpainted: entry 31 of "High Contrast" is white.
    EXPECT_EQ(p.AltitudeFillIndex(3100), -1);
    // The relative scheme begins with white.
    p.altClr.CopyFrom(CSettings::BuiltInScheme(2));
    // The fills do not follow a change of the scheme by themselves. Without this call the two
    // checks below would still see the colours of the previous scheme.
    p.UpdateAltitudeFills();
    EXPECT_EQ(p.AltitudeFillIndex(0), -1);
    // 2500 m is fill 50, the colour of entry 25. That lies behind the 21 white entries at the
    // start of the relative scheme, so it is painted.
    EXPECT_EQ(p.AltitudeFillIndex(2500), 50);
}

// ---- the platform's own services ------------------------------------------------------

TEST(SettingsPlatform, MetricLocalesReadAsMetric) {
    const char* old = std::getenv("LC_ALL");
    // Copied at once, because the text behind the pointer from getenv may change with the next
    // setenv. The pointer itself is used later just to tell whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    // Without services of the program's, the fall-back answers from the platform.
    ASSERT_FALSE(Installed<SettingsServices>::IsInstalled());
    // This test does not use the fixture, so nothing is installed and Get returns the built-in
    // fall-back, which is what is to be examined.
    SettingsServices& services = Installed<SettingsServices>::Get();
    for (const char* locale : {"de_DE.UTF-8", "C"}) {
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(services.MeasurementSystem(), L'0') << locale;
    }
    // A variable that was not set has to be removed again. Setting it to an empty text would be a
    // different state for the tests that follow.
    if (old != nullptr) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    // The platform's own parts come from the platform; the parts above the core are
    // installed by the program, not by the platform: without it there are no live settings.
    test::TempDir temp;
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";
    // Moves the registry's files into the temporary folder, so that the owner's name written next
    // does not end up in the settings of the user who runs the tests. It has to be set before the
    // registry is used.
    setenv("XDG_CONFIG_HOME", (temp.path() / "config").string().c_str(), 1);
    ASSERT_TRUE(plat::Registry::Root(plat::RegRoot::CurrentUser)
                    .SetString(L"ControlPanel\\Owner", L"Owner", L"Platform Owner"));
    EXPECT_EQ(services.DeviceOwner(), L"Platform Owner");
    if (oldConfig != nullptr) {
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(services.DocumentsFolder(), plat::DocumentsFolder());
    EXPECT_EQ(services.ProgramFolder(), plat::ProgramFolder());
    // Nothing in this test provides application settings, so a null result is the expected answer
    // and callers of GetAppSettings have to allow for it.
    EXPECT_EQ(GetAppSettings(), nullptr);
}

} // namespace

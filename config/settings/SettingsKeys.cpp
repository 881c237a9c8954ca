#include "config/settings/SettingsKeys.h"

#include "config/settings/Settings.h"
#include "navdata/igc/IgcSecurity.h"

#include <type_traits>
#include <utility>

namespace {

using K = SettingKind;

// The C++ type that holds each kind, so that an entry whose field does not match its kind
// does not compile.
template <SettingKind> struct KindType;
template <> struct KindType<K::Int> { using type = std::int32_t; };
template <> struct KindType<K::Bool> { using type = bool; };
template <> struct KindType<K::Double> { using type = double; };
template <> struct KindType<K::Angle> { using type = double; };
template <> struct KindType<K::String> { using type = std::wstring; };
template <> struct KindType<K::Font> { using type = CFontDesc; };
template <> struct KindType<K::Fill> { using type = CFillDesc; };
template <> struct KindType<K::ZoomFill> { using type = ZoomFillSetting; };
template <> struct KindType<K::ZoomFillStyle> { using type = ZoomFillStyleSetting; };
template <> struct KindType<K::LabelStyle> { using type = LabelStyleValue; };
template <> struct KindType<K::ColorScheme> { using type = CColorScheme; };
template <> struct KindType<K::Polar> { using type = CGliderPolar; };
template <> struct KindType<K::ByteList> { using type = std::vector<std::uint8_t>; };
template <> struct KindType<K::IdList> { using type = std::vector<std::int32_t>; };
template <> struct KindType<K::WordList> { using type = std::vector<std::uint16_t>; };
template <> struct KindType<K::HistoryList> { using type = CStrList; };
template <> struct KindType<K::ZoneText> { using type = CObsZone; };
template <> struct KindType<K::SchemeList> { using type = CColorSchemeList; };

template <class T> struct ByteBlock : std::false_type {};
template <std::size_t N> struct ByteBlock<std::array<std::uint8_t, N>> : std::true_type {
    static constexpr std::size_t size = N;
};

struct Defaults {
    double number = 0.0;
    double number2 = 0.0;
    std::wstring_view text;
    std::wstring_view text2;
};

Defaults Num(double n) {
    return Defaults{n, n, {}, {}};
}
Defaults Num2(double first, double second) {
    return Defaults{first, second, {}, {}};
}
Defaults Text(std::wstring_view metric, std::wstring_view us = {}) {
    return Defaults{0.0, 0.0, metric, us};
}

// One entry. Get is a capture-free lambda (Owner&) -> the field; it is default-constructed
// where the address is needed.
template <SettingKind Kind, class Owner, class Get>
SettingKey Key(std::wstring_view group, std::wstring_view key, Get, std::uint16_t flags = 0,
               Defaults d = {}) {
    using T = std::remove_reference_t<decltype(Get{}(std::declval<Owner&>()))>;
    std::uint32_t maxBytes = 0;
    if constexpr (Kind == K::Binary) {
        static_assert(ByteBlock<T>::value, "a Binary key needs a std::array of bytes");
        maxBytes = static_cast<std::uint32_t>(ByteBlock<T>::size);
    } else {
        static_assert(std::is_same_v<T, typename KindType<Kind>::type>,
                      "the field's type does not match the key's kind");
    }
    if constexpr (std::is_same_v<Owner, CMapProfile>) {
        flags |= kSettingProfile;
    }
    return SettingKey{group,
                      key,
                      Kind,
                      flags,
                      [](void* owner) -> void* { return &Get{}(*static_cast<Owner*>(owner)); },
                      d.number,
                      d.number2,
                      d.text,
                      d.text2,
                      maxBytes};
}

// An entry without a field: a written constant or the place of the map profiles.
SettingKey Marker(std::wstring_view group, std::wstring_view key, SettingKind kind,
                  std::uint16_t flags, std::wstring_view text = {}) {
    return SettingKey{group, key, kind, flags, nullptr, 0.0, 0.0, text, {}, 0};
}

std::int32_t g_histSize = 21600;

using S = CSettings;
using P = CMapProfile;

#define ZEL_S(expr)                                                                                \
    [](S & s) -> auto& {                                                                           \
        return s.expr;                                                                             \
    }
#define ZEL_P(expr)                                                                                \
    [](P & p) -> auto& {                                                                           \
        return p.expr;                                                                             \
    }

std::vector<SettingKey> BuildSettingsTable() {
    constexpr std::uint16_t RO = kSettingReadOnly;
    constexpr std::uint16_t DER = kSettingDerivedDefault;
    constexpr std::uint16_t ONCE = kSettingOnce;
    constexpr std::uint16_t US = kSettingUsDefault;
    return {
        // ---- System ----
        Key<K::Int, S>(L"System", L"Page", ZEL_S(system.page), kSettingNotNegative, Num(0)),
        Key<K::Double, S>(L"System", L"MapOvershoot", ZEL_S(system.mapOvershoot), 0, Num(10000)),
        Key<K::Int, S>(L"System", L"DblClickX", ZEL_S(system.dblClickX), RO | DER, Num(-1)),
        Key<K::Int, S>(L"System", L"DblClickY", ZEL_S(system.dblClickY), RO | DER, Num(-1)),
        Key<K::Int, S>(L"System", L"DblClickTime", ZEL_S(system.dblClickTime), RO | DER, Num(-1)),
        Key<K::Int, S>(L"System", L"DragLimit", ZEL_S(system.dragLimit), DER, Num(12)),
        Key<K::Int, S>(L"System", L"DialogTimeout", ZEL_S(system.dialogTimeout), 0, Num(10000)),
        Key<K::Bool, S>(L"System", L"DialogFullScreen", ZEL_S(system.dialogFullScreen), 0, Num(1)),
        Key<K::Int, S>(L"System", L"Reader", ZEL_S(system.reader), 0, Num(0)),
        Key<K::Polar, S>(L"System", L"Polar", ZEL_S(system.polar)),
        Key<K::Int, S>(L"System", L"AudioVolumeStep", ZEL_S(system.audioVolumeStep), 0, Num(5)),
        Key<K::Bool, S>(L"System", L"AutoPopupFlightProps", ZEL_S(system.autoPopupFlightProps), 0,
                        Num(0)),
        Key<K::Bool, S>(L"System", L"SyncClock", ZEL_S(system.syncClock), 0, Num(0)),
        Key<K::Bool, S>(L"System", L"ShowCommandBar", ZEL_S(system.showCommandBar), 0, Num(1)),
        Key<K::Bool, S>(L"System", L"ShowTaskBar", ZEL_S(system.showTaskBar), 0, Num(1)),
        Key<K::String, S>(L"System", L"RecoverFolder", ZEL_S(system.recoverFolder), DER),
        Key<K::String, S>(L"System", L"FileTerrain", ZEL_S(system.fileTerrain), DER),
        Key<K::String, S>(L"System", L"FileWaypoints", ZEL_S(system.fileWaypoints), DER),
        Key<K::String, S>(L"System", L"FileAirspace", ZEL_S(system.fileAirspace), DER),
        Key<K::String, S>(L"System", L"FolderFlights", ZEL_S(system.folderFlights), DER),
        Key<K::Bool, S>(L"System", L"RegisterToday", ZEL_S(system.registerToday), 0, Num(1)),
        Key<K::Bool, S>(L"System", L"TapHoldActivation", ZEL_S(system.tapHoldActivation), 0,
                        Num(0)),
        Key<K::Int, S>(L"System", L"DefaultInfoTimeout", ZEL_S(system.defaultInfoTimeout), 0,
                       Num(3000)),
        Key<K::Bool, S>(L"System", L"TaskAutoAdvance", ZEL_S(system.taskAutoAdvance), 0, Num(1)),
        Key<K::Bool, S>(L"System", L"TaskFinish1000m", ZEL_S(system.taskFinish1000m), 0, Num(0)),
        Key<K::Int, S>(
            L"System", L"HistSize", [](S&) -> auto& { return g_histSize; },
            RO | kSettingProgramWide, Num(21600)),
        Key<K::Int, S>(L"System", L"WpContainerSlots", ZEL_S(system.wpContainerSlots), 0, Num(100)),
        Key<K::Int, S>(L"System", L"RteContainerSlots", ZEL_S(system.rteContainerSlots), 0,
                       Num(20)),
        Key<K::Int, S>(L"System", L"DSAFlags", ZEL_S(system.dsaFlags), 0, Num(0)),
        Key<K::Double, S>(L"System", L"AutoZoomMin", ZEL_S(system.autoZoomMin), 0, Num(5000)),
        Key<K::Double, S>(L"System", L"AutoZoomMax", ZEL_S(system.autoZoomMax), 0, Num(200000)),
        Key<K::Bool, S>(L"System", L"ColorizeWpList", ZEL_S(system.colorizeWpList), 0, Num(1)),
        Key<K::Bool, S>(L"System", L"ColorizeChildTrack", ZEL_S(system.colorizeChildTrack), 0,
                        Num(0)),
        Key<K::Int, S>(L"System", L"OptLegs", ZEL_S(system.optLegs), 0, Num(5)),
        Key<K::Int, S>(L"System", L"StatTime", ZEL_S(system.statTime), 0, Num(3600)),
        Key<K::Int, S>(L"System", L"StatPage", ZEL_S(system.statPage), 0, Num(0)),
        Key<K::Bool, S>(L"System", L"Wind1", ZEL_S(system.wind1), 0, Num(1)),
        Key<K::Bool, S>(L"System", L"Wind2", ZEL_S(system.wind2), 0, Num(1)),
        Key<K::Bool, S>(L"System", L"Wind3", ZEL_S(system.wind3), 0, Num(1)),
        Key<K::String, S>(L"System", L"SoundAsAlarm", ZEL_S(system.soundAsAlarm), DER),
        Key<K::String, S>(L"System", L"SoundAsWarning", ZEL_S(system.soundAsWarning), DER),
        Key<K::String, S>(L"System", L"SoundZone", ZEL_S(system.soundZone), DER),
        Key<K::String, S>(L"System", L"SoundEnterOz", ZEL_S(system.soundEnterOz), DER),
        Key<K::IdList, S>(L"System", L"Menu", ZEL_S(system.menu), kSettingMenuVersion),

        // ---- Units ----
        Key<K::String, S>(L"Units", L"Distance", ZEL_S(units.distance.name), US,
                          Text(L"km", L"ml")),
        Key<K::String, S>(L"Units", L"Altitude", ZEL_S(units.altitude.name), US, Text(L"m", L"ft")),
        Key<K::String, S>(L"Units", L"Speed", ZEL_S(units.speed.name), US, Text(L"km/h", L"mph")),
        Key<K::String, S>(L"Units", L"XC-Speed", ZEL_S(units.xcSpeed.name), US,
                          Text(L"km/h", L"mph")),
        Key<K::String, S>(L"Units", L"VertSpeed", ZEL_S(units.vario.name), US,
                          Text(L"m/s", L"kts")),
        Key<K::String, S>(L"Units", L"Pressure", ZEL_S(units.pressure.name), US,
                          Text(L"mbar", L"inHg")),
        Key<K::String, S>(L"Units", L"Load", ZEL_S(units.wingLoad.name), US,
                          Text(L"kg/m2", L"lb/ft2")),
        Key<K::String, S>(L"Units", L"LatLonMask", ZEL_S(units.latLonMask), US,
                          Text(L"DDMMSS", L"DDMMSS")),

        // ---- SerialReader ----
        Key<K::String, S>(L"SerialReader", L"ComParams", ZEL_S(serialReader.comParams)),
        Key<K::Int, S>(L"SerialReader", L"Last_In_Block", ZEL_S(serialReader.lastInBlock), 0,
                       Num(0)),
        Key<K::Bool, S>(L"SerialReader", L"IgnoreChecksum", ZEL_S(serialReader.ignoreChecksum), 0,
                        Num(0)),

        // ---- SimReader ----
        Key<K::Angle, S>(L"SimReader", L"Lat", ZEL_S(simReader.lat), kSettingDegreesIfMarked,
                         Num(UnknownValue)),
        Key<K::Angle, S>(L"SimReader", L"Lon", ZEL_S(simReader.lon), kSettingDegreesIfMarked,
                         Num(UnknownValue)),
        Marker(L"SimReader", L"LaLoUnit", K::String, kSettingWriteOnly, L"deg"),
        Key<K::Double, S>(L"SimReader", L"Alt", ZEL_S(simReader.alt), 0, Num(3000)),
        Key<K::Double, S>(L"SimReader", L"Trk", ZEL_S(simReader.trk), 0, Num(0)),
        Key<K::Double, S>(L"SimReader", L"Speed", ZEL_S(simReader.speed), 0, Num(20)),
        Key<K::Int, S>(L"SimReader", L"DataRate", ZEL_S(simReader.dataRate), 0, Num(1000)),
        Key<K::Bool, S>(L"SimReader", L"SimMovablePlane", ZEL_S(simReader.simMovablePlane), 0,
                        Num(0)),

        // ---- FileReader ----
        Key<K::Int, S>(L"FileReader", L"DataRate", ZEL_S(fileReader.dataRate), 0, Num(20)),
        Key<K::String, S>(L"FileReader", L"FileName", ZEL_S(fileReader.fileName), DER),
        Key<K::Bool, S>(L"FileReader", L"Repeat", ZEL_S(fileReader.repeat), 0, Num(1)),

        // ---- Fonts ----
        Key<K::Font, S>(L"Fonts", L"StatSmall", ZEL_S(fonts.statSmall), DER),
        Key<K::Font, S>(L"Fonts", L"StatLarge", ZEL_S(fonts.statLarge), DER),
        Key<K::Font, S>(L"Fonts", L"ListItem", ZEL_S(fonts.listItem), DER),
        Key<K::Font, S>(L"Fonts", L"ToolZoom", ZEL_S(fonts.toolZoom), DER),
        Key<K::Int, S>(L"Fonts", L"FileHeight", ZEL_S(fonts.fileHeight), 0, Num(0)),

        // ---- FlightProps ----
        Key<K::Double, S>(L"FlightProps", L"Mc", ZEL_S(flightProps.mc), 0, Num(0)),
        Key<K::Double, S>(L"FlightProps", L"Bugs", ZEL_S(flightProps.bugs), 0, Num(0)),
        Key<K::Double, S>(L"FlightProps", L"Load", ZEL_S(flightProps.load), 0, Num(0)),
        Key<K::Double, S>(L"FlightProps", L"AltRes", ZEL_S(flightProps.altRes), 0, Num(100)),
        Key<K::Bool, S>(L"FlightProps", L"AltLinked", ZEL_S(flightProps.altLinked), 0, Num(1)),
        Key<K::Int, S>(L"FlightProps", L"EteKind", ZEL_S(flightProps.eteKind), 0, Num(0)),
        Key<K::Bool, S>(L"FlightProps", L"EteUseAlt", ZEL_S(flightProps.eteUseAlt), 0, Num(1)),
        Key<K::Double, S>(L"FlightProps", L"McStep", ZEL_S(flightProps.mcStep), 0, Num(0)),

        // ---- Warnings ----
        Key<K::Binary, S>(L"Warnings", L"AsWarnings", ZEL_S(warnings.asWarnings)),
        Key<K::Int, S>(L"Warnings", L"AsWarningMinutesOff", ZEL_S(warnings.asWarningMinutesOff), 0,
                       Num(5)),
        Key<K::Int, S>(L"Warnings", L"AsWarnMeTime", ZEL_S(warnings.asWarnMeTime), 0, Num(120)),
        Key<K::Double, S>(L"Warnings", L"AsWarnMeDis", ZEL_S(warnings.asWarnMeDis), 0, Num(500)),
        Key<K::Double, S>(L"Warnings", L"AsWarnMeAlt", ZEL_S(warnings.asWarnMeAlt), 0, Num(100)),
        Key<K::Fill, S>(L"Warnings", L"AirspaceWarnFill", ZEL_S(warnings.airspaceWarnFill)),
        Key<K::Bool, S>(L"Warnings", L"AirspaceShowWarnings", ZEL_S(warnings.airspaceShowWarnings),
                        0, Num(1)),
        Key<K::Double, S>(L"Warnings", L"AltWarnMeAlt", ZEL_S(warnings.altWarnMeAlt), 0,
                          Num(5486.4)),
        Key<K::Int, S>(L"Warnings", L"AltWarnMeTime", ZEL_S(warnings.altWarnMeTime), 0, Num(60)),
        Key<K::Bool, S>(L"Warnings", L"AltitudeShowWarnings", ZEL_S(warnings.altitudeShowWarnings),
                        0, Num(0)),

        // ---- Map1 ... Symbols1, then Map2 ... Symbols2 ----
        Marker({}, {}, K::MapProfiles, 0),

        // ---- DlgGoto ----
        Key<K::Int, S>(L"DlgGoto", L"Sort", ZEL_S(dlgGoto.sort), 0, Num(2)),
        Key<K::ByteList, S>(L"DlgGoto", L"Order", ZEL_S(dlgGoto.order)),
        Key<K::ByteList, S>(L"DlgGoto", L"Width", ZEL_S(dlgGoto.width)),

        // ---- UserPolars, Command: read by the first complete load only ----
        Key<K::Int, S>(L"UserPolars", L"PolarLen", ZEL_S(userPolars.polarLen), ONCE, Num(72)),
        Key<K::ByteList, S>(L"UserPolars", L"Polars", ZEL_S(userPolars.polars), ONCE),
        Key<K::WordList, S>(L"Command", L"Assignments", ZEL_S(command.assignments), ONCE),
        Key<K::WordList, S>(L"Command", L"KbdMap", ZEL_S(command.kbdMap), ONCE),

        // ---- AltClrSchemes: AltClr0, AltClr1, ... ----
        Key<K::SchemeList, S>(L"AltClrSchemes", L"AltClr", ZEL_S(colorSchemes), DER),

        // ---- TaskOptions ----
        Key<K::Double, S>(L"TaskOptions", L"FaiDist", ZEL_S(taskOptions.faiDist), 0, Num(750000)),
        Key<K::Double, S>(L"TaskOptions", L"Fac28", ZEL_S(taskOptions.fac28), 0, Num(0.28)),
        Key<K::Double, S>(L"TaskOptions", L"Fac25", ZEL_S(taskOptions.fac25), 0, Num(0.25)),
        Key<K::Double, S>(L"TaskOptions", L"Fac45", ZEL_S(taskOptions.fac45), 0, Num(0.45)),
        Key<K::Bool, S>(L"TaskOptions", L"OpenMapTaskEdit", ZEL_S(taskOptions.openMapTaskEdit), 0,
                        Num(0)),
        Key<K::ZoneText, S>(L"TaskOptions", L"OzStart", ZEL_S(taskOptions.ozStart)),
        Key<K::ZoneText, S>(L"TaskOptions", L"OzPoint", ZEL_S(taskOptions.ozPoint)),
        Key<K::ZoneText, S>(L"TaskOptions", L"OzFinish", ZEL_S(taskOptions.ozFinish)),

        // ---- Task: the flown task ----
        Marker(L"Task", {}, K::TaskGroup, 0),

        // ---- Loger ----
        Key<K::HistoryList, S>(L"Loger", L"Pilot", ZEL_S(loger.pilot), DER),
        Key<K::HistoryList, S>(L"Loger", L"RegNum", ZEL_S(loger.regNum)),
        Key<K::HistoryList, S>(L"Loger", L"Cid", ZEL_S(loger.cid)),
        Key<K::HistoryList, S>(L"Loger", L"Ccl", ZEL_S(loger.ccl)),
        Key<K::Double, S>(L"Loger", L"Interval", ZEL_S(loger.interval), 0, Num(4.0 / 86400.0)),
        Key<K::Bool, S>(L"Loger", L"Enable", ZEL_S(loger.enable), 0, Num(1)),
        Key<K::Int, S>(L"Loger", L"LastFlight", ZEL_S(loger.lastFlight), 0, Num(0)),
        Key<K::Int, S>(L"Loger", L"FlightCount", ZEL_S(loger.flightCount), 0, Num(1)),
        Key<K::Binary, S>(L"Loger", L"SecKey", ZEL_S(loger.secKey), RO),
        Key<K::Binary, S>(L"Loger", L"SecAdd", ZEL_S(loger.secAdd), RO),
        Key<K::Int, S>(L"Loger", L"SecMix", ZEL_S(loger.secMix), RO,
                       Num(IgcSecurityKey::kBuiltInMixSteps)),

        // ---- Team ----
        Key<K::Double, S>(L"Team", L"OrigLon", ZEL_S(team.origLon), 0, Num(UnknownValue)),
        Key<K::Double, S>(L"Team", L"OrigLat", ZEL_S(team.origLat), 0, Num(UnknownValue)),
        Key<K::Int, S>(L"Team", L"Pwd", ZEL_S(team.pwd), 0, Num(0)),

        // ---- Zoom: the zoom steps ----
        Marker(L"Zoom", {}, K::ZoomSteps, 0),

        // ---- Hardware ----
        Key<K::Bool, S>(L"Hardware", L"DeviceToPocket", ZEL_S(hardware.deviceToPocket), 0, Num(1)),
        Key<K::Bool, S>(L"Hardware", L"PocketToDevice", ZEL_S(hardware.pocketToDevice), 0, Num(1)),
        Key<K::Bool, S>(L"Hardware", L"FastEnumPorts", ZEL_S(hardware.fastEnumPorts), 0, Num(0)),
        Key<K::Bool, S>(L"Hardware", L"AutoCloseUpload", ZEL_S(hardware.autoCloseUpload), 0,
                        Num(1)),
        Key<K::Int, S>(L"Hardware", L"LastEnumPort", ZEL_S(hardware.lastEnumPort), 0, Num(2)),
        Key<K::Int, S>(L"Hardware", L"HwIndex", ZEL_S(hardware.hwIndex), 0, Num(-1)),
        Key<K::String, S>(L"Hardware", L"DevDefDevice", ZEL_S(hardware.devDefDevice)),
        Key<K::Binary, S>(L"Hardware", L"LX1600Setting", ZEL_S(hardware.lx1600Setting)),
    };
}

std::vector<SettingKey> BuildProfileTable() {
    constexpr std::uint16_t P2 = kSettingProfile2Default;
    constexpr std::uint16_t FIX = kSettingWriteDefault;
    return {
        // ---- Map ----
        Key<K::Double, P>(L"Map", L"ScreenDist", ZEL_P(screenDist), P2, Num2(35000, 5000)),
        Key<K::Int, P>(L"Map", L"ZoomKind", ZEL_P(zoomKind), 0, Num(0)),
        Key<K::Int, P>(L"Map", L"MapOrientation", ZEL_P(mapOrientation), 0, Num(1)),
        Key<K::Int, P>(L"Map", L"AutoPlaceNavBoxes", ZEL_P(autoPlaceNavBoxes), 0, Num(1)),
        Key<K::Bool, P>(L"Map", L"ShowNavBoxes", ZEL_P(showNavBoxes), 0, Num(1)),
        Key<K::Int, P>(L"Map", L"MapMode", ZEL_P(mapMode), 0, Num(0)),
        Key<K::ColorScheme, P>(L"Map", L"AltClr", ZEL_P(altClr)),

        // ---- Fonts ----
        Key<K::Font, P>(L"Fonts", L"Map", ZEL_P(fonts[P::kFontMap])),
        Key<K::Font, P>(L"Fonts", L"Airspace", ZEL_P(fonts[P::kFontAirspace])),
        Key<K::Font, P>(L"Fonts", L"Waypoints", ZEL_P(fonts[P::kFontWaypoints])),
        Key<K::Font, P>(L"Fonts", L"Task", ZEL_P(fonts[P::kFontTask])),
        Key<K::Font, P>(L"Fonts", L"NavBoxTitle", ZEL_P(fonts[P::kFontNavBoxTitle])),
        Key<K::Font, P>(L"Fonts", L"NavBoxLine1", ZEL_P(fonts[P::kFontNavBoxLine1])),
        Key<K::Font, P>(L"Fonts", L"NavBoxLine2", ZEL_P(fonts[P::kFontNavBoxLine2])),
        Key<K::Font, P>(L"Fonts", L"Symbols", ZEL_P(fonts[P::kFontSymbols])),

        // ---- MapPaint ----
        Key<K::Int, P>(L"MapPaint", L"TerrainResolution", ZEL_P(terrainResolution), 0, Num(2)),
        Key<K::Int, P>(L"MapPaint", L"MapElements", ZEL_P(mapElements), FIX, Num(5)),
        Key<K::ZoomFill, P>(L"MapPaint", L"ZoomColor1", ZEL_P(zoomColors[0])),
        Key<K::ZoomFill, P>(L"MapPaint", L"ZoomColor2", ZEL_P(zoomColors[1])),
        Key<K::ZoomFill, P>(L"MapPaint", L"ZoomColor3", ZEL_P(zoomColors[2])),
        Key<K::ZoomFill, P>(L"MapPaint", L"ZoomColor4", ZEL_P(zoomColors[3])),
        Key<K::ZoomFill, P>(L"MapPaint", L"ZoomColor5", ZEL_P(zoomColors[4])),
        Key<K::Double, P>(L"MapPaint", L"LabelZoom", ZEL_P(labelZoom), 0, Num(200000)),
        Key<K::Bool, P>(L"MapPaint", L"ShowMap", ZEL_P(showMap), 0, Num(1)),

        // ---- Flight ----
        Key<K::Fill, P>(L"Flight", L"FltColor", ZEL_P(fltColor)),
        Key<K::Fill, P>(L"Flight", L"OptColor", ZEL_P(optColor)),
        Key<K::Fill, P>(L"Flight", L"TargetColor", ZEL_P(targetColor)),
        Key<K::Fill, P>(L"Flight", L"CurTrkColor", ZEL_P(curTrkColor)),
        Key<K::Fill, P>(L"Flight", L"FaiFill", ZEL_P(faiFill)),
        Key<K::Bool, P>(L"Flight", L"FltTrack", ZEL_P(fltTrack), 0, Num(1)),
        Key<K::Bool, P>(L"Flight", L"FltVario", ZEL_P(fltVario), 0, Num(1)),
        Key<K::Bool, P>(L"Flight", L"ShowOpt", ZEL_P(showOpt), 0, Num(0)),
        Key<K::Bool, P>(L"Flight", L"ShowFai", ZEL_P(showFai), 0, Num(0)),
        Key<K::Bool, P>(L"Flight", L"ShowTarget", ZEL_P(showTarget), 0, Num(1)),
        Key<K::Bool, P>(L"Flight", L"ShowCurTrk", ZEL_P(showCurTrk), 0, Num(0)),
        Key<K::Int, P>(L"Flight", L"FltLen", ZEL_P(fltLen), 0, Num(300)),
        Key<K::Int, P>(L"Flight", L"FaiFillStyle", ZEL_P(faiFillStyle), 0, Num(1)),

        // ---- Task ----
        Key<K::Bool, P>(L"Task", L"ShowTask", ZEL_P(showTask), 0, Num(1)),
        Key<K::Fill, P>(L"Task", L"TaskColor", ZEL_P(taskColor)),
        Key<K::Fill, P>(L"Task", L"OzFill", ZEL_P(ozFill)),
        Key<K::Int, P>(L"Task", L"OzFillStyle", ZEL_P(ozFillStyle), 0, Num(1)),

        // ---- Points ----
        Key<K::Int, P>(L"Points", L"WaypointTypes", ZEL_P(waypointTypes), FIX, Num(18)),
        Key<K::Int, P>(L"Points", L"WaypointMaxVisible", ZEL_P(waypointMaxVisible), 0, Num(150)),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings1", ZEL_P(waypointSettings[0])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings2", ZEL_P(waypointSettings[1])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings3", ZEL_P(waypointSettings[2])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings4", ZEL_P(waypointSettings[3])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings5", ZEL_P(waypointSettings[4])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings6", ZEL_P(waypointSettings[5])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings7", ZEL_P(waypointSettings[6])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings8", ZEL_P(waypointSettings[7])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings9", ZEL_P(waypointSettings[8])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings10", ZEL_P(waypointSettings[9])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings11", ZEL_P(waypointSettings[10])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings12", ZEL_P(waypointSettings[11])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings13", ZEL_P(waypointSettings[12])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings14", ZEL_P(waypointSettings[13])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings15", ZEL_P(waypointSettings[14])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings16", ZEL_P(waypointSettings[15])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings17", ZEL_P(waypointSettings[16])),
        Key<K::LabelStyle, P>(L"Points", L"WaypointSettings18", ZEL_P(waypointSettings[17])),
        Key<K::Bool, P>(L"Points", L"ShowWp", ZEL_P(showWp), 0, Num(1)),

        // ---- Airspace ----
        Key<K::Double, P>(L"Airspace", L"LabelZoom", ZEL_P(airspaceLabelZoom), P2,
                          Num2(20000, 100000)),
        Key<K::Bool, P>(L"Airspace", L"UseFileColor", ZEL_P(useFileColor), 0, Num(0)),
        Key<K::Int, P>(L"Airspace", L"AirspaceTypes", ZEL_P(airspaceTypes), FIX, Num(15)),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings1", ZEL_P(airspaceSettings[0])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings2", ZEL_P(airspaceSettings[1])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings3", ZEL_P(airspaceSettings[2])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings4", ZEL_P(airspaceSettings[3])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings5", ZEL_P(airspaceSettings[4])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings6", ZEL_P(airspaceSettings[5])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings7", ZEL_P(airspaceSettings[6])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings8", ZEL_P(airspaceSettings[7])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings9", ZEL_P(airspaceSettings[8])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings10", ZEL_P(airspaceSettings[9])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings11", ZEL_P(airspaceSettings[10])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings12", ZEL_P(airspaceSettings[11])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings13", ZEL_P(airspaceSettings[12])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings14", ZEL_P(airspaceSettings[13])),
        Key<K::ZoomFillStyle, P>(L"Airspace", L"AirspaceSettings15", ZEL_P(airspaceSettings[14])),
        Key<K::Bool, P>(L"Airspace", L"ShowAirspace", ZEL_P(showAirspace), 0, Num(1)),
        Key<K::Bool, P>(L"Airspace", L"HideOffAirspace", ZEL_P(hideOffAirspace), 0, Num(1)),

        // ---- Symbols ----
        Key<K::String, P>(L"Symbols", L"SymAirplane", ZEL_P(symAirplane), 0, Text(L"Glider 2")),
        Key<K::String, P>(L"Symbols", L"SymOrientation", ZEL_P(symOrientation)),
        Key<K::String, P>(L"Symbols", L"SymWind", ZEL_P(symWind)),
        Key<K::String, P>(L"Symbols", L"SymFinalGlide", ZEL_P(symFinalGlide)),
        Marker(L"Symbols", {}, K::SymbolList, kSettingProfile),
    };
}

#undef ZEL_S
#undef ZEL_P

} // namespace

void* SettingKey::Field(CSettings& settings) const {
    return field != nullptr && !Is(kSettingProfile) ? field(&settings) : nullptr;
}

void* SettingKey::Field(CMapProfile& profile) const {
    return field != nullptr && Is(kSettingProfile) ? field(&profile) : nullptr;
}

std::span<const SettingKey> SettingsKeyTable() {
    static const std::vector<SettingKey> table = BuildSettingsTable();
    return table;
}

std::span<const SettingKey> MapProfileKeyTable() {
    static const std::vector<SettingKey> table = BuildProfileTable();
    return table;
}

std::int32_t GetHistSize() {
    return g_histSize;
}

void SetHistSize(std::int32_t size) {
    g_histSize = size;
}

#include "config/settings/Settings.h"

#include "config/settings/DataFiles.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/MapProfileSymbols.h"
#include "config/symbols/MapSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/geo/DisplayMetrics.h"
#include "core/io/BinArchive.h"
#include "core/io/WidePath.h"
#include "core/text/LoadStr.h"
#include "navdata/igc/IgcSecurity.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr wchar_t kSeparator = L'/';
// Where the program is taken to live when the folder of its file cannot be found.
constexpr std::wstring_view kFallbackProgramFolder = L"/opt/mZelmar/";

CFillDesc MakeFill(Color color, int penWidth = 1) {
    return CFillDesc(color, penWidth);
}

// The screen's font, from which every font default derives.
LogFontValue ScreenFont() {
    return Installed<SettingsServices>::Get().ScreenFont();
}

// ---- paths ----

std::wstring WithSeparator(std::wstring folder) {
    if (folder.empty() || folder.back() != kSeparator) {
        folder += kSeparator;
    }
    return folder;
}

bool IsFolder(std::wstring_view path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(WidePath(path), ec);
}

bool Exists(std::wstring_view path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(WidePath(path), ec);
}

// A data file that is not where the settings say: the services look for it (by default in the
// program folder's tree, DataFiles.h).
void FindMissingDataFile(std::wstring& path, const std::wstring& programFolder) {
    if (!Exists(path)) {
        Installed<SettingsServices>::Get().ResolveDataFile(path, programFolder);
    }
}

} // namespace

// ---- construction ----

CSettings::CSettings(std::wstring name) : CZelBase(std::move(name)) {
    SettingsServices& services = Installed<SettingsServices>::Get();

    baseFont.SetValue(FontValue{ScreenFont(), 0});
    drawFills = {
        MakeFill(Rgb(0xFF, 0x00, 0x00)),    MakeFill(Rgb(0xC0, 0xC0, 0xC0)),
        MakeFill(Rgb(0x00, 0x00, 0x00), 2), MakeFill(Rgb(0x00, 0x00, 0xFF)),
        MakeFill(Rgb(0xFF, 0x00, 0x00)),    MakeFill(Rgb(0x00, 0xFF, 0x00)),
        MakeFill(Rgb(0xFF, 0xC0, 0x00)),    MakeFill(Rgb(0x00, 0x00, 0xFF)),
    };

    // The units follow the measurement system of the user's locale.
    const bool us = services.MeasurementSystem() == L'1';
    ApplyKeyDefaults(us);

    // ---- System ----
    system.dragLimit = ScaleY(12);
    system.polar = CGliderPolar::Default();
    system.menu.assign(DefaultMenu().begin(), DefaultMenu().end());
    units.Update();

    // ---- map profiles ----
    InitProfileDefaults(profiles[0], 0);
    InitProfileDefaults(profiles[1], 1);

    // ---- Warnings ----
    warnings.asWarnings.fill(1);
    warnings.asWarnings[4] = 0;
    warnings.asWarnings[5] = 0;
    warnings.asWarnings[10] = 0;
    warnings.airspaceWarnFill = MakeFill(Rgb(0xFF, 0x48, 0x00), 4);

    // ---- Fonts ----
    DeriveFont(fonts.statSmall, &baseFont, 1.0, false);
    DeriveFont(fonts.statLarge, &baseFont, 1.5, false);
    DeriveFont(fonts.listItem, &baseFont, 1.0, false);
    DeriveFont(fonts.toolZoom, &baseFont, 1.0, true);

    // ---- TaskOptions: the default zones ----
    taskOptions.ozStart.style = 2;
    taskOptions.ozPoint.style = 1;
    taskOptions.ozFinish.style = 3;
    for (CObsZone* zone : {&taskOptions.ozStart, &taskOptions.ozPoint, &taskOptions.ozFinish}) {
        zone->r1 = 3000;
        zone->a1 = kPi / 4.0;
    }

    // ---- Hardware ----
    hardware.lx1600Setting = DefaultLx1600Setting();

    // ---- Loger: the security record's secrets ----
    const IgcSecurityKey security = IgcSecurityKey::BuiltIn();
    loger.secKey = security.key;
    loger.secAdd = security.addends;

    // The symbols last: they take their unit texts from the settings.
    MapProfileSymbols& symbols = Installed<MapProfileSymbols>::Get();
    symbols.InitSymbols(*this, profiles[0], 0);
    symbols.InitSymbols(*this, profiles[1], 1);
}

void CSettings::InitProfileDefaults(CMapProfile& profile, int index) {
    const bool second = index == 1;
    ApplyProfileKeyDefaults(profile, second);

    // Fonts: Map, Airspace, Waypoints, Task, NavBoxTitle, NavBoxLine1, NavBoxLine2, Symbols.
    constexpr double kFactors[CMapProfile::kFontCount] = {0.75, 0.75, 0.75, 0.75,
                                                          0.8,  1.25, 0.75, 1.0};
    constexpr bool kBold[CMapProfile::kFontCount] = {false, false, false, false,
                                                     true,  true,  false, true};
    for (int i = 0; i < CMapProfile::kFontCount; ++i) {
        DeriveFont(profile.fonts[static_cast<std::size_t>(i)], &baseFont, kFactors[i], kBold[i]);
    }

    // Zoom colours: the drawing of the terrain file's map element classes 1 to 5.
    const Color zoomColors[CMapProfile::kZoomColorCount] = {
        Rgb(0x00, 0x00, 0xFF), Rgb(0xFF, 0x00, 0x00), Rgb(0x80, 0x40, 0x00), Rgb(0xFF, 0x00, 0x00),
        Rgb(0xFF, 0xFF, 0x00)};
    for (int i = 0; i < CMapProfile::kZoomColorCount; ++i) {
        profile.zoomColors[static_cast<std::size_t>(i)].zoom = 100000.0;
        profile.zoomColors[static_cast<std::size_t>(i)].fill = MakeFill(zoomColors[i]);
    }
    profile.zoomColors[4].fill.Pen().SetColor(Rgb(0xC0, 0xC0, 0xC0));

    // Flight and task.
    profile.fltColor = MakeFill(Rgb(0x80, 0x80, 0x80));
    profile.optColor = MakeFill(Rgb(0xFF, 0xC0, 0x00), 2);
    profile.faiFill = MakeFill(Rgb(0x80, 0x80, 0xFF));
    profile.targetColor = MakeFill(Rgb(0xFF, 0x00, 0xFF), 2);
    profile.curTrkColor = MakeFill(Rgb(0x80, 0x80, 0x80), 2);
    profile.taskColor = MakeFill(Rgb(0x00, 0x00, 0xFF), 2);
    profile.ozFill = MakeFill(Rgb(0xFF, 0x80, 0x80), 2);

    // Waypoint labels, entry k for waypoint style k - 1.
    for (LabelStyleValue& label : profile.waypointSettings) {
        label = LabelStyleValue{20000.0, 0, 1, 0, false, false, false};
    }
    profile.waypointSettings[0].label1 = 0;
    for (int entry = 4; entry <= 7; ++entry) {
        LabelStyleValue& label = profile.waypointSettings[static_cast<std::size_t>(entry - 1)];
        label.zoom = 200000.0;
        label.label2 = 7;
        label.col2 = true;
    }
    profile.waypointSettings[7].label2 = 7;
    profile.waypointSettings[7].singleLine = true;

    // Airspace drawing, entry k for airspace kind k - 1.
    const double z = second ? 20000.0 : 500000.0;
    const Color red = Rgb(0xFF, 0x00, 0x00);
    const Color green = Rgb(0x00, 0xFF, 0x00);
    const Color blue = Rgb(0x00, 0x00, 0xFF);
    const Color orange = Rgb(0xFF, 0xC0, 0x00);
    const auto setAirspace = [&](int entry, double zoom, Color color, std::int32_t style) {
        ZoomFillStyleSetting& s = profile.airspaceSettings[static_cast<std::size_t>(entry - 1)];
        s.zoom = zoom;
        s.fill = MakeFill(color, 2);
        s.fillStyle = style;
    };
    for (int entry = 1; entry <= CMapProfile::kAirspaceStyleCount; ++entry) {
        setAirspace(entry, z, Rgb(0xC0, 0xC0, 0xC0), 0);
    }
    setAirspace(1, z, red, 0);
    setAirspace(2, z, red, 0);
    setAirspace(3, 500000.0, green, 0);
    setAirspace(4, 500000.0, green, 0);
    setAirspace(5, z, red, 0);
    setAirspace(6, z, orange, 0);
    setAirspace(7, second ? 500000.0 : 999999000.0, red, 1);
    for (int entry = 8; entry <= 10; ++entry) {
        setAirspace(entry, 500000.0, blue, 0);
    }

    // Terrain colours: those of "High Contrast", without a name, absolute.
    const CColorScheme highContrast = BuiltInScheme(1);
    profile.altClr.Set(L"", highContrast.GetValue().colors, false);
    profile.UpdateAltitudeFills();
}

CSettings::~CSettings() {
    // The profiles delete their symbols; every descriptor releases its own drawing object.
    profiles[0].ClearSymbols();
    profiles[1].ClearSymbols();
}

std::unique_ptr<CBinArchive>& CSettings::RecoveryArchive() {
    return m_archive;
}

// ---- operations ----

void CSettings::DeriveFont(CFontDesc& font, const CFontDesc* base, double factor, bool bold) {
    FontValue value;
    if (base != nullptr) {
        value = base->GetValue();
    } else {
        value.logFont = ScreenFont();
        value.color = 0;
    }
    if (factor > 0.0) {
        value.logFont.height =
            static_cast<std::int32_t>(RoundHalfUp(value.logFont.height * factor));
    } else {
        // -factor points at the display's vertical resolution, as a character height.
        const double points = -RoundHalfUp(factor);
        value.logFont.height =
            -static_cast<std::int32_t>(points * GetDisplayMetrics().dpiY / 72.0 + 0.5);
    }
    value.logFont.width = 0;
    value.logFont.weight = bold ? 700 : 400;
    font.SetValue(value);
}

void CSettings::UpdateUnits() {
    units.Update();
    SetUnits(units);
}

void CSettings::AddMenuCommand(std::int32_t id) {
    if (std::find(system.menu.begin(), system.menu.end(), id) == system.menu.end()) {
        system.menu.push_back(id);
    }
}

void CSettings::AddGliderClasses() {
    struct StandardClass {
        unsigned int id;
        const wchar_t* text;
    };
    static constexpr StandardClass kClasses[] = {
        {45290, L"Standard"}, {45291, L"Open"}, {45292, L"15 meter"},
        {45293, L"18 meter"}, {45506, L"Club"}, {45294, L"World"},
    };
    constexpr int kFullHistory = 6;
    if (loger.ccl.GetCount() >= kFullHistory) {
        return;
    }
    for (const StandardClass& c : kClasses) {
        const std::wstring text = LoadStr(c.id, c.text);
        if (loger.ccl.IndexOf(text) < 0) {
            loger.ccl.Add(text);
        }
    }
}

void CSettings::UpdatePolar() {
    workingPolar.Update(system.polar,
                        PolarFlightProps{flightProps.mc, flightProps.bugs, flightProps.load});
}

double CSettings::UpdateUtcOffset() {
    utcOffset = utcOffsetSetting < -99.0 ? NowLocal() - NowUtc() : utcOffsetSetting;
    return utcOffset;
}

void CSettings::SetDefaults() {
    SettingsServices& services = Installed<SettingsServices>::Get();

    // 1. Units, the flight history's capacity, the command table.
    UpdateUnits();
    services.SetHistoryCapacity(GetHistSize());
    services.BuildCommandTable(*this);

    // 2. Menus stored before the entries "Add waypoint" and "Team" existed gain them.
    if (menuVersion < kMenuVersionWithTeam) {
        AddMenuCommand(29030);
        AddMenuCommand(29031);
    }

    // 3. Double-click limits.
    int clickWidth = 0;
    int clickHeight = 0;
    int clickTime = 0;
    services.DoubleClickLimits(clickWidth, clickHeight, clickTime);
    if (system.dblClickX < 1) {
        system.dblClickX = clickWidth < 1 ? 4 : clickWidth;
    }
    if (system.dblClickY < 1) {
        system.dblClickY = clickHeight < 1 ? 4 : clickHeight;
    }
    if (system.dblClickTime < 1) {
        system.dblClickTime = clickTime < 1 ? 500 : clickTime;
    }

    // 4. The working polar.
    UpdatePolar();

    // The folders every default below starts from.
    std::wstring documents = PathText(services.DocumentsFolder());
    if (!documents.empty()) {
        documents = WithSeparator(documents);
    }
    const std::wstring ownFolder = PathText(services.ProgramFolder());
    const bool programFolderKnown = !ownFolder.empty();
    programFolder =
        WithSeparator(programFolderKnown ? ownFolder : std::wstring(kFallbackProgramFolder));

    // 5. The recovery folder. One that no longer exists falls back to the documents folder,
    // and without that to the user's state folder: never to the root of the file system,
    // which is no place for the user's files. With no folder at all it stays empty, and no
    // recovery file is kept.
    if (system.recoverFolder.empty()) {
        system.recoverFolder = documents;
    }
    if (!IsFolder(system.recoverFolder)) {
        const std::wstring state = PathText(services.StateFolder());
        system.recoverFolder = IsFolder(documents) ? documents
                               : IsFolder(state)   ? state
                                                   : std::wstring();
    }
    if (!system.recoverFolder.empty()) {
        system.recoverFolder = WithSeparator(system.recoverFolder);
    }

    // 6. Terrain, waypoints, airspace.
    const std::pair<std::wstring*, const wchar_t*> dataFiles[] = {
        {&system.fileTerrain, kDemoTerrainFile},
        {&system.fileWaypoints, kDemoWaypointFile},
        {&system.fileAirspace, kDemoAirspaceFile},
    };
    for (const auto& [path, name] : dataFiles) {
        if (path->empty()) {
            *path = documents + name;
        }
        FindMissingDataFile(*path, programFolder);
    }

    // 8. Warning sounds.
    const std::pair<std::wstring*, const wchar_t*> sounds[] = {
        {&system.soundAsAlarm, L"Sounds/asalarm.wav"},
        {&system.soundAsWarning, L"Sounds/aswarning.wav"},
        {&system.soundZone, L"Sounds/tpwarning.wav"},
        {&system.soundEnterOz, L"Sounds/enteroz.wav"},
    };
    for (const auto& [path, name] : sounds) {
        if (path->empty()) {
            *path = programFolder + name;
        }
        FindMissingDataFile(*path, programFolder);
    }

    // 9. The flights folder.
    if (system.folderFlights.empty()) {
        system.folderFlights = documents + L"Flights";
    }
    system.folderFlights = WithSeparator(system.folderFlights);
    if (!IsFolder(system.folderFlights) && IsFolder(programFolder + L"Flights/")) {
        system.folderFlights = programFolder + L"Flights/";
    }

    // 10. The replayed file.
    if (fileReader.fileName.empty()) {
        fileReader.fileName =
            system.folderFlights.empty() ? documents + L"Flights/" : system.folderFlights;
        fileReader.fileName += L"Demo.Igc";
    }

    // 11., 12. Help file, Today item.
    services.SetupHelpFile(helpFile);
    if (system.registerToday && programFolderKnown) {
        services.RegisterToday(programFolder);
    }

    // 13. UTC offset.
    UpdateUtcOffset();

    // 14. The device owner as the first pilot.
    if (loger.pilot.IsEmpty()) {
        const std::wstring owner = services.DeviceOwner();
        if (!owner.empty()) {
            loger.pilot.Add(owner);
        }
    }

    // 15. Altitude fills and the shapes of the polygon symbols.
    for (CMapProfile& profile : profiles) {
        profile.UpdateAltitudeFills();
        Installed<MapProfileSymbols>::Get().ApplySymDefs(profile);
    }

    // 16. The built-in colour schemes when none were loaded.
    if (colorSchemes.IsEmpty()) {
        for (int i = 0; i < kBuiltInSchemeCount; ++i) {
            colorSchemes.Add(BuiltInScheme(i));
        }
    }

    // 17. The global task.
    services.RecalculateTask();
}

CSettings* GetAppSettings() {
    return FindGlobal<CSettings>(L"Settings");
}

FaiRules LiveFaiRules() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->taskOptions.Fai() : FaiRules{};
}

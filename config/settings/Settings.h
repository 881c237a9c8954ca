#pragma once

#include "config/glide/GliderPolar.h"
#include "config/style/ColorScheme.h"
#include "config/style/ColorSchemeList.h"
#include "config/style/FillDesc.h"
#include "config/style/FontDesc.h"
#include "config/style/StyleValues.h"
#include "config/symbols/SymDef.h"
#include "core/base/ZelBase.h"
#include "core/base/ZelOwningList.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/text/StrList.h"
#include "core/types/Unknown.h"
#include "navdata/task/ObsZone.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBinArchive;
class CMapSym;
class CZelConfig;
namespace plat {
class DC;
struct SerialDeviceFolders;
} // namespace plat

// A zoom limit (metres of map scale above which the element is not drawn) with its fill.
struct ZoomFillSetting {
    double zoom = 0.0;
    CFillDesc fill;

    friend bool operator==(const ZoomFillSetting&, const ZoomFillSetting&) = default;
};

// A zoom limit, a fill and a fill style (0 solid, 1 translucent, ...).
struct ZoomFillStyleSetting {
    double zoom = 0.0;
    CFillDesc fill;
    std::int32_t fillStyle = 0;

    friend bool operator==(const ZoomFillStyleSetting&, const ZoomFillStyleSetting&) = default;
};

// The settings of one map page. Stored in the groups "Map"n, "Fonts"n, "MapPaint"n,
// "Flight"n, "Task"n, "Points"n, "Airspace"n and "Symbols"n, n = 1 for the first profile and
// 2 for the second; the altitude fills are derived from the colour scheme and not stored.
//
// The profile owns the map symbols of its symbol list; they are deleted when the list is
// cleared and with the profile.
class CMapProfile {
public:
    static constexpr int kFontCount = 8;
    static constexpr int kZoomColorCount = 5;
    static constexpr int kWaypointStyleCount = 18;
    static constexpr int kAirspaceStyleCount = 15;
    static constexpr int kAltitudeFillCount = 100;

    // Fonts of group "Fonts"n, in stored order.
    enum FontIndex {
        kFontMap,
        kFontAirspace,
        kFontWaypoints,
        kFontTask,
        kFontNavBoxTitle,
        kFontNavBoxLine1,
        kFontNavBoxLine2,
        kFontSymbols,
    };

    // Out of line, where the symbol classes are known: the symbol list made there deletes
    // them.
    CMapProfile();
    ~CMapProfile();
    CMapProfile(const CMapProfile&) = delete;
    CMapProfile& operator=(const CMapProfile&) = delete;

    // ---- Map ----
    double screenDist = 0.0; // map scale: metres across the screen
    std::int32_t zoomKind = 0;
    std::int32_t mapOrientation = 0;
    std::int32_t autoPlaceNavBoxes = 0;
    bool showNavBoxes = false;
    std::int32_t mapMode = 0;
    CColorScheme altClr; // key AltClr of group "Map"n

    // ---- Fonts ----
    std::array<CFontDesc, kFontCount> fonts;

    // ---- Symbols ----
    std::wstring symAirplane;
    std::wstring symOrientation;
    std::wstring symWind;
    std::wstring symFinalGlide;
    // The map symbols and navigation boxes (list "SymList", owning them), the positions of
    // the list in drawing order (position 0 is drawn last, on top) and the number of map
    // symbols that precede the navigation boxes.
    CZelOwningList<CMapSym> symList;
    std::vector<std::uint16_t> symOrder;
    std::int32_t mapSymbolCount = 0;

    // ---- MapPaint ----
    std::int32_t terrainResolution = 0;
    std::int32_t mapElements = 0;
    std::array<ZoomFillSetting, kZoomColorCount> zoomColors; // ZoomColor1 .. ZoomColor5
    double labelZoom = 0.0;
    bool showMap = false;

    // ---- Flight ----
    CFillDesc fltColor;
    CFillDesc optColor;
    CFillDesc faiFill;
    CFillDesc targetColor;
    CFillDesc curTrkColor;
    bool fltTrack = false;
    bool fltVario = false;
    bool showOpt = false;
    bool showFai = false;
    bool showTarget = false;
    bool showCurTrk = false;
    std::int32_t fltLen = 0;
    std::int32_t faiFillStyle = 0;

    // ---- Task ----
    bool showTask = false;
    CFillDesc taskColor;
    CFillDesc ozFill;
    std::int32_t ozFillStyle = 0;

    // ---- Points ----
    std::int32_t waypointTypes = 0;
    std::int32_t waypointMaxVisible = 0;
    std::array<LabelStyleValue, kWaypointStyleCount> waypointSettings; // WaypointSettings1..18
    bool showWp = false;

    // ---- Airspace ----
    double airspaceLabelZoom = 0.0; // key LabelZoom of group "Airspace"n
    bool useFileColor = false;
    std::int32_t airspaceTypes = 0;
    std::array<ZoomFillStyleSetting, kAirspaceStyleCount> airspaceSettings; // 1..15
    bool showAirspace = false;
    bool hideOffAirspace = false;

    // ---- not stored ----
    // Fill k paints the terrain band from k x 50 m: AltitudeColor(50 k) for pen and brush.
    std::array<CFillDesc, kAltitudeFillCount> altitudeFills;

    // The colour of altitude a (metres) in the profile's scheme: entry a / 100, between two
    // entries the rounded linear mix of both; at and above 4900 m entry 49, below 0 m
    // entry 0.
    Color AltitudeColor(double altitude) const;
    // Recomputes the hundred altitude fills from the scheme.
    void UpdateAltitudeFills();
    // The band of an altitude (altitude / 50, limited to 0 .. 99), or -1 when that band's
    // brush is white: such a band is left unpainted.
    int AltitudeFillIndex(int altitude) const;
    // Selects the band's fill (pen and brush) into dc; false, nothing selected, for a white
    // band. Drawing half: core/gui.
    bool SelectAltitudeFill(plat::DC* dc, int altitude) const;

    // ---- symbol list ----
    int GetSymbolCount() const { return symList.GetSize(); }
    // The symbol at list position i, or none outside the list.
    CMapSym* GetSymbol(int i) const;
    // Appends a symbol (taken over; none is ignored, -1) and, with addToOrder, its position
    // at the end of the drawing order. Returns the position.
    int AddSymbol(std::unique_ptr<CMapSym> symbol, bool addToOrder = true);
    // The first symbol with that id, or none.
    CMapSym* FindSymbol(int id) const;
    // Deletes every symbol, empties the list and the drawing order.
    void ClearSymbols();
};

// Every setting of the program in one object: the program-wide groups, the two map profiles
// and the values kept only while the program runs. The application keeps two: the live
// settings "Settings" and the copy "DlgSettings" that the settings sheet edits.
//
// The settings are read and changed field by field by the rest of the program; each group of
// the configuration store is one member struct named after it (group "System" is `system`,
// "SerialReader" `serialReader`, ...), each key one field named after the key. Which group
// and key each field is stored under, with its kind and default, is the key table of
// SettingsKeys.h; ReadGroups and WriteGroups move the whole table through a store. The table
// describes this class, so the members that walk it live in the sources above it
// (SettingsIo.cpp, SettingsDefaults.cpp), never in Settings.cpp.
class CSettings : public CZelBase {
public:
    // The menu version the built-in menu belongs to, and the one from which the menu knows
    // the entries "Add waypoint" and "Team".
    static constexpr std::wstring_view kMenuVersion = L"2.3";
    static constexpr std::wstring_view kMenuVersionWithTeam = L"2.1";
    static constexpr int kDrawFillCount = 8;
    static constexpr int kAsWarningCount = 15;
    static constexpr int kLx1600Bytes = 120;
    static constexpr int kHistoryListReadLimit = 10;
    static constexpr double kUtcOffsetAutomatic = -100.0;

    struct SystemGroup {
        std::int32_t page = 0; // 0 and 1 the map profiles, -1 and -2 the other pages
        double mapOvershoot = 0.0;
        std::int32_t dblClickX = -1; // read only
        std::int32_t dblClickY = -1;
        std::int32_t dblClickTime = -1;
        std::int32_t dragLimit = 0;
        std::int32_t dialogTimeout = 0;
        bool dialogFullScreen = false;
        std::int32_t reader = 0;
        CGliderPolar polar;
        std::int32_t audioVolumeStep = 0;
        bool autoPopupFlightProps = false;
        bool syncClock = false;
        bool showCommandBar = false;
        bool showTaskBar = false;
        std::wstring recoverFolder;
        std::wstring fileTerrain;
        std::wstring fileWaypoints;
        std::wstring fileAirspace;
        std::wstring folderFlights;
        bool registerToday = false;
        bool tapHoldActivation = false;
        std::int32_t defaultInfoTimeout = 0;
        bool taskAutoAdvance = false;
        bool taskFinish1000m = false;
        std::int32_t wpContainerSlots = 0;
        std::int32_t rteContainerSlots = 0;
        std::int32_t dsaFlags = 0;
        double autoZoomMin = 0.0;
        double autoZoomMax = 0.0;
        bool colorizeWpList = false;
        bool colorizeChildTrack = false;
        std::int32_t optLegs = 0;
        std::int32_t statTime = 0;
        std::int32_t statPage = 0;
        bool wind1 = false;
        bool wind2 = false;
        bool wind3 = false;
        std::wstring soundAsAlarm;
        std::wstring soundAsWarning;
        std::wstring soundZone;
        std::wstring soundEnterOz;
        std::vector<std::int32_t> menu; // string-table ids of the user menu's entries
    };

    struct SerialReaderGroup {
        std::wstring comParams;
        std::int32_t lastInBlock = 0; // key Last_In_Block
        bool ignoreChecksum = false;
    };

    struct SimReaderGroup {
        double lat = UnknownValue; // radians
        double lon = UnknownValue;
        double alt = 0.0;
        double trk = 0.0;
        double speed = 0.0;
        std::int32_t dataRate = 0;
        bool simMovablePlane = false;
    };

    struct FileReaderGroup {
        std::int32_t dataRate = 0;
        std::wstring fileName;
        bool repeat = false;
    };

    struct FontsGroup {
        CFontDesc statSmall;
        CFontDesc statLarge;
        CFontDesc listItem;
        CFontDesc toolZoom;
        std::int32_t fileHeight = 0;
    };

    struct FlightPropsGroup {
        double mc = 0.0;
        double bugs = 0.0;
        double load = 0.0;
        double altRes = 0.0;
        bool altLinked = false;
        std::int32_t eteKind = 0;
        bool eteUseAlt = false;
        double mcStep = 0.0;
    };

    struct WarningsGroup {
        std::array<std::uint8_t, kAsWarningCount> asWarnings{}; // per airspace kind 0..14
        std::int32_t asWarningMinutesOff = 0;
        std::int32_t asWarnMeTime = 0;
        double asWarnMeDis = 0.0;
        double asWarnMeAlt = 0.0;
        CFillDesc airspaceWarnFill;
        bool airspaceShowWarnings = false;
        double altWarnMeAlt = 0.0;
        std::int32_t altWarnMeTime = 0;
        bool altitudeShowWarnings = false;
    };

    struct DlgGotoGroup {
        std::int32_t sort = 0;
        std::vector<std::uint8_t> order; // column order
        std::vector<std::uint8_t> width; // column widths
    };

    struct UserPolarsGroup {
        std::int32_t polarLen = 0;
        std::vector<std::uint8_t> polars; // consecutive CGliderPolar records
    };

    struct CommandGroup {
        std::vector<std::uint16_t> assignments;
        std::vector<std::uint16_t> kbdMap;
    };

    struct TaskOptionsGroup {
        double faiDist = 0.0;
        double fac28 = 0.0;
        double fac25 = 0.0;
        double fac45 = 0.0;
        bool openMapTaskEdit = false;
        CObsZone ozStart;
        CObsZone ozPoint;
        CObsZone ozFinish;

        // The FAI triangle limits these options set.
        FaiRules Fai() const { return FaiRules{faiDist, fac28, fac25, fac45}; }
    };

    struct LogerGroup {
        CStrList pilot;
        CStrList regNum;
        CStrList cid;
        CStrList ccl;
        double interval = 0.0; // days
        bool enable = false;
        std::int32_t lastFlight = 0;
        std::int32_t flightCount = 0;
        // The secrets of the logs' security record (read only: a configured value is read and
        // never written back; the defaults are the built-in ones). Never logged or shown.
        std::array<std::uint8_t, 16> secKey{}; // the RC5 key
        std::array<std::uint8_t, 3> secAdd{};  // the addends of the digest expansion
        std::int32_t secMix = 0;               // mixing steps of the key schedule
    };

    struct TeamGroup {
        double origLon = UnknownValue;
        double origLat = UnknownValue;
        std::int32_t pwd = 0;
    };

    struct HardwareGroup {
        bool deviceToPocket = false;
        bool pocketToDevice = false;
        bool fastEnumPorts = false;
        bool autoCloseUpload = false;
        std::int32_t lastEnumPort = 0;
        std::int32_t hwIndex = 0;
        std::wstring devDefDevice;
        std::array<std::uint8_t, kLx1600Bytes> lx1600Setting{};
    };

    // Every default of the settings; the map profiles get their default symbols through the
    // installed symbol routines (MapProfileSymbols.h).
    explicit CSettings(std::wstring name);
    ~CSettings() override;
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // The store that the groups are loaded from and saved to; never owned.
    void SetConfig(CZelConfig* store) { m_config = store; }
    CZelConfig* GetConfig() const { return m_config; }

    // Recomputes every unit block and the coordinate format index from the unit names and
    // makes them the units of every parser and formatter.
    void UpdateUnits();
    // Completes the settings after the last load: units, menu, double-click limits, working
    // polar, folders and data files, sounds, UTC offset, pilot, altitude fills and symbol
    // shapes, colour schemes.
    void SetDefaults();
    // A font derived from base (none: the screen's font, no colour): factor > 0 scales the
    // height, otherwise -factor is a size in points; weight 700 when bold, else 400; width 0.
    static void DeriveFont(CFontDesc& font, const CFontDesc* base, double factor, bool bold);

    // Appends a menu id unless the menu holds it.
    void AddMenuCommand(std::int32_t id);
    // Completes the competition-class history (Loger/Ccl) while it holds fewer than 6 entries:
    // appends each of the standard classes "Standard", "Open", "15 meter", "18 meter", "Club"
    // and "World" (in the language's words) that it does not hold already, compared without
    // regard to case.
    void AddGliderClasses();
    // The working polar from the polar, the wing load and the bugs.
    void UpdatePolar();
    // The UTC offset in use (days): the setting, or local minus UTC time when it is automatic.
    double UpdateUtcOffset();

    // Deletes every symbol of the profile and empties its list and drawing order.
    void ClearMapSymbols(CMapProfile& profile) { profile.ClearSymbols(); }

    // ---- loading and saving through the store in use (SetConfig) ----
    // The version a store must have to be read at all, and the sections the settings keep
    // program-wide values in (always in the registry store).
    static constexpr std::wstring_view kMinReadableVersion = L"2.0";
    static constexpr std::wstring_view kFlagsSection = L"Flags";

    // Reads every group of the store in use, each key with the value in the object as its
    // default, and the flown task and the zoom steps. While it runs, the loading marker holds
    // the profile's file name (SettingsServices::ProfileFileName), so that a start after a
    // crash in here can tell. A store whose Version is below "2.0" (or that has none) is not
    // read at all, and `done` stays as it was. Groups UserPolars and Command are read only
    // while `done` is set; a completed load clears it. Nothing without a store.
    void Load(std::uint8_t& done);
    // Starts the store in use afresh (Create with root "CONFIG", which writes the version
    // stamp) and writes every group, the flown task and the zoom steps, and the target
    // (SettingsServices::SaveTarget). The caller then makes the store durable with its own
    // Save. Clears `done`. True when every write succeeded: a profile missing some of its
    // values must not replace the one on disk.
    [[nodiscard]] bool Save(std::uint8_t& done);
    // Deletes from the store in use the sections of every group of the settings (not Version,
    // Flags, Config and the symbol definitions). Nothing without a store.
    void ResetGroups();
    // Writes Version/Version = "2.3" into the registry store.
    static bool SaveVersionStamp();
    // Fills the port list, ordered by port number, with
    //  - "COM1:" ... "COM<LastEnumPort>:": every one with FastEnumPorts, otherwise those that
    //    open, or that exist but are in use by another program or locked for this user (the
    //    open fails with EBUSY or EACCES); the ports are closed again;
    //  - the serial devices present on the machine (plat::FindSerialDevices), each under its
    //    name in the port table; a device without one gets the lowest free name, which is
    //    added to the user's table in the registry so that it keeps it;
    //  - every name of the port table whose device is present (plat::IsSerialDevicePresent).
    // The devices found are listed without being opened: the search must not take a port that
    // another program is using, nor start a Bluetooth connection.
    void EnumComPorts();
    // The same, with the devices looked for in the given folders.
    void EnumComPorts(const plat::SerialDeviceFolders& folders);
    // Reads the user's port table from the registry store (plat::PortTable::kRegistryKey),
    // writing the default names it lacks; what cannot be used keeps its default.
    static void LoadPortTable();

    // ---- the crash markers and flags of section "Flags" of the registry store ----
    // Each Set... deletes the value of the older name first and writes the new one; the
    // registry writes through to disk before it returns, so a marker that was set is found by
    // the next start whatever becomes of this process. Safe from any thread (the port marker
    // is set on the thread that opens the port): each call uses a store of its own on the
    // registry of "RegConfig" (the user's registry when there is no such global).
    static std::wstring ReadOpeningPortMarker();
    static bool SetOpeningPortMarker(std::wstring_view text);
    static std::wstring ReadLoadingMarker();
    static bool SetLoadingMarker(std::wstring_view text);
    // 1 while the program runs, 0 after an orderly stop.
    static std::int32_t ReadRecoverFlag();
    static bool WriteRecoverFlag(std::int32_t value);
    // OleAutClass and BugMask into their program-wide values (GetOleAutClass, GetBugMask);
    // HistSize back to 21600 before any load.
    static void ReadOleAutFlags();

    // Appends the symbol definitions of the sections base1, base2, ... of the store in use to
    // the set (Symbols.h: ReadSymDefs). Nothing without a store.
    void ReadSymDefs(CSymDefSet& set, std::wstring_view base);

    // ---- map pages, under the lock "MapCS" (MapPageLock.h) ----
    // Pages 0 and 1 show the first and the second map profile, -1 and -2 no map.
    static constexpr int kFirstPage = -2;
    static constexpr int kLastPage = 1;
    // The profile of the current page; false, none, on a page without a map.
    bool GetMapProfile(CMapProfile*& profile);
    // The profile of the current page, or the first one on a page without a map. Always true.
    bool GetMapProfileOrFirst(CMapProfile*& profile);
    int GetMapProfileIndex();
    // Page and profile read in one locked section.
    bool GetPageAndMapProfile(int& page, CMapProfile*& profile);
    // Sets the page (a page below -2 becomes 1, one of 2 or more -2: the pages wrap round)
    // and, when the map window exists, has the map show it: the draw thread takes up the
    // profile's scale and orientation, the settings-change mask 0xFFFF557B is applied, and
    // the map is redrawn around the aircraft's screen point.
    void SelectMapProfile(int page);
    // SelectMapProfile(page + step): -1 and +1 cycle through the four pages.
    void StepPage(int step);
    // One step of the current map profile's scale through the zoom steps in use: direction
    // above 0 to the next larger scale (a wider view), otherwise to the next smaller. Nothing
    // without a map profile, at either end of the steps, or when the next step is a special
    // one ("Target"); a step made sets ScreenDist and ZoomKind 0 and applies the mask 0x1.
    void StepZoom(int direction);
    // The first symbol of the profile with that id (map symbols and nav boxes alike); none for
    // a null profile or when none matches.
    static CMapSym* FindNavItem(int id, const CMapProfile* profile);

    // ---- copies ----
    // Copies the source profile into the target, field by field, with a copy of every symbol
    // whose class can make copies; the drawing order follows the copied symbols. The target's
    // altitude fills are recomputed from the copied scheme. The caller empties the target's
    // symbols first.
    static void CopyMapProfile(CMapProfile& target, const CMapProfile& source);
    // Deletes both profiles' symbols and empties the menu, the go-to dialog's column lists, the
    // user polars and the command lists.
    void ClearLists();
    // Makes this object a copy of the source (the settings sheet's snapshot "DlgSettings",
    // and the way back on Cancel). Not copied: the help reference, the drawing fills but the
    // first, the port list and the store in use; the UTC offset setting becomes automatic.
    void CopyFrom(const CSettings& source);

    // Reads every group of the key table from the store, each key with the value in the
    // object as its default; groups UserPolars and Command only with withOnceGroups. The
    // groups of the global task, the zoom steps and the target are left to Load and Save.
    void ReadGroups(CZelConfig& store, bool withOnceGroups);
    // Writes every group of the key table, in stored order, going on after a failed write.
    // True only when every write succeeded.
    [[nodiscard]] bool WriteGroups(CZelConfig& store) const;
    // The eight groups of one profile, with the suffix "1" or "2". WriteMapProfile: true
    // only when every write succeeded.
    void ReadMapProfile(CZelConfig& store, CMapProfile& profile, std::wstring_view suffix);
    [[nodiscard]] bool WriteMapProfile(CZelConfig& store, const CMapProfile& profile,
                                       std::wstring_view suffix) const;

    // The built-in user menu: string-table ids of its entries, in order.
    static std::span<const std::int32_t> DefaultMenu();
    // The built-in colour schemes, named by the active language: 0 "Zelmar Default",
    // 1 "High Contrast" (also the colours of a new profile's AltClr), 2 "Relative".
    static constexpr int kBuiltInSchemeCount = 3;
    static CColorScheme BuiltInScheme(int index);
    // The settings block of the LX1600 instrument as a new settings object holds it.
    static std::array<std::uint8_t, kLx1600Bytes> DefaultLx1600Setting();

    // Profile 0 (map page 1) or 1 (map page 2).
    CMapProfile& GetProfile(int index) { return profiles[index == 1 ? 1 : 0]; }
    const CMapProfile& GetProfile(int index) const { return profiles[index == 1 ? 1 : 0]; }

    // ---- groups ----
    SystemGroup system;
    UnitConfig units; // group "Units": the unit names; the rest is derived by UpdateUnits
    SerialReaderGroup serialReader;
    SimReaderGroup simReader;
    FileReaderGroup fileReader;
    FontsGroup fonts;
    FlightPropsGroup flightProps;
    WarningsGroup warnings;
    DlgGotoGroup dlgGoto;
    UserPolarsGroup userPolars;
    CommandGroup command;
    CColorSchemeList colorSchemes; // group "AltClrSchemes"
    TaskOptionsGroup taskOptions;
    LogerGroup loger;
    TeamGroup team;
    HardwareGroup hardware;

    // ---- values kept while the program runs ----
    std::wstring helpFile = L"file:mZelmar.htm";
    CFontDesc baseFont; // the screen's font; the font defaults derive from it
    // The fixed drawing fills: 1 red, 2 silver, 3 black with pen width 2, 4 blue, 5 red,
    // 6 green, 7 orange, 8 blue.
    std::array<CFillDesc, kDrawFillCount> drawFills;
    WorkingPolar workingPolar;
    std::int32_t instrumentValue = UnknownInt; // UnknownInt: none
    std::wstring menuVersion{kMenuVersion};
    double utcOffsetSetting = kUtcOffsetAutomatic; // days; below -99 automatic; not stored
    double utcOffset = 0.0;                        // in use, days
    double qnhCorrection = 0.0;                    // metres
    double altOffset = 0.0;                        // metres
    CStrList ports;                                // "COM1:" ... of EnumComPorts
    std::int32_t loggerId = 0;                     // 0 .. 46655, three base-36 digits
    bool hasLoggerId = false;
    // The IGC file the logger has open, empty when none; set at takeoff and cleared at landing
    // (the logger's continuation record keeps it across a restart).
    std::wstring openLogPath;
    std::wstring programFolder; // with a trailing separator; set by SetDefaults
    // Set while an alarm sound loops (PlayEventSound): every other sound waits for its stop.
    std::atomic<bool> alarmSoundPlaying{false};

    std::array<CMapProfile, 2> profiles; // map page 1, map page 2

    // The recovery archive of the settings, made on first use.
    std::unique_ptr<CBinArchive>& RecoveryArchive();

private:
    // The constructor's defaults of one profile (index 0 or 1), symbols excepted.
    void InitProfileDefaults(CMapProfile& profile, int index);
    // The key table through a store; with the program groups also the flown task and the zoom
    // steps in their places.
    void ReadTable(CZelConfig& store, bool withOnceGroups, bool withProgramGroups);
    [[nodiscard]] bool WriteTable(CZelConfig& store, bool withProgramGroups) const;
    // The plain defaults of the key table (numbers, flags, texts; in US units with `us`), and
    // those of a profile's keys (the second profile's with `second`).
    void ApplyKeyDefaults(bool us);
    static void ApplyProfileKeyDefaults(CMapProfile& profile, bool second);

    CZelConfig* m_config = nullptr;
    std::unique_ptr<CBinArchive> m_archive;
};

// Capacity of the flight history (System/HistSize, read only): kept for the whole program,
// not in a settings object.
std::int32_t GetHistSize();
void SetHistSize(std::int32_t size);

// The program-wide flags read from "Flags" of the registry store by ReadOleAutFlags: the
// window class whose top-level windows of the own process are destroyed when an XML document
// is closed and when the main frame is minimized ("OLEAUT32" until read), and the bug mask
// (-1 until read). Written at start-up, read on the user-interface thread.
std::wstring GetOleAutClass();
std::int32_t GetBugMask();
// Flags/BugMask of the registry store as it is now (-1, every bit, when it holds none). Bit 0
// counts every registered hardware button as available.
std::int32_t ReadBugMask();

// The live settings, the process-wide object "Settings" (core/base/Globals.h); null before they
// exist.
CSettings* GetAppSettings();
// The FAI triangle limits of the live settings; the stored defaults while there are none.
FaiRules LiveFaiRules();

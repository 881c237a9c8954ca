// ctest-labels: locale
#include "config/settings/ProgramGroups.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsStartup.h"
#include "config/settings/SettingsTestServices.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "config/xml/XmlDocMessages.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "navdata/task/Task.h"
#include "platform/os/PortTable.h"
#include "platform/os/Registry.h"
#include "platform/os/SerialDevices.h"
#include "platform/os/SerialPort.h"
#include "support/Capabilities.h"
#include "support/FakeClock.h"
#include "support/KilledSave.h"
#include "support/MemConfig.h"
#include "support/PtyPair.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/Xmllint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The paths of the tests are ASCII.
std::wstring W(const std::filesystem::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

class QuietXmlMessages : public XmlDocMessages {
public:
    void ShowError(std::wstring_view text) override { shown.emplace_back(text); }
    std::vector<std::wstring> shown;
};

class SettingsLoadSave : public ::testing::Test {
protected:
    void SetUp() override {
        m_services.MakeFoldersIn(m_sandbox.Dir().path());
        plat::SerialPort::ResetPortTable();
    }
    void TearDown() override { plat::SerialPort::ResetPortTable(); }

    // A registry store on the sandbox's registry, as the program's "RegConfig".
    CZelRegConfig& Registry() { return m_registry; }

    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
    CZelRegConfig m_registry{L"RegConfig"};
    ScopedGlobal m_registryGlobal{m_registry};
    QuietXmlMessages m_messages;
    ScopedInstall<XmlDocMessages> m_useMessages{m_messages};
};

// ---- the stores in turn ---------------------------------------------------------------------

TEST_F(SettingsLoadSave, RegistryKeysOverrideTheProfile) {
    CZelXmlConfig profile;
    ASSERT_EQ(profile.Create(L"CONFIG"), 1);
    ASSERT_TRUE(profile.WriteDouble(L"FlightProps", L"Mc", 1.5));
    ASSERT_TRUE(profile.WriteInt(L"System", L"DialogTimeout", 5000));
    ASSERT_TRUE(profile.WriteInt(L"System", L"Page", 1));
    // The registry holds a newer Mc (the profile could not be written at the last exit).
    ASSERT_EQ(Registry().Create(L"CONFIG"), 1);
    ASSERT_TRUE(Registry().WriteDouble(L"FlightProps", L"Mc", 2.5));

    CSettings settings(L"Settings");
    const SettingsStartupResult result = LoadSettingsAtStartup(settings, Registry(), &profile);
    EXPECT_FALSE(result.loadCrashed);
    EXPECT_EQ(settings.flightProps.mc, 2.5);             // the registry's
    EXPECT_EQ(settings.system.dialogTimeout, 5000);      // the profile's
    EXPECT_EQ(settings.system.page, 1);                  // the profile's
    EXPECT_EQ(settings.flightProps.altRes, 100.0);       // neither: the default
    EXPECT_EQ(settings.GetConfig(), &profile);           // the profile saves them
    EXPECT_TRUE(CSettings::ReadLoadingMarker().empty()); // both loads ended
    EXPECT_TRUE(m_services.asked.empty());

    // Without a profile, the registry alone, which then also saves them.
    CSettings registryOnly(L"Settings");
    LoadSettingsAtStartup(registryOnly, Registry(), nullptr);
    EXPECT_EQ(registryOnly.flightProps.mc, 2.5);
    EXPECT_EQ(registryOnly.system.dialogTimeout, 10000);
    EXPECT_EQ(registryOnly.GetConfig(), &Registry());
}

TEST_F(SettingsLoadSave, StoresBelowVersionTwoAreNotRead) {
    const struct {
        const wchar_t* version; // null: no Version at all
        bool read;
    } cases[] = {
        {nullptr, false},
        {L"", false},
        {L"1.9", false},
        {L"2.0", true},
        {L"2.3", true},
        {L"2.10", true},
        {L"3", true},
        // A text comparison, as the stores were always compared.
        {L"10.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version == nullptr
                         ? "none"
                         : std::string(c.version, c.version + std::wcslen(c.version)));
        test::MemConfig store;
        if (c.version != nullptr) {
            store.PutString(L"Version", L"Version", c.version);
        }
        store.PutDword(L"System", L"DialogTimeout", 7000);
        store.PutDword(L"UserPolars", L"PolarLen", 50);
        CSettings settings(L"Settings");
        settings.SetConfig(&store);
        std::uint8_t done = 1;
        settings.Load(done);
        EXPECT_EQ(settings.system.dialogTimeout, c.read ? 7000 : 10000);
        EXPECT_EQ(settings.userPolars.polarLen, c.read ? 50 : 72);
        // A skipped store leaves the done flag for the next one.
        EXPECT_EQ(done, c.read ? 0 : 1);
        EXPECT_TRUE(CSettings::ReadLoadingMarker().empty());
    }
}

TEST_F(SettingsLoadSave, OnlyTheFirstCompleteLoadReadsPolarsAndCommands) {
    test::MemConfig first;
    first.PutString(L"Version", L"Version", L"2.3");
    first.PutDword(L"UserPolars", L"PolarLen", 40);
    first.PutBinary(L"Command", L"KbdMap", {1, 0, 2, 0});
    test::MemConfig second;
    second.PutString(L"Version", L"Version", L"2.3");
    second.PutDword(L"UserPolars", L"PolarLen", 60);
    second.PutBinary(L"Command", L"KbdMap", {9, 0});
    second.PutDword(L"System", L"Page", 7); // no such page: the first map

    CSettings settings(L"Settings");
    std::uint8_t done = 1;
    settings.SetConfig(&first);
    settings.Load(done);
    settings.SetConfig(&second);
    settings.Load(done);
    EXPECT_EQ(settings.userPolars.polarLen, 40);
    EXPECT_EQ(settings.command.kbdMap, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(settings.system.page, 0);

    // Save clears the flag too.
    done = 1;
    EXPECT_TRUE(settings.Save(done));
    EXPECT_EQ(done, 0);
}

TEST_F(SettingsLoadSave, FlownTaskAndZoomStepsTravelWithTheSettings) {
    CTask task(L"Task");
    ScopedGlobal useTask(task);
    task.options.ParseText(L"Options,TaskTime=7200s,WpDis=true");
    ASSERT_TRUE(task.takeoff.ParseText(L"Name=Home,Lat=4730.000N,Lon=00830.000E,Elev=400m"));
    const wchar_t* points[] = {L"Name=Start,Lat=4730.000N,Lon=00830.000E,Elev=400m",
                               L"Name=North,Lat=4800.000N,Lon=00830.000E,Elev=600m",
                               L"Name=Finish,Lat=4730.000N,Lon=00830.000E,Elev=400m"};
    for (const wchar_t* text : points) {
        ASSERT_TRUE(task.AddPoint(false)->ParseText(text));
    }
    task.GetPoint(1)->zone.useDefaults = false;
    task.GetPoint(1)->zone.r1 = 12000;
    task.Recalculate();

    test::MemConfig store;
    CSettings settings(L"Settings");
    settings.SetConfig(&store);
    std::uint8_t done = 0;
    ASSERT_TRUE(settings.Save(done));
    EXPECT_EQ(store.GetInt(L"Task", L"NumPoints", 0), 3);
    EXPECT_EQ(store.GetString(L"Task", L"Options", L""),
              task.options.FormatText(CTaskOptions::kTextPrefix));
    EXPECT_TRUE(store.Has(L"Task", L"Point1Oz"));
    EXPECT_FALSE(store.Has(L"Task", L"Point0Oz"));
    // The built-in zoom steps, the special one with its text.
    std::vector<CConfigItem> items;
    ASSERT_TRUE(store.GetItemList(L"Zoom", items));
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items[8], (CConfigItem{8, 45216, L"Target", -102.0}));
    EXPECT_EQ(items[0], (CConfigItem{0, 0, L"", 2.0}));

    // Loaded back into another task: the same task, to the byte of every text.
    CTask loaded(L"Task");
    ScopedGlobal useLoaded(loaded);
    CSettings reading(L"Settings");
    reading.SetConfig(&store);
    done = 1;
    reading.Load(done);
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.GetPoint(1)->zone.r1, 12000);
    EXPECT_EQ(loaded.takeoff.name, L"Home");
    test::MemConfig again;
    ASSERT_TRUE(WriteTaskGroup(again, L"Task", &loaded));
    EXPECT_EQ(again.Keys(L"Task"), store.Keys(L"Task"));
    for (const std::wstring& key : store.Keys(L"Task")) {
        const test::MemConfig::Value* a = again.Find(L"Task", key);
        const test::MemConfig::Value* b = store.Find(L"Task", key);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(a->text, b->text);
        EXPECT_EQ(a->dword, b->dword);
    }

    // A task of fewer points leaves none of the old ones behind.
    loaded.RemovePoint(2);
    ASSERT_TRUE(WriteTaskGroup(store, L"Task", &loaded));
    EXPECT_EQ(store.GetInt(L"Task", L"NumPoints", 0), 2);
    EXPECT_FALSE(store.Has(L"Task", L"Point2"));

    // NumPoints 0 leaves the task alone.
    test::MemConfig empty;
    empty.PutString(L"Version", L"Version", L"2.3");
    empty.PutDword(L"Task", L"NumPoints", 0);
    reading.SetConfig(&empty);
    reading.Load(done);
    EXPECT_EQ(loaded.GetCount(), 2);
}

TEST_F(SettingsLoadSave, ZoomStepsOfTwoOrMoreReplaceTheBuiltInOnes) {
    const int builtIn = CurrentZoomSteps().GetCount();
    test::MemConfig one;
    ASSERT_TRUE(one.WriteItemList(L"Zoom", std::vector<CConfigItem>{{0, 0, L"", 3.0}}, true));
    ReadZoomGroup(one, L"Zoom");
    EXPECT_EQ(CurrentZoomSteps().GetCount(), builtIn);

    test::MemConfig three;
    ASSERT_TRUE(three.WriteItemList(
        L"Zoom", std::vector<CConfigItem>{{0, 0, L"", 3.0}, {1, 0, L"", 7.0}, {2, 0, L"", 70.0}},
        true));
    ReadZoomGroup(three, L"Zoom");
    ASSERT_EQ(CurrentZoomSteps().GetCount(), 3);
    EXPECT_EQ(CurrentZoomSteps().GetRow(1).value, 7.0);

    // Entries after an end entry, or without a finite factor, are not steps.
    test::MemConfig odd;
    odd.PutDword(L"Zoom", L"Item0Index", 0);
    odd.PutBinary(L"Zoom", L"Item0Factor", {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}); // NaN
    odd.PutDword(L"Zoom", L"Item1Index", 1);
    odd.PutDword(L"Zoom", L"Item2Index", 0xFFFFFFFF);
    odd.PutDword(L"Zoom", L"Item3Index", 3);
    ReadZoomGroup(odd, L"Zoom");
    EXPECT_EQ(CurrentZoomSteps().GetCount(), 3); // one step is too few: the three stay
}

TEST_F(SettingsLoadSave, ResetGroupsKeepsTheProgramWideSections) {
    ASSERT_EQ(Registry().Create(L"CONFIG"), 1);
    CSettings settings(L"Settings");
    settings.SetConfig(&Registry());
    std::uint8_t done = 0;
    ASSERT_TRUE(settings.Save(done));
    ASSERT_TRUE(Registry().WriteString(L"Config", L"ConfigFile", L"Default.xml"));
    ASSERT_TRUE(Registry().WriteString(L"SymDefWind1", L"Name", L"Big"));
    ASSERT_TRUE(CSettings::SetLoadingMarker(L"x"));
    ASSERT_TRUE(Registry().WriteInt(L"NavBoxes1", L"Old", 1));
    settings.ResetGroups();

    plat::Registry& reg = Registry().GetRegistry();
    for (const wchar_t* gone : {L"System", L"Units", L"Map1", L"Symbols2", L"Zoom", L"Task",
                                L"Hardware", L"NavBoxes1", L"AltClrSchemes", L"Loger"}) {
        EXPECT_FALSE(reg.KeyExists(CZelRegConfig::SectionKey(gone)))
            << std::string(gone, gone + std::wcslen(gone));
    }
    EXPECT_EQ(Registry().GetString(L"Version", L"Version", L""), L"2.3");
    EXPECT_EQ(Registry().GetString(L"Config", L"ConfigFile", L""), L"Default.xml");
    EXPECT_EQ(Registry().GetString(L"SymDefWind1", L"Name", L""), L"Big");
    EXPECT_EQ(CSettings::ReadLoadingMarker(), L"x");
}

TEST_F(SettingsLoadSave, VersionStampGoesToTheRegistry) {
    EXPECT_TRUE(CSettings::SaveVersionStamp());
    EXPECT_EQ(Registry().GetString(L"Version", L"Version", L""), L"2.3");
}

TEST_F(SettingsLoadSave, UtcOffsetIsAutomaticOrSet) {
    test::FakeClock clock; // the clock stands still: the automatic offset is known exactly
    CSettings settings(L"Settings");
    EXPECT_DOUBLE_EQ(settings.UpdateUtcOffset(), NowLocal() - NowUtc());
    settings.utcOffsetSetting = 2.0 / 24.0;
    EXPECT_EQ(settings.UpdateUtcOffset(), 2.0 / 24.0);
    EXPECT_EQ(settings.utcOffset, 2.0 / 24.0);
    settings.utcOffsetSetting = -99.5; // below -99: automatic
    EXPECT_DOUBLE_EQ(settings.UpdateUtcOffset(), NowLocal() - NowUtc());
}

// ---- serial ports -------------------------------------------------------------------------

std::vector<std::wstring> Ports(const CSettings& settings) {
    return settings.ports.GetData();
}

// A machine of the test's own for the port list: empty device folders, and the port table's
// default names pointing into them, so that no device of the machine that runs the test is
// found.
class PortMachine {
public:
    PortMachine() {
        std::filesystem::create_directories(folders.dev);
        std::filesystem::create_directories(folders.sysTty);
        for (const plat::PortTable::Entry& e : plat::PortTable::Defaults()) {
            const std::string node = std::filesystem::path(e.path).filename().string();
            EXPECT_TRUE(plat::SerialPort::SetPortPath(e.name, Dev(node)));
        }
    }
    // A device the kernel lists, with its node.
    void Device(const std::string& name) {
        test::WriteFileBytes(folders.dev / name, "");
        std::filesystem::create_directories(folders.sysTty / name);
    }
    std::string Dev(const std::string& name) const { return (folders.dev / name).string(); }

    test::TempDir dir;
    plat::SerialDeviceFolders folders{dir / "dev", dir / "sys-class-tty"};
};

TEST_F(SettingsLoadSave, PortListOfFastAndRealEnumeration) {
    PortMachine machine;
    CSettings settings(L"Settings");
    settings.hardware.lastEnumPort = 0;
    settings.EnumComPorts(machine.folders);
    EXPECT_TRUE(Ports(settings).empty());

    // Listed without touching the ports: none of them exists.
    settings.hardware.lastEnumPort = 3;
    settings.hardware.fastEnumPorts = true;
    settings.EnumComPorts(machine.folders);
    EXPECT_EQ(Ports(settings), (std::vector<std::wstring>{L"COM1:", L"COM2:", L"COM3:"}));

    // Opened: one that opens and one that is in use are there, a missing one is not.
    test::PtyPair free;
    test::PtyPair busy;
    ASSERT_TRUE(free.Ok() && busy.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM1", free.Slave()));
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM3", busy.Slave()));
    plat::SerialPort holder;
    ASSERT_TRUE(holder.Open("COM3:"));
    settings.hardware.fastEnumPorts = false;
    settings.hardware.lastEnumPort = 2;
    settings.EnumComPorts(machine.folders);
    // COM3 lies beyond LastEnumPort, but its device is there: it is listed all the same.
    EXPECT_EQ(Ports(settings), (std::vector<std::wstring>{L"COM1:", L"COM3:"}));
    // The port that was free is free again.
    plat::SerialPort again;
    EXPECT_TRUE(again.Open("COM1:"));

    // A stored number beyond every port name ends at COM255.
    settings.hardware.fastEnumPorts = true;
    settings.hardware.lastEnumPort = 1 << 30;
    settings.EnumComPorts(machine.folders);
    EXPECT_EQ(settings.ports.GetCount(), 255);
}

TEST_F(SettingsLoadSave, TheSerialDevicesPresentAreOfferedUnderTheirNames) {
    PortMachine machine;
    machine.Device("ttyACM0"); // a receiver under its default name COM5
    machine.Device("ttyUSB7"); // an adapter the table has no name for
    machine.Device("rfcomm0"); // a Bluetooth link, COM7
    test::PtyPair pty;         // a device the pilot mapped by hand
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM12", pty.Slave()));

    CSettings settings(L"Settings");
    settings.hardware.fastEnumPorts = true; // COM1 and COM2 listed as always
    settings.EnumComPorts(machine.folders);
    EXPECT_EQ(Ports(settings), (std::vector<std::wstring>{L"COM1:", L"COM2:", L"COM5:", L"COM7:",
                                                          L"COM10:", L"COM12:"}));
    // The new adapter keeps its name in the user's table, and the name opens it.
    CZelRegConfig stored(L"Check");
    EXPECT_EQ(stored.GetString(L"Ports", L"COM10", L""), W(machine.Dev("ttyUSB7")));
    EXPECT_EQ(plat::SerialPort::PortPath("COM10:"), machine.Dev("ttyUSB7"));

    // Found again at the next enumeration under the same name, nothing new made up.
    settings.EnumComPorts(machine.folders);
    EXPECT_EQ(settings.ports.GetCount(), 6);
    EXPECT_EQ(stored.GetString(L"Ports", L"COM11", L"none"), L"none");
}

TEST_F(SettingsLoadSave, TheStartReadsThePilotsPortTable) {
    // A receiver on a path of its own, mapped by the pilot; a value spoilt by hand.
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    plat::Registry& registry = Registry().GetRegistry();
    ASSERT_TRUE(registry.SetString(plat::PortTable::kRegistryKey, L"COM2", W(pty.Slave())));
    ASSERT_TRUE(registry.SetString(plat::PortTable::kRegistryKey, L"COM1", L"ttyUSB0"));

    CSettings settings(L"Settings");
    LoadSettingsAtStartup(settings, Registry(), nullptr);

    plat::SerialPort port;
    ASSERT_TRUE(port.Open("COM2:")) << port.ErrorText();
    EXPECT_EQ(port.DevicePath(), pty.Slave());
    // The spoilt value keeps its default; the defaults the table lacked are written for the
    // pilot to find.
    EXPECT_EQ(plat::SerialPort::PortPath("COM1:"), "/dev/ttyUSB0");
    EXPECT_EQ(Registry().GetString(L"Ports", L"COM7", L""), L"/dev/rfcomm0");
    EXPECT_EQ(Registry().GetString(L"Ports", L"COM1", L""), L"ttyUSB0");
}

// ---- the profile file -----------------------------------------------------------------------

// Settings as a profile holds them, every value fixed (no folder of the machine in it), with
// the symbols, the three colour schemes and a flown task.
void MakeProfileSettings(CSettings& settings) {
    settings.system.recoverFolder = L"/home/pilot/.local/state/mZelmar/";
    settings.system.fileTerrain = L"/home/pilot/.local/share/mZelmar/demo.zmt";
    settings.system.fileWaypoints = L"/home/pilot/.local/share/mZelmar/demo.zmp";
    settings.system.fileAirspace = L"/home/pilot/.local/share/mZelmar/demo.zmb";
    settings.system.folderFlights = L"/home/pilot/.local/share/mZelmar/Flights/";
    settings.system.soundAsAlarm = L"/opt/mZelmar/Sounds/asalarm.wav";
    settings.fileReader.fileName = L"/home/pilot/.local/share/mZelmar/Flights/Demo.Igc";
    settings.serialReader.comParams = L"COM1:19200,n,8,1,0";
    settings.simReader.lat = 47.5 * 3.141592653589793 / 180.0;
    settings.simReader.lon = 8.25 * 3.141592653589793 / 180.0;
    settings.flightProps.mc = 1.5;
    settings.loger.pilot.Add(L"Owner Name");
    settings.loger.pilot.Add(L"\u00C5sa \u00D6st & <Co>");
    settings.loger.regNum.Add(L"D-1234");
    for (int i = 0; i < CSettings::kBuiltInSchemeCount; ++i) {
        settings.colorSchemes.Add(CSettings::BuiltInScheme(i));
    }
    settings.dlgGoto.order = {2, 0, 1};
    settings.hardware.devDefDevice = L"LX1600";
}

void MakeProfileTask(CTask& task) {
    task.options.ParseText(L"Options,TaskTime=10800s,WpDis=false");
    (void)task.takeoff.ParseText(L"Name=Home,Lat=4730.000N,Lon=00830.000E,Elev=400m");
    for (const wchar_t* text : {L"Name=Home,Lat=4730.000N,Lon=00830.000E,Elev=400m",
                                L"Name=Far,Lat=4745.500N,Lon=00915.250E,Elev=1200m",
                                L"Name=Home,Lat=4730.000N,Lon=00830.000E,Elev=400m"}) {
        (void)task.AddPoint(false)->ParseText(text);
    }
    task.GetPoint(1)->zone.useDefaults = false;
    task.GetPoint(1)->zone.r1 = 20000;
    task.Recalculate();
}

// Splits at CR LF; the text after the last one is the last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// The sections of a saved profile, in the order Save writes them.
std::vector<std::string> ExpectedSections() {
    std::vector<std::string> sections = {"VERSION",      "SYSTEM",      "UNITS",
                                         "SERIALREADER", "SIMREADER",   "FILEREADER",
                                         "FONTS",        "FLIGHTPROPS", "WARNINGS"};
    for (const char* n : {"1", "2"}) {
        for (const char* group :
             {"MAP", "FONTS", "MAPPAINT", "FLIGHT", "TASK", "POINTS", "AIRSPACE", "SYMBOLS"}) {
            sections.push_back(std::string(group) + n);
        }
    }
    for (const char* group : {"DLGGOTO", "USERPOLARS", "COMMAND", "ALTCLRSCHEMES", "TASKOPTIONS",
                              "TASK", "LOGER", "TEAM", "ZOOM", "HARDWARE"}) {
        sections.push_back(group);
    }
    return sections;
}

TEST_F(SettingsLoadSave, ProfileIsWrittenInItsExactForm) {
    DefaultMapProfileSymbols symbols;
    ScopedInstall<MapProfileSymbols> useSymbols{symbols};
    CTask task(L"Task");
    ScopedGlobal useTask(task);
    MakeProfileTask(task);
    CSettings settings(L"Settings");
    MakeProfileSettings(settings);

    CZelXmlConfig profile;
    settings.SetConfig(&profile);
    std::uint8_t done = 0;
    ASSERT_TRUE(settings.Save(done));
    const std::filesystem::path file = m_sandbox.Dir() / "Default.xml";
    ASSERT_EQ(profile.Save(W(file)), 1);
    const std::string text = test::ReadFileBytes(file);

    // What the program writes is the profile of the fixture, byte for byte, and well-formed.
    EXPECT_EQ(text, test::ReadFileBytes(test::Fixture("settings_profile.xml")));
    EXPECT_EQ(test::XmllintComplaints(file), "");

    // The form itself: the declaration, the root, one section per group in the order of the
    // groups, each key on a line of its own between its section's lines, CR LF and tabs.
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[1], "<CONFIG>");
    EXPECT_EQ(lines.back(), "</CONFIG>");
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1); // no line end but CR LF
    const std::regex open("\t<([A-Z0-9_-]+)>");
    const std::regex close("\t</([A-Z0-9_-]+)>");
    // A key: its upper-case name, attributes, a text or none, its end tag on the same line.
    const std::regex key("\t\t<([A-Z0-9_-]+)( [A-Za-z:_0-9]+=\"[^\"]*\")*>[^<]*</([A-Z0-9_-]+)>");
    std::vector<std::string> sections;
    std::string section;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::smatch m;
        if (section.empty()) {
            ASSERT_TRUE(std::regex_match(lines[i], m, open));
            section = m[1];
            sections.push_back(section);
        } else if (std::regex_match(lines[i], m, close)) {
            EXPECT_EQ(m[1], section);
            section.clear();
        } else {
            ASSERT_TRUE(std::regex_match(lines[i], m, key));
            EXPECT_EQ(m[1], m[3]);
        }
    }
    EXPECT_TRUE(section.empty());
    EXPECT_EQ(sections, ExpectedSections());
    // A few values as the profile form writes them.
    for (const char* line :
         {"\t\t<VERSION>2.3</VERSION>", "\t\t<DIALOGFULLSCREEN>-1</DIALOGFULLSCREEN>",
          "\t\t<MC>1.5</MC>", "\t\t<LAT>47.5</LAT>", "\t\t<LALOUNIT>deg</LALOUNIT>",
          "\t\t<PILOTCNT>2</PILOTCNT>",
          "\t\t<PILOT1>\xC3\x85sa \xC3\x96st &amp; &lt;Co&gt;</PILOT1>",
          "\t\t<NUMPOINTS>3</NUMPOINTS>",
          "\t\t<ITEM8 Index=\"8\" ResId=\"45216\" Text=\"Target\" Factor=\"-102\">CbData</ITEM8>",
          "\t\t<ORDER xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
          "dt:dt=\"bin.base64\">AgAB</ORDER>"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

TEST_F(SettingsLoadSave, ProfileLoadSaveLoadGivesTheSameSettings) {
    DefaultMapProfileSymbols symbols;
    ScopedInstall<MapProfileSymbols> useSymbols{symbols};
    CTask task(L"Task");
    ScopedGlobal useTask(task);
    MakeProfileTask(task);

    // Loaded from the fixture, saved, loaded again and saved again: the same file each time.
    const std::filesystem::path first = m_sandbox.Dir() / "first.xml";
    const std::filesystem::path second = m_sandbox.Dir() / "second.xml";
    CZelXmlConfig profile;
    ASSERT_EQ(profile.Open(W(test::Fixture("settings_profile.xml"))), 1);
    CSettings loaded(L"Settings");
    loaded.SetConfig(&profile);
    std::uint8_t done = 1;
    task.Clear();
    loaded.Load(done);
    EXPECT_EQ(task.GetCount(), 3);
    EXPECT_EQ(loaded.loger.pilot.GetAt(1), L"\u00C5sa \u00D6st & <Co>");
    EXPECT_NEAR(loaded.simReader.lat, 47.5 * 3.141592653589793 / 180.0, 1e-15);
    EXPECT_EQ(loaded.colorSchemes.GetSize(), 3);
    ASSERT_TRUE(loaded.Save(done));
    ASSERT_EQ(profile.Save(W(first)), 1);

    CZelXmlConfig back(L"Back");
    ASSERT_EQ(back.Open(W(first)), 1);
    CSettings again(L"DlgSettings");
    again.SetConfig(&back);
    done = 1;
    again.Load(done);
    ASSERT_TRUE(again.Save(done));
    ASSERT_EQ(back.Save(W(second)), 1);
    EXPECT_EQ(test::ReadFileBytes(second), test::ReadFileBytes(first));
    // And that is the fixture, but for the symbols a load hides until they have something to
    // show (the file replay, the task and the warning symbols of both profiles).
    std::string fixture = test::ReadFileBytes(test::Fixture("settings_profile.xml"));
    int hidden = 0;
    for (const char* name : {"FileSym<", "TaskSym<", "WarnSym<"}) {
        for (std::size_t at = fixture.find(name); at != std::string::npos;
             at = fixture.find(name, at + 1)) {
            const std::string shown = " Visible=\"-1\"";
            const std::size_t visible = fixture.rfind(shown, at);
            ASSERT_NE(visible, std::string::npos);
            fixture.replace(visible, shown.size(), " Visible=\"0\"");
            ++hidden;
        }
    }
    EXPECT_EQ(hidden, 6);
    EXPECT_EQ(test::ReadFileBytes(first), fixture);
}

TEST_F(SettingsLoadSave, FailedProfileSaveKeepsTheOldProfileAndUsesTheRegistry) {
    const std::filesystem::path folder = m_sandbox.Dir() / "profiles";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Default.xml";
    CZelXmlConfig profile;
    ASSERT_EQ(profile.Create(L"CONFIG"), 1);
    ASSERT_TRUE(profile.WriteDouble(L"FlightProps", L"Mc", 0.5));
    ASSERT_EQ(profile.Save(W(file)), 1);
    const std::string old = test::ReadFileBytes(file);

    // Written as it should be: the profile holds the settings, the registry none of them.
    CSettings settings(L"Settings");
    ASSERT_EQ(Registry().Create(L"CONFIG"), 1);
    ASSERT_TRUE(Registry().WriteDouble(L"FlightProps", L"Mc", 9.0)); // from an earlier exit
    settings.flightProps.mc = 1.0;
    EXPECT_EQ(SaveSettingsAtExit(settings, Registry(), &profile, W(file)), SettingsSaved::Profile);
    EXPECT_EQ(settings.GetConfig(), &profile);
    EXPECT_NE(test::ReadFileBytes(file), old);
    EXPECT_FALSE(Registry().GetRegistry().KeyExists(CZelRegConfig::SectionKey(L"FlightProps")));
    EXPECT_EQ(Registry().GetString(L"Version", L"Version", L""), L"2.3");

    // A profile that cannot be written (its folder read-only; root obeys the mode once its
    // rights are dropped, in a child): the file on disk stays as it was, and the settings are
    // in the registry, where the next start finds them over the old profile.
    const std::string saved = test::ReadFileBytes(file);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    settings.flightProps.mc = 2.0;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!test::DropEffectiveCapabilities()) {
            ::_exit(2);
        }
        const SettingsSaved where = SaveSettingsAtExit(settings, Registry(), &profile, W(file));
        ::_exit(where == SettingsSaved::Registry && settings.GetConfig() == &Registry() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFileBytes(file), saved);
    EXPECT_TRUE(test::TempNames(folder).empty());

    CZelXmlConfig reopened;
    ASSERT_EQ(reopened.Open(W(file)), 1);
    CSettings next(L"Settings");
    LoadSettingsAtStartup(next, Registry(), &reopened);
    EXPECT_EQ(next.flightProps.mc, 2.0);
}

} // namespace

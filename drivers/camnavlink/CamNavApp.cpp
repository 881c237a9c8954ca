/*
 * Turns the host's requests into exchanges with a GPS-NAV recorder and the answers into texts,
 * files and driver result codes. The device operations share one session object, which owns the
 * port and remembers the last configuration and waypoint list read from it. Order matters
 * throughout: the recorder is put into upload mode before records are read and into download mode
 * before waypoints, tasks or a configuration are sent, and block mode has to be ended before text
 * commands go out again. A flight is gathered as one image in memory, converted to IGC and then
 * saved, while uploads go to the recorder piece by piece, so a failure can leave a part of them
 * there.
 */
#include "drivers/camnavlink/CamNavApp.h"

#include "core/geo/Units.h"
#include "core/text/NameValueList.h"
#include "core/types/Unknown.h"
#include "drivers/common/DestinationCheck.h"
#include "drivers/common/SerialDriverPort.h"
#include "navdata/igc/Declaration.h"
#include "navdata/routes/Rte.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "platform/os/File.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace camnav {

namespace {

namespace fs = std::filesystem;

constexpr int kSearchBaud = 4800;
// The clear command is sent without reading an answer, so this fixed wait is what gives the
// recorder time before the next break.
constexpr std::uint32_t kClearWaitMs = 4000;
// Slept between sending the configuration command and reading its answer, again on each retry.
constexpr std::uint32_t kConfigurationPauseMs = 2500;
constexpr int kMaxRoutes = 10;
constexpr int kMaxDeclaredPoints = 10;
// The highest number SaveFlight passes to the name maker while it looks for a name not yet in the
// folder.
constexpr int kMadeNames = 35;

constexpr drv::DriverCaps kCaps{.declaration = 1,
                                .waypointsWithTasks = 1,
                                .maxWaypoints = kMaxRecorderWaypoints,
                                .maxWaypointName = 12,
                                .maxRoutes = kMaxRoutes,
                                .maxRoutePoints = 10};

drv::DriverProfile CamNavProfile() {
    drv::DriverProfile p;
    p.appName = L"CAI";
    p.description = L"Cambridge GPS-NAV (Model 10,20 & 25)";
    // The host is offered the text speed alone; the session switches the port to the block speed
    // by itself for the length of a block transfer.
    p.bauds = {L"4800bps"};
    p.defaultSavedBaud = L"AUTO";
    p.searchBaud = kSearchBaud;
    p.failureDisconnects = false;
    p.defaultTimeoutMs = 5000;
    p.NameRegistryValues(L"CAI_", L"CAI_AUTO_");
    return p;
}

std::string Narrow(std::wstring_view text) {
    return plat::WideToAnsi(std::wstring(text));
}

double Degrees(double radians) {
    return radians * kDegreesPerRadian;
}

// Both coordinates have to be known and finite before they are converted to degrees and sent or
// compared.
bool HasPosition(double lat, double lon) {
    return IsKnown(lat) && IsKnown(lon) && std::isfinite(lat) && std::isfinite(lon);
}

// The zmp file's style number (the SeeYou numbers the waypoint texts carry, which the
// recorder's flags are chosen by) of a waypoint style as the container keeps it.
int FileStyle(std::int32_t style) {
    switch (style) {
    case kWpStyleWaypoint:
        return 1;
    case kWpStyleGrassAirfield:
        return 2;
    case kWpStyleOutlanding:
        return 3;
    case kWpStyleGliderSite:
        return 4;
    case kWpStyleSolidAirfield:
        return 5;
    case kWpStyleMountainPass:
        return 6;
    case kWpStyleMountainTop:
        return 7;
    default:
        // Styles 8 to 17 have the same number on both sides, so 12 stays 12; a value outside that
        // range which no case above names becomes 0.
        return style >= 8 && style <= 17 ? style : 0;
    }
}

// The zmp text into the containers; false when it cannot be loaded.
bool LoadZmp(std::string_view text, CWpContainer& waypoints) {
    // The loader takes its length as an int, so a longer text is refused here instead of being cut
    // by the cast below.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    int error = 0;
    return waypoints.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error);
}

// The image's log start (its first fix), for the made file name.
CCamDateTime LogStart(std::span<const std::uint8_t> log) {
    // Records that do not parse as a fix are passed over. A log without one gives a
    // default-constructed time, which then goes into the file name.
    for (const CNibbleRecord& record : SplitNibbleRecords(log, kMaxLogRecordNibbles)) {
        CCamLogRecord fix;
        if (ParseLogRecord(record.nibbles, fix)) {
            return fix.time;
        }
    }
    return {};
}

// Writes bytes through a temporary file and a rename: 0, kFileCreate or kFileWrite.
int WriteWhole(const fs::path& path, std::span<const std::uint8_t> bytes) {
    plat::AtomicFile file;
    if (!file.Open(path)) {
        return drv::kFileCreate;
    }
    // A commit that fails counts as a failed write too, so kOk means that the bytes stand under
    // the final name.
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        return drv::kFileWrite;
    }
    return drv::kOk;
}

} // namespace

CCamNavApp::CCamNavApp() : CCamNavApp(std::make_unique<drv::CSerialDriverPort>()) {}

CCamNavApp::CCamNavApp(std::unique_ptr<drv::CDriverPort> port)
    : drv::CDriverApp(CamNavProfile()), m_session(std::move(port)) {
    // Block transfers report through this callback, and the host's answer travels back the same
    // way, which is how a cancel reaches ReadData. The lambda holds this object's address; that
    // stays good because the session is a member and does not outlive it.
    m_session.SetProgress([this](int value, int code) { return ReportProgress(value, code); });
}

CCamNavApp::~CCamNavApp() {
    // Closes the port while the session member still exists.
    CloseDevice();
}

int CCamNavApp::GetCaps(int id) {
    return kCaps.Answer(id);
}

std::string CCamNavApp::StringCaps() {
    return drv::StringCapsText(drv::kRecorderNameChars, "name,code,lat,lon,elev,style,rwdir,freq");
}

std::string CCamNavApp::EraseQuestion(int logs) {
    // The fixed text has 77 characters and an int adds at most 11, so the buffer also has room for
    // the terminator.
    char text[128];
    std::snprintf(text, sizeof text,
                  "Changing GPS-NAV configuration will erase %d logs stored in recorder, Continue?",
                  logs);
    return text;
}

bool CCamNavApp::Ask(const std::string& text) const {
    return m_question != nullptr && m_question(text.c_str()) == drv::kAnswerYes;
}

int CCamNavApp::ReportProgress(int value, int code) {
    return CallProgress(value, code);
}

void CCamNavApp::CloseDevice() {
    m_session.Close();
}

int CCamNavApp::Connect(const std::wstring& port, int baud, int /*timeoutMs*/) {
    // The host's timeout is not used: the session opens the port with its own read timeout.
    return m_session.Connect(port, baud);
}

bool CCamNavApp::SearchCancelled(int attemptResult) const {
    // An attempt that failed for another reason, such as a short answer, does not count as a
    // cancel.
    return attemptResult == drv::kCancelled;
}

int CCamNavApp::Info(std::string& text) {
    // Whatever went wrong in the read, the caller gets kNotConnected; the session's own code is
    // not passed on.
    if (m_session.ReadConfiguration() != drv::kOk) {
        return drv::kNotConnected;
    }
    text = "dev=GPS-NAV\r\nsn=" + GpsNavSerialText(m_session.Configuration().serial) + "\r\n";
    return drv::kOk;
}

int CCamNavApp::FlightList(std::string& text) {
    ReportProgress(0, drv::kOpFlightList);
    m_session.SetProgressCode(drv::kOpFlightDownload);
    // The configuration is read before the directory because the list text needs its serial number
    // and pilot name. On a failure here or below, text keeps what the caller had in it.
    int result = m_session.ReadConfiguration();
    if (result != drv::kOk) {
        return result;
    }
    const CGpsNavConfig config = m_session.Configuration();
    std::vector<std::uint8_t> directory;
    result = m_session.ReadLogDirectory(directory);
    if (result != drv::kOk) {
        return result;
    }
    text = GpsNavFlightListText(ParseLogDirectory(directory), GpsNavSerialText(config.serial),
                                TrimBlanks(config.pilot));
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

// Checks the request, downloads the image, converts it and then saves. Neither flight file is
// written until both the transfer and the conversion have succeeded.
int CCamNavApp::ReadFlight(std::string_view request, std::string& text) {
    text.clear();
    ReportProgress(0, drv::kOpFlightDownload);
    const CNameValueList keys(plat::AnsiToWide(request));
    const std::wstring file = keys.GetValue(L"file");
    // Without a file name there is nowhere to save to: the request ends as a success and the
    // recorder is not contacted.
    if (file.empty()) {
        return drv::kOk;
    }
    // Only the recorder's logs: the numbers above them name its directory and tables.
    const std::optional<int> flid = drv::WholeNumber<int>(keys.GetValue(L"flid"));
    if (!flid || *flid < 1 || *flid > CGpsNavSession::kMaxLogNumber) {
        return drv::kBadFlightId;
    }
    // A folder that cannot take the files is found out before the transfer, not after it.
    const fs::path requested(Narrow(file));
    // A bare file name has no parent folder to test and passes this check; SaveFlight then takes
    // that name as it stands for the IGC file.
    if (requested.has_parent_path() && plat::FolderWriteError(requested.parent_path()) != 0) {
        return drv::kFileCreate;
    }
    m_session.SetProgressCode(drv::kOpFlightDownload);
    // The result can be ignored, since DownloadImage starts with a break of its own and checks
    // that one.
    m_session.Break(1);
    std::vector<std::uint8_t> image;
    CGpsNavImageLayout layout;
    std::string serialText;
    int result = DownloadImage(*flid, image, layout, serialText);
    if (result != drv::kOk) {
        return result;
    }
    std::string igc;
    if (!CamLogToIgc(image, layout, serialText, igc)) {
        return drv::kIgcCreate;
    }
    // The search is limited to the log's bytes, so that bytes of the records and tables stored
    // with it cannot be taken for a fix.
    const CCamDateTime start =
        LogStart(std::span(image).subspan(kImageLogOffset, layout.logLength));
    result = SaveFlight(requested, start, serialText, igc, image);
    if (result == drv::kOk) {
        ReportProgress(0, drv::kProgressEnd);
    }
    return result;
}

// Works in three stages: the configuration and the database information give the sizes, a block
// transfer brings the log, and then come the single records and the waypoint table. The header is
// written last. The caller may use image and layout after kOk; a failure can leave them half
// filled.
int CCamNavApp::DownloadImage(int flid, std::vector<std::uint8_t>& image,
                              CGpsNavImageLayout& layout, std::string& serialText) {
    CGpsNavSession& s = m_session;
    int result = s.Break(5);
    if (result == drv::kOk) {
        result = s.ReadConfiguration();
    }
    std::vector<std::uint8_t> dbInfo;
    if (result == drv::kOk) {
        result = s.SingleLetterRead('c', dbInfo);
    }
    CGpsNavDbInfo info;
    if (result == drv::kOk && !ParseDatabaseInfo(dbInfo, info)) {
        result = drv::kShortAnswer;
    }
    if (result != drv::kOk) {
        return result;
    }
    serialText = GpsNavSerialText(s.Configuration().serial);
    layout = {};
    // Negative numbers are raised to 0 before the cast. A count of -1 would otherwise turn into
    // 4294967295 and distort the size computed from it.
    layout.waypointCount = static_cast<std::uint32_t>(std::max(info.count, 0));
    layout.recordLength = static_cast<std::uint32_t>(std::max(info.recordLength, 0));
    layout.firstOffset = static_cast<std::uint32_t>(std::max(info.firstOffset, 0));

    // The result has three cases: below 0 is an error, 0 means that the recorder refused the
    // number, and 1 means that block mode is on and the port runs at the block speed.
    result = s.EnterBlockMode(flid);
    if (result < 0) {
        return result;
    }
    if (result == 0) {
        s.EndBlockMode();
        return drv::kBadFlightId;
    }
    std::uint32_t length = 0;
    result = s.QueryLength(length);
    // A log of length 0 is answered like an unknown flight. Block mode is on at this point, so
    // both ways out have to end it.
    if (result != drv::kOk || length == 0) {
        s.EndBlockMode();
        return result != drv::kOk ? result : drv::kBadFlightId;
    }
    layout.logLength = length;
    // Everything the image will hold must fit its buffer before anything is read.
    if (layout.ImageSize() > kImageCapacity) {
        s.EndBlockMode();
        return drv::kNoMemory;
    }
    // The zeros matter: a record that arrives shorter than its place leaves them behind its last
    // byte.
    image.assign(static_cast<std::size_t>(layout.ImageSize()), 0);
    // The scale makes the log's progress run up to 30, so with half of the bytes read the host is
    // told 15.
    result =
        s.ReadData(std::span(image).subspan(kImageLogOffset, length), 30, drv::kOpFlightDownload);
    // Comes before the result is looked at, so that the port returns to the text speed after a
    // failed or cancelled transfer as well.
    s.EndBlockMode();
    if (result != drv::kOk) {
        return result;
    }

    result = s.Break(1);
    if (result == drv::kOk) {
        result = s.UploadMode();
    }
    // Copies no more than the place holds and no more than arrived: a long payload cannot run into
    // the next part, and a short one is not read past its end.
    const auto put = [&image](std::uint64_t offset, const std::vector<std::uint8_t>& bytes,
                              std::size_t size) {
        std::copy_n(bytes.begin(), std::min(size, bytes.size()),
                    image.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    std::vector<std::uint8_t> payload;
    // Each read runs only while result is still kOk, and the assignment inside the condition
    // records its outcome. The first failure therefore skips the remaining reads and is returned
    // by the check after the table.
    if (result == drv::kOk && (result = s.SingleLetterRead('x', payload)) == drv::kOk) {
        put(layout.ConfigOffset(), payload, kConfigRecordSize);
    }
    if (result == drv::kOk && (result = s.SingleLetterRead('d', payload)) == drv::kOk) {
        put(layout.DeclarationOffset(), payload, kDeclarationSize);
    }
    if (result == drv::kOk && (result = s.ReadRecorderData(payload)) == drv::kOk) {
        put(kImageRecorderDataOffset, payload, kImageRecorderDataSize);
    }
    if (result == drv::kOk && (result = s.SingleLetterRead('w', payload)) == drv::kOk) {
        put(layout.VersionOffset(), payload, kVersionRecordSize);
    }
    std::vector<std::uint8_t> database;
    if (result == drv::kOk) {
        // Whatever the table's length, only the room left in the image is read.
        result = s.ReadBlocks(CGpsNavSession::kWaypointTable, database,
                              kImageCapacity - static_cast<std::size_t>(layout.DatabaseOffset()));
    }
    if (result != drv::kOk) {
        return result;
    }
    s.Break(1);
    // The image holds what arrived: a database shorter than announced keeps only the records
    // that came whole, so that the image never claims bytes it does not have.
    if (database.size() < layout.DatabaseSize()) {
        // With a first offset of 100 and records of 40 bytes, 250 bytes received give (250 - 100)
        // / 40 = 3 records; the 30 bytes left over are not counted. The tests in front rule out a
        // division by zero and a difference that wraps below zero.
        layout.waypointCount =
            layout.recordLength == 0 || database.size() < layout.firstOffset
                ? 0
                : static_cast<std::uint32_t>((database.size() - layout.firstOffset) /
                                             layout.recordLength);
        // ImageSize follows the waypoint count just corrected, so the resize has to come after it.
        image.resize(static_cast<std::size_t>(layout.ImageSize()));
    }
    std::copy_n(database.begin(), std::min<std::size_t>(database.size(), layout.DatabaseSize()),
                image.begin() + static_cast<std::ptrdiff_t>(layout.DatabaseOffset()));
    // Made last because the header describes the layout, whose waypoint count may just have
    // changed. It is cut at kImageRecorderDataOffset so that it cannot overwrite the recorder
    // data.
    const std::string header = ImageHeaderText(serialText, layout);
    std::copy_n(header.begin(), std::min<std::size_t>(header.size(), kImageRecorderDataOffset),
                image.begin());
    return drv::kOk;
}

int CCamNavApp::SaveFlight(const fs::path& requested, const CCamDateTime& start,
                           const std::string& serialText, const std::string& igc,
                           std::span<const std::uint8_t> image) {
    // The IGC file gets a name made from the log in the folder of the requested file; the raw
    // image goes beside it under the requested name with ".cai".
    const fs::path folder = requested.parent_path();
    fs::path igcPath;
    if (folder.empty()) {
        igcPath = requested.filename();
    } else {
        // Takes the first made name that is not in the folder yet: number 2 is tried when the file
        // for number 1 exists. With the error_code form a failed lookup does not throw but reads
        // as "does not exist", which ends the search.
        for (int n = 1; n <= kMadeNames; ++n) {
            igcPath = folder / GpsNavDownloadFileName(start, serialText, n);
            std::error_code error;
            if (!fs::exists(igcPath, error)) {
                break;
            }
        }
    }
    // A request for "out/flight.igc" puts the image into "out/flight.cai". A request without a
    // folder, or one that names just a folder, gets the made name with number 1 instead.
    fs::path caiPath = folder.empty() || !requested.has_filename()
                           ? igcPath.parent_path() / GpsNavDownloadFileName(start, serialText, 1)
                           : requested;
    caiPath.replace_extension(".cai");

    // Nothing stays under the IGC file's name unless both files were written.
    drv::DestinationCheck check(igcPath);
    if (!check.Ok()) {
        return drv::kFileCreate;
    }
    int result = WriteWhole(
        igcPath, std::span(reinterpret_cast<const std::uint8_t*>(igc.data()), igc.size()));
    if (result == drv::kOk) {
        result = WriteWhole(caiPath, image);
    }
    if (result != drv::kOk) {
        return result;
    }
    // Reached after both writes succeeded; the earlier returns leave without it, and the check
    // then treats the IGC file as not to be kept.
    check.Keep();
    return drv::kOk;
}

// Reads the waypoints by block transfer and the task table by a single-letter read, and builds the
// text twice, once after each of them.
int CCamNavApp::ReadWaypoints(std::string& text) {
    text.clear();
    ReportProgress(0, drv::kOpReadWaypoints);
    m_session.SetProgressCode(drv::kOpReadWaypoints);
    CGpsNavSession& s = m_session;
    s.Break(1);
    int result = s.ReadWaypointList();
    s.EndBlockMode();
    if (result != drv::kOk) {
        return result;
    }
    const TaskTable none{};
    // Built before the task table is requested, so that a failure there still leaves the host the
    // waypoints, without tasks.
    text = WaypointsReadText(s.WaypointList().waypoints, none);
    std::vector<std::uint8_t> payload;
    result = s.UploadMode();
    if (result == drv::kOk) {
        result = s.SingleLetterRead('t', payload);
    }
    // Sent whether or not the read worked, so that the recorder does not stay in upload mode.
    s.Break(1);
    TaskTable tasks{};
    if (result == drv::kOk && !ParseTaskTable(payload, tasks)) {
        result = drv::kShortAnswer;
    }
    if (result != drv::kOk) {
        return result;
    }
    text = WaypointsReadText(s.WaypointList().waypoints, tasks);
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

int CCamNavApp::WriteWaypoints(std::string_view text) {
    ReportProgress(0, drv::kOpWriteWaypoints);
    const int result = UploadWaypoints(text);
    // What the recorder holds now is not what was read before.
    m_session.ForgetWaypointList();
    if (result == drv::kOk) {
        ReportProgress(0, drv::kProgressEnd);
    }
    return result;
}

// Parses the whole text before the recorder is touched, so a text that does not load changes
// nothing there. After that come the clear command, the database name, the waypoints one by one
// and finally the tasks. A failure after the clear leaves the recorder with what had arrived.
int CCamNavApp::UploadWaypoints(std::string_view text) {
    CWpContainer waypoints(L"LclWpts");
    CRteContainer routes(L"LlcRtes");
    // The containers are tied to each other before loading, so that the tasks in the text end up
    // in routes and their points can be matched with the loaded waypoints.
    waypoints.SetRteContainer(&routes);
    routes.SetWpContainer(&waypoints);
    if (!LoadZmp(text, waypoints)) {
        return drv::kFileCreate;
    }
    // The recorder's list: the first 256 waypoints with a position, numbered from 1.
    std::vector<const CWp*> sources;
    std::vector<CGpsNavWaypoint> list;
    for (int i = 0; i < waypoints.GetCount() && list.size() < kMaxRecorderWaypoints; ++i) {
        const CWp* wp = waypoints.At(i);
        if (wp == nullptr || !HasPosition(wp->lat, wp->lon)) {
            continue;
        }
        const int number = static_cast<int>(list.size()) + 1;
        // Positions go out in degrees, and an unknown elevation is sent as 0.
        list.push_back(MakeUploadWaypoint(
            number, Narrow(wp->name.View()), Narrow(wp->desc.View()), Degrees(wp->lat),
            Degrees(wp->lon), IsKnown(wp->elev) ? wp->elev : 0.0, FileStyle(wp->style)));
        // Keeps sources[i] in step with list[i], which carries number i + 1. A skipped waypoint
        // takes no number: if the first has no position, the second becomes number 1.
        sources.push_back(wp);
    }

    CGpsNavSession& s = m_session;
    // The recorder's list goes first, whole.
    int result = s.Break(4);
    if (result != drv::kOk) {
        return result;
    }
    static constexpr char kClear[] = "cle poi\r";
    // Written straight to the port because no answer is awaited; the size leaves out the
    // terminating zero. Unread bytes do no harm, since the next exchange clears the port first.
    result = s.Port().Write(reinterpret_cast<const std::uint8_t*>(kClear), sizeof kClear - 1);
    if (result != drv::kOk) {
        return drv::kWriteFailed;
    }
    plat::SleepMs(kClearWaitMs);
    result = s.Break(1);
    if (result == drv::kOk) {
        result = s.DownloadMode();
    }
    if (result == drv::kOk) {
        result = s.TextCommand(DatabaseNameCommand(kUploadDatabaseName));
    }
    if (result != drv::kOk) {
        return result;
    }
    result = s.DownloadMode();
    if (result != drv::kOk) {
        // Leaves the recorder talking NMEA again.
        std::vector<std::uint8_t> answer;
        s.Exchange("bau 6\r\n", answer, kBaudAnswer);
        s.Port().SetBaud(CGpsNavSession::kTextBaud);
        return result;
    }
    const auto count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        // TextCommand retries by itself, so an error here means that its tries are used up and the
        // rest of the list is not sent.
        result = s.TextCommand(WaypointUploadCommand(list[static_cast<std::size_t>(i)]));
        if (result != drv::kOk) {
            break;
        }
        // Inside the loop count is at least 1, so the division is defined; the third of 12
        // waypoints reports 25. A cancel takes effect between two waypoints, and those already
        // sent stay in the recorder.
        if (ReportProgress((i + 1) * 100 / count, drv::kOpWriteWaypoints) == drv::kCancelled) {
            result = drv::kCancelled;
            break;
        }
    }
    s.Break(1);
    if (result != drv::kOk || routes.GetCount() == 0) {
        return result;
    }

    // The tasks: every point between takeoff and landing must be one of the waypoints sent.
    TaskTable table{};
    const int routeCount = std::min(routes.GetCount(), kMaxRoutes);
    for (int j = 0; j < routeCount; ++j) {
        const CRte* route = routes.At(j);
        // An empty entry is passed over without moving the later ones up: route j goes to row j in
        // the recorder.
        if (route == nullptr) {
            continue;
        }
        auto& row = table[static_cast<std::size_t>(j)];
        int column = 0;
        // Starts at the second point and stops before the last one, so a route of 5 points gives p
        // = 1, 2 and 3. Columns that are not filled keep the 0 from the table's initialisation.
        for (int p = 1; p + 1 < route->GetCount() && column < kTaskPointsPerRow; ++p) {
            const CWp* point = route->GetPoint(p);
            // Compares addresses, not names or positions: the point must be the very object that
            // was put into sources. A waypoint left out of the upload is therefore not found, and
            // the tasks stop here.
            const auto found = std::find(sources.begin(), sources.end(), point);
            if (point == nullptr || found == sources.end()) {
                return drv::kLink19;
            }
            row[static_cast<std::size_t>(column++)] =
                static_cast<std::uint8_t>(found - sources.begin() + 1);
        }
        result = s.DownloadMode();
        if (result == drv::kOk) {
            result = s.TextCommand(TaskCommand(j, std::span(row).first(kTaskPointsPerRow)));
        }
        s.Break(1);
        if (result != drv::kOk) {
            return result;
        }
        // The task is read back at once, so that a row which was acknowledged but stored
        // differently is noticed before the next one is sent.
        std::vector<std::uint8_t> payload;
        result = s.UploadMode();
        if (result == drv::kOk) {
            result = s.SingleLetterRead('t', payload);
        }
        s.Break(1);
        if (result != drv::kOk) {
            return result;
        }
        TaskTable readBack{};
        // The answer covers the whole table, but just row j is compared, because the rows after it
        // have not been sent yet.
        if (!ParseTaskTable(payload, readBack) ||
            !std::equal(row.begin(), row.begin() + kTaskPointsPerRow,
                        readBack[static_cast<std::size_t>(j)].begin())) {
            return drv::kLink19;
        }
    }
    return drv::kOk;
}

int CCamNavApp::ReadDeclaration(std::string& text) {
    text.clear();
    CGpsNavSession& s = m_session;
    int result = s.ReadConfiguration();
    if (result != drv::kOk) {
        return result;
    }
    const CGpsNavConfig config = s.Configuration();
    const CGpsNavDeclaration empty{};
    const std::vector<CGpsNavWaypoint> noList;
    // Prepared with an empty declaration, so that the host still gets the configuration's part
    // when a later read fails.
    text = DeclarationReadText(config, empty, noList);

    std::vector<std::uint8_t> payload;
    // These rounds come on top of the session's own retries, and each one enters upload mode
    // afresh.
    for (int i = 0; i < 3; ++i) {
        result = s.UploadMode();
        if (result == drv::kOk) {
            result = s.SingleLetterRead('d', payload);
        }
        if (result == drv::kOk) {
            break;
        }
    }
    s.Break(1);
    CGpsNavDeclaration decl;
    if (result == drv::kOk && !ParseDeclaration(payload, decl)) {
        result = drv::kShortAnswer;
    }
    if (result != drv::kOk) {
        return result;
    }
    // The waypoint list costs a block transfer, so it is read just when the declaration uses
    // points and no list is held from before.
    if (!decl.UsedPoints().empty() && !s.HasWaypointList()) {
        s.SetProgressCode(drv::kOpReadWaypoints);
        result = s.ReadWaypointList();
        s.EndBlockMode();
        if (result != drv::kOk) {
            return result;
        }
    }
    text = DeclarationReadText(config, decl,
                               s.HasWaypointList() ? s.WaypointList().waypoints : noList);
    ReportProgress(0, drv::kProgressEnd);
    return drv::kOk;
}

// Works in two parts: first the pilot, glider and competition id in the recorder's configuration,
// if they differ, then the task row and the command that declares it. A text without task points
// ends after the first part.
int CCamNavApp::WriteDeclaration(std::string_view text) {
    CGpsNavSession& s = m_session;
    CTask task(L"Task");
    CDeclaration record;
    task.ReadIgcDeclaration(plat::AnsiToWide(std::string(text)), &record);

    int result = s.ReadConfiguration();
    if (result != drv::kOk) {
        s.EndBlockMode();
        return result;
    }
    ReportProgress(25, drv::kOpWriteDeclaration);
    CGpsNavConfig config = s.Configuration();
    const std::string pilot = Narrow(record.plt);
    const std::string glider = Narrow(record.gty);
    const std::string competitionId = Narrow(record.cid);
    // The comparison spares the logs: when nothing differs, no configuration is sent and nothing
    // is asked.
    if (IdentityDiffers(config, pilot, glider, competitionId)) {
        // The recorder erases its logs when its identity changes: the user decides.
        std::vector<std::uint8_t> directory;
        result = s.ReadLogDirectory(directory);
        if (result != drv::kOk) {
            return result;
        }
        const auto logs = static_cast<int>(ParseLogDirectory(directory).size());
        // An empty directory needs no question, since there is nothing to lose. A refusal returns
        // before anything has been changed in the recorder.
        if (logs > 0 && !Ask(EraseQuestion(logs))) {
            return drv::kCancelled;
        }
        // Changes a local copy; the session's configuration stays as it was read until
        // ReadConfiguration runs again.
        ApplyIdentity(config, pilot, glider, competitionId);
        result = s.Break(4);
        if (result == drv::kOk) {
            result = s.DownloadMode();
        }
        if (result == drv::kOk) {
            result = s.TextCommand(PackConfigurationCommand(config), kConfigurationPauseMs);
        }
        s.EndBlockMode();
    }
    ReportProgress(50, drv::kOpWriteDeclaration);
    // A configuration that could not be written stops the task as well, so the old identity is not
    // combined with a new declaration.
    if (result != drv::kOk || task.GetCount() == 0) {
        ReportProgress(0, drv::kProgressEnd);
        return result;
    }

    // A list read earlier on this connection is reused; an upload of waypoints or a new connection
    // drops it.
    if (!s.HasWaypointList()) {
        s.SetProgressCode(drv::kOpReadWaypoints);
        result = s.ReadWaypointList();
        s.EndBlockMode();
        if (result != drv::kOk) {
            return result;
        }
    }
    const std::vector<CGpsNavWaypoint>& list = s.WaypointList().waypoints;
    if (list.empty()) {
        return drv::kLink19;
    }
    std::array<std::uint8_t, kTaskPointsPerRow> row{};
    int entered = 0;
    for (int i = 0; i < task.GetCount() && entered < kMaxDeclaredPoints; ++i) {
        const CTaskPoint* point = task.GetPoint(i);
        // A point with neither position nor name is skipped. One that has a name but no position
        // gets number -1 below, which refuses the whole declaration.
        if (point == nullptr || (!HasPosition(point->lat, point->lon) && point->name.empty())) {
            continue;
        }
        const int number = HasPosition(point->lat, point->lon)
                               ? FindDeclarationWaypoint(list, Narrow(point->name),
                                                         Degrees(point->lat), Degrees(point->lon))
                               : -1;
        // The number has to fit the single byte it takes in the row: 255 passes, 256 does not.
        // Nothing of the task has been sent yet at this point.
        if (number < 0 || number > 255) {
            return drv::kLink19;
        }
        if (entered < kTaskPointsPerRow) {
            row[static_cast<std::size_t>(entered)] = static_cast<std::uint8_t>(number);
        }
        ++entered;
    }
    ReportProgress(75, drv::kOpWriteDeclaration);
    // With at least one point the task replaces row 0. If the points were all skipped, the last
    // row is filled with zeros and declared instead, which leaves row 0 alone.
    const int taskRow = entered > 0 ? 0 : kTaskRows - 1;
    if (entered == 0) {
        row.fill(0);
    }
    result = s.DownloadMode();
    if (result == drv::kOk) {
        result = s.TextCommand(TaskCommand(taskRow, row));
    }
    s.Break(1);
    // The declaration command names a row and not its points, so it is sent after that row has
    // been accepted.
    if (result == drv::kOk) {
        result = s.TextCommand(DeclarationCommand(taskRow));
    }
    ReportProgress(100, drv::kOpWriteDeclaration);
    ReportProgress(0, drv::kProgressEnd);
    return result;
}

} // namespace camnav

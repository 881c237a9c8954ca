/*
 * Carries out the driver operations by running blocking engine commands through m_handle and
 * converting between the engine's record arrays and the host's flight, waypoint and task lists. A
 * read runs its command first and then converts what the engine holds; a write fills the engine's
 * send array first and then runs the command. Tracks are fetched once and kept until the next
 * Open, so that listing flights and reading one of them work on the same array. Plain queries go
 * through Existing(), which never starts the worker, while opening and writing go through
 * Engine(), which creates it when needed.
 */
#include "gpsrlink/device/GarminDevice.h"

#include "core/types/Unknown.h"
#include "drivers/common/DriverApp.h"
#include "gpsrlink/base/DriverConfig.h"
#include "gpsrlink/engine/GarminProtocol.h"
#include "gpsrlink/flights/FlightList.h"
#include "gpsrlink/flights/IgcWriter.h"
#include "gpsrlink/records/GarminRecords.h"
#include "gpsrlink/texts/ZmpTaskList.h"
#include "gpsrlink/texts/ZmpUserData.h"
#include "gpsrlink/texts/ZmpWaypointList.h"
#include "platform/os/CodePage.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace gpsr {

namespace {

constexpr wchar_t kDeviceSection[] = L"Device";
constexpr wchar_t kTracksSection[] = L"Tracks";
// GetBaudList shows this as "9600bps"; Open takes the number back out of such a text with
// LeadingNumber.
constexpr int kBaud = 9600;
// A route point is the container's waypoint of the same name only when it lies this close.
constexpr double kSamePlaceMetres = 100.0;

std::wstring Wide(const std::string& text) {
    return plat::AnsiToWide(text);
}

std::string Narrow(const std::wstring& text) {
    return plat::WideToAnsi(text);
}

// A time that dates a track point: known and not the receivers' "no time" zero.
bool IsDated(double time) {
    // Times count in days, so the tolerance of 0.000001 is about 0.09 seconds around zero. The
    // finite check keeps NaN and infinity out of the day arithmetic in ReadFlightList.
    return IsKnown(time) && std::isfinite(time) && std::fabs(time) >= 0.000001;
}

// The counterpart of ToGarmin: spare1, spare2 and spareText travel in the runway and frequency
// columns, and both functions must keep the same pairing or a waypoint changes on its way back to
// the receiver.
CZmpWaypoint FromGarmin(const CGarminWaypoint& g) {
    CZmpWaypoint w;
    w.name = Wide(g.identifier);
    w.country = Wide(g.country);
    w.code = Wide(g.code);
    w.desc = Wide(g.comment);
    w.style = g.style;
    w.lat = g.lat;
    w.lon = g.lon;
    w.elev = g.altitude;
    w.rwdir = g.spare1;
    w.rwlen = g.spare2;
    w.freq = Wide(g.spareText);
    // The receiver's own record goes along as text, for ToGarmin to attach again. A waypoint
    // without raw bytes keeps an empty userdata, which ToGarmin skips.
    if (!g.raw.empty()) {
        w.userdata = CZmpUserData::Format(g.dataType, g.raw.data(), g.raw.size());
    }
    return w;
}

// The record sent for a waypoint; `fallbackName` names a waypoint that has none. A userdata
// column that does not hold a record the receiver could take is ignored: the record is built
// from the fields instead.
CGarminWaypoint ToGarmin(const CZmpWaypoint& w, const std::wstring& fallbackName) {
    CGarminWaypoint g;
    g.identifier = Narrow(w.name.empty() ? fallbackName : w.name);
    g.country = Narrow(w.country);
    g.code = Narrow(w.code);
    g.comment = Narrow(w.desc);
    g.style = w.style;
    g.lat = w.lat;
    g.lon = w.lon;
    g.altitude = w.elev;
    g.spare1 = w.rwdir;
    g.spare2 = w.rwlen;
    g.spareText = Narrow(w.freq);
    // The fields are filled before this step, so they stand as they are when the column is empty
    // or Parse refuses it.
    CZmpUserData userData;
    if (!w.userdata.empty() && CZmpUserData::Parse(w.userdata, userData)) {
        g.SetRaw(userData.type, userData.bytes);
    }
    return g;
}

// Formats one or two numbers; a format with a single %d ignores b. The longest result, "RT%dPNT%d"
// with two 11-character numbers, takes 27 characters and fits the buffer with room to spare. The
// arguments 2 and 3 give "RT2PNT3".
std::wstring Numbered(const wchar_t* format, int a, int b = 0) {
    wchar_t text[64];
    std::swprintf(text, sizeof text / sizeof text[0], format, a, b);
    return text;
}

} // namespace

CGarminDevice::CGarminDevice() = default;

CGarminDevice::~CGarminDevice() = default;

// The two numbers pass their present value as the default, so an absent entry leaves them alone.
// The flags name their defaults as literals, which must agree with the initial values in the
// header; any value other than 0 counts as true.
void CGarminDevice::LoadSettings(CDriverConfig& config) {
    // The registry is the user's to edit: a size or a gap below 0 keeps the default.
    const int bufSize = config.GetInt(kDeviceSection, L"USBBufSize", usbBufSize);
    usbBufSize = bufSize >= 0 ? bufSize : usbBufSize;
    showWaypointNames = config.GetInt(kDeviceSection, L"ShowWaypointNames", 1) != 0;
    showUploadedTracks = config.GetInt(kTracksSection, L"ShowUploadedTracks", 0) != 0;
    garminTrackSplit = config.GetInt(kTracksSection, L"GarminTrackSplit", 0) != 0;
    const int splitSecs = config.GetInt(kTracksSection, L"TrackSplitSecs", trackSplitSecs);
    trackSplitSecs = splitSecs >= 0 ? splitSecs : trackSplitSecs;
}

// Flags are stored as 1 or 0, which LoadSettings turns back with its test against 0.
void CGarminDevice::SaveSettings(CDriverConfig& config) const {
    config.WriteInt(kDeviceSection, L"USBBufSize", usbBufSize);
    config.WriteInt(kDeviceSection, L"ShowWaypointNames", showWaypointNames ? 1 : 0);
    config.WriteInt(kTracksSection, L"ShowUploadedTracks", showUploadedTracks ? 1 : 0);
    config.WriteInt(kTracksSection, L"GarminTrackSplit", garminTrackSplit ? 1 : 0);
    config.WriteInt(kTracksSection, L"TrackSplitSecs", trackSplitSecs);
}

// CGpsrLinkApp::Search hands this name to ExpandPortList to get the ports it tries.
std::vector<std::wstring> CGarminDevice::GetPortNames() const {
    return {L"COMx"};
}

std::wstring CGarminDevice::GetName() const {
    return L"Garmin";
}

std::vector<std::wstring> CGarminDevice::GetBaudList() const {
    return {Numbered(L"%dbps", kBaud)};
}

std::wstring CGarminDevice::GetAllowedChars() const {
    return L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

// Asks only an engine that already exists, so a query before the first open yields an empty text
// and starts no worker. GetStatus relies on that empty text.
std::wstring CGarminDevice::GetDeviceText() {
    const CGarminProtocol* engine = m_handle.Existing();
    return engine ? Wide(engine->ProductDescription()) : std::wstring();
}

std::wstring CGarminDevice::GetSerialNumber() {
    const CGarminProtocol* engine = m_handle.Existing();
    return engine ? Wide(engine->UnitIdText()) : std::wstring();
}

// A 0 answers a known id; an id outside these four cases gets kFailed.
int CGarminDevice::GetCaps(int id) const {
    switch (id) {
    case drv::kCapOperation2:
    case drv::kCapDeclaration:
    case drv::kCapWaypointsWithTasks:
        return 0;
    case drv::kCapHostFlag:
        return 1;
    default:
        return drv::kFailed;
    }
}

// Judged by the product text the engine holds; no command is run through m_handle for it.
int CGarminDevice::GetStatus() {
    return GetDeviceText().empty() ? drv::kNotConnected : drv::kOk;
}

// The base keeps the callback for an engine created later, which receives it in Open; an engine
// that already exists must be told here.
void CGarminDevice::SetProgress(drv::ProgressCallback callback) {
    CDriverDevice::SetProgress(callback);
    if (CGarminProtocol* engine = m_handle.Existing()) {
        engine->SetCallback(callback);
    }
}

// Builds the engine's port text. A name containing "USB" becomes just "USB" and the baud is
// dropped; "COM3" with "9600bps" becomes "COM3:9600". A colon is added only when the name has
// none, so "COM3:" gives the same result.
int CGarminDevice::Open(const std::wstring& port, const std::wstring& baud) {
    // Cleared before the attempt, so tracks of the previous session are not offered as those of
    // the new one, even when this open fails.
    m_tracksLoaded = false;
    std::wstring text;
    if (port.find(L"USB") != std::wstring::npos) {
        text = L"USB";
    } else {
        text = port;
        if (text.find(L':') == std::wstring::npos) {
            text += L':';
        }
        text += std::to_wstring(drv::LeadingNumber(baud));
    }
    CGarminProtocol* engine = m_handle.Engine();
    if (!engine) {
        return CGarminHandle::kNoEngine;
    }
    // Handed over at each open, so a changed setting takes effect with the next one. The buffer
    // size is not among them because the handle reads it through the pointer it was given.
    engine->SetCallback(Callback());
    engine->SetShowNames(showWaypointNames);
    engine->SetReceiverSplitsTracks(garminTrackSplit);
    engine->SetSplitSeconds(trackSplitSecs);
    return m_handle.Open(text);
}

int CGarminDevice::Close() {
    return m_handle.Close();
}

void CGarminDevice::DestroyEngine() {
    m_handle.Destroy();
}

// Shared by ReadFlightList and ReadFlight. The flag is set only after a complete transfer, so a
// failed one is tried again on the next call.
int CGarminDevice::LoadTracks() {
    if (m_tracksLoaded) {
        return drv::kOk;
    }
    const int result = m_handle.ReadTracks();
    if (result != drv::kOk) {
        return result;
    }
    m_tracksLoaded = true;
    return drv::kOk;
}

int CGarminDevice::ReadFlightList(CFlightList& list) {
    const int result = LoadTracks();
    if (result != drv::kOk) {
        return result;
    }
    // The flag in LoadTracks can outlast the engine, which DestroyEngine frees without clearing
    // it, so kOk alone does not prove that an engine exists.
    CGarminProtocol* engine = m_handle.Existing();
    if (!engine) {
        return CGarminHandle::kNoEngine;
    }
    const std::wstring unitId = Wide(engine->UnitIdText());
    const CGarminTrackArray& tracks = engine->ReceivedTracks();
    int flightOfDay = 1;
    std::optional<double> lastDay;
    for (std::int32_t i = 0; i < tracks.GetSize(); ++i) {
        const CGarminTrack* track = tracks.GetAt(i);
        // Skipping empty tracks here is what makes the first and last point below valid to take.
        if (!track || track->points.IsEmpty()) {
            continue;
        }
        const CGarminTrackPoint* first = track->points.GetAt(0);
        const CGarminTrackPoint* last = track->points.GetAt(track->points.GetSize() - 1);
        // A track that cannot be dated is not a flight: its last point has no time, or (tracks
        // uploaded to the receiver carry none) its first point has none and uploaded tracks
        // are not asked for.
        if (!IsDated(last->time) || (!showUploadedTracks && !IsDated(first->time))) {
            continue;
        }
        // The whole part of a time is its day. Starts at 45000.25 and 45000.75 give flights 1 and
        // 2 of one day, and 45001.1 begins at 1 again. The comparison is with the previously
        // listed track only, and skipped tracks use up no number.
        const double day = std::floor(first->time);
        if (!lastDay || std::fabs(day - *lastDay) >= 0.001) {
            lastDay = day;
            flightOfDay = 1;
        }
        // The id is the track's index in the engine's array, not its place in the list: when track
        // 1 is skipped, the ids are "0" and "2". ReadFlight uses it as an index again.
        list.AddFlight(std::to_wstring(i),
                       MakeIgcShortName(unitId, first->lat, first->lon, first->time, flightOfDay),
                       first->time, last->time);
        ++flightOfDay;
    }
    return drv::kOk;
}

// Takes an id that ReadFlightList gave out, and loads the tracks itself when no list was read
// before. `stream` is assigned only on success.
int CGarminDevice::ReadFlight(const std::wstring& flid, std::string& stream) {
    const int result = LoadTracks();
    if (result != drv::kOk) {
        return result;
    }
    CGarminProtocol* engine = m_handle.Existing();
    if (!engine) {
        return CGarminHandle::kNoEngine;
    }
    const std::optional<int> index = drv::WholeNumber<int>(flid);
    const CGarminTrack* track = index ? engine->ReceivedTracks().GetAt(*index) : nullptr;
    // A track without points is no flight: an empty text would pass for one.
    if (!track || track->points.IsEmpty()) {
        return kBadFlightId;
    }
    CIgcWriter writer;
    writer.WriteTrack(Wide(engine->UnitIdText()), *track);
    stream = writer.GetText();
    return drv::kOk;
}

int CGarminDevice::ReadWaypoints(CZmpWaypointList& waypoints) {
    const int result = m_handle.ReadWaypoints();
    if (result != drv::kOk) {
        return result;
    }
    // Existing() can be used without a test: the handle answers kNoEngine when it has no engine,
    // so kOk means there is one.
    for (const auto& waypoint : m_handle.Existing()->ReceivedWaypoints()) {
        waypoints.Add(FromGarmin(*waypoint));
    }
    return drv::kOk;
}

int CGarminDevice::WriteWaypoints(CZmpWaypointList& waypoints) {
    CGarminProtocol* engine = m_handle.Engine();
    if (!engine) {
        return CGarminHandle::kNoEngine;
    }
    CGarminWaypointArray& send = engine->WaypointsToSend();
    // The array belongs to the engine and still holds what an earlier write put there.
    send.RemoveAll();
    for (int i = 0; i < waypoints.GetCount(); ++i) {
        // The fallback name counts positions, not unnamed waypoints: if only the third has no
        // name, it becomes "POINT3".
        send.Add(ToGarmin(*waypoints.GetAt(i), Numbered(L"POINT%d", i + 1)));
    }
    return m_handle.WriteWaypoints();
}

// Turns each received route into a task that refers to waypoints of the container. The container
// must have a task list attached; without one the call ends before any transfer.
int CGarminDevice::ReadRoutes(CZmpWaypointList& waypoints) {
    CZmpTaskList* tasks = waypoints.GetTaskList();
    if (!tasks) {
        return CGarminHandle::kNoEngine;
    }
    const int result = m_handle.ReadRoutes();
    if (result != drv::kOk) {
        return result;
    }
    for (const auto& route : m_handle.Existing()->ReceivedRoutes()) {
        CZmpTask& task = tasks->Add(Wide(route->name));
        // An empty takeoff before the points and an empty landing after them, because WriteRoutes
        // leaves out the first and last entry. A route of three points thus becomes a task of five
        // entries and goes back as three.
        task.AddPoint(nullptr);
        for (const auto& point : route->points) {
            const std::wstring name = Wide(point->identifier);
            // Name and place must both agree. A point of the same name more than 100 metres away
            // gets a waypoint of its own, under a name the container finds free.
            ZmpWaypointRef waypoint =
                waypoints.FindByNameNear(name, point->lat, point->lon, kSamePlaceMetres);
            if (!waypoint) {
                CZmpWaypoint made = FromGarmin(*point);
                made.name = waypoints.FreeName(name);
                waypoint = std::make_shared<CZmpWaypoint>(std::move(made));
                // Added at once, so that later points and routes are matched against it too.
                waypoints.Add(waypoint);
            }
            task.AddPoint(waypoint);
        }
        task.AddPoint(nullptr);
    }
    return drv::kOk;
}

int CGarminDevice::WriteRoutes(CZmpWaypointList& waypoints) {
    const CZmpTaskList* tasks = waypoints.GetTaskList();
    if (!tasks) {
        return CGarminHandle::kNoEngine;
    }
    CGarminProtocol* engine = m_handle.Engine();
    if (!engine) {
        return CGarminHandle::kNoEngine;
    }
    CGarminRouteArray& send = engine->RoutesToSend();
    send.RemoveAll();
    for (int t = 0; t < tasks->GetCount(); ++t) {
        const CZmpTask* task = tasks->GetAt(t);
        const int number = t + 1;
        CGarminRoute route;
        route.name = Narrow(task->name.empty() ? Numbered(L"ROUTE%d", number) : task->name);
        // Takeoff and landing stay on the ground.
        const int count = static_cast<int>(task->points.size());
        // Five entries send the indexes 1, 2 and 3; two or fewer send none, and the route is still
        // added, without points.
        for (int p = 1; p + 1 < count; ++p) {
            const ZmpWaypointRef& waypoint = task->points[static_cast<std::size_t>(p)].waypoint;
            if (!waypoint || !waypoint->HasPosition()) {
                continue;
            }
            // The number is the entry's place in the task with takeoff counted, so the first
            // turnpoint of route 1 falls back to "RT1PNT2". Skipped entries leave gaps in the
            // numbering.
            route.points.Add(ToGarmin(*waypoint, Numbered(L"RT%dPNT%d", number, p + 1)));
        }
        send.Add(std::move(route));
    }
    return m_handle.WriteRoutes();
}

} // namespace gpsr

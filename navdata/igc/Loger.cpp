#include "navdata/igc/Loger.h"

#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/io/WidePath.h"
#include "core/text/Base36.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/WideBytes.h"
#include "navdata/igc/LogerResume.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <numbers>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr std::int64_t kMsPerDay = 86400000;
constexpr double kDefaultInterval = 4.0 / kSecondsPerDay;
// Bytes read at a time when a continued log is fed to the digest again.
constexpr std::size_t kReadPiece = 64 * 1024;
// The most a continued log may hold beyond what its record vouches for: a line or two, or a
// security record, written after the last flush.
constexpr std::int64_t kMaxUnflushedTail = 1024;

// The notices' texts (string ids in Loger.h) and the reasons they give.
constexpr const wchar_t* kTextCreate = L"Cannot create flight log %s: %s";
constexpr const wchar_t* kTextWrite = L"Cannot write flight log %s: %s";
constexpr const wchar_t* kTextResume =
    L"Flight log %s cannot be continued: %s. A new log is begun.";
constexpr int kReasonChanged = 45593;
constexpr const wchar_t* kTextChanged = L"the file is no longer as it was written";
constexpr int kReasonNotALog = 45594;
constexpr const wchar_t* kTextNotALog = L"it is not a log of the flights folder";
constexpr int kReasonDamaged = 45595;
constexpr const wchar_t* kTextDamaged = L"the record of the open log is damaged";
constexpr int kReasonRecord = 45596;
constexpr const wchar_t* kTextRecord = L"the record for continuing it cannot be saved";
constexpr int kReasonNoFolder = 45597;
constexpr const wchar_t* kTextNoFolder = L"no flights folder is set";
constexpr int kReasonUnfinished = 45598;
constexpr const wchar_t* kTextUnfinished = L"its header was never finished";

// The system's text for an errno (UTF-8 in any locale the program runs under).
std::wstring SystemReason(int error) {
    std::wstring text;
    (void)plat::ToWide(std::generic_category().message(error != 0 ? error : EIO), "UTF-8", text);
    return text;
}

// Standard-pressure altitude: the altitude less the QNH correction; unknown stays unknown.
double StdAltitude(double altitude, double qnhCorrection) {
    return IsUnknown(altitude) ? UnknownValue : altitude - qnhCorrection;
}

// A known altitude truncated to whole metres into last; an unknown one (or one that is not a
// number of metres at all) leaves last as it was.
void TakeAltitude(double value, std::int32_t& last) {
    if (!std::isfinite(value) || value <= INT32_MIN || value >= INT32_MAX) {
        return;
    }
    const auto metres = static_cast<std::int32_t>(std::trunc(value));
    if (metres != static_cast<std::int32_t>(UnknownValue)) {
        last = metres;
    }
}

std::int32_t FitAltitude(std::int32_t metres) {
    return std::clamp(metres, CLoger::kMinAltitude, CLoger::kMaxAltitude);
}

// The folder itself, without a trailing separator, for comparing.
std::filesystem::path FolderKey(std::filesystem::path folder) {
    folder = folder.lexically_normal();
    return folder.has_filename() ? folder : folder.parent_path();
}

bool IsLogChar(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || c == L'_';
}

// The digest of the file's first `size` bytes, read from its start. False when they cannot
// all be read: error is then the errno, or 0 when the file ended before them.
bool DigestOf(plat::File& file, std::int64_t size, codec::Md5& md5, int& error) {
    md5 = codec::Md5();
    error = 0;
    if (!file.Seek(0)) {
        error = file.LastError();
        return false;
    }
    std::vector<std::uint8_t> piece(kReadPiece);
    std::int64_t total = 0;
    while (total < size) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(size - total, static_cast<std::int64_t>(piece.size())));
        const std::int64_t n = file.Read(piece.data(), want);
        if (n <= 0) {
            error = n < 0 ? file.LastError() : 0;
            return false;
        }
        md5.Update(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(n)));
        total += n;
    }
    return true;
}

// A retry of a log that failed comes at most this often (seconds of the fixes' time), however
// short the logging interval.
constexpr double kMinRetrySeconds = 1.0;

} // namespace

CLoger::CLoger(std::wstring name) : CZelBase(std::move(name)) {
    Resume();
}

CLoger::~CLoger() {
    if (m_file.IsOpen()) {
        // Unsigned: the continuation record (saved at the last record) lets the next run go on.
        (void)m_file.Sync(); // nothing to tell at exit; the next run checks the file
        m_file.Close();
    }
}

// ---- notices --------------------------------------------------------------------------------

void CLoger::Notify(int id, const wchar_t* format, std::wstring_view subject,
                    std::wstring_view reason) {
    std::wstring text = StrPrintf(LoadStr(static_cast<unsigned int>(id), format), subject, reason);
    std::lock_guard lock(m_sharedLock);
    m_notice.id = id;
    m_notice.text = std::move(text);
    ++m_notice.serial;
}

void CLoger::TellFailure(int id, const wchar_t* format, std::wstring_view subject,
                         std::wstring_view reason) {
    if (!m_failing) {
        m_failing = true;
        Notify(id, format, subject, reason);
    }
}

LogerNotice CLoger::GetNotice() const {
    std::lock_guard lock(m_sharedLock);
    return m_notice;
}

std::wstring CLoger::GetPath() const {
    std::lock_guard lock(m_sharedLock);
    return m_sharedPath;
}

void CLoger::SetOpen(bool open) {
    {
        std::lock_guard lock(m_sharedLock);
        m_sharedPath = open ? m_pathText : std::wstring();
    }
    if (CSettings* settings = GetAppSettings()) {
        settings->openLogPath = open ? m_pathText : std::wstring();
    }
    m_open.store(open, std::memory_order_release);
}

// ---- helpers -------------------------------------------------------------------------------

std::wstring CLoger::FieldText(std::wstring_view text) {
    return codec::BlankControls(text);
}

bool CLoger::IsLogFileName(std::wstring_view name) {
    if (name.size() != 12 || name.substr(8) != L".igc" || name[3] != L'X') {
        return false;
    }
    for (std::size_t i : {0, 1, 2, 4, 5, 6, 7}) {
        if (!IsLogChar(name[i])) {
            return false;
        }
    }
    return true;
}

IgcSecurityKey CLoger::SecurityKey(const CSettings* settings) {
    if (!settings) {
        return IgcSecurityKey::BuiltIn();
    }
    IgcSecurityKey key;
    key.key = settings->loger.secKey;
    key.addends = settings->loger.secAdd;
    key.mixSteps = settings->loger.secMix;
    return key.IsUsable() ? key : IgcSecurityKey::BuiltIn();
}

std::filesystem::path CLoger::ResumePath(const CSettings* settings) {
    if (!settings || settings->system.recoverFolder.empty()) {
        return {};
    }
    return WidePath(settings->system.recoverFolder) / WidePath(LogerResume::kFileName);
}

double CLoger::Interval() const {
    const CSettings* settings = GetAppSettings();
    const double interval = settings ? settings->loger.interval : kDefaultInterval;
    return std::isfinite(interval) && interval >= 0.0 ? interval : kDefaultInterval;
}

// ---- restart --------------------------------------------------------------------------------

void CLoger::RefuseResume(std::wstring_view subject, int reasonId, const wchar_t* reason) {
    Notify(kNoticeResume, kTextResume, subject,
           reasonId != 0 ? LoadStr(static_cast<unsigned int>(reasonId), reason) : reason);
    std::error_code ec;
    std::filesystem::remove(ResumePath(GetAppSettings()), ec);
    m_startWhenFlying = true;
}

void CLoger::Resume() {
    CSettings* settings = GetAppSettings();
    const std::filesystem::path recordPath = ResumePath(settings);
    std::error_code ec;
    if (recordPath.empty() ||
        !std::filesystem::exists(std::filesystem::symlink_status(recordPath, ec))) {
        return;
    }
    LogerResume record;
    if (!record.Load(recordPath)) {
        RefuseResume(settings->system.recoverFolder + std::wstring(LogerResume::kFileName),
                     kReasonDamaged, kTextDamaged);
        return;
    }
    const std::wstring& logText = record.path;
    const std::filesystem::path logPath = WidePath(logText);
    const std::size_t slash = logText.rfind(L'/');
    const std::wstring_view fileName =
        std::wstring_view(logText).substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (!IsLogFileName(fileName) ||
        FolderKey(logPath.parent_path()) != FolderKey(WidePath(settings->system.folderFlights))) {
        RefuseResume(logText, kReasonNotALog, kTextNotALog);
        return;
    }
    plat::File file;
    if (!file.Open(logPath, plat::File::Mode::ReadWriteRegular)) {
        const std::wstring reason = SystemReason(file.LastError());
        RefuseResume(logText, 0, reason.c_str());
        return;
    }
    if (record.size == 0) {
        // Begun, but the program ended before the header was written whole.
        RefuseResume(logText, kReasonUnfinished, kTextUnfinished);
        return;
    }
    // The file must be what the record vouches for: its bytes up to the record's size have
    // the record's digest. What a crash left after them (the line written after the last
    // flush, a security record being written) is cut off, so the log goes on from exactly
    // the state of the last flush; anything longer than that means another hand.
    const std::int64_t size = file.Size();
    if (size < record.size || size - record.size > kMaxUnflushedTail) {
        RefuseResume(logText, kReasonChanged, kTextChanged);
        return;
    }
    codec::Md5 md5;
    int readError = 0;
    if (!DigestOf(file, record.size, md5, readError)) {
        const std::wstring reason = SystemReason(readError != 0 ? readError : EIO);
        RefuseResume(logText, 0, reason.c_str());
        return;
    }
    if (md5.Value() != record.digest) {
        RefuseResume(logText, kReasonChanged, kTextChanged);
        return;
    }
    if ((size > record.size && !file.Truncate(record.size)) || !file.Seek(record.size)) {
        const std::wstring reason = SystemReason(file.LastError());
        RefuseResume(logText, 0, reason.c_str());
        return;
    }
    m_file = std::move(file);
    m_md5 = md5;
    m_size = record.size;
    m_path = logPath;
    m_pathText = record.path;
    m_lastBTime = 0.0;
    TakeFrom(record);
    SetOpen(true);
}

void CLoger::TakeFrom(const LogerResume& record) {
    m_lastLatitude = record.lastLatitude;
    m_lastLongitude = record.lastLongitude;
    m_lastPressAlt = record.lastPressAlt;
    m_lastGpsAlt = record.lastGpsAlt;
}

// ---- the log --------------------------------------------------------------------------------

std::wstring CLoger::MakeFileName(double time) {
    CSettings* settings = GetAppSettings();
    const double dayNumber = std::isfinite(time) ? std::trunc(time) : 0.0;
    const auto day =
        dayNumber > INT32_MIN && dayNumber < INT32_MAX ? static_cast<std::int32_t>(dayNumber) : 0;
    std::int32_t count = 1;
    std::int32_t id = 0;
    bool hasId = false;
    if (settings) {
        CSettings::LogerGroup& loger = settings->loger;
        if (day == loger.lastFlight && loger.flightCount < INT32_MAX) {
            ++loger.flightCount;
        } else if (day != loger.lastFlight) {
            loger.flightCount = 1;
        }
        loger.lastFlight = day;
        count = loger.flightCount;
        id = settings->loggerId;
        hasId = settings->hasLoggerId;
    }
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    DateToYmd(time, year, month, dayOfMonth);
    std::wstring name;
    name += Base36Digit(year % 10);
    name += Base36Digit(month);
    name += Base36Digit(dayOfMonth);
    name += L'X';
    if (hasId) {
        name += Base36Digit((id / 1296) % 36);
        name += Base36Digit((id % 1296) / 36);
        name += Base36Digit(id % 36);
    } else {
        name += L"ZMM";
    }
    name += Base36Digit(count);
    name += L".igc";
    return name;
}

bool CLoger::OpenNewFile(CSettings& settings, double startTime) {
    const std::wstring& folderText = settings.system.folderFlights;
    if (folderText.empty()) {
        TellFailure(kNoticeCreate, kTextCreate, L"", LoadStr(kReasonNoFolder, kTextNoFolder));
        return false;
    }
    const std::filesystem::path folder = WidePath(folderText);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a missing folder is made; errors below
    // A name that is taken is never replaced: the next flight character is tried, up to the
    // last one ("_" stands for every count beyond 35).
    const std::wstring prefix = folderText.back() == L'/' ? folderText : folderText + L'/';
    for (;;) {
        const std::wstring name = MakeFileName(startTime);
        const std::filesystem::path path = folder / WidePath(name);
        if (m_file.Open(path, plat::File::Mode::CreateNew)) {
            m_path = path;
            m_pathText = prefix + name;
            return true;
        }
        if (m_file.LastError() != EEXIST || name[7] == L'_') {
            TellFailure(kNoticeCreate, kTextCreate, prefix + name,
                        SystemReason(m_file.LastError()));
            return false;
        }
    }
}

bool CLoger::Start(const LogerTakeoff& takeoff) {
    Stop();
    m_failing = false; // a new flight: a failure is told again
    return Begin(takeoff);
}

bool CLoger::Begin(const LogerTakeoff& takeoff) {
    m_startWhenFlying = false;
    CSettings* settings = GetAppSettings();
    if (!settings || !settings->loger.enable) {
        return false;
    }
    const LogerFix& aircraft = takeoff.aircraft;
    const std::span<const LogerFix> history = takeoff.history;

    // The replay begins with the first sample at or after five minutes before the aircraft's
    // time, else with the newest one. Compared in whole milliseconds: the sample of exactly
    // five minutes before belongs to it, whatever the rounding of the two dates.
    // An aircraft without a time reaches back from the newest sample.
    std::size_t first = history.size();
    if (!history.empty()) {
        first = history.size() - 1;
        const double now = IsUnknown(aircraft.time) ? history.back().time : aircraft.time;
        for (std::size_t i = 0; i < history.size(); ++i) {
            if (std::isfinite(now) && MsBetween(now, history[i].time) <= kReplaySeconds * 1000.0) {
                first = i;
                break;
            }
        }
    }
    double startTime = first < history.size() ? history[first].time : aircraft.time;
    if (!std::isfinite(startTime) || IsUnknown(startTime) || startTime < 1.0) {
        startTime = NowUtc(); // a log needs a date for its name and header
    }

    // A log that does not come about uses no flight of the day: the count goes back, and the
    // next fix in flight tries again (the disk may have room by then).
    const std::int32_t lastFlight = settings->loger.lastFlight;
    const std::int32_t flightCount = settings->loger.flightCount;
    const auto tryLater = [&] {
        settings->loger.lastFlight = lastFlight;
        settings->loger.flightCount = flightCount;
        m_startWhenFlying = true;
        return false;
    };
    if (!OpenNewFile(*settings, startTime)) {
        return tryLater();
    }
    m_size = 0;
    m_md5 = codec::Md5();
    m_lastBTime = 0.0;
    m_reopen = false;
    m_failedSinceCheckpoint = false;
    m_lastTry = std::numeric_limits<double>::quiet_NaN();
    SetOpen(true);
    // A record of the empty log first: a restart before the header is whole is told so and
    // begins a new log rather than finding no trace of this one.
    (void)SaveRecord();

    if (!WriteHeader(*settings, takeoff, startTime)) {
        // A log without its header is no log: it goes, and the pilot has been told why.
        Abandon(true);
        return tryLater();
    }
    const double qnh = settings->qnhCorrection;
    for (std::size_t i = first; i < history.size(); ++i) {
        const LogerFix& sample = history[i];
        WriteFix(sample.flags, sample.time, sample.longitude, sample.latitude,
                 StdAltitude(sample.altitude, qnh), aircraft.gpsAltitude);
    }
    Checkpoint();
    return m_file.IsOpen();
}

bool CLoger::WriteHeader(CSettings& settings, const LogerTakeoff& takeoff, double startTime) {
    const std::int32_t id = settings.loggerId;
    const auto newest = [](const CStrList& list) {
        return list.IsEmpty() ? std::wstring() : list.GetAt(0);
    };
    const wchar_t flight = Base36Digit(settings.loger.flightCount);
    int year = 0;
    int month = 0;
    int day = 0;
    DateToYmd(startTime, year, month, day);

    std::vector<std::wstring> lines = {
        StrPrintf(L"AZMM%c%c%cFLIGHT:%c", Base36Digit(id / 1296), Base36Digit((id % 1296) / 36),
                  Base36Digit(id % 36), flight),
        StrPrintf(L"HFDTE%02d%02d%02d", day, month, year % 100),
        L"HFFXA100",
        L"HFPLTPILOT:" + newest(settings.loger.pilot),
        L"HFGTYGLIDERTYPE:" + settings.system.polar.name,
        L"HFGIDGLIDERID:" + newest(settings.loger.regNum),
        L"HFDTM100GPSDATUM:WGS-1984",
        L"HFRFWFIRMWAREVERSION:2.3",
        L"HFFTYFRTYPE:Zelmar Roroze",
    };
    if (!takeoff.deviceName.empty()) {
        lines.push_back(L"HFGPS:" + takeoff.deviceName + L"," + takeoff.deviceSerial);
    }
    lines.push_back(L"HFCIDCOMPETITIONID:" + newest(settings.loger.cid));
    lines.push_back(L"HFCCLCOMPETITIONCLASS:" + newest(settings.loger.ccl));

    // The declaration, one log line per text line; its own line breaks only separate lines.
    std::wstring_view text = takeoff.declaration;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(L"\r\n");
        const std::wstring_view line = text.substr(0, end);
        if (!line.empty()) {
            lines.emplace_back(line);
        }
        text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
    }

    for (const std::wstring& line : lines) {
        if (!WriteLine(line)) {
            return false;
        }
    }
    return true;
}

bool CLoger::RetryDue(double time) const {
    if (!std::isfinite(time) || !std::isfinite(m_lastTry)) {
        return true;
    }
    const double every = std::max(Interval(), kMinRetrySeconds / kSecondsPerDay);
    return std::fabs(time - m_lastTry) >= every - kEarlySeconds / kSecondsPerDay;
}

void CLoger::LogFix(const LogerFix& fix) {
    if (!m_file.IsOpen()) {
        if ((!m_reopen && !m_startWhenFlying) || (fix.flags & kFlagFlying) == 0 ||
            !RetryDue(fix.time)) {
            return;
        }
        m_lastTry = fix.time;
        if (m_reopen) {
            switch (Reopen()) {
            case Reopened::Continued:
                break;
            case Reopened::Unavailable:
                return;
            case Reopened::Unsound:
                // Not the log as written: the flight goes on in a new one, and the old one
                // stays as it is.
                m_reopen = false;
                m_startWhenFlying = true;
                break;
            }
        }
        if (!m_file.IsOpen()) {
            LogerTakeoff takeoff;
            takeoff.aircraft = fix;
            if (!Begin(takeoff)) {
                return;
            }
        }
    }
    const CSettings* settings = GetAppSettings();
    const double qnh = settings ? settings->qnhCorrection : 0.0;
    if (WriteFix(fix.flags, fix.time, fix.longitude, fix.latitude, StdAltitude(fix.altitude, qnh),
                 fix.gpsAltitude)) {
        Checkpoint();
    }
}

bool CLoger::WriteFix(std::uint16_t flags, double time, double longitude, double latitude,
                      double pressAlt, double gpsAlt) {
    // Within the interval of the last record either way: the same fix again, or too soon.
    // A clock that went back further is followed: a log that waited for it to catch up would
    // lose everything meanwhile.
    if (!m_file.IsOpen() || !std::isfinite(time) ||
        !(std::fabs(time - m_lastBTime) >= Interval() - kEarlySeconds / kSecondsPerDay)) {
        return false;
    }
    bool invalid = false;
    if (std::fabs(longitude) <= std::numbers::pi) {
        m_lastLongitude = longitude;
    } else {
        invalid = true;
    }
    if (std::fabs(latitude) <= std::numbers::pi / 2) {
        m_lastLatitude = latitude;
    } else {
        invalid = true;
    }
    TakeAltitude(pressAlt, m_lastPressAlt);
    TakeAltitude(gpsAlt, m_lastGpsAlt);
    const bool markV = invalid || (flags & kFlagNoValidFix) != 0;

    // The time of day to the millisecond, then whole seconds: a time a hair below the second
    // still writes that second.
    const double midnight = std::floor(time);
    std::int64_t ms = std::llround((time - midnight) * static_cast<double>(kMsPerDay));
    ms = std::clamp<std::int64_t>(ms, 0, kMsPerDay) % kMsPerDay;
    const auto hours = static_cast<int>(ms / 3600000);
    const auto minutes = static_cast<int>(ms / 60000 % 60);
    const auto seconds = static_cast<int>(ms / 1000 % 60);

    // Rounded to the thousandth of a minute, so that a position given in thousandths (as
    // receivers and flight files give them) is written as it came.
    const std::wstring line =
        StrPrintf(L"B%02d%02d%02d%s%s%c%05d%05d", hours, minutes, seconds,
                  FormatLatitudeFile(m_lastLatitude, false, false),
                  FormatLongitudeFile(m_lastLongitude, false, false), markV ? L'V' : L'A',
                  FitAltitude(m_lastPressAlt), FitAltitude(m_lastGpsAlt));
    WriteLine(line);
    m_lastBTime = time;
    return true;
}

bool CLoger::WriteLine(std::wstring_view text) {
    if (!m_file.IsOpen()) {
        return false;
    }
    m_textBuffer = WideToAnsiBytes(FieldText(text));
    m_textBuffer += "\r\n";
    return WriteBytes(m_textBuffer, true);
}

bool CLoger::WriteBytes(const std::string& bytes, bool toDigest) {
    if (m_file.Write(bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size())) {
        if (toDigest) {
            m_md5.Update(bytes);
        }
        m_size += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    const int error = m_file.LastError();
    m_failedSinceCheckpoint = true;
    TellFailure(kNoticeWrite, kTextWrite, m_pathText, SystemReason(error));
    // Part of the line may have reached the file: it goes again, so that the file stays what
    // the digest covers. A file that cannot even be cut back is closed and tried again later.
    if (!m_file.Truncate(m_size) || !m_file.Seek(m_size)) {
        Suspend();
    }
    return false;
}

bool CLoger::WriteSignature() {
    if (!m_file.IsOpen()) {
        return false;
    }
    const IgcSeal seal = SealDigest(m_digest, SecurityKey(GetAppSettings()));
    bool ok = true;
    for (const std::string& line : SealLines(seal)) {
        ok = ok && WriteBytes(line + "\r\n", false);
    }
    return ok;
}

void CLoger::Checkpoint() {
    if (!m_file.IsOpen()) {
        return;
    }
    bool whole = !std::exchange(m_failedSinceCheckpoint, false);
    if (!m_file.Sync()) {
        whole = false;
        TellFailure(kNoticeWrite, kTextWrite, m_pathText, SystemReason(m_file.LastError()));
    }
    whole = SaveRecord() && whole;
    if (whole) {
        m_failing = false; // written and saved: the next failure is news again
    }
}

bool CLoger::SaveRecord() {
    const std::filesystem::path recordPath = ResumePath(GetAppSettings());
    if (recordPath.empty()) {
        return true; // no recovery folder: the log cannot be continued after a restart
    }
    LogerResume record;
    record.path = m_pathText;
    record.size = m_size;
    record.digest = m_md5.Value();
    record.lastLatitude = m_lastLatitude;
    record.lastLongitude = m_lastLongitude;
    record.lastPressAlt = m_lastPressAlt;
    record.lastGpsAlt = m_lastGpsAlt;
    if (!record.Save(recordPath)) {
        TellFailure(kNoticeWrite, kTextWrite, m_pathText, LoadStr(kReasonRecord, kTextRecord));
        return false;
    }
    return true;
}

void CLoger::Suspend() {
    m_file.Close();
    m_reopen = true;
    SetOpen(false);
}

CLoger::Reopened CLoger::Reopen() {
    plat::File file;
    if (!file.Open(m_path, plat::File::Mode::ReadWriteRegular)) {
        const int error = file.LastError();
        // Gone, or something else in its place now; any other failure may pass.
        return error == ENOENT || error == ELOOP || error == EINVAL ? Reopened::Unsound
                                                                    : Reopened::Unavailable;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
        return Reopened::Unavailable;
    }
    // What the digest covers must be there, and after it at most the torn line of the failed
    // write; anything more is another hand's.
    if (size < m_size || size - m_size > kMaxUnflushedTail) {
        return Reopened::Unsound;
    }
    codec::Md5 md5;
    int error = 0;
    if (!DigestOf(file, m_size, md5, error)) {
        return error != 0 ? Reopened::Unavailable : Reopened::Unsound;
    }
    if (md5.Value() != m_md5.Value()) {
        return Reopened::Unsound;
    }
    if ((size > m_size && !file.Truncate(m_size)) || !file.Seek(m_size)) {
        return Reopened::Unavailable;
    }
    m_file = std::move(file);
    m_reopen = false;
    SetOpen(true);
    return Reopened::Continued;
}

void CLoger::Abandon(bool removeFile) {
    m_reopen = false;
    m_file.Close();
    std::error_code ec;
    if (removeFile) {
        std::filesystem::remove(m_path, ec);
    }
    std::filesystem::remove(ResumePath(GetAppSettings()), ec);
    SetOpen(false);
}

void CLoger::Stop() {
    m_startWhenFlying = false;
    m_lastTry = std::numeric_limits<double>::quiet_NaN();
    if (!m_file.IsOpen() && m_reopen && Reopen() != Reopened::Continued) {
        // A log closed by a failure that still cannot be had stays unsigned; the flight is over.
        Abandon(false);
        return;
    }
    if (!m_file.IsOpen()) {
        return;
    }
    m_digest = m_md5.Value();
    const bool signedOk = WriteSignature();
    if (m_file.IsOpen() && !m_file.Sync() && signedOk) {
        TellFailure(kNoticeWrite, kTextWrite, m_pathText, SystemReason(m_file.LastError()));
    }
    Abandon(false);
}

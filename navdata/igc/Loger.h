#pragma once

#include "core/base/ZelBase.h"
#include "core/codec/Md5.h"
#include "core/types/Unknown.h"
#include "navdata/igc/IgcSecurity.h"
#include "platform/os/File.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

class CSettings;
struct LogerResume;

// One fix as the logger records it. The aircraft state and the flight history live above this
// layer; live/computer/LogerFeed makes these from them.
struct LogerFix {
    std::uint16_t flags = 0;           // the aircraft state's flag word (flying, no valid fix)
    double time = UnknownValue;        // OLE date-time, UTC
    double latitude = UnknownValue;    // radians, north positive
    double longitude = UnknownValue;   // radians, east positive
    double altitude = UnknownValue;    // barometric altitude with the QNH correction, metres
    double gpsAltitude = UnknownValue; // metres
};

// What the takeoff hands the logger.
struct LogerTakeoff {
    LogerFix aircraft;
    // The flight history, oldest first. The log replays it from the first sample at or after
    // the aircraft's time less five minutes (the newest sample when none is that recent); the
    // caller may hand more. Used only during Start.
    std::span<const LogerFix> history;
    // The flown task's declaration: its IGC declaration text made with the prefixes
    // kZonePrefix and kOptionsPrefix and no declaration record (lines separated by CR LF);
    // empty without a task. Written into the log one line per text line.
    std::wstring declaration;
    // The instrument device in use, its display name and serial text; an empty name: none.
    std::wstring deviceName;
    std::wstring deviceSerial;
};

// The last thing about the log the pilot has to be told (a log that cannot be created,
// continued or written), as a text to show. serial counts the notices: a reader that keeps the
// serial it showed last sees whether a new one came.
struct LogerNotice {
    int id = 0; // string id of the message; 0 while there has been none
    std::wstring text;
    std::uint32_t serial = 0;
};

// The IGC flight logger "Loger": at takeoff it creates the log (a short IGC file name in the
// flights folder), writes the A and H records, the task's declaration and the last five
// minutes of the flight history as B records, then a B record per fix at the logging interval,
// and at landing closes the log with its security record (IgcSecurity.h): the MD5 digest of
// every byte written, enciphered.
//
// The log must survive a crash, a power cut and a restart. Every line goes to the file at
// once; after each record the file is flushed to the disk and the continuation record
// (LogerResume.h) is replaced with the log's size and digest. A log still open when the program
// ends (in any way) is continued by the next run: the constructor reopens it, but only a
// regular file in the flights folder whose name is one the logger makes, and only when its
// bytes up to the record's size have the record's digest; what a crash left after them (at
// most the line written after the last flush) is cut off, so the log goes on from the state
// of its last flush. Otherwise the pilot is told and a new log begins at the next fix in
// flight. The logger never replaces an existing file.
//
// A log it cannot create or write (a full disk, a card that went away) tells the pilot
// through its notice, once until a record has been written and saved again; the flight is not
// given up. A failed write is cut back to the last whole line and the next record tries again
// in the same file. A log that cannot even be cut back is closed and, at the next fix in
// flight, opened again and continued when its bytes are still those written (a torn line
// after them is cut off), else a new log begins; so does a log whose header could not be
// written or that could not be created. Those tries come at most once per logging interval
// of the fixes' time.
//
// Settings (the live settings "Settings"): Loger Enable, Interval, LastFlight, FlightCount,
// Pilot, RegNum, Cid, Ccl and the security record's secrets; System FolderFlights,
// RecoverFolder and the polar's name; the logger identifier; the QNH correction. The logger
// sets the settings' openLogPath while a log is open.
//
// Threads: Start, LogFix, Stop and the writers run on the thread that updates the aircraft
// state (the reader thread); construction and destruction on the user-interface thread while
// that thread does not run. IsOpen, GetPath and GetNotice may be called from any thread (an
// atomic flag, and a lock of their own around the path and the notice).
class CLoger : public CZelBase {
public:
    // Line prefixes of the declaration's zone and options lines in a log.
    static constexpr std::wstring_view kZonePrefix = L"LZMMOZ";
    static constexpr std::wstring_view kOptionsPrefix = L"LZMMTSK";
    // How far back the takeoff's replay of the history reaches.
    static constexpr double kReplaySeconds = 300.0;
    // A record is due this much before the interval has passed.
    static constexpr double kEarlySeconds = 0.2;
    // The bits of the aircraft state's flag word that the logger reads.
    static constexpr std::uint16_t kFlagFlying = 0x0001;
    static constexpr std::uint16_t kFlagNoValidFix = 0x0010;
    // The widest altitudes the five places of a B record hold.
    static constexpr std::int32_t kMinAltitude = -9999;
    static constexpr std::int32_t kMaxAltitude = 99999;

    // Notices, string ids (each with its English text in Loger.cpp).
    static constexpr int kNoticeCreate = 45590; // the log cannot be created
    static constexpr int kNoticeWrite = 45591;  // the log cannot be written
    static constexpr int kNoticeResume = 45592; // the open log cannot be continued

    // Not open; then the restart step: continues the log of the continuation record.
    explicit CLoger(std::wstring name = L"Loger");
    // Closes an open log without its security record: the next run continues it.
    ~CLoger() override;

    // Takeoff: signs and closes an open log, then, when logging is enabled, begins a new one.
    // True when a log is open afterwards.
    bool Start(const LogerTakeoff& takeoff);
    // A B record when a log is open and the interval has passed. With no log open, after a
    // log that could not be continued, created or written, a fix in flight continues it or
    // begins a new one.
    void LogFix(const LogerFix& fix);
    // Landing: writes the security record and closes the log.
    void Stop();

    bool IsOpen() const { return m_open.load(std::memory_order_acquire); }
    // The open log's path, empty when none: for other threads (the settings' openLogPath is
    // for the reader thread and for when it does not run).
    std::wstring GetPath() const;
    LogerNotice GetNotice() const;

    // The short name for a log begun at `time` (OLE date, UTC), e.g. 535XZMM1.igc; counts the
    // log in the settings' LastFlight and FlightCount.
    std::wstring MakeFileName(double time);
    // The B-record writer: one record unless it comes within the interval of the last one
    // (the same time again, or too soon). A time before the last record's by more than the
    // interval (the receiver's clock set back, a day wrapped without its date) is written: the
    // log follows the clock it gets rather than waiting for it to catch up. An invalid
    // position repeats the last valid one marked "V", an unknown altitude the last known one.
    // True when a record was written.
    bool WriteFix(std::uint16_t flags, double time, double longitude, double latitude,
                  double pressAlt, double gpsAlt);
    // One line: control characters made blanks, CR LF added, converted to the system code
    // page, added to the digest and written. False (the pilot told) when it could not be
    // written; the file is then cut back to its last whole line.
    bool WriteLine(std::wstring_view text);
    // The G records of the finished digest.
    bool WriteSignature();

    // The text with every control character (C0, DEL, C1, the line and paragraph separators)
    // replaced by a blank (codec::BlankControls): no text from
    // the settings, a device or a task can end a line of a signed log or begin another.
    static std::wstring FieldText(std::wstring_view text);
    // Whether a file name is one MakeFileName makes: three base-36 digits of the date, "X",
    // the logger's three characters, the flight character and ".igc".
    static bool IsLogFileName(std::wstring_view name);
    // The security record's secrets from the settings, or the built-in ones without settings
    // or with unusable configured ones.
    static IgcSecurityKey SecurityKey(const CSettings* settings);
    // Where the continuation record lives; empty without settings or a recovery folder.
    static std::filesystem::path ResumePath(const CSettings* settings);

private:
    // What became of a try to open again a log closed after a failure.
    enum class Reopened {
        Continued,   // open again at its last good record
        Unsound,     // gone or no longer as written: a new log is due
        Unavailable, // cannot be read now: tried again later
    };

    void Resume();
    void RefuseResume(std::wstring_view subject, int reasonId, const wchar_t* reason);
    // Start without closing an open log first and without a new count of failures.
    bool Begin(const LogerTakeoff& takeoff);
    Reopened Reopen();
    // Closes a log that could not be cut back after a failed write; its continuation record
    // stays, so that it is continued by a later try or by the next run.
    void Suspend();
    bool RetryDue(double time) const;
    bool OpenNewFile(CSettings& settings, double startTime);
    bool WriteHeader(CSettings& settings, const LogerTakeoff& takeoff, double startTime);
    void Abandon(bool removeFile);
    // Flushes the log to the disk and saves the continuation record.
    void Checkpoint();
    // False when the record could not be saved (the pilot told).
    bool SaveRecord();
    bool WriteBytes(const std::string& bytes, bool toDigest);
    void TakeFrom(const LogerResume& record);
    // The log is open (or not) at the path: the flag, the shared path and the settings'.
    void SetOpen(bool open);
    double Interval() const;
    void Notify(int id, const wchar_t* format, std::wstring_view subject, std::wstring_view reason);
    // A failure to create or write: told unless one has been told since the last record that
    // was written and saved whole.
    void TellFailure(int id, const wchar_t* format, std::wstring_view subject,
                     std::wstring_view reason);

    codec::Md5 m_md5;
    codec::Md5::Digest m_digest{};
    std::atomic<bool> m_open{false};
    plat::File m_file;
    std::filesystem::path m_path;
    std::wstring m_pathText;
    std::int64_t m_size = 0;  // bytes in the file, all of them in the digest
    double m_lastBTime = 0.0; // OLE time of the last B record; 0 after Start
    std::string m_textBuffer; // the line being written, reused
    bool m_startWhenFlying = false;
    bool m_reopen = false;  // the log at m_path was closed after a failure, to be continued
    bool m_failing = false; // a failure was told and nothing has been saved whole since
    bool m_failedSinceCheckpoint = false;
    double m_lastTry = std::numeric_limits<double>::quiet_NaN(); // fix time of the last retry

    // The B-record writer's last good values.
    double m_lastLatitude = 0.0;
    double m_lastLongitude = 0.0;
    std::int32_t m_lastPressAlt = 0;
    std::int32_t m_lastGpsAlt = 0;

    mutable std::mutex m_sharedLock; // guards the two below
    LogerNotice m_notice;
    std::wstring m_sharedPath;
};

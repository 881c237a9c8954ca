#pragma once

#include "drivers/camnavlink/format/CamLog.h"
#include "drivers/camnavlink/format/GpsNavRecords.h"
#include "drivers/common/CamSerialPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camnav {

// The link to a Cambridge GPS-NAV: text commands at 4800 baud with framed, XOR-checked answers,
// and a binary block mode at 57600 baud for the large tables (log directory, logs, waypoint
// database). Every exchange is bounded by the port's read time-out and a retry count, so no
// command waits longer than its tries.
//
// Results are the driver interface's codes: 0, kWriteFailed (-8) for a short write,
// kShortAnswer (-20) when fewer bytes arrived than the answer needs, kNoAnswer (-12) for a
// failed check, kCancelled (-11) when the host's progress callback asked to stop, kLink19 for
// a waypoint table the driver cannot hold, kNoMemory when a table would not fit where it goes.
//
// The session also remembers what it read from the recorder for the operations that follow
// (the configuration and the waypoint list); Connect and Close forget it, so a different
// recorder on the same port is never answered from an old copy.
class CGpsNavSession {
public:
    // The host's progress callback as the application passes it on: (value, code) -> answer.
    using Progress = std::function<int(int value, int code)>;

    static constexpr int kTextBaud = 4800;
    static constexpr int kBlockBaud = 57600;
    static constexpr int kReadTimeoutMs = 200;
    static constexpr int kDirectoryTimeoutMs = 500;
    static constexpr int kWaypointTable = 130;
    // Tables above this number are the recorder's own (128 recorder data, 129 the log
    // directory, 130 the waypoints); logs are numbered from 1 to it.
    static constexpr int kMaxLogNumber = 127;
    // The largest table the block mode can announce that the driver reads at all.
    static constexpr std::size_t kMaxTable = kImageCapacity;

    explicit CGpsNavSession(std::unique_ptr<drv::CDriverPort> port);

    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // The progress code of the block reads: kOpReadWaypoints (3003) or kOpFlightDownload (2001).
    void SetProgressCode(int code) { m_progressCode = code; }

    // --- link primitives --------------------------------------------------------------------

    // Clears the port, writes the command, sleeps pauseMs (when not 0) and reads `expected`
    // bytes into answer (resized to what came). kShortAnswer when fewer arrived.
    int Exchange(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& answer,
                 std::size_t expected, std::uint32_t pauseMs = 0);
    int Exchange(std::string_view command, std::vector<std::uint8_t>& answer, std::size_t expected,
                 std::uint32_t pauseMs = 0);

    // n bytes 0x03 (1 to 5) and the recorder's 22-byte prompt; up to 3 tries.
    int Break(int n);
    // Up to 3 tries of a break and "upl 1" (reading) or "dow 1" (writing).
    int UploadMode();
    int DownloadMode();
    // A text command ending in CR with its checked 9-byte answer; pauseMs before the read.
    int TextCommand(std::string_view text, std::uint32_t pauseMs = 0);
    // 'c', 'd', 't', 'w' or 'x': the payload (from byte 3) of the checked answer.
    int SingleLetterRead(char letter, std::vector<std::uint8_t>& payload);
    // "b 128": the payload of the checked 52-byte answer.
    int ReadRecorderData(std::vector<std::uint8_t>& payload);
    // Enters block mode for table k: 1 switched (the port now at 57600), 0 refused (still at
    // 4800), or an error.
    int EnterBlockMode(int table);
    // In block mode: the table's length from the checked length query.
    int QueryLength(std::uint32_t& length);
    // In block mode: `out.size()` bytes as checked blocks (1024 at most each, asked again up
    // to twice). With a progress code (not 0), each good block is reported as
    // done * scale / out.size() with that code; an answer of kCancelled stops the read.
    int ReadData(std::span<std::uint8_t> out, int scale, int code);
    void EndBlockMode();

    // Reads table k whole (block mode entered and ended here): `data` gets the table, empty
    // when the recorder refused the number. A table longer than maxLength is not read
    // (kNoMemory). Progress as ReadData with the session's progress code.
    int ReadBlocks(int table, std::vector<std::uint8_t>& data, std::size_t maxLength);

    // --- session ----------------------------------------------------------------------------

    // Opens the port at baud with the 200 ms read time-out and wakes the recorder.
    int Connect(const std::wstring& port, int baud);
    void Close();

    // Break (4), upload mode and the 'x' read; the configuration is held afterwards.
    int ReadConfiguration();
    const CGpsNavConfig& Configuration() const { return m_config; }
    const std::vector<std::uint8_t>& ConfigurationRecord() const { return m_configRecord; }

    // Break (5), upload mode, the 'c' read and table 130 decoded into the waypoint list; a
    // list of more than 256 waypoints is kLink19 (and no list is held).
    int ReadWaypointList();
    bool HasWaypointList() const { return m_waypoints.has_value(); }
    const CGpsNavDatabase& WaypointList() const { return *m_waypoints; }
    void ForgetWaypointList() { m_waypoints.reset(); }

    // The log directory's bytes (at most 1024), checked by their XOR when read whole.
    int ReadLogDirectory(std::vector<std::uint8_t>& directory);

    drv::CCamSerialPort& Port() { return m_port; }

private:
    int Report(int value, int code);
    int Checked(std::string_view command, std::uint8_t commandXor, std::size_t length,
                std::vector<std::uint8_t>& payload, bool uploadBetweenTries);

    drv::CCamSerialPort m_port;
    Progress m_progress;
    int m_progressCode = 0;
    CGpsNavConfig m_config;
    std::vector<std::uint8_t> m_configRecord;
    std::optional<CGpsNavDatabase> m_waypoints;
};

} // namespace camnav

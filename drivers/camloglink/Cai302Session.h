#pragma once

#include "drivers/camloglink/format/Cai302Directory.h"
#include "drivers/camloglink/format/Cai302Protocol.h"
#include "drivers/camloglink/format/Cai302Records.h"
#include "drivers/common/CamSerialPort.h"
#include "drivers/common/DriverPort.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTask;
class CWpContainer;
struct CDeclaration;

namespace cai {

// The link to a Cambridge CAI302: short ASCII commands after a break of Ctrl-C bytes, each
// answered with a checked short or block answer; reading commands in the recorder's upload
// mode, writing commands in its download mode. On top of the link, the recorder's transfers:
// the flight directory, a flight's IGC file, the pilot and glider records, the declared points
// and the waypoints.
//
// Results are the driver interface's codes: kPortSettings (-2), kPortOpen (-3), kNotOpen (-7)
// for a port that is not open, kWriteFailed (-8), kCancelled (-11) when the host's progress
// callback asked to stop, kNoAnswer (-12) for an answer whose checks fail or whose content
// cannot be read, kBaudWithoutCode (-19), kShortAnswer (-20) for an answer shorter than
// expected within the time-out; the flight download adds kLink18 (-18, no such flight),
// kNoMemory, kFileCreate and kFileWrite.
//
// Every wait is bounded: a transaction by its time-out, the break and the mode commands by
// three tries, a flight block by kMaxBlockRepeats repeats, a declared point or waypoint line by
// three tries. A flight block is never written twice: a "B N" that the recorder never got is
// told from one whose answer was lost by what "B R" brings back.
class CCai302Session {
public:
    // The host's progress callback as the application passes it on: (value, code) -> answer.
    using Progress = std::function<int(int value, int code)>;

    static constexpr int kTalkBaud = 4800; // the recorder's speed outside a session
    static constexpr int kReadTimeoutMs = 200;
    static constexpr int kTries = 3;
    // A flight block answered badly is asked for again ("B R") so many times before the
    // download gives up with the last failure.
    static constexpr int kMaxBlockRepeats = 5;
    // No flight has more blocks than a 16-bit block count can announce (plus its short end).
    static constexpr long kMaxFlightBlocks = 65536;

    explicit CCai302Session(std::unique_ptr<drv::CDriverPort> port);
    ~CCai302Session();
    CCai302Session(const CCai302Session&) = delete;
    CCai302Session& operator=(const CCai302Session&) = delete;

    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    // ---- link ----------------------------------------------------------------------------

    // Reports (value, 0); a negative value repeats the last one. False when the host answered
    // kCancelled.
    bool CaiReportProgress(int value);
    // Clears the port, writes the command and reads n answer bytes within timeoutMs; `count`
    // tells how many came. n = 0 (or no answer buffer) sends only.
    int CaiTransact(std::string_view command, std::uint8_t* answer, std::size_t n,
                    std::size_t& count, int timeoutMs);
    // k break bytes, answered with the prompt; up to three tries.
    int CaiSendBreak(int k);
    // "BAU %d" with the baud's code; kBaudWithoutCode (nothing sent) for a baud without one.
    int CaiSetBaud(int baud);
    // Closes the previous session, opens the port at 4800, switches the recorder to `baud`,
    // follows it and checks with a break that it answers there.
    int CaiConnect(const std::wstring& port, int baud);
    // Back to 4800 baud, then the port is closed (in any case): the baud result, kNotOpen when
    // there was no session.
    int CaiClose();
    int CaiUploadMode();
    int CaiDownloadMode();
    // A command with a short answer of n bytes (checked), a block answer of n bytes (checked).
    // `answer` holds the n bytes read.
    int CaiCommand(std::string_view text, std::vector<std::uint8_t>& answer, std::size_t n);
    int CaiBlockCommand(std::string_view text, std::vector<std::uint8_t>& answer, std::size_t n);
    // Upload mode and "W": the serial and version (kept as Identity()).
    int CaiReadIdentity(CaiIdentity& identity);

    // ---- transfers -----------------------------------------------------------------------

    // The directory blocks in upload mode, then the identity; every entry named.
    int CaiReadFlightDirectory(CaiFlightDirectory& directory);
    // Flight `index` (0 to 63) into the file at path: the IGC text as the recorder sends it,
    // then its 201-byte security block unchanged. Written through a temporary file: after a
    // failure nothing is left under the path (a file that was there stays as it was).
    int CaiDownloadFlight(int index, const std::filesystem::path& path);

    int CaiReadPilot(CaiPilotRecord& record);
    int CaiWritePilot(const CaiPilotRecord& record);
    int CaiReadGlider(CaiGliderRecord& record);
    int CaiWriteGlider(const CaiGliderRecord& record);
    // PLT, GTY and CID of the declaration from the records, and back (every other field of the
    // records as the recorder had it).
    int CaiReadPilotGlider(CDeclaration& declaration);
    int CaiWritePilotGlider(const CDeclaration& declaration);

    // The declared points (at most 14) as points of the task; and the task's points declared,
    // then the end command.
    int CaiReadDeclarationPoints(CTask& task);
    int CaiWriteDeclarationPoints(const CTask& task);

    // The recorder's waypoints as zmp text (header and one line each); on failure the text
    // holds the lines read so far.
    int CaiReadWaypoints(std::string& text);
    // Every waypoint of the container, then the end command. A line that fails three times
    // fails the upload with its result, and the list is not ended, so the recorder keeps the
    // list it had.
    int CaiWriteWaypoints(const CWpContainer& waypoints);

    // ---- state ---------------------------------------------------------------------------

    const CaiIdentity& Identity() const { return m_identity; }
    bool IsOpen() const { return m_port.IsOpen(); }
    const std::wstring& PortName() const { return m_portName; }
    int SessionBaud() const { return m_baud; }
    drv::CCamSerialPort& SerialPort() { return m_port; }

private:
    int Mode(std::string_view command, std::size_t answerLength);
    // A command and its checked answer; `received` (when given) gets how many bytes came.
    int Checked(std::string_view text, std::vector<std::uint8_t>& answer, std::size_t n,
                int timeoutMs, bool block, std::size_t* received = nullptr);
    int DownloadBlocks(int index, const std::filesystem::path& path);
    // A write command (the recorder already in download mode), sent up to kTries times until
    // it is answered; a cancel is not tried again.
    int WriteWithTries(std::string_view command, std::vector<std::uint8_t>& answer);
    // Both records as the recorder has them: the pilot's, then the glider's.
    int ReadPilotAndGlider(CaiPilotRecord& pilot, CaiGliderRecord& glider);

    drv::CCamSerialPort m_port;
    Progress m_progress;
    int m_lastProgress = 0;
    std::wstring m_portName;
    int m_baud = 0;
    CaiIdentity m_identity;
};

} // namespace cai

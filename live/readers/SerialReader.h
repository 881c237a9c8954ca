#pragma once

#include "live/nmea/NMEAString.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderSettings.h"
#include "platform/os/File.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace plat {
class SerialPort;
}

// The reader of a GPS receiver and instruments on a serial port: NMEA sentences, one block of
// them per fix. Every good sentence (parsed, checksum valid) goes into the accumulator and to
// the instrument registry; the block ends with the sentence kind "Last_In_Block" (0 meaning
// "$GPRMC"), which an identified instrument may replace.
//
// Everything received is also written to the NMEA log DocumentsFolder()/NMEALOG/NMEA.LOG when
// the user has made that folder; each line there starts with "%06u: ", the tick count at
// reception modulo 1000000.
//
// Received bytes are untrusted: lines not starting with "$", lines that do not parse or fail
// the checksum are dropped; a buffer full of bytes without a line end is discarded whole.
//
// A receiver on a USB adapter or a loose cable comes and goes. When the port fails (a read
// error: the hang-up of a device that was pulled out, ENODEV, ENXIO, EIO) the reader closes
// it and reports itself closed (percent 0), so that the reader thread's silence handling
// tells the pilot; the block in progress is dropped. From then on, and likewise after an Open
// that found no port, every Read tries the port again once kReopenMs program milliseconds
// have passed since the last try, until it answers; fixes then flow without a new Open. A
// device path that does not exist is not tried (its open could only fail), so a receiver
// that stays unplugged costs no more than a look at the path. Close ends the tries.
//
// Why the port cannot be used is kept as the port's own text, which names the device
// ("Cannot open serial port /dev/ttyUSB0: No such file or directory", "... is not a serial
// device", "... is in use by another program", "Lost serial port ...: Input/output error"):
// GetPortError gives it; each new text, and the port opening after one, also goes to the
// NMEA log (a line "%06u: # " + text) and to the program's log on stderr.
class CSerialReader : public CBaseReader {
public:
    // The instrument registry's hand-in for every good sentence.
    using SentenceSink = std::function<void(const CNMEAString& sentence)>;

    // Receive buffer: at most kBufferSize - 1 data bytes and a terminating zero.
    static constexpr int kBufferSize = 1280;
    // Time between two tries to open a port that failed or could not be opened; long enough
    // for a USB adapter to come back, short enough that the pilot does not wait for the map.
    static constexpr std::uint32_t kReopenMs = 3000;

    CSerialReader(std::wstring name, ReaderSettings settings, SentenceSink onSentence = {});
    ~CSerialReader() override;

    // Opens the NMEA log (when its folder exists) and the port of the settings' ComParams;
    // a port that cannot be opened leaves the reader closed (a log stays open until Close)
    // with the reason in GetPortError, and Read tries it again.
    void Open() override;
    void Close() override;
    // Works off the complete lines received, stopping after the one that completes a fix. A
    // port that fails is closed here; without a port, the next try to open it is made here.
    void Read() override;
    // Open, the last good sentence of this Read closed the block and the block holds time and
    // position.
    bool IsFixReady() override;
    // False when not open; true only when every byte was written.
    [[nodiscard]] bool Write(const std::uint8_t* bytes, int length) override;
    bool PrepareWait() override;
    // Waits for bytes on the port; a port that reports a hang-up or error without bytes is
    // not waited on again before the time is up, so a lost device does not make the reader
    // thread spin.
    void WaitForInput(std::uint32_t ms) override;

    // Empty while the port is open; otherwise why not (see above).
    std::wstring GetPortError() const override { return m_portError; }

    int GetBlockEndKind() const { return m_blockEndKind; }
    void SetBlockEndKind(int kind) { m_blockEndKind = kind; }
    // The settings used by the next Open.
    void SetSettings(const ReaderSettings& settings) { m_settings = settings; }
    // Where the NMEA log goes.
    static std::filesystem::path LogPath();
    bool IsLogOpen() const { return m_log.IsOpen(); }

private:
    // One read of the port: appends what is queued (discarding a full buffer without a line
    // end first) and gives the position of the first line feed in the buffer, or -1.
    int Poll();
    int FindLineEnd() const;
    // Processes the line buffer[0..end] and moves the bytes after it to the start.
    void TakeLine(int end);
    void OpenLog();
    void WriteLog(const char* bytes, int length);
    // A line of the reader's own in the NMEA log, ending a device line left open first.
    void WriteLogNote(const std::string& text);
    // One try to open the port of m_portParams; the reader is open when it succeeds.
    bool OpenPort();
    // The try of Read: when the time has come and the device is there.
    void RetryPort();
    // Closes a port that failed with `error` (an errno) and drops the block in progress.
    void LosePort(int error);
    // Keeps the reason the port is unusable (UTF-8, naming the device); a new reason goes to
    // the logs.
    void SetPortError(const std::string& text);
    // A line for the pilot in the NMEA log and on stderr.
    void Report(const std::string& text);
    // Waits until no wait is made on the port, then takes it out.
    std::unique_ptr<plat::SerialPort> TakePort();

    ReaderSettings m_settings;
    SentenceSink m_onSentence;
    std::int32_t m_lastKind = 0;
    std::int32_t m_blockEndKind = kSentenceGPRMC;
    char m_buffer[kBufferSize];
    std::int32_t m_length = 0;
    CNMEAString m_sentence;
    bool m_logLineStart = true;
    plat::File m_log;
    std::string m_logScratch;

    // The port as Open asked for it, kept for the tries after a failure; reader lock.
    std::wstring m_portParams;
    bool m_wantPort = false;         // Open was called and Close not since
    int m_writeError = 0;            // errno of a write that found the device gone
    std::uint32_t m_lastTryTick = 0; // the last try to open the port, or its failure
    std::string m_portErrorText;     // UTF-8, for the logs
    std::wstring m_portError;

    // The port and the wait made on it without the reader lock: Close waits until no wait is
    // in progress before it lets the port go.
    std::mutex m_waitMx;
    std::condition_variable m_waitCv;
    bool m_waiting = false;
    std::unique_ptr<plat::SerialPort> m_port;
};

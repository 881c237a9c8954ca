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
class CSerialReader : public CBaseReader {
public:
    // The instrument registry's hand-in for every good sentence.
    using SentenceSink = std::function<void(const CNMEAString& sentence)>;

    // Receive buffer: at most kBufferSize - 1 data bytes and a terminating zero.
    static constexpr int kBufferSize = 1280;

    CSerialReader(std::wstring name, ReaderSettings settings, SentenceSink onSentence = {});
    ~CSerialReader() override;

    // Opens the NMEA log (when its folder exists) and the port of the settings' ComParams;
    // a port that cannot be opened leaves the reader closed (a log stays open until Close).
    void Open() override;
    void Close() override;
    // Works off the complete lines received, stopping after the one that completes a fix.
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

    // The port and the wait made on it without the reader lock: Close waits until no wait is
    // in progress before it lets the port go.
    std::mutex m_waitMx;
    std::condition_variable m_waitCv;
    bool m_waiting = false;
    std::unique_ptr<plat::SerialPort> m_port;
};

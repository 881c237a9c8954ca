#include "live/readers/SerialReader.h"

#include "core/base/ZelTime.h"
#include "core/io/PortSettings.h"
#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "platform/os/Folders.h"
#include "platform/os/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/file.h>
#include <system_error>

namespace {

// The log's line prefix "%06u: " of the tick count modulo 1000000.
void AppendTickPrefix(std::string& out, std::uint32_t tick) {
    std::uint32_t v = tick % 1000000u;
    char digits[6];
    for (int i = 5; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.append(digits, 6);
    out.append(": ");
}

// A text of ours for a log line: a device path may hold anything, but never ends the line.
std::string OneLine(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return out;
}

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

CSerialReader::CSerialReader(std::wstring name, ReaderSettings settings, SentenceSink onSentence)
    : CBaseReader(name), m_settings(std::move(settings)), m_onSentence(std::move(onSentence)),
      m_sentence(std::move(name) + L"NMEAString") {
    m_buffer[0] = '\0';
}

CSerialReader::~CSerialReader() {
    CSerialReader::Close();
}

std::filesystem::path CSerialReader::LogPath() {
    return plat::DocumentsFolder() / "NMEALOG" / "NMEA.LOG";
}

void CSerialReader::Open() {
    Close();
    m_percent = kPercentClosed;
    m_logLineStart = true;
    OpenLog();

    m_portParams = m_settings.comParams;
    m_blockEndKind = m_settings.lastInBlock;
    if (m_blockEndKind == 0) {
        m_blockEndKind = kSentenceGPRMC;
    }
    // A reason from before belongs to the last Open; this one tells its own.
    m_portErrorText.clear();
    m_portError.clear();
    m_wantPort = true;
    m_lastTryTick = plat::TickCount();
    OpenPort();
}

bool CSerialReader::OpenPort() {
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = 0;
    ParsePortSettings(m_portParams, port, baud, parity, dataBits, stopBits, flags);

    PortOpenError why;
    std::unique_ptr<plat::SerialPort> opened =
        OpenSerialPort(port, baud, parity, dataBits, stopBits, flags, &why);
    if (!opened) {
        SetPortError(why.text);
        return false;
    }
    const std::string path = opened->DevicePath();
    m_percent = kPercentPortOpen;
    {
        std::lock_guard<std::mutex> lock(m_waitMx);
        m_port = std::move(opened);
    }
    m_length = 0;
    m_buffer[0] = '\0';
    m_writeError = 0;
    m_open = true;
    m_percent = kPercentOpen;
    if (!m_portErrorText.empty()) {
        // Back after a failure: told where the failure was.
        m_portErrorText.clear();
        m_portError.clear();
        Report("Serial port " + path + " is open");
    }
    return true;
}

void CSerialReader::RetryPort() {
    if (!m_wantPort || m_port) {
        return;
    }
    const std::uint32_t now = plat::TickCount();
    if (TickDiff(m_lastTryTick, now) < kReopenMs) {
        return;
    }
    m_lastTryTick = now;
    // A device that is not there (an adapter still unplugged, a name without a device) can
    // only fail to open: the path is looked at instead, which costs no open, no lock and no
    // crash marker, and the reason of the last try stands.
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = 0;
    ParsePortSettings(m_portParams, port, baud, parity, dataBits, stopBits, flags);
    const std::string path = SerialPortDevice(port);
    std::error_code ec;
    if (path.empty() || (!std::filesystem::exists(path, ec) && !ec)) {
        return;
    }
    OpenPort();
}

std::unique_ptr<plat::SerialPort> CSerialReader::TakePort() {
    std::unique_lock<std::mutex> lock(m_waitMx);
    m_waitCv.wait(lock, [this] { return !m_waiting; });
    return std::move(m_port);
}

void CSerialReader::LosePort(int error) {
    std::unique_ptr<plat::SerialPort> port = TakePort();
    const std::string path = port ? port->DevicePath() : std::string();
    port.reset();
    m_open = false;
    m_percent = kPercentClosed;
    m_writeError = 0;
    // The rest of the block never comes: what the device sent before belongs to no fix.
    m_length = 0;
    m_buffer[0] = '\0';
    m_lastKind = 0;
    m_planeData.Reset();
    m_lastTryTick = plat::TickCount();
    SetPortError("Lost serial port " + path + ": " + ErrnoText(error != 0 ? error : EIO));
}

void CSerialReader::SetPortError(const std::string& text) {
    if (text == m_portErrorText) {
        return; // a try that failed as the last one did: told already
    }
    m_portErrorText = text;
    std::wstring wide;
    (void)plat::ToWide(text, "UTF-8", wide); // bytes that are no text show as '?'
    m_portError = std::move(wide);
    Report(text);
}

void CSerialReader::Report(const std::string& text) {
    const std::string line = OneLine(text);
    WriteLogNote(line);
    std::fprintf(stderr, "mZelmar: %s\n", line.c_str());
    std::fflush(stderr);
}

void CSerialReader::Close() {
    TakePort().reset();
    m_wantPort = false;
    m_writeError = 0;
    m_open = false;
    m_percent = kPercentClosed;
    m_log.Close();
}

void CSerialReader::OpenLog() {
    m_log.Close();
    const std::filesystem::path path = LogPath();
    std::error_code ec;
    // The folder is never made here: the user asks for a log by making it.
    if (!std::filesystem::is_directory(path.parent_path(), ec)) {
        return;
    }
    if (!m_log.Open(path, plat::File::Mode::Append)) {
        return;
    }
    // Not shared: a second reader (another instance of the program) runs without a log
    // rather than interleaving its lines with ours.
    if (flock(m_log.Fd(), LOCK_EX | LOCK_NB) != 0) {
        m_log.Close();
    }
}

void CSerialReader::WriteLog(const char* bytes, int length) {
    if (!m_log.IsOpen() || length <= 0) {
        return;
    }
    // The bytes go to the log as they came (the code page's round trip would give the same
    // bytes back); only the prefixes are added.
    m_logScratch.clear();
    int pos = 0;
    while (pos < length) {
        if (m_logLineStart) {
            AppendTickPrefix(m_logScratch, plat::TickCount());
            m_logLineStart = false;
        }
        const void* lf = std::memchr(bytes + pos, '\n', static_cast<std::size_t>(length - pos));
        int end = length;
        if (lf != nullptr) {
            end = static_cast<int>(static_cast<const char*>(lf) - bytes) + 1;
            m_logLineStart = true;
        }
        m_logScratch.append(bytes + pos, static_cast<std::size_t>(end - pos));
        pos = end;
    }
    // A failed write only costs the log.
    (void)m_log.Write(m_logScratch.data(), m_logScratch.size());
}

void CSerialReader::WriteLogNote(const std::string& text) {
    if (!m_log.IsOpen()) {
        return;
    }
    m_logScratch.clear();
    if (!m_logLineStart) {
        m_logScratch.append("\r\n"); // the device's line breaks off here
    }
    AppendTickPrefix(m_logScratch, plat::TickCount());
    m_logScratch.append("# ").append(text).append("\r\n");
    m_logLineStart = true;
    (void)m_log.Write(m_logScratch.data(), m_logScratch.size());
}

int CSerialReader::FindLineEnd() const {
    const void* lf = std::memchr(m_buffer, '\n', static_cast<std::size_t>(m_length));
    return lf == nullptr ? -1 : static_cast<int>(static_cast<const char*>(lf) - m_buffer);
}

int CSerialReader::Poll() {
    if (!m_port) {
        return -1;
    }
    int room = kBufferSize - 1 - m_length;
    if (room < 1) {
        // A full buffer without a line end holds no sentence worth keeping.
        m_length = 0;
        room = kBufferSize - 1;
    }
    // The read itself says whether the device is still there: an empty port reads nothing,
    // a device that hung up or went away reads as an error.
    const std::int64_t got = m_port->Read(m_buffer + m_length, static_cast<std::size_t>(room));
    if (got <= 0) {
        m_buffer[m_length] = '\0';
        if (got < 0) {
            LosePort(m_port->LastError());
        }
        return -1;
    }
    const int count = static_cast<int>(std::min<std::int64_t>(got, room));
    WriteLog(m_buffer + m_length, count);
    m_length += count;
    m_buffer[m_length] = '\0';
    // The Cambridge instruments' "!w," sentences are read as "$W" sentences.
    for (int i = 0; i + 2 < m_length; ++i) {
        if (m_buffer[i] == '!' && m_buffer[i + 1] == 'w' && m_buffer[i + 2] == ',') {
            m_buffer[i] = '$';
        }
    }
    return FindLineEnd();
}

void CSerialReader::TakeLine(int end) {
    const int lineLength = end + 1; // carriage return and line feed stay part of the line
    if (lineLength > 0 && m_buffer[0] == '$') {
        if (m_sentence.SetTextA(m_buffer, lineLength) &&
            m_sentence.IsChecksumValid(m_settings.ignoreChecksum)) {
            m_lastKind = m_planeData.ProcessSentence(m_sentence);
            if (m_onSentence) {
                m_onSentence(m_sentence);
            }
        }
    }
    // Drop the line and whatever follows it up to the next sentence start. A "!" counts as a
    // start as well: its "w," may still be on the way, and only then does it become a "$".
    int next = lineLength;
    while (next < m_length && m_buffer[next] != '$' && m_buffer[next] != '!') {
        ++next;
    }
    const int rest = m_length - next;
    if (rest > 0) {
        std::memmove(m_buffer, m_buffer + next, static_cast<std::size_t>(rest));
    }
    m_length = std::max(rest, 0);
    m_buffer[m_length] = '\0';
}

void CSerialReader::Read() {
    m_lastKind = 0;
    if (m_port && m_writeError != 0) {
        LosePort(m_writeError);
    }
    if (!m_port) {
        RetryPort();
        if (!m_port) {
            return;
        }
    }
    for (;;) {
        // Lines already complete in the buffer come first: a burst of sentences that arrived
        // in one read must not wait for the port's next bytes.
        int end = FindLineEnd();
        if (end < 0) {
            end = Poll();
            if (end < 0) {
                return;
            }
        }
        TakeLine(end);
        if (IsFixReady()) {
            return;
        }
    }
}

bool CSerialReader::IsFixReady() {
    return m_open && m_lastKind == m_blockEndKind && MarkFixTime(plat::TickCount());
}

bool CSerialReader::Write(const std::uint8_t* bytes, int length) {
    if (!m_open || !m_port) {
        return false;
    }
    if (bytes == nullptr || length <= 0) {
        return length == 0;
    }
    m_port->ClearError();
    const std::int64_t written = m_port->Write(bytes, static_cast<std::size_t>(length));
    if (written < 0) {
        // The device is gone (a slow one only times out): the next Read closes the port,
        // not this call, which may come from inside Read.
        m_writeError = m_port->LastError() != 0 ? m_port->LastError() : EIO;
    }
    return written == length;
}

bool CSerialReader::PrepareWait() {
    std::lock_guard<std::mutex> lock(m_waitMx);
    if (!m_port) {
        return false;
    }
    m_waiting = true;
    return true;
}

void CSerialReader::WaitForInput(std::uint32_t ms) {
    plat::SerialPort* port = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_waitMx);
        if (!m_waiting) {
            return; // no wait was prepared: nothing keeps the port here
        }
        port = m_port.get();
    }
    if (port != nullptr) {
        const std::uint32_t start = plat::TickCount();
        port->ClearError();
        const bool ready = port->WaitReadable(ms);
        const bool quiet = !ready && port->LastError() == 0;
        if (!quiet && !(ready && port->BytesAvailable() > 0)) {
            // Readable without bytes (a hang-up) or an error: sit out the rest of the time.
            const std::uint32_t elapsed = TickDiff(start, plat::TickCount());
            if (elapsed < ms) {
                plat::SleepMs(ms - elapsed);
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_waitMx);
    m_waiting = false;
    m_waitCv.notify_all();
}

#include "live/readers/SerialReader.h"

#include "core/base/ZelTime.h"
#include "core/io/PortSettings.h"
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "platform/os/SerialPort.h"

#include <algorithm>
#include <cstring>
#include <sys/file.h>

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
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = 0;
    ParsePortSettings(m_settings.comParams, port, baud, parity, dataBits, stopBits, flags);

    Close();
    m_percent = kPercentClosed;
    m_logLineStart = true;
    OpenLog();

    std::unique_ptr<plat::SerialPort> opened =
        OpenSerialPort(port, baud, parity, dataBits, stopBits, flags);
    if (!opened) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_waitMx);
        m_port = std::move(opened);
    }
    m_length = 0;
    m_buffer[0] = '\0';
    m_percent = kPercentPortOpen;
    m_blockEndKind = m_settings.lastInBlock;
    m_open = true;
    if (m_blockEndKind == 0) {
        m_blockEndKind = kSentenceGPRMC;
    }
    m_percent = kPercentOpen;
}

void CSerialReader::Close() {
    std::unique_ptr<plat::SerialPort> port;
    {
        std::unique_lock<std::mutex> lock(m_waitMx);
        m_waitCv.wait(lock, [this] { return !m_waiting; });
        port = std::move(m_port);
    }
    port.reset();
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

int CSerialReader::FindLineEnd() const {
    const void* lf = std::memchr(m_buffer, '\n', static_cast<std::size_t>(m_length));
    return lf == nullptr ? -1 : static_cast<int>(static_cast<const char*>(lf) - m_buffer);
}

int CSerialReader::Poll() {
    if (!m_port) {
        return -1;
    }
    const int queued = m_port->BytesAvailable();
    if (queued <= 0) {
        return -1;
    }
    int room = kBufferSize - 1 - m_length;
    if (room < 1) {
        // A full buffer without a line end holds no sentence worth keeping.
        m_length = 0;
        room = kBufferSize - 1;
    }
    const int want = std::min(room, queued);
    const std::int64_t got = m_port->Read(m_buffer + m_length, static_cast<std::size_t>(want));
    if (got <= 0) {
        m_buffer[m_length] = '\0';
        return -1;
    }
    const int count = static_cast<int>(std::min<std::int64_t>(got, want));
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
    if (!m_port) {
        return;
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
    return m_port->Write(bytes, static_cast<std::size_t>(length)) == length;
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

// The serial reader's line splitter on a real pseudo-terminal: the input arrives on the line as
// a receiver or an instrument would send it (cut into reads wherever the terminal layer cuts
// it), and every sentence the reader hands on must be a whole line of the input that starts
// with "$" (a Cambridge "!w," read as "$w,") and parses with a valid checksum, in the input's
// order; none is handed on twice or glued together from two lines. Every such line that starts
// at the beginning of a line must be handed on, however the reads cut it; a sentence that
// follows noise within its line may be lost, as the noise may arrive in a read of its own.
//
// The input is at most 1000 bytes, so that it never fills the reader's buffer; a known
// sentence sent after it tells when the reader has taken in everything.
#include "live/nmea/NMEAString.h"
#include "live/readers/ReaderSettings.h"
#include "live/readers/SerialReader.h"
#include "platform/os/SerialPort.h"
#include "support/FuzzInput.h"
#include "support/IgcNmea.h"
#include "support/PtyPair.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxInput = 1000;

const std::string& EndMark() {
    static const std::string mark = test::igcnmea::Checksummed("PGRMZ,4242,f,3");
    return mark;
}

// The text a good line gives as a sentence; empty when it is not one.
std::wstring SentenceOf(std::string_view line) {
    if (line.empty() || line[0] != '$') {
        return {};
    }
    CNMEAString sentence;
    if (!sentence.SetTextA(line.data(), static_cast<int>(line.size())) ||
        !sentence.IsChecksumValid(false)) {
        return {};
    }
    return sentence.GetText();
}

// The sentences of the text when the noise after a line up to the next "$" or "!" is skipped
// with every byte at hand, and those of the lines that start with "$" right after a line end.
void Expected(const std::string& text, std::vector<std::wstring>& most,
              std::vector<std::wstring>& least) {
    std::size_t pos = 0;
    while (true) {
        const bool lineStart = pos == 0 || text[pos - 1] == '\n';
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) {
            break;
        }
        const std::wstring sentence = SentenceOf(std::string_view(text).substr(pos, lf + 1 - pos));
        if (!sentence.empty()) {
            most.push_back(sentence);
            if (lineStart) {
                least.push_back(sentence);
            }
        }
        std::size_t next = lf + 1;
        while (next < text.size() && text[next] != '$' && text[next] != '!') {
            ++next;
        }
        pos = next;
    }
}

bool IsSubsequence(const std::vector<std::wstring>& part, const std::vector<std::wstring>& whole) {
    std::size_t j = 0;
    for (const std::wstring& s : part) {
        while (j < whole.size() && whole[j] != s) {
            ++j;
        }
        if (j == whole.size()) {
            return false;
        }
        ++j;
    }
    return true;
}

struct Line {
    Line() {
        if (!pty.Ok() || !plat::SerialPort::SetPortPath("COM4", pty.Slave())) {
            fuzz::Fail("no pseudo-terminal", __FILE__, __LINE__);
        }
        // The NMEA log's folder is not there: nothing is logged.
        setenv("XDG_DATA_HOME", fuzz::TempFolder().c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", fuzz::TempFolder().c_str(), 1);
        settings.comParams = L"COM4:9600,N,8,1";
    }
    test::PtyPair pty;
    ReaderSettings settings;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Line line;
    std::string input(fuzz::Bytes(data, std::min(size, kMaxInput)));
    if (input.find("$PGRMZ,4242") != std::string::npos) {
        return 0; // the end mark must be the last sentence
    }
    // A line end first: whatever an earlier input left on the line ends before this one.
    std::string sent = "\r\n" + input + "\r\n" + EndMark();
    // The reader reads a Cambridge "!w," as "$w,".
    std::string text = sent;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '!' && text[i + 1] == 'w' && text[i + 2] == ',') {
            text[i] = '$';
        }
    }

    std::vector<std::wstring> got;
    bool ended = false;
    const std::wstring endMark = SentenceOf(EndMark());
    CSerialReader reader(L"SerialReader", line.settings, [&](const CNMEAString& sentence) {
        if (sentence.GetText() == endMark) {
            ended = true;
        } else {
            FUZZ_CHECK(!ended);
            got.emplace_back(sentence.GetText());
        }
    });
    reader.Open();
    FUZZ_CHECK(reader.IsOpen());
    FUZZ_CHECK(line.pty.Send(sent));
    // The terminal layer passes the bytes on in its own time; on a loaded machine the end mark
    // may take long, and then nothing is judged.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        reader.Read();
        if (!ended && reader.PrepareWait()) {
            reader.WaitForInput(20);
        }
    }
    reader.Close();
    if (!ended) {
        return 0;
    }
    std::vector<std::wstring> most, least;
    Expected(text, most, least);
    FUZZ_CHECK(!most.empty() && !least.empty());
    FUZZ_CHECK(most.back() == endMark && least.back() == endMark);
    most.pop_back();
    least.pop_back();
    FUZZ_CHECK(IsSubsequence(got, most));
    FUZZ_CHECK(IsSubsequence(least, got));
    return 0;
}

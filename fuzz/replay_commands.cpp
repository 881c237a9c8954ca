// The replay's command texts (key=value, any letter case, several in one text: "RATE=",
// "REPEAT=", "PAUSE=", "POSITION="), as the user interface and a remote control hand them over,
// applied one per input line to the replay of a recorded flight while it runs on a fake clock.
// After each command the replay state must be what the text asks for: a rate only when it is a
// finite number above 0, a position only within the flight, the flags only with a number, and
// nothing else changed; and the replay, run on, must keep its position within the flight.
#include "live/nmea/ScanNumber.h"
#include "live/readers/FileReader.h"
#include "platform/os/Clock.h"
#include "support/FuzzInput.h"

#include <atomic>
#include <cmath>
#include <string>

namespace {

std::atomic<std::uint32_t> g_now{0};

void InstallFakeClock() {
    plat::SetTickSource([] { return g_now.load(); });
    plat::SetSleepHook([](std::uint32_t ms) { g_now.fetch_add(ms); });
}

// The value after key in the upper-cased text, up to the next comma.
bool ValueOf(const std::wstring& upper, std::wstring_view key, std::wstring& value) {
    const std::size_t at = upper.find(key);
    if (at == std::wstring::npos) {
        return false;
    }
    const std::size_t start = at + key.size();
    const std::size_t comma = upper.find(L',', start);
    value = upper.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    return true;
}

std::wstring AsciiUpper(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return text;
}

struct State {
    double rate;
    bool repeat;
    bool paused;
    int index;
};

State StateOf(const CFileReader& reader) {
    return {reader.GetRate(), reader.GetRepeat(), reader.IsReplayPaused(), reader.GetIndex()};
}

// What the command must leave, from the state before it.
State Expected(State s, const std::wstring& command, int fixCount) {
    const std::wstring upper = AsciiUpper(command);
    std::wstring value;
    if (ValueOf(upper, L"RATE=", value)) {
        double rate = 0.0;
        if (ScanDouble(value, rate) && std::isfinite(rate) && rate > 0.0) {
            s.rate = rate;
        }
    }
    std::int32_t n = 0;
    if (ValueOf(upper, L"REPEAT=", value) && ScanInt(value, n)) {
        s.repeat = n != 0;
    }
    if (ValueOf(upper, L"PAUSE=", value) && ScanInt(value, n)) {
        s.paused = n != 0;
    }
    if (ValueOf(upper, L"POSITION=", value) && ScanInt(value, n) && n >= 0 && n < fixCount) {
        s.index = n;
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = (InstallFakeClock(), true);
    (void)once;
    ReaderSettings settings;
    settings.reader = 3;
    settings.fileName = ZEL_SOURCE_DIR L"/tests/fixtures/reader_replay.igc";
    CFileReader reader(L"FileReader", settings);
    reader.Open();
    const int count = reader.GetFixCount();
    FUZZ_CHECK(count > 0);

    const std::wstring text = fuzz::Widen(fuzz::Bytes(data, size));
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find(L'\n', pos), text.size());
        const std::wstring command = text.substr(pos, end - pos);
        pos = end + 1;

        const State expected = Expected(StateOf(reader), command, count);
        reader.Command(command);
        const State now = StateOf(reader);
        FUZZ_CHECK(now.rate == expected.rate && std::isfinite(now.rate) && now.rate > 0.0);
        FUZZ_CHECK(now.repeat == expected.repeat && now.paused == expected.paused);
        FUZZ_CHECK(now.index == expected.index);

        int index = 0, fixes = 0;
        bool paused = false;
        FUZZ_CHECK(reader.GetReplayPosition(index, fixes, paused) == count);
        FUZZ_CHECK(index == now.index && fixes == count && paused == now.paused);

        // The replay runs on for a while.
        for (int step = 0; step < 4; ++step) {
            g_now.fetch_add(700);
            if (reader.IsFixReady()) {
                reader.Read();
            }
            FUZZ_CHECK(reader.GetIndex() >= -1 && reader.GetIndex() <= count);
        }
    }
    return 0;
}

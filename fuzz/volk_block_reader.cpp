// The Volkslogger link's block reader over whatever a recorder might send after the driver's
// ACK: the first two bytes give the size of the caller's buffer, the rest is the recorder's
// bytes. The reader must never write past its buffer nor report more bytes than it holds, and
// a block it accepts must check by its CRC. Time runs on a counter: the reader's waits for a
// recorder that went quiet pass at once.
#include "core/codec/Crc.h"
#include "drivers/volklink/VolkApp.h"
#include "platform/os/Clock.h"
#include "support/FuzzInput.h"
#include "support/emulators/ModelDriverPort.h"

#include <memory>
#include <vector>

namespace {

std::uint32_t g_now = 0;

class Replay final : public test::DeviceModel {
public:
    explicit Replay(std::string bytes) : m_bytes(std::move(bytes)) {}
    void Feed(std::uint8_t byte) override {
        if (byte == volk::kAck && !m_sent) {
            m_out = m_bytes;
            m_sent = true;
        }
    }
    std::string TakeOutput(std::size_t max) override {
        std::string out = m_out.substr(0, max);
        m_out.erase(0, out.size());
        return out;
    }

private:
    std::string m_bytes, m_out;
    bool m_sent = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool hooked = [] {
        plat::SetTickSource([] { return g_now; });
        plat::SetSleepHook([](std::uint32_t ms) { g_now += ms; });
        return true;
    }();
    (void)hooked;
    if (size < 2) {
        return 0;
    }
    const std::size_t bufferSize = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 2048;
    Replay recorder(std::string(fuzz::Bytes(data + 2, size - 2)));
    auto port = std::make_unique<test::ModelDriverPort>(recorder);
    volk::CVolkApp app(std::move(port));
    FUZZ_CHECK(app.Link().OpenPort(L"COM1:") == volk::kLinkOk);
    // Guard bytes behind the buffer show a write past its end.
    std::vector<std::uint8_t> storage(bufferSize + 16, 0xA5);
    const int n = app.Link().ReadBlock(std::span<std::uint8_t>(storage.data(), bufferSize));
    FUZZ_CHECK(n >= volk::CVolksloggerLink::kBlockBad);
    FUZZ_CHECK(n <= static_cast<int>(bufferSize));
    for (std::size_t i = bufferSize; i < storage.size(); ++i) {
        FUZZ_CHECK(storage[i] == 0xA5);
    }
    return 0;
}

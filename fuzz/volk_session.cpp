// A whole VolkLink session against a Volkslogger whose every answer is outside input: DevOpen,
// the info, the flight list, a flight download, the database texts and an upload, in the order
// the host calls them. The recorder is either the tests' emulator with its info block, flight
// directory, flight, signature and database image taken from the input and a fault chosen by
// it (so the data arrives in well-formed blocks and reaches the conversions), or a line that
// answers with the raw input bytes, a few at a time, and then falls silent. Time runs on a
// fake clock, so every time-out passes at once; a wait that never ends is a hang.
//
// Whatever the recorder says, each call must end with a result code of the interface, a text
// only with success, and every text without 0 bytes and with the header of its kind.
#include "drivers/common/DriverInterface.h"
#include "drivers/volklink/VolkApp.h"
#include "drivers/volklink/VolkFormat.h"
#include "platform/os/Clock.h"
#include "support/FuzzInput.h"
#include "support/InputReader.h"
#include "support/emulators/ModelDriverPort.h"
#include "support/emulators/VolkEmulator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Program time that moves only when the code under test sleeps.
void InstallFakeClock() {
    static std::atomic<std::uint32_t> now{0};
    plat::SetTickSource([] { return now.load(); });
    plat::SetSleepHook([](std::uint32_t ms) { now.fetch_add(ms == 0 ? 1 : ms); });
}

// The driver's registry values go to a registry of this process.
void UseOwnRegistry() {
    const std::string folder = fuzz::TempFolder().string();
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
}

// A recorder line that answers with the input, a byte-counted chunk at a time (a chunk of
// length 0 is a moment of silence), and is silent once the input is used up.
class InputLine final : public test::DeviceModel {
public:
    explicit InputLine(std::string_view bytes) : m_rest(bytes) {}
    void Feed(std::uint8_t) override {}
    std::string TakeOutput(std::size_t max) override {
        if (m_rest.empty()) {
            return {};
        }
        const std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(m_rest[0]), max);
        m_rest.remove_prefix(1);
        const std::string_view chunk = m_rest.substr(0, n);
        m_rest.remove_prefix(chunk.size());
        return std::string(chunk);
    }

private:
    std::string_view m_rest;
};

// The emulator with the input's data and one of its faults.
void SetUp(test::VolkEmulator& device, fuzz::InputReader& in) {
    const std::uint8_t faultByte = in.Byte();
    test::VolkEmulator::Faults faults;
    switch (faultByte & 7) {
    case 1:
        faults.wakeAnswer = "";
        break;
    case 2:
        faults.refuse[faultByte >> 4] = in.Byte() | 1;
        break;
    case 3:
        faults.cutBlockAfter = in.Byte();
        break;
    case 4:
        faults.badCrc = true;
        break;
    case 5:
        faults.noiseBlocks = true;
        break;
    case 6:
        faults.ackWrite = false;
        break;
    default:
        break;
    }
    device.SetFaults(faults);
    device.SetInfo(in.Block());
    device.SetDirectory(in.Block());
    std::vector<std::uint8_t> flight = in.Block();
    device.AddFlight(std::move(flight), in.Block());
    // The image: what the input gives at its start, the rest erased (0xFF) as in a new logger.
    std::vector<std::uint8_t> image = in.Block();
    image.resize(test::VolkEmulator::kImageSize, 0xFF);
    device.SetDatabase(std::move(image));
}

bool InterfaceCode(int result) {
    return (result <= 0 && result >= -25) || (result <= -1000 && result >= -1004);
}

void CheckText(int result, const std::string& text, std::string_view header) {
    FUZZ_CHECK(InterfaceCode(result));
    if (result != drv::kOk) {
        FUZZ_CHECK(text.empty());
        return;
    }
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    FUZZ_CHECK(text.starts_with(header));
}

void Session(volk::CVolkApp& app, std::string_view uploadText) {
    const int opened = app.Open(L"intf=COM1:;param=115200bps;timeout=2000");
    FUZZ_CHECK(InterfaceCode(opened));
    if (opened != drv::kOk) {
        FUZZ_CHECK(app.Status() == drv::kNotConnected);
        return;
    }
    std::string text;
    CheckText(app.Info(text), text, "");
    text.clear();
    CheckText(app.FlightList(text), text, "flid,file,date,tkf,lnd,plt");
    text.clear();
    const std::string file = (fuzz::TempFolder() / "flight.igc").string();
    CheckText(app.ReadFlight("flid=0;secure=1;file=" + file, text), text, "A");
    text.clear();
    CheckText(app.ReadWaypoints(text), text, "name,lat,lon,style");
    text.clear();
    CheckText(app.ReadRoutes(text), text, "name,lat,lon,style");
    text.clear();
    CheckText(app.ReadDeclaration(text), text, "");
    FUZZ_CHECK(InterfaceCode(app.WriteDeclaration(uploadText)));
    FUZZ_CHECK(InterfaceCode(app.WriteRoutes(uploadText)));
    app.CloseDevice();
    FUZZ_CHECK(app.Status() == drv::kNotConnected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = (InstallFakeClock(), UseOwnRegistry(), true);
    (void)once;
    static constexpr char kDeclaration[] = "HPPLTPILOT:Jane Doe\r\n"
                                           "C4658450N00823967EBuochs\r\n"
                                           "C4658450N00823967EBuochs\r\n"
                                           "C4730500N00845250EHof\r\n"
                                           "C4700000N00800000EBuochs\r\n"
                                           "C4700000N00800000EBuochs\r\n";
    fuzz::InputReader in(fuzz::Bytes(data, size));
    const std::uint8_t mode = in.Byte();
    std::unique_ptr<test::DeviceModel> device;
    if ((mode & 1) != 0) {
        device = std::make_unique<InputLine>(in.Rest());
    } else {
        auto emulator = std::make_unique<test::VolkEmulator>();
        SetUp(*emulator, in);
        device = std::move(emulator);
    }
    volk::CVolkApp app(std::make_unique<test::ModelDriverPort>(*device));
    app.SetConversions(volk::FormatConversions());
    Session(app, kDeclaration);
    return 0;
}

// Received lines through every instrument device and through the instrument registry, as the
// serial reader hands them on, with the timer, settings events, volume, alarms and navigation
// data in between as the input's control bytes choose and the clock moving by the input's
// steps. Whatever arrives, every value an instrument reports stays unknown or within its
// range, and every sentence sent back is well formed with a right checksum and finite numbers.
#include "live/devices/Borgelt50Device.h"
#include "live/devices/CAI302Device.h"
#include "live/devices/GenericDevice.h"
#include "live/devices/GpsnavDevice.h"
#include "live/devices/LX1600Device.h"
#include "live/devices/LXGenericDevice.h"
#include "live/devices/PosigraphDevice.h"
#include "live/devices/VolksloggerDevice.h"
#include "live/devices/ZS1Device.h"
#include "live/devices/Zan940Device.h"
#include "live/devices/ZelHardware.h"
#include "live/nmea/NMEAString.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TargetData.h"
#include "platform/os/Clock.h"
#include "support/FuzzInput.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::uint32_t g_now = 0;

void CheckValues(const CHwData& v) {
    FUZZ_CHECK(IsUnknown(v.mc) || instrument::IsMcInRange(v.mc));
    FUZZ_CHECK(IsUnknown(v.bugs) || instrument::IsBugsInRange(v.bugs));
    FUZZ_CHECK(IsUnknown(v.ballast) || instrument::IsBallastInRange(v.ballast));
    FUZZ_CHECK(IsUnknown(v.altitudeOffset) ||
               instrument::IsAltitudeOffsetInRange(v.altitudeOffset));
}

// Every "$" sentence of the output whole, with its checksum and without "nan" or "inf".
void CheckOutput(const std::string& bytes) {
    FUZZ_CHECK(bytes.find("nan") == std::string::npos);
    FUZZ_CHECK(bytes.find("inf") == std::string::npos);
    std::size_t pos = bytes.find('$');
    while (pos != std::string::npos) {
        const std::size_t star = bytes.find('*', pos);
        FUZZ_CHECK(star != std::string::npos && star + 5 <= bytes.size());
        unsigned sum = 0;
        for (std::size_t i = pos + 1; i < star; ++i) {
            sum ^= static_cast<unsigned char>(bytes[i]);
        }
        static const char kHex[] = "0123456789ABCDEF";
        FUZZ_CHECK(bytes[star + 1] == kHex[sum >> 4] && bytes[star + 2] == kHex[sum & 15]);
        FUZZ_CHECK(bytes.compare(star + 3, 2, "\r\n") == 0);
        pos = bytes.find('$', star);
    }
}

double ValueOf(std::uint8_t b) {
    switch (b % 8) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return UnknownValue;
    case 3:
        return -1e300;
    default:
        return (static_cast<double>(b) - 100.0) * 37.5;
    }
}

struct Devices {
    std::array<std::unique_ptr<CGpsDevice>, 10> devices{
        std::make_unique<CLX1600Device>(),      std::make_unique<CLXGenericDevice>(),
        std::make_unique<CGpsnavDevice>(),      std::make_unique<CCAI302Device>(),
        std::make_unique<CPosigraphDevice>(),   std::make_unique<CBorgelt50Device>(),
        std::make_unique<CVolksloggerDevice>(), std::make_unique<CZan940Device>(),
        std::make_unique<CZS1Device>(),         std::make_unique<CGenericDevice>()};
    std::array<CDeviceLink, 10> links;

    Devices() {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            devices[i]->SetLink(&links[i]);
        }
    }
    void Drain() {
        for (CDeviceLink& link : links) {
            std::string bytes;
            for (const CDeviceLink::Step& step : link.TakeOutput()) {
                bytes += step.bytes;
            }
            CheckOutput(bytes);
            (void)link.TakeBlockEnd();
            FUZZ_CHECK(IsUnknown(link.settings.volume) ||
                       instrument::IsVolumeInRange(link.settings.volume));
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        plat::SetTickSource([] { return g_now; });
        plat::SetSleepHook([](std::uint32_t ms) { g_now += ms; });
        return true;
    }();
    (void)once;
    if (size < 2) {
        return 0;
    }
    const std::uint8_t control = data[0];
    g_now = static_cast<std::uint32_t>(data[1]) << 24;
    const std::string_view text = fuzz::Bytes(data + 2, size - 2);

    Devices d;
    ReaderServices services;
    services.settings = [] {
        ReaderSettings s;
        s.reader = CReaderThread::kModeSerial;
        return s;
    };
    CReaderThread thread(L"FuzzReader", 0, 3, std::move(services));
    CZelHardware hardware(L"Hardware");
    hardware.AttachReaderThread(&thread);
    if ((control & 0x80) != 0) {
        hardware.SetSelected(control % 10);
    }

    CNMEAString sentence;
    CPlaneData state;
    CTargetData target(L"Target");
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view bytes = text.substr(start, end - start);
        start = end;
        ++line;
        const std::uint8_t step = static_cast<std::uint8_t>(bytes[0]);
        g_now += static_cast<std::uint32_t>(step) * 997u;
        if (bytes.size() >= CNMEAString::kMaxText) {
            continue;
        }
        const bool updates = (step & 1) == 0;
        if (sentence.SetTextA(bytes.data(), static_cast<int>(bytes.size()))) {
            for (std::unique_ptr<CGpsDevice>& device : d.devices) {
                bool changed = false;
                (void)device->ParseSentence(sentence, updates, changed);
                CheckValues(device->GetHwData());
            }
            hardware.EnableUpdates(updates);
            hardware.OnSentence(sentence);
        }
        // Between the lines, what the other threads ask of the instruments.
        const std::uint8_t what = static_cast<std::uint8_t>(bytes[bytes.size() / 2]);
        const std::uint32_t mask = static_cast<std::uint32_t>(what) << (what % 16);
        const double value = ValueOf(what);
        switch (what % 7) {
        case 0:
            for (std::unique_ptr<CGpsDevice>& device : d.devices) {
                (void)device->Check();
            }
            hardware.OnTimer();
            break;
        case 1:
            for (std::unique_ptr<CGpsDevice>& device : d.devices) {
                device->OnSettingsEvent((what & 8) != 0 ? CGpsDevice::kEventMcChanged
                                                        : CGpsDevice::kEventSettingsOk,
                                        mask);
            }
            hardware.OnSettingsEvent(CGpsDevice::kEventSettingsOk, mask);
            break;
        case 2:
            for (std::unique_ptr<CGpsDevice>& device : d.devices) {
                device->SetVolume(value);
            }
            hardware.SetVolume(value);
            break;
        case 3:
            for (std::unique_ptr<CGpsDevice>& device : d.devices) {
                device->Alarm(what % 6, line);
            }
            hardware.Alarm(what % 6);
            break;
        case 4:
            state.time = value;
            target.dist = ValueOf(static_cast<std::uint8_t>(what + 3));
            target.arrAlt = value;
            for (std::unique_ptr<CGpsDevice>& device : d.devices) {
                device->SendNavData(state, target);
            }
            hardware.SendNavData(state, target);
            break;
        default:
            break;
        }
        d.Drain();
        CHwData values;
        hardware.GetHwData(values);
        CheckValues(values);
        FUZZ_CHECK(hardware.GetSelected() >= -1 && hardware.GetSelected() < 10);
    }
    hardware.AttachReaderThread(nullptr);
    return 0;
}

#pragma once

#include "drivers/camloglink/CamLogApp.h"
#include "drivers/camloglink/CamLogFlights.h"
#include "support/TempDir.h"
#include "support/emulators/Cai302Emulator.h"
#include "support/emulators/FaultDriverPort.h"
#include "support/emulators/ModelDriverPort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the CamLogLink tests share: the application object on an emulated CAI302 in-process
// (behind a port that can fail on request), the host's progress reports, and flights.
namespace test {

// Every report the application made, in order: (value, code). A test may ask for a cancel at
// the n-th position report.
struct ProgressLog {
    static std::vector<std::pair<int, int>>& Reports() {
        static std::vector<std::pair<int, int>> reports;
        return reports;
    }
    static int& CancelAt() {
        static int at = -1;
        return at;
    }
    static int Callback(int value, int code) {
        Reports().emplace_back(value, code);
        if (code == 0 && CancelAt() >= 0 && CancelAt()-- == 0) {
            return -11;
        }
        return 0;
    }
    static void Reset() {
        Reports().clear();
        CancelAt() = -1;
    }
    // The position values (code 0) with repeats of the same value in a row dropped.
    static std::vector<int> Positions() {
        std::vector<int> out;
        for (const auto& [value, code] : Reports()) {
            if (code == 0 && (out.empty() || out.back() != value)) {
                out.push_back(value);
            }
        }
        return out;
    }
    // The codes other than positions, in order.
    static std::vector<int> Codes() {
        std::vector<int> out;
        for (const auto& [value, code] : Reports()) {
            if (code != 0) {
                out.push_back(code);
            }
        }
        return out;
    }
};

struct CamLogRig {
    CamLogRig() {
        auto port = std::make_unique<FaultDriverPort>(model);
        fault = port.get();
        app = std::make_unique<cai::CCamLogApp>(std::move(port));
        app->SetProgress(&ProgressLog::Callback);
        ProgressLog::Reset();
    }
    ~CamLogRig() { ProgressLog::Reset(); }
    CamLogRig(const CamLogRig&) = delete;
    CamLogRig& operator=(const CamLogRig&) = delete;

    int Open(int baud = 57600) {
        return app->Open(L"intf=COM1:;param=" + std::to_wstring(baud) + L"bps");
    }
    int Commands(const std::string& line) const {
        const std::vector<std::string> all = recorder.Commands();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }

    Cai302Emulator recorder;
    ModelDriverPort model{recorder};
    FaultDriverPort* fault = nullptr;
    std::unique_ptr<cai::CCamLogApp> app;
};

} // namespace test

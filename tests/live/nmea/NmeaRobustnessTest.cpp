#include "live/nmea/NMEAString.h"
#include "live/state/PlaneData.h"
#include "support/NmeaFieldReads.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Truncated, corrupted and random lines through the sentence and every reader and handler:
// nothing may crash (the sanitizer build watches reads and writes), and what comes out stays
// within the limits.

namespace {

std::vector<std::string> SampleLines() {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadFileBytes(test::Fixture("igc_flight.nmea")));
    std::string line;
    while (std::getline(in, line) && lines.size() < 16) {
        lines.push_back(line);
    }
    for (const char* extra : {
             "$LXWP0,Y,120,1500.5,1,2,3,4,5,6,,270,36*00",
             "$W,90,150,0,0,0,0,2500,220*00",
             "$PGCS,1,0,FF9C*00",
             "$PZAN2,123,10150*00",
             "$PGRMZ,1234,f,3*00",
             "$VMVABD,1000,M,3000,F,,,90*00",
             "$PBB50,50,2.5*00",
             "$GPGLL,4916.45,N,12311.12,W,225444,A*1D",
             "$GPWIN,1,2,12345*00",
             "$PFSRA,1234.5*00",
             "$PCAID,N,876*00",
             "$PZAN1,02476,*00",
         }) {
        lines.push_back(extra);
    }
    return lines;
}

void ExpectSane(const CPlaneData& p) {
    for (double v :
         {p.time, p.latitude, p.longitude, p.gpsAltitude, p.groundSpeed, p.track, p.baroAltitude,
          p.airspeed, p.windDirection, p.windSpeed, p.vario[0], p.vario[5]}) {
        ASSERT_TRUE(std::isfinite(v));
    }
    if (!IsUnknown(p.latitude)) {
        ASSERT_LE(std::fabs(p.latitude), std::numbers::pi / 2);
    }
    if (!IsUnknown(p.longitude)) {
        ASSERT_LE(std::fabs(p.longitude), std::numbers::pi);
    }
    ASSERT_GE(p.varioCount, 0);
    ASSERT_LE(p.varioCount, CNMEAData::kMaxVarios);
    ASSERT_GE(p.fixStatus, kFixNone);
    ASSERT_LE(p.fixStatus, kFixPPS);
}

// Every reader on every index, in and out of range.
void ReadEverything(const CNMEAString& s) {
    const char* broken = test::ReadEveryField(s, -2, CNMEAString::kMaxFields + 1);
    ASSERT_EQ(broken, nullptr) << broken;
}

class NmeaRobustness : public ::testing::Test {
protected:
    void Feed(const char* bytes, int length) {
        s.SetTextA(bytes, length);
        ReadEverything(s);
        plane.ProcessSentence(s);
        ExpectSane(plane);
        if (++fed % 7 == 0) {
            CPlaneData predicted;
            plane.Predict(1500, predicted);
            const FlightStateSample previous{plane.flags, plane.track, plane.vario[0]};
            plane.UpdateFlightState(&previous, 1.0);
            plane.Reset();
        }
    }

    CNMEAString s;
    CPlaneData plane;
    int fed = 0;
};

TEST_F(NmeaRobustness, EveryTruncation) {
    for (const std::string& line : SampleLines()) {
        for (std::size_t n = 0; n <= line.size(); ++n) {
            const std::string cut = line.substr(0, n);
            Feed(cut.c_str(), -1);
            Feed(line.data(), static_cast<int>(n));
        }
    }
}

TEST_F(NmeaRobustness, CorruptedAndRandomLines) {
    std::mt19937 rng(20240511u);
    const std::vector<std::string> lines = SampleLines();
    const std::string special = ",*$.-+eE0123456789ANSWFTKMVxX\r\n\x80\xFF";
    auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int round = 0; round < 6000; ++round) {
        std::string line = lines[pick(lines.size())];
        const int edits = 1 + static_cast<int>(pick(6));
        for (int e = 0; e < edits && !line.empty(); ++e) {
            const std::size_t at = pick(line.size());
            switch (pick(4)) {
            case 0:
                line[at] = static_cast<char>(pick(256));
                break;
            case 1:
                line[at] = special[pick(special.size())];
                break;
            case 2:
                line.insert(at, std::string(1 + pick(40), special[pick(special.size())]));
                break;
            default:
                line.erase(at, 1 + pick(5));
                break;
            }
        }
        Feed(line.c_str(), -1);
        Feed(line.data(), static_cast<int>(line.size()));
    }
    // Random bytes of random lengths, NUL included, around and beyond the length limit.
    for (int round = 0; round < 3000; ++round) {
        std::string line(pick(400), '\0');
        for (char& c : line) {
            c = pick(3) == 0 ? special[pick(special.size())] : static_cast<char>(pick(256));
        }
        if (pick(2) == 0) {
            line.insert(0, "$GPRMC,");
        }
        Feed(line.data(), static_cast<int>(line.size()));
    }
    // Wide text with characters beyond 16 bits.
    for (int round = 0; round < 1000; ++round) {
        std::wstring line = L"$GPGGA,";
        const std::size_t n = pick(300);
        for (std::size_t i = 0; i < n; ++i) {
            line += static_cast<wchar_t>(pick(3) == 0 ? L',' : 1 + pick(0x10FFFF));
        }
        s.SetText(line.c_str());
        ReadEverything(s);
        plane.ProcessSentence(s);
        ExpectSane(plane);
    }
    // The field and separator limits, every count around them.
    for (int n = 30; n < 60; ++n) {
        std::string line = "$GPGSA";
        for (int i = 0; i < n; ++i) {
            line += (i == n / 2) ? '*' : ',';
            line += std::to_string(i);
        }
        Feed(line.c_str(), -1);
        EXPECT_EQ(s.GetFieldCount() > 0, n < 39) << n;
    }
}

} // namespace

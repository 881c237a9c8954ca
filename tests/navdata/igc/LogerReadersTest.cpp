#include "navdata/igc/Loger.h"

#include "core/codec/Md5.h"
#include "navdata/igc/Flight.h"
#include "navdata/igc/IgcSecurity.h"
#include "navdata/igc/LogerTestSupport.h"
#include "support/IgcReaders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Flights replayed through the logger, and the logs read by other programs: gpsbabel, the
// igc-parser of npm in its strict mode, and openssl for the digest of the signed lines.

namespace {

namespace fs = std::filesystem;
using test::kSecond;
using test::LogerSandbox;
using test::Quoted;
using test::ReadLines;
using test::RunCommand;

struct Replay {
    const char* fixture;
    std::size_t takeoff; // index of the takeoff fix; the fixes before it are the history
    double intervalSeconds;
};

class LogerReaders : public ::testing::TestWithParam<Replay> {
protected:
    // Flies the fixture through the logger: takeoff with the fixes before it as the history
    // and a declared task, every later fix, landing. Returns the log.
    fs::path Fly() {
        const Replay& r = GetParam();
        m_sandbox->loger.interval = r.intervalSeconds * kSecond;
        m_fixes = test::FixtureFixes(r.fixture);
        EXPECT_GT(m_fixes.size(), r.takeoff);
        LogerTakeoff takeoff;
        takeoff.aircraft = m_fixes[r.takeoff];
        takeoff.history = std::span(m_fixes).first(r.takeoff);
        takeoff.declaration = L"C150723120000150723000001\r\n"
                              L"C0000000N00000000ETakeoff\r\n"
                              L"C4730000N01130000EStart\r\n"
                              L"C4735000N01135000ETurn\r\n"
                              L"C4730000N01130000EFinish\r\n"
                              L"C0000000N00000000ELanding\r\n"
                              L"LZMMOZ=-1,Style=2,R1=3.000km,A1=45\r\n"
                              L"LZMMOZ=0,Style=1,R1=0.500km,A1=180\r\n"
                              L"LZMMOZ=1,Style=3,R1=1.000km,A1=90\r\n"
                              L"LZMMTSK,NoStart=00:00:00,TaskTime=00:00:00";
        takeoff.deviceName = L"Flarm";
        takeoff.deviceSerial = L"DD1234";
        CLoger loger;
        EXPECT_TRUE(loger.Start(takeoff));
        const fs::path log = m_sandbox.OpenLog();
        for (std::size_t i = r.takeoff; i < m_fixes.size(); ++i) {
            loger.LogFix(m_fixes[i]);
        }
        loger.Stop();
        return log;
    }

    LogerSandbox m_sandbox;
    std::vector<LogerFix> m_fixes;
};

// Our own reader: every fix at the interval, positions and altitudes as they were.
TEST_P(LogerReaders, FlightReaderReadsTheLogBack) {
    const fs::path log = Fly();
    EXPECT_EQ(test::CheckSeal(log), IgcSealCheck::Valid);
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(flight.Load(log, 0, error)) << error;
    const double interval = GetParam().intervalSeconds;
    std::size_t expected = 0;
    double last = -1.0;
    for (const LogerFix& f : m_fixes) {
        if (last < 0 || f.time - last >= (interval - 0.2) * kSecond) {
            ++expected;
            last = f.time;
        }
    }
    ASSERT_EQ(static_cast<std::size_t>(flight.GetCount()), expected);
    std::size_t k = 0;
    last = -1.0;
    for (const LogerFix& f : m_fixes) {
        if (!(last < 0 || f.time - last >= (interval - 0.2) * kSecond)) {
            continue;
        }
        last = f.time;
        const CFixRecord& r = flight.GetAt(static_cast<int>(k++));
        EXPECT_NEAR(r.time, f.time, 0.5 * kSecond);
        EXPECT_NEAR(r.lat, f.latitude, 1e-12);
        EXPECT_NEAR(r.lon, f.longitude, 1e-12);
        EXPECT_EQ(r.pressAlt, static_cast<float>(f.altitude));
    }
    EXPECT_EQ(flight.GetDeclaration().gid, L"D-1234");
    EXPECT_EQ(flight.GetDeclaration().gps, L"Flarm,DD1234");
}

TEST_P(LogerReaders, GpsbabelReadsTheLog) {
    if (!test::HasGpsbabel()) {
        GTEST_SKIP() << "gpsbabel is not installed";
    }
    const fs::path log = Fly();
    EXPECT_TRUE(test::GpsbabelReads(
        log, static_cast<long>(test::LinesStartingWith(ReadLines(log), 'B').size())));
}

// igc-parser (npm, version 2) in its strict mode: any record it cannot read fails the file.
TEST_P(LogerReaders, IgcParserAcceptsTheLogInStrictMode) {
    if (!test::HasIgcParser()) {
        GTEST_SKIP() << "node or igc-parser is missing (scripts/setup installs them)";
    }
    const fs::path log = Fly();
    const std::size_t records = test::LinesStartingWith(ReadLines(log), 'B').size();
    std::string json;
    ASSERT_TRUE(test::IgcStrictAccepts(log, static_cast<long>(records), &json));
    EXPECT_NE(json.find("\"manufacturer\":\"ZMM\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"pilot\":\"Jane Doe\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"registration\":\"D-1234\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"gliderType\":\"ASW 20\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"geoDatum\":\"WGS-1984\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"taskPoints\":5"), std::string::npos) << json;
    EXPECT_NE(json.find("\"errors\":0"), std::string::npos) << json;
    // The security record as the parser collects it: "00" and the 128 hex digits.
    const std::size_t security = json.find("\"security\":\"00");
    ASSERT_NE(security, std::string::npos) << json;
    EXPECT_EQ(json.find('"', security + 12) - (security + 12), 130u) << json;
}

// The digest inside the security record is the MD5 of the signed lines as openssl computes it.
TEST_P(LogerReaders, DigestAgreesWithOpenssl) {
    int status = -1;
    RunCommand("command -v openssl >/dev/null", status);
    if (status != 0) {
        GTEST_SKIP() << "openssl is not installed";
    }
    const fs::path log = Fly();
    const std::string bytes = test::ReadFileBytes(log);
    const IgcSealResult result = VerifyIgcSeal(bytes, IgcSecurityKey::BuiltIn());
    ASSERT_EQ(result.check, IgcSealCheck::Valid);
    const fs::path signedLines = log.parent_path() / "signed.txt";
    test::WriteFileBytes(signedLines, bytes.substr(0, result.signedBytes));
    const std::string output = RunCommand("openssl dgst -md5 -r " + Quoted(signedLines), status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.substr(0, 32), codec::Md5::ToHex(result.digest));
    // Everything before the G lines is signed: the last signed line is the last B record.
    EXPECT_EQ(bytes.substr(result.signedBytes, 3), "G00");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LogerReaders,
                         ::testing::Values(Replay{"igc_flight.igc", 60, 4.0},
                                           Replay{"igc_midnight.igc", 10, 1.0}),
                         [](const auto& info) {
                             return std::string(info.param.fixture).substr(4, 6) == "flight"
                                        ? std::string("Flight")
                                        : std::string("Midnight");
                         });

} // namespace

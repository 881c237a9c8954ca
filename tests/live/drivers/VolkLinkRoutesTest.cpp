#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/types/Unknown.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DriverFolder.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/CodePage.h"
#include "support/RegSandbox.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Routes between the driver host and the recorder through the real VolkLink plug-in: the
// logger keeps no takeoff and no landing, the texts name them as not known, and a download,
// an upload of what came down and a download again give the same routes. Once a missing point
// came down as the name "???": when the logger's memory held a point of that name (its memory
// takes any name), every missing point became that point, and each round trip made the route
// two points longer.

namespace {

using Bytes = std::vector<std::uint8_t>;

struct LoggerPoint {
    std::string name;
    double lat; // degrees
    double lon;
};

// One 13-byte waypoint record of the logger's image: name (6 bytes, blank-padded), the type
// with the west bit, latitude and longitude in 1/60000 degree (big-endian, south bit 23).
void PutPoint(Bytes& image, std::size_t at, const LoggerPoint& p) {
    for (std::size_t i = 0; i < 6; ++i) {
        image[at + i] = static_cast<std::uint8_t>(i < p.name.size() ? p.name[i] : ' ');
    }
    const auto lat = static_cast<std::uint32_t>(std::lround(std::fabs(p.lat) * 60000.0));
    const auto lon = static_cast<std::uint32_t>(std::lround(std::fabs(p.lon) * 60000.0));
    image[at + 6] = p.lon < 0 ? 0x80 : 0x00;
    const std::uint32_t latField = lat | (p.lat < 0 ? 0x800000u : 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        image[at + 7 + i] = static_cast<std::uint8_t>(latField >> (16 - 8 * i));
        image[at + 10 + i] = static_cast<std::uint8_t>(lon >> (16 - 8 * i));
    }
}

// A database image whose route table (table 3, records of 144 bytes: a 14-byte name and ten
// points) holds the given routes; every other table is empty.
Bytes ImageWithRoutes(const std::vector<std::pair<std::string, std::vector<LoggerPoint>>>& routes) {
    constexpr std::size_t kRecords = 48;
    constexpr std::size_t kRouteLength = 144;
    Bytes image(test::VolkEmulator::kImageSize, 0xFF);
    const std::size_t first = kRecords;
    const std::size_t last = first + kRouteLength * (routes.size() - 1);
    const std::size_t header = 3 * 6;
    image[header] = static_cast<std::uint8_t>(first >> 8);
    image[header + 1] = static_cast<std::uint8_t>(first);
    image[header + 2] = static_cast<std::uint8_t>(last >> 8);
    image[header + 3] = static_cast<std::uint8_t>(last);
    image[header + 4] = kRouteLength;
    image[header + 5] = 14;
    for (std::size_t r = 0; r < routes.size(); ++r) {
        const std::size_t at = first + r * kRouteLength;
        const std::string& name = routes[r].first;
        for (std::size_t i = 0; i < 14; ++i) {
            image[at + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
        }
        for (std::size_t k = 0; k < 10; ++k) {
            const std::size_t point = at + 14 + 13 * k;
            if (k < routes[r].second.size()) {
                PutPoint(image, point, routes[r].second[k]);
            } else {
                // An unused point: 0xFF name, type 0x7F, no position.
                std::fill(image.begin() + static_cast<std::ptrdiff_t>(point + 7),
                          image.begin() + static_cast<std::ptrdiff_t>(point + 13), 0);
                image[point + 6] = 0x7F;
            }
        }
    }
    return image;
}

class VolkLinkRoutesTest : public ::testing::Test {
protected:
    VolkLinkRoutesTest() {
        m_path = m_folder.Add("VolkLink.so", "", ZEL_VOLKLINK);
        CDevDriver::SetDriverFolder(m_folder.WidePath());
    }
    ~VolkLinkRoutesTest() override { CDevDriver::SetDriverFolder(std::wstring()); }

    test::RegSandbox m_registry;
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_global{m_settings};
    test::DriverFolder m_folder;
    std::wstring m_path;
};

// The route's points by name; "-" for a missing point, "?" for a point without a place.
std::vector<std::wstring> Points(const CRte& route) {
    std::vector<std::wstring> out;
    for (int i = 0; i < route.GetCount(); ++i) {
        const CWp* p = route.GetPoint(i);
        out.emplace_back(p == nullptr      ? std::wstring_view(L"-")
                         : IsKnown(p->lat) ? p->name.View()
                                           : std::wstring_view(L"?"));
    }
    return out;
}

std::vector<std::vector<std::wstring>> Routes(const CRteContainer& routes) {
    std::vector<std::vector<std::wstring>> out;
    for (int r = 0; r < routes.GetCount(); ++r) {
        out.push_back(Points(*routes.At(r)));
    }
    return out;
}

TEST_F(VolkLinkRoutesTest, DownloadUploadDownloadKeepsEveryRoute) {
    const LoggerPoint odd{"???", 46.5, 7.5}; // a name the logger's keys do not offer
    const LoggerPoint bravo{"BRAVO", 47.2, 8.3};
    const LoggerPoint home{"HOME", 47.0, 8.0};
    test::VolkEmulator recorder;
    recorder.SetDatabase(ImageWithRoutes({{"ODD", {odd, bravo}}, {"PLAIN", {home, bravo, home}}}));
    test::PtyDevice device(recorder);
    ASSERT_TRUE(device.Ok());
    CDevDriver driver;
    ASSERT_TRUE(driver.Load(m_path));
    ASSERT_EQ(driver.Open(L"intf=" + plat::AnsiToWide(device.Path()) + L";param=115200bps"), 0);

    // Takeoff and landing not known, the logger's points between them.
    const std::vector<std::vector<std::wstring>> expected = {
        {L"-", L"???", L"BRAVO", L"-"}, {L"-", L"HOME", L"BRAVO", L"HOME", L"-"}};
    ASSERT_EQ(driver.ReadRoutes(), 0);
    ASSERT_EQ(Routes(driver.DeviceRoutes()), expected);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(driver.WriteRoutes(), 0);
        ASSERT_EQ(driver.ReadRoutes(), 0);
        EXPECT_EQ(Routes(driver.DeviceRoutes()), expected);
    }
    EXPECT_EQ(recorder.Writes(), 2);
    driver.Unload();
}

} // namespace

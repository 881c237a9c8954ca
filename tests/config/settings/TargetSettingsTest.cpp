// The navigation target kept in group "Target" of the settings' store.
#include "config/settings/TargetSettings.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsTestServices.h"
#include "navdata/target/TargetData.h"
#include "support/MemConfig.h"
#include "support/RegSandbox.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

class TargetSettings : public ::testing::Test {
protected:
    TargetSettings() { m_settings.SetConfig(&m_store); }

    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
    test::MemConfig m_store;
    CSettings m_settings{L"Settings"};
};

TEST_F(TargetSettings, RoundTripsInDegrees) {
    CTargetData target;
    target.kind = kTargetWaypoint;
    target.name = L"Lesce Bled";
    target.code = L"LJBL";
    target.desc = L"Airfield, grass 1140 m";
    target.lat = 46.357 * kDeg;
    target.lon = 14.174 * kDeg;
    target.elev = 505.0;
    ASSERT_TRUE(WriteTarget(m_settings, target));

    EXPECT_EQ(m_store.GetString(L"Target", L"LaLoUnit", L""), L"deg");
    EXPECT_NEAR(m_store.GetDouble(L"Target", L"Lat", 0.0), 46.357, 1e-12);

    CTargetData back;
    ReadTarget(m_settings, back);
    EXPECT_EQ(back.kind, kTargetWaypoint);
    EXPECT_EQ(back.name, target.name);
    EXPECT_EQ(back.code, target.code);
    EXPECT_EQ(back.desc, target.desc);
    EXPECT_NEAR(back.lat, target.lat, 1e-12);
    EXPECT_NEAR(back.lon, target.lon, 1e-12);
    EXPECT_DOUBLE_EQ(back.elev, 505.0);
}

TEST_F(TargetSettings, ReadsTheUnitKeyOrRadiansAndResetsImpossiblePlaces) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pi = std::numbers::pi;
    const struct {
        const wchar_t* unit; // null: no LaLoUnit key
        double lat;
        double lon;
        bool kept;
        double expectLat;
    } cases[] = {
        {L"deg", 47.5, 11.0, true, 47.5 * kDeg},
        {L"DeG", -12.25, -70.0, true, -12.25 * kDeg},
        {nullptr, 0.8, 0.2, true, 0.8},      // files before the unit key: radians
        {L"rad", 0.8, 0.2, true, 0.8},       // any other unit: radians too
        {nullptr, 1.6, 0.2, false, 0.0},     // beyond pi/2
        {nullptr, pi / 2, pi, true, pi / 2}, // both ends allowed
        {nullptr, -pi / 2, -pi, false, 0.0}, // -pi itself is not
        {L"deg", 91.0, 0.0, false, 0.0},     //
        {L"deg", 10.0, 181.0, false, 0.0},   //
        {nullptr, nan, 0.1, false, 0.0},     // not a number
        {nullptr, UnknownValue, UnknownValue, false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.unit ? c.unit : L"(none)") << " " << c.lat << " " << c.lon);
        (void)m_store.DeleteValue(L"Target", std::nullopt);
        if (c.unit != nullptr) {
            ASSERT_TRUE(m_store.WriteString(L"Target", L"LaLoUnit", c.unit));
        }
        ASSERT_TRUE(m_store.WriteInt(L"Target", L"Source", kTargetWaypoint));
        ASSERT_TRUE(m_store.WriteString(L"Target", L"Name", L"Somewhere"));
        ASSERT_TRUE(m_store.WriteDouble(L"Target", L"Lat", c.lat));
        ASSERT_TRUE(m_store.WriteDouble(L"Target", L"Lon", c.lon));
        ASSERT_TRUE(m_store.WriteDouble(L"Target", L"Elev", 700.0));

        CTargetData target;
        target.name = L"left over";
        ReadTarget(m_settings, target);
        if (c.kept) {
            EXPECT_NEAR(target.lat, c.expectLat, 1e-12);
            EXPECT_EQ(target.name, L"Somewhere");
            EXPECT_EQ(target.kind, kTargetWaypoint);
        } else {
            EXPECT_UNKNOWN(target.lat);
            EXPECT_UNKNOWN(target.lon);
            EXPECT_UNKNOWN(target.elev);
            EXPECT_EQ(target.kind, kTargetNone);
            EXPECT_EQ(target.name, L"");
        }
    }
}

TEST_F(TargetSettings, AnEmptyGroupGivesAnEmptyTargetAndNoStoreReadsNothing) {
    CTargetData target;
    target.name = L"left over";
    ReadTarget(m_settings, target);
    EXPECT_EQ(target.name, L"");
    EXPECT_UNKNOWN(target.lat);

    CSettings unstored(L"Other");
    target.name = L"kept";
    ReadTarget(unstored, target);
    EXPECT_EQ(target.name, L"kept");
    EXPECT_FALSE(WriteTarget(unstored, target));
}

} // namespace

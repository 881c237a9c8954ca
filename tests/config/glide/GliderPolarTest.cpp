#include "config/glide/GliderPolar.h"
#include "config/glide/UserPolars.h"
#include "support/MemConfig.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

WorkingPolar Working(const CGliderPolar& polar, PolarFlightProps props = {}) {
    WorkingPolar w;
    w.Update(polar, props);
    return w;
}

void ExpectAllFinite(const WorkingPolar& w) {
    for (double v : {w.A, w.B, w.C, w.Vms, w.speedAtMc, w.sinkAtMc, w.speedAtZero, w.sinkAtZero}) {
        EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_GT(w.A, 0.0);
    EXPECT_GT(w.Vms, 0.0);
}

CGliderPolar UserPolar(const wchar_t* name, std::uint8_t flags) {
    CGliderPolar p = CGliderPolar::Default();
    p.name = name;
    p.flags = flags;
    return p;
}

// ---- the record ---------------------------------------------------------------------------

TEST(GliderPolarRecord, StoredFormIsSeventyTwoLittleEndianBytes) {
    CGliderPolar p = CGliderPolar::Default();
    p.reserved = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    const auto bytes = p.ToBytes();
    ASSERT_EQ(bytes.size(), 72u);
    const std::vector<std::uint8_t> name(bytes.begin(), bytes.begin() + 16);
    EXPECT_EQ(name, (std::vector<std::uint8_t>{'D', 0, 'e', 0, 'f', 0, 'a', 0, 'u', 0, 'l', 0, 't',
                                               0, 0, 0}));
    // vstall 20.0 = 0x4034000000000000, low byte first.
    const std::vector<std::uint8_t> vstall(bytes.begin() + 56, bytes.begin() + 64);
    EXPECT_EQ(vstall, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0x34, 0x40}));
    EXPECT_EQ(bytes[64], 30);
    EXPECT_EQ(bytes[65], 0x80);
    EXPECT_EQ(bytes[66], 0xA1);
    EXPECT_EQ(bytes[71], 0xA6);

    CGliderPolar back;
    back.ApplyBytes(bytes);
    EXPECT_EQ(back, p);
}

TEST(GliderPolarRecord, AShortBlockFillsOnlyItsFirstBytes) {
    CGliderPolar source = CGliderPolar::Default();
    source.name = L"Short";
    source.a = 0.5;
    source.b = -0.25;
    const auto bytes = source.ToBytes();

    CGliderPolar p = CGliderPolar::Default();
    p.ApplyBytes(std::span(bytes).first(40)); // name and a
    EXPECT_EQ(p.name, L"Short");
    EXPECT_EQ(p.a, 0.5);
    EXPECT_EQ(p.b, CGliderPolar::Default().b);
    EXPECT_EQ(p.loadmin, 30);

    // Names longer than 15 units are cut to fit their terminator.
    p.name = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    CGliderPolar back;
    back.ApplyBytes(p.ToBytes());
    EXPECT_EQ(back.name, L"ABCDEFGHIJKLMNO");
}

// ---- the working polar --------------------------------------------------------------------

TEST(GliderPolarWorking, DefaultPolarFigures) {
    const WorkingPolar w = Working(CGliderPolar::Default());
    EXPECT_DOUBLE_EQ(w.A, 0.00251424);
    EXPECT_DOUBLE_EQ(w.B, -0.1044);
    EXPECT_DOUBLE_EQ(w.C, 1.69);
    EXPECT_NEAR(w.Vms, 20.761, 0.001); // 20.7617, given to three places
    EXPECT_NEAR(w.PolarSink(w.Vms, 0.0), 0.6062, 0.00005);
    // McSpeed(0): sqrt(1.69 / 0.00251424), the speed of the best glide ratio.
    EXPECT_NEAR(w.speedAtZero, 25.93, 0.005);
    EXPECT_NEAR(w.PolarSquareTerm(w.speedAtZero), 0.0, 1e-12);
}

TEST(GliderPolarWorking, BallastAndBugs) {
    const WorkingPolar clean = Working(CGliderPolar::Default());

    // Load equal to the minimum doubles the wing loading: factor sqrt(2).
    const WorkingPolar heavy = Working(CGliderPolar::Default(), {0.0, 0.0, 30.0});
    EXPECT_NEAR(heavy.C, clean.C * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(heavy.A, clean.A / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(heavy.Vms, clean.Vms * std::sqrt(2.0), 1e-9);

    EXPECT_NEAR(WorkingPolar::BugFactor(10.0), 1.04677, 0.000005);
    EXPECT_EQ(WorkingPolar::BugFactor(0.0), 1.0);
    const WorkingPolar dirty = Working(CGliderPolar::Default(), {0.0, 10.0, 0.0});
    EXPECT_NEAR(dirty.A / clean.A, 1.04677, 0.000005);
    EXPECT_EQ(dirty.C, clean.C);
}

// References computed independently of the formulas under test, from the polar
// coefficients alone (python3):
//   A, B, C from a, b, c, loadmin 30 with s = sqrt((load + 30) / 30),
//   k = 1 + (0.0774 bugs^2 + 3.9033 bugs) / 1000: A = k a / s, B = b, C = c s.
//   sink(v) = A v v + B v + C; vms = golden-section minimum of sink on [1, 100].
//   McSpeed(mc): golden-section minimum of (sink(v) + mc) / v on [0.01, 300] (the tangent
//     from (0, -mc)), raised to vms; sink at that speed.
//   SpeedToFly(vario, mc): bisection on [vms, 500] of v sink'(v) = mc - vario (the tangent
//     condition when the vario reading holds the glider's own sink); vms when mc <= vario.
//   SolvePolarSpeed(x, y): f(v) = sink(v) - (v + y) / x; if min f <= 0 the larger root by
//     bisection, else the minimiser of f.
struct McCase {
    double mc;
    double speed;
    double sink;
};
struct StfCase {
    double mc;
    double vario;
    double speed;
};
struct SolveCase {
    double x;
    double y;
    double speed;
};
struct PolarTable {
    PolarFlightProps props;
    double vms;
    std::vector<McCase> mc;
    std::vector<StfCase> stf;
    std::vector<SolveCase> solve;
};

const PolarTable kTables[] = {
    {{0.0, 0.0, 0.0},
     20.761741,
     {{-3.0, 20.761741, 0.606237},
      {0.0, 25.926267, 0.673298},
      {0.5, 29.513362, 0.798805},
      {1.0, 32.709415, 0.965137},
      {2.0, 38.309794, 1.380458},
      {5.0, 51.583368, 2.994697}},
     {{2.0, 0.0, 32.864131},
      {2.0, -1.5, 38.732200},
      {1.0, -3.0, 40.434680},
      {3.0, 1.0, 32.864131},
      {1.0, 2.0, 20.761741}},
     {{30.0, 0.0, 36.226733},
      {20.0, -5.0, 43.789387},
      {40.0, 10.0, 35.192352},
      {10.0, 0.0, 71.955438},
      {50.0, 0.0, 24.739086}}}, // beyond the best glide ratio: the vertex
    {{0.0, 20.0, 15.0},
     22.928079,
     {{-3.0, 22.928079, 0.872973},
      {0.0, 30.151905, 0.991779},
      {0.5, 33.596949, 1.132116},
      {1.0, 36.720193, 1.306049},
      {2.0, 42.280112, 1.725594},
      {5.0, 55.725340, 3.321912}},
     {{2.0, 0.0, 35.352519},
      {2.0, -1.5, 41.465471},
      {1.0, -3.0, 43.242880},
      {3.0, 1.0, 35.352519},
      {1.0, 2.0, 22.928079}},
     {{30.0, 0.0, 32.666199},
      {20.0, -5.0, 45.348864},
      {40.0, 10.0, 31.296663},
      {10.0, 0.0, 78.145825},
      {50.0, 0.0, 27.320431}}},
};

TEST(GliderPolarWorking, SpeedsToFlyMatchIndependentReferences) {
    for (const PolarTable& t : kTables) {
        SCOPED_TRACE(testing::Message() << "bugs " << t.props.bugs << " load " << t.props.load);
        const WorkingPolar w = Working(CGliderPolar::Default(), t.props);
        EXPECT_NEAR(w.Vms, t.vms, 1e-5);
        for (const McCase& c : t.mc) {
            double speed = 0.0;
            const double sink = w.McSpeed(c.mc, speed);
            EXPECT_NEAR(speed, c.speed, 1e-4) << "mc " << c.mc;
            EXPECT_NEAR(sink, c.sink, 1e-5) << "mc " << c.mc;
        }
        for (const StfCase& c : t.stf) {
            EXPECT_NEAR(w.SpeedToFly(c.vario, c.mc), c.speed, 1e-5)
                << "mc " << c.mc << " vario " << c.vario;
        }
        for (const SolveCase& c : t.solve) {
            EXPECT_NEAR(w.SolvePolarSpeed(c.x, c.y), c.speed, 1e-5) << c.x << " " << c.y;
        }
    }
}

TEST(GliderPolarWorking, UpdateKeepsTheFiguresAtMcAndZero) {
    const WorkingPolar w = Working(CGliderPolar::Default(), {2.0, 0.0, 0.0});
    EXPECT_NEAR(w.speedAtMc, 38.309794, 1e-4);
    EXPECT_NEAR(w.sinkAtMc, 1.380458, 1e-5);
    EXPECT_NEAR(w.speedAtZero, 25.926267, 1e-4);
    EXPECT_NEAR(w.sinkAtZero, 0.673298, 1e-5);
}

TEST(GliderPolarWorking, UnknownInputsGiveUnknown) {
    const WorkingPolar w = Working(CGliderPolar::Default());
    EXPECT_UNKNOWN(w.PolarSink(UnknownValue, 0.0));
    EXPECT_UNKNOWN(w.PolarSink(30.0, UnknownValue));
    EXPECT_UNKNOWN(w.PolarSquareTerm(UnknownValue));
    EXPECT_UNKNOWN(w.PolarSink(1e200, 0.0)); // overflows
    // With the vario as offset, the air mass's vertical speed.
    EXPECT_NEAR(w.PolarSink(w.Vms, -0.6062), 0.0, 0.0001);
}

TEST(GliderPolarWorking, GlideMcByKind) {
    const WorkingPolar w = Working(CGliderPolar::Default(), {2.0, 0.0, 0.0});
    double mc = 0.0;
    double speed = 0.0;
    w.GetGlideMc(0, 2.0, 1.0, 27.0, mc, speed);
    EXPECT_EQ(mc, 2.0);
    EXPECT_EQ(speed, w.speedAtMc);
    w.GetGlideMc(1, 2.0, 1.0, 27.0, mc, speed);
    EXPECT_EQ(mc, 1.0);
    EXPECT_NEAR(speed, 32.709415, 1e-4);
    w.GetGlideMc(2, 2.0, 1.0, 27.0, mc, speed);
    EXPECT_EQ(mc, 1.0);
    EXPECT_EQ(speed, 27.0);
    w.GetGlideMc(3, 2.0, 1.0, 27.0, mc, speed);
    EXPECT_EQ(mc, 2.0);
    EXPECT_EQ(speed, 27.0);
}

TEST(GliderPolarWorking, ClimbColours) {
    const struct {
        double climb;
        double mc;
        Color color;
    } cases[] = {
        {-0.1, 2.0, 0x00808080}, {-0.1, -1.0, 0x00808080}, {0.0, 2.0, 0x00FF0000},
        {1.4, 2.0, 0x00FF0000},  {1.5, 2.0, 0x0000C0FF},   {1.6, 2.0, 0x0000C0FF},
        {2.0, 2.0, 0x000000FF},  {5.0, 2.0, 0x000000FF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkingPolar::ClimbColor(c.climb, c.mc), c.color) << c.climb;
    }
}

// ---- guards against stored values outside the model ---------------------------------------

TEST(GliderPolarGuards, UnusablePolarsFallBackToTheDefault) {
    const WorkingPolar reference = Working(CGliderPolar::Default(), {1.0, 10.0, 5.0});
    CGliderPolar zeroLoad = CGliderPolar::Default();
    zeroLoad.loadmin = 0;
    zeroLoad.a = 0.004; // would be used if the record were accepted
    CGliderPolar flat = CGliderPolar::Default();
    flat.a = 0.0;
    CGliderPolar upsideDown = CGliderPolar::Default();
    upsideDown.a = -0.002;
    CGliderPolar noMinimum = CGliderPolar::Default();
    noMinimum.b = 0.05; // minimum sink at a negative speed
    CGliderPolar notANumber = CGliderPolar::Default();
    notANumber.c = kNaN;
    CGliderPolar infinite = CGliderPolar::Default();
    infinite.a = kInf;

    for (const CGliderPolar& p : {zeroLoad, flat, upsideDown, noMinimum, notANumber, infinite}) {
        EXPECT_FALSE(p.IsUsable());
        WorkingPolar w;
        EXPECT_FALSE(w.Update(p, {1.0, 10.0, 5.0}));
        EXPECT_EQ(w.A, reference.A);
        EXPECT_EQ(w.C, reference.C);
        EXPECT_EQ(w.Vms, reference.Vms);
        EXPECT_EQ(w.speedAtMc, reference.speedAtMc);
    }
    WorkingPolar w;
    EXPECT_TRUE(w.Update(CGliderPolar::Default(), {1.0, 10.0, 5.0}));
}

TEST(GliderPolarGuards, FlightPropertiesOutsideTheModelGiveFiniteFigures) {
    const struct {
        PolarFlightProps props;
        bool asGiven; // false: a neutral value or the default polar took their place
    } cases[] = {
        {{0.0, 0.0, -30.0}, false},  // no wing loading at all
        {{0.0, 0.0, -100.0}, false}, // less than nothing
        {{0.0, 0.0, kNaN}, false},   {{0.0, kNaN, 0.0}, false},  {{kNaN, 0.0, 0.0}, false},
        {{kInf, 0.0, 0.0}, false},   {{0.0, 1e200, 0.0}, false}, // A overflows
        {{0.0, -500.0, 0.0}, true}, // k stays positive for every finite contamination
        {{0.0, 0.0, 1e300}, true},  // absurd, but every figure stays finite
    };
    for (const auto& c : cases) {
        const PolarFlightProps& props = c.props;
        SCOPED_TRACE(testing::Message() << props.mc << " " << props.bugs << " " << props.load);
        WorkingPolar w;
        EXPECT_EQ(w.Update(CGliderPolar::Default(), props), c.asGiven);
        ExpectAllFinite(w);
        EXPECT_TRUE(std::isfinite(w.SpeedToFly(-2.0, 2.0)));
        EXPECT_TRUE(std::isfinite(w.SolvePolarSpeed(30.0, 5.0)));
        double speed = 0.0;
        EXPECT_TRUE(std::isfinite(w.McSpeed(3.0, speed)));
        EXPECT_TRUE(std::isfinite(speed));
    }
    EXPECT_GT(WorkingPolar::BugFactor(-25.2), 0.0); // the lowest point of k
}

TEST(GliderPolarGuards, PerCallInputsOutsideTheModel) {
    const WorkingPolar w = Working(CGliderPolar::Default());
    for (double x : {0.0, -10.0, kNaN}) {
        EXPECT_EQ(w.SolvePolarSpeed(x, 0.0), w.Vms) << x;
    }
    EXPECT_EQ(w.SolvePolarSpeed(30.0, kNaN), w.Vms);
    // An infinite glide ratio is a level line: the polar never reaches it, so the vertex.
    EXPECT_NEAR(w.SolvePolarSpeed(kInf, 0.0), w.Vms, 1e-9);
    EXPECT_EQ(w.SpeedToFly(kNaN, 2.0), w.Vms);
    EXPECT_EQ(w.SpeedToFly(-kInf, 2.0), w.Vms);
    double speed = 0.0;
    EXPECT_TRUE(std::isfinite(w.McSpeed(kNaN, speed)));
    EXPECT_EQ(speed, w.Vms);
    EXPECT_TRUE(std::isfinite(w.McSpeed(kInf, speed)));
    EXPECT_EQ(speed, w.Vms);
    EXPECT_EQ(w.McSpeed(UnknownValue, speed), w.PolarSink(w.Vms, 0.0));
}

TEST(GliderPolarGuards, BeforeTheFirstUpdateEverythingIsZero) {
    const WorkingPolar w;
    double speed = 1.0;
    EXPECT_EQ(w.McSpeed(2.0, speed), 0.0);
    EXPECT_EQ(speed, 0.0);
    EXPECT_EQ(w.SpeedToFly(0.0, 2.0), 0.0);
    EXPECT_EQ(w.SolvePolarSpeed(30.0, 0.0), 0.0);
    EXPECT_EQ(w.PolarSink(30.0, 0.0), 0.0);
}

// ---- user polars --------------------------------------------------------------------------

TEST(GliderPolarUser, OnlyUserPolarsWithoutTheDefaultMarkAreStored) {
    const std::vector<CGliderPolar> polars = {UserPolar(L"Mine", 0x01), UserPolar(L"Both", 0x81),
                                              UserPolar(L"Builtin", 0x80),
                                              UserPolar(L"Plain", 0x00), UserPolar(L"Other", 0x03)};
    const auto block = CGliderPolar::SetUserPolars(polars);
    ASSERT_EQ(block.size(), 2 * 72u);
    const auto back = CGliderPolar::GetUserPolars(72, block);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], polars[0]);
    EXPECT_EQ(back[1], polars[4]);
    EXPECT_TRUE(CGliderPolar::SetUserPolars({}).empty());
}

TEST(GliderPolarUser, RecordLengthsOtherThanSeventyTwo) {
    const CGliderPolar a = UserPolar(L"A", 1);
    const CGliderPolar b = UserPolar(L"B", 1);
    const auto ab = a.ToBytes();
    const auto bb = b.ToBytes();

    // Longer records: the first 72 bytes of each slot; a partial slot is no record.
    std::vector<std::uint8_t> block(ab.begin(), ab.end());
    block.resize(80, 0xEE);
    block.insert(block.end(), bb.begin(), bb.end());
    block.resize(160 + 50, 0xEE);
    auto got = CGliderPolar::GetUserPolars(80, block);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);

    // Shorter records fill only their first bytes of a zero record.
    std::vector<std::uint8_t> shortBlock(ab.begin(), ab.begin() + 40);
    shortBlock.insert(shortBlock.end(), bb.begin(), bb.begin() + 40);
    got = CGliderPolar::GetUserPolars(40, shortBlock);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].name, L"B");
    EXPECT_EQ(got[1].a, b.a);
    EXPECT_EQ(got[1].b, 0.0);
    EXPECT_EQ(got[1].loadmin, 0);
    EXPECT_FALSE(got[1].IsUsable()); // such a record leaves the default polar in use

    // A record length below 1 stands for no user polars at all.
    for (std::int32_t len : {0, -1, -72}) {
        EXPECT_TRUE(CGliderPolar::GetUserPolars(len, block).empty()) << len;
    }
    EXPECT_TRUE(CGliderPolar::GetUserPolars(72, std::span(block).first(71)).empty());
}

TEST(GliderPolarUser, ThroughTheStore) {
    test::MemConfig store;
    std::vector<CGliderPolar> got = {UserPolar(L"stale", 1)};
    GetUserPolars(store, got);
    EXPECT_TRUE(got.empty());

    const std::vector<CGliderPolar> polars = {UserPolar(L"One", 1), UserPolar(L"Skip", 0x81),
                                              UserPolar(L"Two", 1)};
    ASSERT_TRUE(SetUserPolars(store, polars));
    EXPECT_EQ(store.GetInt(L"UserPolars", L"PolarLen", 0), 72);
    GetUserPolars(store, got);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, L"One");
    EXPECT_EQ(got[1].name, L"Two");

    // A stored record length of 0 is ignored rather than divided by.
    store.WriteInt(L"UserPolars", L"PolarLen", 0);
    GetUserPolars(store, got);
    EXPECT_TRUE(got.empty());

    // Storing none empties the block.
    ASSERT_TRUE(SetUserPolars(store, std::vector<CGliderPolar>{}));
    EXPECT_EQ(store.Find(L"UserPolars", L"Polars")->bytes.size(), 0u);
    EXPECT_EQ(store.GetInt(L"UserPolars", L"PolarLen", 0), 72);
}

} // namespace

#include "config/glide/GliderPolar.h"

#include "config/store/StoredBytes.h"
#include "core/geo/Units.h" // UnknownValue

#include <algorithm>
#include <cmath>

namespace {

// Byte offsets of the stored record.
constexpr std::size_t kOffA = 32;
constexpr std::size_t kOffB = 40;
constexpr std::size_t kOffC = 48;
constexpr std::size_t kOffVstall = 56;
constexpr std::size_t kOffLoadmin = 64;
constexpr std::size_t kOffFlags = 65;
constexpr std::size_t kOffReserved = 66;

void PutDouble(std::uint8_t* p, double v) {
    const auto bytes = CStoredBytes::DoubleBytes(v);
    std::copy(bytes.begin(), bytes.end(), p);
}

double GetDouble(const std::uint8_t* p) {
    double v = 0.0;
    CStoredBytes::DoubleFromBytes(std::span(p, CStoredBytes::kDoubleBytes), v);
    return v;
}

bool Finite(double v) {
    return std::isfinite(v);
}

// Colours of the climb rates (0x00BBGGRR).
constexpr Color kClimbGrey = Rgb(0x80, 0x80, 0x80);
constexpr Color kClimbBlue = Rgb(0x00, 0x00, 0xFF);
constexpr Color kClimbOrange = Rgb(0xFF, 0xC0, 0x00);
constexpr Color kClimbRed = Rgb(0xFF, 0x00, 0x00);

} // namespace

// ---- the record ---------------------------------------------------------------------------

CGliderPolar CGliderPolar::Default() {
    CGliderPolar p;
    p.name = L"Default";
    p.a = 0.00251424;
    p.b = -0.1044;
    p.c = 1.69;
    p.vstall = 20.0;
    p.loadmin = 30;
    p.flags = kFlagDefault;
    return p;
}

std::array<std::uint8_t, CGliderPolar::kRecordBytes> CGliderPolar::ToBytes() const {
    std::array<std::uint8_t, kRecordBytes> bytes{};
    CStoredBytes::PutUtf16Field(name, bytes.data(), kNameUnits);
    PutDouble(&bytes[kOffA], a);
    PutDouble(&bytes[kOffB], b);
    PutDouble(&bytes[kOffC], c);
    PutDouble(&bytes[kOffVstall], vstall);
    bytes[kOffLoadmin] = loadmin;
    bytes[kOffFlags] = flags;
    std::copy(reserved.begin(), reserved.end(), &bytes[kOffReserved]);
    return bytes;
}

void CGliderPolar::ApplyBytes(std::span<const std::uint8_t> source) {
    // Going through the whole stored form keeps a partial field consistent with the bytes a
    // short record holds.
    auto bytes = ToBytes();
    std::copy_n(source.begin(), std::min(source.size(), bytes.size()), bytes.begin());
    name = CStoredBytes::GetUtf16Field(bytes.data(), kNameUnits);
    a = GetDouble(&bytes[kOffA]);
    b = GetDouble(&bytes[kOffB]);
    c = GetDouble(&bytes[kOffC]);
    vstall = GetDouble(&bytes[kOffVstall]);
    loadmin = bytes[kOffLoadmin];
    flags = bytes[kOffFlags];
    std::copy_n(&bytes[kOffReserved], reserved.size(), reserved.begin());
}

bool CGliderPolar::IsUsable() const {
    if (loadmin == 0 || !Finite(a) || !Finite(b) || !Finite(c) || !(a > 0.0) || !(b < 0.0)) {
        return false;
    }
    const double vms = -0.5 * b / a;
    return Finite(vms) && Finite(Sink(vms));
}

// ---- user polars --------------------------------------------------------------------------

std::vector<CGliderPolar> CGliderPolar::GetUserPolars(std::int32_t polarLen,
                                                      std::span<const std::uint8_t> block) {
    std::vector<CGliderPolar> polars;
    // A record length below 1 cannot divide the block into records.
    if (polarLen < 1) {
        return polars;
    }
    const auto len = static_cast<std::size_t>(polarLen);
    const std::size_t count = block.size() / len;
    polars.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CGliderPolar polar;
        polar.ApplyBytes(block.subspan(i * len, std::min(len, kRecordBytes)));
        polars.push_back(std::move(polar));
    }
    return polars;
}

std::vector<std::uint8_t> CGliderPolar::SetUserPolars(std::span<const CGliderPolar> polars) {
    std::vector<std::uint8_t> block;
    for (const CGliderPolar& polar : polars) {
        if (polar.IsStorableUserPolar()) {
            const auto bytes = polar.ToBytes();
            block.insert(block.end(), bytes.begin(), bytes.end());
        }
    }
    return block;
}

// ---- the working polar --------------------------------------------------------------------

double WorkingPolar::BugFactor(double bugs) {
    return ((0.0774 * bugs + 3.9033) * bugs + 1000.0) * 0.001;
}

bool WorkingPolar::Update(const CGliderPolar& polar, const PolarFlightProps& props) {
    bool asGiven = true;
    const CGliderPolar fallback = CGliderPolar::Default();
    const CGliderPolar* p = &polar;
    if (!polar.IsUsable()) {
        p = &fallback;
        asGiven = false;
    }

    const double m = p->loadmin;
    double ratio = (props.load + m) / m;
    if (!Finite(ratio) || !(ratio > 0.0)) {
        ratio = 1.0; // no ballast
        asGiven = false;
    }
    const double s = std::sqrt(ratio);

    double bugs = props.bugs;
    if (!Finite(bugs)) {
        bugs = 0.0;
        asGiven = false;
    }
    // k stays above 0 for every finite contamination (its quadratic has no real root).
    const double k = BugFactor(bugs);

    A = k * p->a / s;
    B = p->b;
    C = p->c * s;
    Vms = (-0.5 / A) * B;
    if (!Finite(A) || !Finite(C) || !Finite(Vms) || !(A > 0.0) ||
        !Finite((A * Vms + B) * Vms + C)) {
        // Extreme ballast or contamination: the clean default polar is the safe answer.
        A = fallback.a;
        B = fallback.b;
        C = fallback.c;
        Vms = (-0.5 / A) * B;
        asGiven = false;
    }

    double mc = props.mc;
    if (!Finite(mc)) {
        mc = 0.0;
        asGiven = false;
    }
    sinkAtMc = McSpeed(mc, speedAtMc);
    sinkAtZero = McSpeed(0.0, speedAtZero);
    return asGiven;
}

double WorkingPolar::PolarSink(double v, double offset) const {
    if (v == UnknownValue || offset == UnknownValue) {
        return UnknownValue;
    }
    const double sink = A * v * v + B * v + C + offset;
    return Finite(sink) ? sink : UnknownValue;
}

double WorkingPolar::PolarSquareTerm(double v) const {
    if (v == UnknownValue) {
        return UnknownValue;
    }
    const double term = A * v * v - C;
    return Finite(term) ? term : UnknownValue;
}

double WorkingPolar::SolvePolarSpeed(double x, double y) const {
    if (!(x > 0.0) || !Finite(y) || !(A > 0.0)) {
        return Vms;
    }
    const double p = 1.0 / x - B;
    const double q = 4.0 * A * (y / x - C);
    double r = p * p + q;
    if (r < 0.0) {
        r = 0.0; // no crossing: the vertex is the closest the polar comes
    }
    const double speed = (std::sqrt(r) + p) * (0.5 / A);
    return Finite(speed) ? speed : Vms;
}

double WorkingPolar::SpeedToFly(double vario, double mc) const {
    const double d = mc - vario;
    if (!(d > 0.0) || !(A > 0.0)) {
        return Vms;
    }
    const double speed = 0.5 * (Vms + std::sqrt(Vms * Vms + (2.0 / A) * d));
    return Finite(speed) ? speed : Vms;
}

double WorkingPolar::McSpeed(double mc, double& speed) const {
    speed = Vms;
    const double t = C + mc;
    if (t > 0.0 && A > 0.0) {
        const double v = std::sqrt(t / A);
        if (Finite(v) && v > Vms) {
            speed = v;
        }
    }
    return A * speed * speed + B * speed + C;
}

void WorkingPolar::GetGlideMc(int kind, double mc, double avgClimb, double recentSpeed,
                              double& outMc, double& outSpeed) const {
    switch (kind) {
    case 0:
        outMc = mc;
        outSpeed = speedAtMc;
        break;
    case 1:
        outMc = avgClimb;
        McSpeed(avgClimb, outSpeed);
        break;
    case 3:
        outMc = mc;
        outSpeed = recentSpeed;
        break;
    default:
        outMc = avgClimb;
        outSpeed = recentSpeed;
        break;
    }
}

Color WorkingPolar::ClimbColor(double climb, double mc) {
    if (climb < 0.0) {
        return kClimbGrey;
    }
    if (climb < mc - 0.5) {
        return kClimbBlue;
    }
    if (climb < mc) {
        return kClimbOrange;
    }
    return kClimbRed;
}

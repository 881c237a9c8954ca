// The texts a driver plug-in returns for its waypoints and routes, as the host reads them into
// its device containers and writes them back when the user uploads them again.
//
// With an even first byte the rest is any text a plug-in may return: what the host reads must
// be sound, and what it writes back for the upload must read into the same waypoints and
// routes: the same names, codes, texts and styles, positions within the file's precision, and
// every route point again missing, a waypoint of the list or a point of the route's own, with
// its name. A takeoff or landing that is not known must stay not known.
//
// With an odd first byte the rest describes the waypoints of a Volkslogger (a name of one to
// six bytes, a position and a type each), whose plug-in writes them as its text result: the
// host must read exactly those waypoints, in order, with the names the text gives them.
#include "core/codec/TextBasics.h"
#include "core/io/WriteBuffer.h"
#include "drivers/volklink/VolkFormat.h"
#include "drivers/volklink/format/VolkDatabase.h"
#include "platform/os/CodePage.h"
#include "support/FuzzWaypoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace {

std::string Write(CWpContainer& waypoints) {
    CWriteBuffer buffer;
    FUZZ_CHECK(buffer.OpenMemory());
    FUZZ_CHECK(waypoints.WriteZmp(buffer));
    return buffer.GetText();
}

bool Load(fuzz::LinkedContainers& into, std::string_view text) {
    int error = 0;
    return into.waypoints.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error);
}

// The waypoints written back: the same texts and styles; positions to a thousandth of a minute
// (1.5e-7 radians), elevations to a tenth of a metre, both held as single-precision numbers.
void CheckSameWaypointsWritten(const CWpContainer& a, const CWpContainer& b) {
    FUZZ_CHECK(a.GetCount() == b.GetCount());
    const auto near = [](double x, double y, double step) {
        return IsUnknown(x) ? IsUnknown(y)
                            : !IsUnknown(y) && std::fabs(x - y) <= step + 1e-6 * std::fabs(x);
    };
    for (int i = 0; i < a.GetCount(); ++i) {
        const CWp& x = *a.At(i);
        const CWp& y = *b.At(i);
        const auto show = [](std::wstring_view a, std::wstring_view b) {
            if (a != b) {
                std::fprintf(stderr, "read first:");
                for (wchar_t c : a) {
                    std::fprintf(stderr, " %x", static_cast<unsigned>(c));
                }
                std::fprintf(stderr, "\nread back: ");
                for (wchar_t c : b) {
                    std::fprintf(stderr, " %x", static_cast<unsigned>(c));
                }
                std::fprintf(stderr, "\n");
            }
        };
        show(x.name.View(), y.name.View());
        show(x.code.View(), y.code.View());
        FUZZ_CHECK(x.name.View() == y.name.View() && x.code.View() == y.code.View());
        FUZZ_CHECK(x.country.View() == y.country.View() && x.desc.View() == y.desc.View());
        FUZZ_CHECK(x.freq.View() == y.freq.View() && x.style == y.style);
        FUZZ_CHECK(near(x.lat, y.lat, 1.5e-7) && near(x.lon, y.lon, 1.5e-7));
        FUZZ_CHECK(near(x.elev, y.elev, 0.05));
    }
}

void CheckSameRoutePoints(const CRteContainer& a, const CRteContainer& b) {
    FUZZ_CHECK(a.GetCount() == b.GetCount());
    for (int r = 0; r < a.GetCount(); ++r) {
        const CRte& x = *a.At(r);
        const CRte& y = *b.At(r);
        FUZZ_CHECK(x.name == y.name && x.GetCount() == y.GetCount());
        for (int i = 0; i < x.GetCount(); ++i) {
            const CWp* p = x.GetPoint(i);
            const CWp* q = y.GetPoint(i);
            // A point not known (no name) must not come back as a point of some name.
            FUZZ_CHECK((p == nullptr) == (q == nullptr));
            if (p != nullptr) {
                FUZZ_CHECK(x.IsOwnPoint(i) == y.IsOwnPoint(i));
                FUZZ_CHECK(p->name.View() == q->name.View());
            }
        }
    }
}

void HostRoundTrip(std::string_view text) {
    fuzz::LinkedContainers first;
    if (!Load(first, text)) {
        return;
    }
    fuzz::CheckLoaded(first.waypoints, first.routes);
    const std::string upload = Write(first.waypoints);
    fuzz::LinkedContainers second;
    FUZZ_CHECK(Load(second, upload) || first.waypoints.GetCount() == 0);
    fuzz::CheckLoaded(second.waypoints, second.routes);
    CheckSameWaypointsWritten(first.waypoints, second.waypoints);
    CheckSameRoutePoints(first.routes, second.routes);
}

// A name byte: no control, no blank (the text would blank or trim those), never 0.
char NameByte(std::uint8_t b) {
    if (b > 0x20 && b < 0x7F) {
        return static_cast<char>(b);
    }
    return static_cast<char>(b < 0x20 || b == 0x7F ? b + 0x41 - (b & 0x1F) : b | 0xA0);
}

void VolkWaypoints(std::string_view input) {
    CVolkDatabase db;
    while (input.size() >= 6 && db.waypoints.size() < CVolkDatabase::kMaxWaypoints) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(input[i]); };
        CVolkWaypoint wp;
        const std::size_t length = 1 + byte(0) % 6;
        const int lat = byte(1) | byte(2) << 8;
        const int lon = byte(3) | byte(4) << 8;
        wp.lat = static_cast<float>(lat / 65535.0 * 180.0 - 90.0);
        wp.lon = static_cast<float>(lon / 65535.0 * 360.0 - 180.0);
        wp.type = byte(5) & 0x7F;
        input.remove_prefix(6);
        for (std::size_t i = 0; i < length && !input.empty(); ++i) {
            wp.name.push_back(NameByte(static_cast<std::uint8_t>(input[0])));
            input.remove_prefix(1);
        }
        if (wp.name.empty()) {
            wp.name = "A";
        }
        db.waypoints.push_back(wp);
    }
    if (db.waypoints.empty()) {
        return;
    }
    CVolkDatabase logger; // the tables as the logger holds them
    const std::vector<std::uint8_t> image = PackVolkDatabase(db);
    FUZZ_CHECK(UnpackVolkDatabase(image, logger));
    std::string text;
    FUZZ_CHECK(volk::WaypointTextFromImage(image, text));

    fuzz::LinkedContainers host;
    FUZZ_CHECK(Load(host, text));
    fuzz::CheckLoaded(host.waypoints, host.routes);
    FUZZ_CHECK(host.waypoints.GetCount() == static_cast<int>(logger.waypoints.size()));
    for (int i = 0; i < host.waypoints.GetCount(); ++i) {
        const CVolkWaypoint& wp = logger.waypoints[static_cast<std::size_t>(i)];
        const CWp& read = *host.waypoints.At(i);
        const std::wstring name = codec::BlankControls(plat::AnsiToWide(wp.name));
        if (read.name.View() != name) {
            std::fprintf(stderr, "the text:\n%s\nwaypoint %d read as \"%ls\", not \"%ls\"\n",
                         text.c_str(), i, std::wstring(read.name.View()).c_str(), name.c_str());
        }
        FUZZ_CHECK(read.name.View() == name);
        constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
        FUZZ_CHECK(std::fabs(read.lat - wp.lat * kRadiansPerDegree) < 1e-6);
        // 180 degrees east and west are the same meridian.
        const double dLon = std::fabs(read.lon - wp.lon * kRadiansPerDegree);
        FUZZ_CHECK(std::min(dLon, std::fabs(dLon - 2 * std::numbers::pi)) < 1e-6);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest = fuzz::Bytes(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        HostRoundTrip(rest);
    } else {
        VolkWaypoints(rest);
    }
    return 0;
}

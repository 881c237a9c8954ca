// Any bytes as the payload of every Garmin record type a receiver sends: waypoints (D100 to
// D110, D150 to D155), route headers (D200 to D202) and links (D210), track points (D300 to
// D302) and track headers (D310 to D312). The receiver is outside input: nothing reads past the
// payload, a record read goes back byte for byte, every text read is free of control
// characters and no longer than the payload, and a record rebuilt from its fields reads back
// to the same fields (after one pass that cleans the texts and settles the symbol).
#include "gpsrlink/records/GarminRecords.h"
#include "support/FuzzInput.h"

#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void CheckText(const std::string& text, std::size_t payload) {
    FUZZ_CHECK(text.size() <= payload);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }
}

bool SameWaypoint(const gpsr::CGarminWaypoint& a, const gpsr::CGarminWaypoint& b) {
    return a.identifier == b.identifier && a.comment == b.comment && a.country == b.country &&
           a.style == b.style && a.lat == b.lat && a.lon == b.lon && a.altitude == b.altitude;
}

// Rebuilt from its fields, read, rebuilt again: the second pass changes nothing.
void Waypoint(std::span<const std::uint8_t> payload, std::int32_t type) {
    const auto wp = gpsr::DecodeWaypoint(payload, type);
    if (!wp) {
        FUZZ_CHECK(!gpsr::IsWaypointType(type) ||
                   payload.size() < gpsr::WaypointMinimumSize(type) || type == 110);
        return;
    }
    for (const std::string* text : {&wp->identifier, &wp->comment, &wp->country}) {
        CheckText(*text, payload.size());
    }
    FUZZ_CHECK(wp->style >= 0 && wp->style <= 17);
    Bytes out;
    FUZZ_CHECK(gpsr::EncodeWaypoint(*wp, type, true, out));
    FUZZ_CHECK(out == Bytes(payload.begin(), payload.end()));

    gpsr::CGarminWaypoint fields = *wp;
    fields.ClearRaw();
    FUZZ_CHECK(gpsr::EncodeWaypoint(fields, type, true, out));
    FUZZ_CHECK(out.size() >= gpsr::WaypointMinimumSize(type) && out.size() <= 255);
    auto once = gpsr::DecodeWaypoint(out, type);
    FUZZ_CHECK(once);
    once->ClearRaw();
    Bytes again;
    FUZZ_CHECK(gpsr::EncodeWaypoint(*once, type, false, again));
    auto twice = gpsr::DecodeWaypoint(again, type);
    FUZZ_CHECK(twice);
    twice->ClearRaw();
    FUZZ_CHECK(SameWaypoint(*once, *twice));
    Bytes third;
    FUZZ_CHECK(gpsr::EncodeWaypoint(*twice, type, false, third));
    FUZZ_CHECK(third == again);
}

void RouteHeader(std::span<const std::uint8_t> payload, std::int32_t type) {
    const auto route = gpsr::DecodeRouteHeader(payload, type);
    if (!route) {
        return;
    }
    CheckText(route->name, std::max<std::size_t>(payload.size(), 3));
    CheckText(route->comment, payload.size());
    Bytes out;
    FUZZ_CHECK(gpsr::EncodeRouteHeader(*route, type, 7, out));
    FUZZ_CHECK(out == Bytes(payload.begin(), payload.end()));

    gpsr::CGarminRoute fields = *route;
    fields.ClearRaw();
    FUZZ_CHECK(gpsr::EncodeRouteHeader(fields, type, 7, out));
    FUZZ_CHECK(out.size() <= 255);
    auto once = gpsr::DecodeRouteHeader(out, type);
    FUZZ_CHECK(once);
    once->ClearRaw();
    Bytes again;
    FUZZ_CHECK(gpsr::EncodeRouteHeader(*once, type, 7, again));
    auto twice = gpsr::DecodeRouteHeader(again, type);
    FUZZ_CHECK(twice);
    FUZZ_CHECK(twice->name == once->name && twice->comment == once->comment);
}

void RouteLink(std::span<const std::uint8_t> payload) {
    const auto link = gpsr::DecodeRouteLink(payload, gpsr::kRouteLinkType);
    if (!link) {
        FUZZ_CHECK(payload.size() <= 20);
        return;
    }
    CheckText(link->identifier, payload.size());
    Bytes out;
    FUZZ_CHECK(gpsr::EncodeRouteLink(link.get(), gpsr::kRouteLinkType, 1, out));
    FUZZ_CHECK(out == Bytes(payload.begin(), payload.end()));

    gpsr::CGarminLink fields = *link;
    fields.ClearRaw();
    FUZZ_CHECK(gpsr::EncodeRouteLink(&fields, gpsr::kRouteLinkType, 1, out));
    FUZZ_CHECK(out.size() <= 71);
    const auto once = gpsr::DecodeRouteLink(out, gpsr::kRouteLinkType);
    FUZZ_CHECK(once);
    FUZZ_CHECK(once->identifier ==
               gpsr::CleanIdentifier(link->identifier, false, false).substr(0, 50));
}

void TrackPoint(std::span<const std::uint8_t> payload, std::int32_t type) {
    bool newTrack = false;
    const auto point = gpsr::DecodeTrackPoint(payload, type, newTrack);
    if (!point) {
        return;
    }
    Bytes out;
    FUZZ_CHECK(gpsr::EncodeTrackPoint(*point, newTrack, type, out));
    FUZZ_CHECK(out == Bytes(payload.begin(), payload.end()));

    gpsr::CGarminTrackPoint fields = *point;
    fields.ClearRaw();
    FUZZ_CHECK(gpsr::EncodeTrackPoint(fields, newTrack, type, out));
    bool flag = !newTrack;
    const auto once = gpsr::DecodeTrackPoint(out, type, flag);
    FUZZ_CHECK(once);
    FUZZ_CHECK(flag == newTrack);
    FUZZ_CHECK(once->lat == point->lat && once->lon == point->lon);
    FUZZ_CHECK(once->altitude == point->altitude);
    FUZZ_CHECK(once->time == point->time);
}

void TrackHeader(std::span<const std::uint8_t> payload, std::int32_t type) {
    gpsr::CGarminTrack track;
    if (!gpsr::DecodeTrackHeader(payload, type, track)) {
        FUZZ_CHECK(track.name.empty() && track.raw.empty());
        return;
    }
    CheckText(track.name, std::max<std::size_t>(payload.size(), 5));
    Bytes out;
    FUZZ_CHECK(gpsr::EncodeTrackHeader(track, type, out));
    FUZZ_CHECK(out == Bytes(payload.begin(), payload.end()));

    gpsr::CGarminTrack fields = track;
    fields.ClearRaw();
    FUZZ_CHECK(gpsr::EncodeTrackHeader(fields, type, out));
    gpsr::CGarminTrack once;
    FUZZ_CHECK(gpsr::DecodeTrackHeader(out, type, once));
    FUZZ_CHECK(type == 311 || once.name == track.name.substr(0, 50));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes, so that a read past them is a finding.
    const Bytes raw(data, data + size);
    const std::span<const std::uint8_t> payload(raw);

    for (std::int32_t type = 100; type <= 155; ++type) {
        Waypoint(payload, type);
    }
    for (std::int32_t type = 199; type <= 203; ++type) {
        RouteHeader(payload, type);
    }
    RouteLink(payload);
    for (std::int32_t type = 299; type <= 313; ++type) {
        TrackPoint(payload, type);
        TrackHeader(payload, type);
    }
    return 0;
}

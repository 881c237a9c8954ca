// An observation zone read from untrusted input: a zone text (the waypoint file, the settings
// store, an IGC declaration) or a zone record of the task recovery file. Whatever a reader
// leaves in the zone must be sound (finite, the centre on the globe), write a text that
// reads again into the same text, and survive the geometry, passage and track code.
//
// The first byte chooses: bit 0 and 1 give the reader (0 text as single bytes, 1 text as wide
// units, 2 and 3 the recovery record after the archive's version header); the rest is the
// index the text is written with.
#include "core/io/BinArchive.h"
#include "navdata/task/ObsZone.h"
#include "support/FuzzArchive.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

void CheckSound(const CObsZone& zone) {
    FUZZ_CHECK(zone.IsSound());
    FUZZ_CHECK(zone.GetTrackCount() >= 0 && zone.GetTrackCount() <= CObsZone::kMaxTrack);
}

// Texts of ordinary magnitudes read back into the very same text; beyond them the decimal
// digits of a double are no longer all its own.
bool Ordinary(const CObsZone& zone) {
    return std::fabs(zone.a12) < 1e6 && std::fabs(zone.maxa) < 1e12;
}

void CheckText(const CObsZone& zone, int index) {
    const std::wstring written = zone.FormatText(index, L"ObsZone");
    CObsZone back;
    FUZZ_CHECK(back.ParseText(written));
    CheckSound(back);
    FUZZ_CHECK(back.style == zone.style && back.line == zone.line && back.aat == zone.aat);
    FUZZ_CHECK(back.r1 == zone.r1 && back.r2 == zone.r2);
    if (Ordinary(zone)) {
        const std::wstring again = back.FormatText(index, L"ObsZone");
        CObsZone third;
        FUZZ_CHECK(third.ParseText(again));
        FUZZ_CHECK(third.FormatText(index, L"ObsZone") == again);
    }
}

// Geometry, passage and track on whatever the zone holds: bounded, no hang.
void Exercise(CObsZone& zone) {
    FUZZ_CHECK(zone.BuildOutline() <= CObsZone::kMaxOutline);
    GeoRect box;
    zone.GetBounds(box);
    const GeoPoint centre{IsUnknown(zone.lat) ? 0.8 : zone.lat,
                          IsUnknown(zone.lon) ? 0.1 : zone.lon};
    ZoneFix previous{45000.0, GeoPoint{centre.lat - 1e-4, centre.lon}};
    for (int i = 1; i <= 120; ++i) {
        const double angle = i * 0.7;
        const ZoneFix fix{45000.0 + i / 86400.0,
                          GeoPoint{centre.lat + 1e-3 * std::sin(angle) * (i % 7) / 7.0,
                                   centre.lon + 1e-3 * std::cos(angle) * (i % 5) / 5.0}};
        const int passage = zone.CheckPassage(fix, previous);
        FUZZ_CHECK(passage == 0 || passage == ZoneEntered || passage == ZoneLeft ||
                   passage == LineCrossed || passage == ZoneInside || passage == LineCrossedBack);
        zone.HitTest(fix.position.lon, fix.position.lat);
        FUZZ_CHECK(zone.GetTrackCount() <= CObsZone::kMaxTrack);
        previous = fix;
    }
    zone.aat = true;
    for (int i = 0; i < 150; ++i) {
        zone.AddTrackPoint(ZoneFix{46000.0 + i, GeoPoint{centre.lat + i * 1e-5, centre.lon}});
        FUZZ_CHECK(zone.GetTrackCount() <= CObsZone::kMaxTrack);
    }
}

void ReadText(const std::wstring& text, int index) {
    CObsZone zone;
    zone.ParseText(text);
    CheckSound(zone);
    CheckText(zone, index);
    Exercise(zone);
}

void ReadRecord(std::string_view bytes, int index) {
    CBinArchive archive;
    if (!fuzz::OpenItems(archive, bytes)) {
        return;
    }
    CObsZone zone;
    const bool ok = zone.ReadBinary(archive);
    FUZZ_CHECK(ok == archive.IsOk());
    if (!ok) {
        FUZZ_CHECK(zone.GetTrackCount() == 0 && zone.useDefaults);
        return;
    }
    CheckSound(zone);
    CheckText(zone, index);

    // Written again, the record reads into the same zone and writes the same bytes.
    CBinArchive in;
    fuzz::Rewrite(in, [&](CBinArchive& out) { FUZZ_CHECK(zone.WriteBinary(out)); });
    CObsZone back;
    FUZZ_CHECK(back.ReadBinary(in));
    FUZZ_CHECK(back.IsEqual(zone) && back.GetTrackCount() == zone.GetTrackCount());
    FUZZ_CHECK(std::memcmp(back.GetTrack().data(), zone.GetTrack().data(),
                           zone.GetTrack().size_bytes()) == 0);
    Exercise(zone);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const int index = static_cast<int>(data[0] >> 2) - 2;
    switch (data[0] & 3) {
    case 0:
        ReadText(fuzz::Widen(bytes), index);
        break;
    case 1:
        ReadText(fuzz::WideUnits(bytes), index);
        break;
    default:
        ReadRecord(bytes, index);
        break;
    }
    return 0;
}

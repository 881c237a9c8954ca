// The texts the program uploads into the Volkslogger's plug-in (a waypoint list, routes, a
// flight declaration), as any bytes: the plug-in parses the text into the logger's database
// image, and what it stored must read back as a text that stores the same tables and
// declaration again (the waypoint type aside where the text does not carry it: the declared
// points, and a route point that differs from an earlier one of its name) and reads back as
// the same text. A value the logger cannot hold as given must be stored as
// the nearest it can hold, and the text read back must say what was stored, so that a
// download followed by an upload never changes the logger.
//
// The first byte chooses the text (0 waypoints, 1 routes, 2 the declaration) and whether the
// logger's image already holds a declaration and a few points; the rest is the text.
#include "core/codec/TextBasics.h"
#include "drivers/volklink/VolkFormat.h"
#include "drivers/volklink/format/VolkDatabase.h"
#include "platform/os/CodePage.h"
#include "support/FuzzInput.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Image = std::vector<std::uint8_t>;
using ToText = bool (*)(std::span<const std::uint8_t>, std::string&);
using WithText = volk::ImageEdit (*)(std::span<const std::uint8_t>, std::string_view, Image&);

// A logger that has been used: a few points, a route and a declared task.
Image UsedImage() {
    CVolkDatabase db;
    db.waypoints = {{"BUOCHS", 46.974167f, 8.399167f, 3}, {"BRIENZ", 46.75f, 8.0f, 1}};
    db.routes = {{"TRIANGLE", db.waypoints}};
    db.pilots = {"JANE DOE"};
    CVolkDeclaration& d = db.declaration;
    d.pilot = "JANE DOE";
    d.gliderType = "LS-8";
    d.gliderId = "D-1234";
    d.takeoff.point = db.waypoints[0];
    d.start.point = db.waypoints[0];
    d.start.line = true;
    d.start.lineLength = 2;
    d.finish.point = db.waypoints[0];
    d.finish.cylinderRadius = 5;
    CVolkDeclaredPoint turn;
    turn.point = db.waypoints[1];
    turn.sectorRadius = 3;
    d.turnpoints = {turn};
    return PackVolkDatabase(db);
}

// A text that holds no line after its header: the waypoint reader refuses it as empty.
bool HoldsNoEntry(const std::string& text) {
    const std::size_t body = text.find('\n');
    return body == std::string::npos || body + 1 == text.size() ||
           text.compare(body + 1, 7, "-------") == 0;
}

void Upload(const Image& logger, std::string_view text, ToText toText, WithText withText) {
    Image stored;
    const volk::ImageEdit edit = withText(logger, text, stored);
    FUZZ_CHECK(edit != volk::ImageEdit::BadImage); // the logger's image is sound
    if (edit != volk::ImageEdit::Done) {
        FUZZ_CHECK(stored.empty());
        return;
    }
    FUZZ_CHECK(stored.size() == CVolkDatabase::kImageSize);
    CVolkDatabase db;
    FUZZ_CHECK(UnpackVolkDatabase(stored, db));

    // Downloaded and uploaded again: the logger must not change.
    std::string readBack;
    FUZZ_CHECK(toText(stored, readBack));
    Image again;
    const volk::ImageEdit second = withText(stored, readBack, again);
    if (second == volk::ImageEdit::BadText) {
        FUZZ_CHECK(HoldsNoEntry(readBack));
        return;
    }
    FUZZ_CHECK(second == volk::ImageEdit::Done);
    CVolkDatabase other;
    FUZZ_CHECK(UnpackVolkDatabase(again, other));
    // The declaration's points are declared without a waypoint type (the text has none): the
    // type is the one thing an upload may change.
    for (CVolkDatabase* d : {&db, &other}) {
        for (CVolkDeclaredPoint* p :
             {&d->declaration.takeoff, &d->declaration.start, &d->declaration.finish}) {
            p->point.type = 0;
        }
        for (CVolkDeclaredPoint& p : d->declaration.turnpoints) {
            p.point.type = 0;
        }
    }
    // The route text lists the first point of each name (the reader finds names ignoring
    // case) with its type; a later point of that name at another place, of another type or
    // spelt otherwise goes as a point of the route's own, which has a position and a name but
    // no type: it comes back with the type of a point without one.
    std::map<std::wstring, CVolkWaypoint> first;
    for (CVolkRoute& route : db.routes) {
        for (CVolkWaypoint& wp : route.points) {
            const auto [listed, added] = first.emplace(volk::ListKey(wp.name), wp);
            if (!added && !(listed->second == wp)) {
                wp.type = 0;
            }
        }
    }
    if (!(other == db)) {
        std::string readAgain;
        toText(again, readAgain);
        std::fprintf(stderr, "uploaded:\n%.*s\nread back:\n%s\nread back again:\n%s\n",
                     static_cast<int>(text.size()), text.data(), readBack.c_str(),
                     readAgain.c_str());
    }
    FUZZ_CHECK(other.waypoints == db.waypoints);
    FUZZ_CHECK(other.routes == db.routes);
    FUZZ_CHECK(other.pilots == db.pilots);
    FUZZ_CHECK(other.declaration.takeoff == db.declaration.takeoff);
    FUZZ_CHECK(other.declaration.start == db.declaration.start);
    FUZZ_CHECK(other.declaration.turnpoints == db.declaration.turnpoints);
    FUZZ_CHECK(other.declaration.finish == db.declaration.finish);
    FUZZ_CHECK(other.declaration == db.declaration);
    std::string readAgain;
    FUZZ_CHECK(toText(again, readAgain));
    FUZZ_CHECK(readAgain == readBack);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const Image empty = PackVolkDatabase(CVolkDatabase{});
    static const Image used = UsedImage();
    const Image& logger = (data[0] & 4) != 0 ? used : empty;
    const std::string_view text = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        Upload(logger, text, volk::WaypointTextFromImage, volk::ImageWithWaypoints);
        break;
    case 1:
        Upload(logger, text, volk::RouteTextFromImage, volk::ImageWithRoutes);
        break;
    default:
        Upload(logger, text, volk::DeclarationTextFromImage, volk::ImageWithDeclaration);
        break;
    }
    return 0;
}

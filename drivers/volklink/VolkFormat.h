#pragma once

// The Volkslogger's own data as VolkLink converts it: the flight directory and the flights
// (to the flight list text and to IGC), and the 16384-byte database image (waypoints, routes,
// pilots and the declaration) to and from the texts of the driver interface. These are pure
// conversions over bytes the link has read or will write; they never talk to the recorder.
// Texts are in the system code page, as they cross the driver interface.
//
// The bytes come from the recorder: every length, count and offset in them is checked, and
// the recorder's names reach the texts with their control characters blanked, so that no byte
// of theirs can start a line of its own.

#include "drivers/volklink/VolkConversions.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace volk {

// The directory block of command 1 as the flight list: the header line
// "flid,file,date,tkf,lnd,plt" and one line per listed flight, each line followed by CR LF.
// entryCount gets the number of directory entries (the range of `flid`, which keeps the
// directory positions). False when the directory holds no flight or cannot be read.
bool FlightListFromDirectory(std::span<const std::uint8_t> directory, std::string& listText,
                             int& entryCount);

// The IGC file (lines ended by CR LF) of a flight read with command 2 or 3 and its signature
// (command 8) right behind it. False when the flight yields no data (an unknown format, a
// record cut off).
bool IgcFromFlight(std::span<const std::uint8_t> flight, std::string& igc);

// The texts of the database image. False when the image's tables cannot be read.
// Waypoints: the zmp header "name,lat,lon,style" and one line per waypoint.
bool WaypointTextFromImage(std::span<const std::uint8_t> image, std::string& text);
// The same header, the routes' points (each name once), "-------Related Tasks------" and one
// line per route with unknown takeoff and landing (empty fields).
bool RouteTextFromImage(std::span<const std::uint8_t> image, std::string& text);
// The IGC declaration text: the pilot and glider H lines, the C records (takeoff, start,
// turnpoints, finish, an empty landing) and the "OZ=" zone lines.
bool DeclarationTextFromImage(std::span<const std::uint8_t> image, std::string& text);

// A new image from the logger's image with one part replaced by the uploaded text; the other
// tables and the declaration stay as they were. Points without a known position cannot be
// stored in the logger and are left out.
// Waypoints: the first 500 of the zmp text.
ImageEdit ImageWithWaypoints(std::span<const std::uint8_t> image, std::string_view text,
                             std::vector<std::uint8_t>& newImage);
// Routes: the first 20 routes of the zmp text's related tasks, up to 10 points each.
ImageEdit ImageWithRoutes(std::span<const std::uint8_t> image, std::string_view text,
                          std::vector<std::uint8_t>& newImage);
// The declaration: the IGC declaration text's pilot, glider and competition fields (empty
// ones keep the logger's), its takeoff, and with two or more task points start, turnpoints
// (up to 12) and finish with their zones.
ImageEdit ImageWithDeclaration(std::span<const std::uint8_t> image, std::string_view text,
                               std::vector<std::uint8_t>& newImage);

// Every conversion above, as the application object takes them.
VolkConversions FormatConversions();

// A route point's name as the zmp reader looks it up in the waypoint list: trimmed, control
// characters as blanks, case ignored. Two points of one key share one listed waypoint.
std::wstring ListKey(const std::string& name);

} // namespace volk

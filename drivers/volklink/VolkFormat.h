#pragma once

// The Volkslogger's own data as VolkLink converts it: the flight directory and the flights
// (to the flight list text and to IGC), and the 16384-byte database image (waypoints, routes,
// pilots and the declaration) to and from the texts of the driver interface. These are pure
// conversions over bytes the link has read or will write; they never talk to the recorder.
// Texts are in the system code page, as they cross the driver interface.
//
// The bytes come from the recorder: every length, count and offset in them is checked.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace volk {

// The directory block of command 1 as the flight list: the header line
// "flid,file,date,tkf,lnd,plt" and one line per listed flight, each line followed by CR LF.
// entryCount gets the number of directory entries (the range of `flid`, which keeps the
// directory positions). False when the directory holds no flight.
bool FlightListFromDirectory(std::span<const std::uint8_t> directory, std::string& listText,
                             int& entryCount);

// The IGC file (lines ended by "\n") of a flight read with command 2 or 3 and its signature
// (command 8) right behind it. False when the flight yields no data (an unknown format).
bool IgcFromFlight(std::span<const std::uint8_t> flight, std::string& igc);

// The texts of the database image: zmp waypoint text ("name,lat,lon,style"), the same with
// the routes after "-------Related Tasks------", and the IGC declaration text.
bool WaypointTextFromImage(std::span<const std::uint8_t> image, std::string& text);
bool RouteTextFromImage(std::span<const std::uint8_t> image, std::string& text);
bool DeclarationTextFromImage(std::span<const std::uint8_t> image, std::string& text);

// A new image from the logger's image with one table replaced by the uploaded text; the
// other tables stay as they were. False when the text cannot be loaded.
bool ImageWithWaypoints(std::span<const std::uint8_t> image, std::string_view text,
                        std::vector<std::uint8_t>& newImage);
bool ImageWithRoutes(std::span<const std::uint8_t> image, std::string_view text,
                     std::vector<std::uint8_t>& newImage);
bool ImageWithDeclaration(std::span<const std::uint8_t> image, std::string_view text,
                          std::vector<std::uint8_t>& newImage);

} // namespace volk

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

// The recorder's waypoint and task memory as one image, read with 0x52 and written back whole
// with 0x57.
inline constexpr std::size_t kWaypointImageSize = 21800;

std::vector<std::uint8_t> EmptyWaypointImage();

// The zmp text with related tasks (system code page, CR LF); false for an image of another size.
bool WaypointTextFromImage(std::span<const std::uint8_t> image, std::string& text);

// A new image from a zmp text (system code page); false when the text has no header line.
bool WaypointImageFromText(std::string_view text, std::vector<std::uint8_t>& image);

} // namespace lx

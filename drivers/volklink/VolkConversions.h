#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace volk {

// What a conversion of an uploaded text into the logger's database image came to.
enum class ImageEdit {
    Done,     // the new image is there
    BadText,  // the text cannot be loaded: nothing is written
    BadImage, // the logger's own image cannot be read: nothing is written
};

// The conversions of the recorder's data that the exports call (VolkFormat.h). A missing one
// makes its exports answer "operation not supported".
struct VolkConversions {
    using ToText = std::function<bool(std::span<const std::uint8_t>, std::string&)>;
    using WithText = std::function<ImageEdit(std::span<const std::uint8_t>, std::string_view,
                                             std::vector<std::uint8_t>&)>;
    std::function<bool(std::span<const std::uint8_t>, std::string&, int&)> flightList;
    ToText igc;
    ToText waypointText;
    ToText routeText;
    ToText declarationText;
    WithText withWaypoints;
    WithText withRoutes;
    WithText withDeclaration;
};

} // namespace volk

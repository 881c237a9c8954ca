// Any bytes as an LX recorder's waypoint memory (laid over its waypoint and route records) read
// into the zmp text, and as a zmp text from the host written into an image.
// Texts are CR LF lines of printable characters with a fixed header and the tasks line; after
// one round through the image a text comes back unchanged.
#include "drivers/lx/format/LxWaypointImage.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRoutes = 600 * 31; // where the route records begin

void CheckText(const std::string& text) {
    FUZZ_CHECK(text.rfind("name,lat,lon,elev,style,rwdir,freq\r\n", 0) == 0);
    FUZZ_CHECK(text.find("\r\n-------Related Tasks------\r\n") != std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
            ++i;
        } else {
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        }
    }
}

// text -> image -> text: the text as the device's own form, which a further round keeps.
void Rounds(const std::string& text) {
    std::vector<std::uint8_t> image;
    FUZZ_CHECK(lx::WaypointImageFromText(text, image));
    FUZZ_CHECK(image.size() == lx::kWaypointImageSize);
    std::string second;
    FUZZ_CHECK(lx::WaypointTextFromImage(image, second));
    CheckText(second);
    FUZZ_CHECK(lx::WaypointImageFromText(second, image));
    std::string third;
    FUZZ_CHECK(lx::WaypointTextFromImage(image, third));
    FUZZ_CHECK(third == second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::Bytes(data, size);
    std::vector<std::uint8_t> image;
    if (lx::WaypointImageFromText(input, image)) {
        FUZZ_CHECK(image.size() == lx::kWaypointImageSize);
        std::string text;
        FUZZ_CHECK(lx::WaypointTextFromImage(image, text));
        CheckText(text);
        Rounds(text);
    }

    if (size == 0) {
        return 0;
    }
    // The first half over the waypoint records from the first on, the second half over the
    // routes: small inputs reach both, and rounds stay quick where few records are used.
    image = lx::EmptyWaypointImage();
    const std::size_t half = size / 2;
    std::copy_n(data, std::min(half, kRoutes), image.begin());
    std::copy_n(data + half, std::min(size - half, image.size() - kRoutes),
                image.begin() + static_cast<long>(kRoutes));
    std::string text;
    FUZZ_CHECK(lx::WaypointTextFromImage(image, text));
    CheckText(text);
    Rounds(text);
    return 0;
}

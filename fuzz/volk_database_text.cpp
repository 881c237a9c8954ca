// Any bytes as a Volkslogger database image (the recorder is outside input) through VolkLink's
// texts: a text is given only for an image whose tables read; every text read out of it
// uploads again into an image, and so does the text of that image (unless it holds no
// waypoint line, which the waypoint reader refuses as empty). An input whose first byte is odd
// is spread over the image (the first half of the rest at the tables, the second half at the
// declaration area, 0xFF between), so that short inputs reach the declaration records too.
#include "drivers/volklink/VolkFormat.h"
#include "drivers/volklink/format/VolkDatabase.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Image = std::vector<std::uint8_t>;
using ToText = bool (*)(std::span<const std::uint8_t>, std::string&);
using WithText = volk::ImageEdit (*)(std::span<const std::uint8_t>, std::string_view, Image&);

void Rounds(const Image& image, ToText toText, WithText withText) {
    std::string first;
    if (!toText(image, first)) {
        return;
    }
    Image second;
    const volk::ImageEdit edit = withText(image, first, second);
    // A text without waypoint lines is one the waypoint reader refuses.
    FUZZ_CHECK(edit != volk::ImageEdit::BadImage);
    if (edit != volk::ImageEdit::Done) {
        return;
    }
    FUZZ_CHECK(second.size() == CVolkDatabase::kImageSize);
    std::string text2;
    FUZZ_CHECK(toText(second, text2));
    Image third;
    if (withText(second, text2, third) != volk::ImageEdit::Done) {
        // Only a text without a waypoint line, which the waypoint reader refuses as empty.
        const std::size_t body = text2.find('\n') + 1;
        FUZZ_CHECK(body == text2.size() || text2.compare(body, 7, "-------") == 0);
        return;
    }
    std::string text3;
    FUZZ_CHECK(toText(third, text3));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Image input(data, data + size);
    if (size > 0 && (data[0] & 1)) {
        const std::size_t half = (size - 1) / 2;
        input.assign(CVolkDatabase::kImageSize, 0xFF);
        std::copy(data + 1, data + 1 + half, input.begin());
        std::copy(data + 1 + half, data + std::min(size, 1 + half + 4096), input.begin() + 12288);
    }
    Rounds(input, volk::WaypointTextFromImage, volk::ImageWithWaypoints);
    Rounds(input, volk::RouteTextFromImage, volk::ImageWithRoutes);
    Rounds(input, volk::DeclarationTextFromImage, volk::ImageWithDeclaration);
    return 0;
}

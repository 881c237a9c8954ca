// A team code as a pilot types it (the team dialog) or hears it: the base-36 numbers, the
// cleaning of a typed code and the position it stands for. Whatever the text, a number that
// decodes writes back into itself, a cleaned code holds only base-36 digits, and a code that
// decodes places the target on the globe, whose own code decodes again.
//
// The first byte chooses how the text is read (bit 0: single bytes or wide units); the next
// four give the agreed shift number; the rest is the text.
#include "core/text/Base36.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TeamPoint.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

bool OnTheGlobe(const CTargetData& target) {
    return std::isfinite(target.lat) && std::isfinite(target.lon) &&
           std::fabs(target.lat) <= std::numbers::pi / 2 + 1e-12 &&
           std::fabs(target.lon) <= std::numbers::pi + 1e-12;
}

void CheckNumber(const std::wstring& text, std::int32_t shift) {
    const std::int32_t value = CTeamPoint::DecodeNumber(text, shift);
    if (IsUnknown(value)) {
        return;
    }
    FUZZ_CHECK(value >= 0);
    const std::wstring written = CTeamPoint::EncodeNumber(value, shift);
    FUZZ_CHECK(CTeamPoint::DecodeNumber(written, shift) == value);
    FUZZ_CHECK(written.size() <= text.size());
}

void CheckClean(std::wstring text) {
    const int max = static_cast<int>(text.size() % 7);
    CTeamPoint::CleanCode(text, max);
    FUZZ_CHECK(text.size() <= static_cast<std::size_t>(max));
    for (const wchar_t ch : text) {
        FUZZ_CHECK(!IsUnknown(Base36Value(ch)));
    }
}

void CheckDecode(const std::wstring& code, std::int32_t shift) {
    const TeamSettings team{0.15, 0.83, shift};
    CTargetData target;
    target.name = L"before";
    if (!CTeamPoint::Decode(target, code, team)) {
        FUZZ_CHECK(IsUnknown(target.lat) && IsUnknown(target.lon) && target.name.empty());
        return;
    }
    FUZZ_CHECK(OnTheGlobe(target));
    const std::wstring again = CTeamPoint::Encode(target.lon, target.lat, team);
    FUZZ_CHECK(again != L"----");
    CTargetData back;
    FUZZ_CHECK(CTeamPoint::Decode(back, again, team));
    FUZZ_CHECK(OnTheGlobe(back));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    std::int32_t shift = 0;
    std::memcpy(&shift, data + 1, sizeof shift);
    const std::string_view bytes = fuzz::Bytes(data + 5, size - 5);
    const std::wstring text = (data[0] & 1) != 0 ? fuzz::WideUnits(bytes) : fuzz::Widen(bytes);
    CheckNumber(text, shift);
    CheckClean(text);
    CheckDecode(text, shift);
    return 0;
}

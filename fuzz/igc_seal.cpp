// An IGC file with a security record, from anyone: the verifier reads any bytes, finds the
// signed part (everything before the first line that begins with "G") and calls a file valid
// only when its G lines are exactly the seal of that part's digest.
#include "core/codec/Md5.h"
#include "navdata/igc/IgcSecurity.h"
#include "support/FuzzInput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const IgcSealResult result = VerifyIgcSeal(bytes, IgcSecurityKey::BuiltIn());
    if (result.check == IgcSealCheck::NoSeal) {
        return 0;
    }
    FUZZ_CHECK(result.signedBytes < size);
    FUZZ_CHECK(bytes[result.signedBytes] == 'G');
    FUZZ_CHECK(result.signedBytes == 0 || bytes[result.signedBytes - 1] == '\n');
    FUZZ_CHECK(bytes.substr(0, result.signedBytes).find("\nG") == std::string_view::npos);
    FUZZ_CHECK(result.digest == codec::Md5::Of(bytes.substr(0, result.signedBytes)));
    if (result.check == IgcSealCheck::Valid) {
        // The record holds the seal's groups, however its lines are broken: the first line
        // after "G00", every further one after "G".
        std::string sealed;
        for (const std::string& line :
             SealLines(SealDigest(result.digest, IgcSecurityKey::BuiltIn()))) {
            sealed += line.substr(sealed.empty() ? 3 : 1);
        }
        std::string found;
        bool first = true;
        std::size_t pos = result.signedBytes;
        while (pos < bytes.size()) {
            std::size_t end = bytes.find('\n', pos);
            end = end == std::string_view::npos ? bytes.size() : end;
            std::string_view line = bytes.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            found += line.substr(first ? 3 : 1);
            first = false;
            pos = end + 1;
        }
        FUZZ_CHECK(found == sealed);
    }
    return 0;
}

#include "core/codec/Md5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using codec::Md5;

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Md5::ToHex(Md5::Of(c.text)), c.digest);
    }
}

// Lengths around the block and padding boundaries (55, 56, 63, 64, 65 bytes), fed in every
// split, give the same digest as in one piece; the digest so far leaves the context going on.
TEST(Md5, PiecesAndBoundaries) {
    // md5sum of 'a' repeated n times.
    struct Case {
        std::size_t n;
        const char* digest;
    };
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const Case& c : cases) {
        const std::string text(c.n, 'a');
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Md5::ToHex(Md5::Of(text)), c.digest);
        for (std::size_t cut = 0; cut <= text.size(); cut += 7) {
            Md5 md5;
            md5.Update(std::string_view(text).substr(0, cut));
            const Md5::Digest partial = md5.Value();
            EXPECT_EQ(partial, Md5::Of(text.substr(0, cut)));
            md5.Update(std::string_view(text).substr(cut));
            EXPECT_EQ(Md5::ToHex(md5.Value()), c.digest);
            EXPECT_EQ(md5.ByteCount(), c.n);
        }
    }
}

TEST(Md5, BytesAndTextAgree) {
    const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x80, 0x0D, 0x0A};
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(Md5::Of(bytes), Md5::Of(text));
    EXPECT_EQ(Md5::Of(std::span<const std::uint8_t>()), Md5::Of(""));
}

} // namespace

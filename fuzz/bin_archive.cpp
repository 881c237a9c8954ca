// A recovery file as the archive reads it: loaded whole from a file, the version header
// checked, then items of every kind in an order that the file's own bytes choose (each item
// is preceded by one byte naming its kind), until the archive is no longer OK or empty.
#include "core/io/BinArchive.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::WriteTempFile("state.bin", fuzz::Bytes(data, size));
    CBinArchive archive;
    if (!archive.Open(path, false)) {
        FUZZ_CHECK(!archive.IsOk());
        return 0;
    }
    std::uint32_t left = archive.BytesLeft();
    FUZZ_CHECK(left <= size);
    while (archive.IsOk() && archive.BytesLeft() > 0) {
        std::uint8_t kind = 0;
        if (!archive.Read8(kind)) {
            break;
        }
        bool ok = false;
        switch (kind % 10) {
        case 0: {
            std::uint8_t v = 0;
            ok = archive.Read8(v);
            break;
        }
        case 1: {
            std::int32_t v = 0;
            ok = archive.Read32(v);
            break;
        }
        case 2: {
            std::uint32_t v = 0;
            ok = archive.Read32(v);
            break;
        }
        case 3: {
            float v = 0.0f;
            ok = archive.ReadFloat(v);
            break;
        }
        case 4: {
            std::int64_t v = 0;
            ok = archive.Read64(v);
            break;
        }
        case 5: {
            std::uint64_t v = 0;
            ok = archive.Read64(v);
            break;
        }
        case 6: {
            double v = 0.0;
            ok = archive.ReadDouble(v);
            break;
        }
        case 7: {
            std::wstring v = L"unchanged";
            ok = archive.ReadString(v);
            FUZZ_CHECK(ok || v == L"unchanged");
            FUZZ_CHECK(v.find(L'\0') == std::wstring::npos);
            break;
        }
        case 8: {
            std::uint8_t block[16] = {};
            ok = archive.ReadBlob(block, kind / 16u); // 0 to 15 of the 16 bytes
            break;
        }
        default: {
            std::vector<std::uint8_t> v;
            ok = archive.ReadBlob(v);
            FUZZ_CHECK(v.size() <= size);
            break;
        }
        }
        const std::uint32_t now = archive.BytesLeft();
        FUZZ_CHECK(now <= left);
        FUZZ_CHECK(ok || !archive.IsOk() || now == left);
        left = now;
        if (!ok) {
            break;
        }
    }
    archive.Rewind();
    return 0;
}

#include "navdata/igc/LogerResume.h"

#include "core/io/BinArchive.h"

#include <cmath>
#include <numbers>

bool LogerResume::Save(const std::filesystem::path& file) const {
    CBinArchive archive;
    if (!archive.Open(file, true)) {
        return false;
    }
    archive.WriteString(kTag);
    archive.Write32(kVersion);
    archive.WriteString(path);
    archive.Write64(size);
    archive.WriteBlob(digest.data(), static_cast<std::uint32_t>(digest.size()));
    archive.WriteDouble(lastLatitude);
    archive.WriteDouble(lastLongitude);
    archive.Write32(lastPressAlt);
    archive.Write32(lastGpsAlt);
    return archive.Close();
}

bool LogerResume::Load(const std::filesystem::path& file) {
    CBinArchive archive;
    if (!archive.Open(file, false)) {
        return false;
    }
    std::wstring tag;
    std::int32_t version = 0;
    LogerResume read;
    std::vector<std::uint8_t> digestBytes;
    archive.ReadString(tag);
    archive.Read32(version);
    archive.ReadString(read.path);
    archive.Read64(read.size);
    archive.ReadBlob(digestBytes);
    archive.ReadDouble(read.lastLatitude);
    archive.ReadDouble(read.lastLongitude);
    archive.Read32(read.lastPressAlt);
    archive.Read32(read.lastGpsAlt);
    if (!archive.IsOk() || archive.BytesLeft() != 0 || tag != kTag || version != kVersion ||
        read.path.empty() || read.path.size() > kMaxPath || read.size < 0 ||
        digestBytes.size() != read.digest.size() ||
        !(std::fabs(read.lastLatitude) <= std::numbers::pi / 2) ||
        !(std::fabs(read.lastLongitude) <= std::numbers::pi)) {
        return false;
    }
    for (std::size_t i = 0; i < read.digest.size(); ++i) {
        read.digest[i] = digestBytes[i];
    }
    *this = std::move(read);
    return true;
}

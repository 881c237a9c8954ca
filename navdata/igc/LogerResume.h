#pragma once

#include "core/codec/Md5.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The continuation record of the IGC logger: which log is open, how many bytes of it the
// security digest covers and the MD5 of those bytes, with the writer's last good position and
// altitudes. The logger rewrites it (atomically) after each write it has flushed to the disk,
// so that after a crash, a power cut or an ordinary exit in flight the next run continues the
// same log, and only when the file is still exactly what was written.
//
// Stored as the recovery file "mzm_loger.rcv" in the settings' RecoverFolder, in the binary
// archive format: a tag, a version, then the fields in the order below. The file survives an
// orderly exit (the log stays open); the logger deletes it when it signs the log.
struct LogerResume {
    static constexpr std::wstring_view kFileName = L"mzm_loger.rcv";
    static constexpr std::wstring_view kTag = L"IGCLOG";
    static constexpr std::int32_t kVersion = 1;
    // A path longer than this is not one the logger wrote.
    static constexpr std::size_t kMaxPath = 4096;

    std::wstring path;             // the IGC file
    std::int64_t size = 0;         // bytes written and covered by the digest
    codec::Md5::Digest digest{};   // MD5 of those bytes
    double lastLatitude = 0.0;     // radians
    double lastLongitude = 0.0;    // radians
    std::int32_t lastPressAlt = 0; // metres
    std::int32_t lastGpsAlt = 0;   // metres

    // Replaces the file; false when it could not be written whole.
    [[nodiscard]] bool Save(const std::filesystem::path& file) const;
    // Reads the file; false (the record unchanged) when it is missing, damaged, of another
    // version or holds impossible values (a negative size, a position off the globe).
    [[nodiscard]] bool Load(const std::filesystem::path& file);
};

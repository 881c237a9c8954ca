#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Header and declaration texts of a flight recorder: filled from a flight's H records, by the
// declaration upload for a device, and by the reader of IGC declaration texts.
struct CDeclaration {
    std::wstring fty;          // flight recorder type
    std::wstring serial;       // logger serial
    std::wstring manufacturer; // manufacturer name
    std::wstring rhw;          // hardware version
    std::wstring rfw;          // firmware version
    std::wstring gps;          // receiver
    std::wstring dtm;          // datum
    std::int32_t fxa = 0;      // fix accuracy, metres
    std::wstring iCodes;       // I-record codes, ", " between them
    std::wstring jCodes;       // J-record codes
    std::wstring plt;          // pilot
    std::wstring gty;          // glider type
    std::wstring gid;          // glider id
    std::wstring cid;          // competition id
    std::wstring ccl;          // competition class

    // Every text empty, fxa 100.
    void Clear();

    // One H line (HFPLTPILOTINCHARGE:Jane Doe): the three-letter code at columns 2-4 picks the
    // field; the value is the text after the first ":" (the whole line without one). PLT,
    // GTY, GID, CID and CCL are trimmed at both ends; FTY, RFW, RHW, GPS and DTM are kept as
    // they are; FXA is the number from column 5 (or after the ":"), 0 when it is none.
    // Other codes change nothing.
    void ParseIgcHeader(std::wstring_view line);
};

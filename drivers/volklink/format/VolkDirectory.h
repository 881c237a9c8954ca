#pragma once

#include "drivers/volklink/format/VolkTime.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The Volkslogger's flight directory (the block of its directory command) read into one entry
// per stored flight, in the recorder's order: an entry's index is the flight index that the
// flight download asks for, so no entry is ever left out.
struct CVolkDirEntry {
    CVolkTime start;
    CVolkTime end;
    bool takeoff = false; // the recorder detected a takeoff
    std::string fileName; // IGC file name (VolkIgcFileName)
    std::string pilot;    // the four name parts joined, as the recorder holds them
    std::string gliderId;
    std::string competitionId;
    unsigned serial = 0;
};

// Walks the directory records into entries. False, with no entries, when the directory holds
// no flight, names a format version above 1, or a record is cut off or malformed (the
// caller's "directory is empty or unreadable").
[[nodiscard]] bool DecodeVolkDirectory(std::span<const std::uint8_t> bytes,
                                       std::vector<CVolkDirEntry>& entries);

// The flight list text: "flid,file,date,tkf,lnd,plt", then per entry its index, file name,
// start date (d.m.yyyy), start and end time (h:mm:ss) and pilot, each line ended by CR LF.
// When any entry has the takeoff flag, entries without it are left out (the others keep
// their indexes). Texts from the recorder are cleaned as for IGC files, so that no byte of
// theirs can break a line or a column.
std::string VolkFlightListText(const std::vector<CVolkDirEntry>& entries);

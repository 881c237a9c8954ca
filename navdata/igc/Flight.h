#pragma once

#include "navdata/igc/Declaration.h"
#include "navdata/igc/Fixes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// One B-record extension announced by the I record.
struct IgcExtension {
    bool enabled = false;
    std::uint8_t start = 0;  // 0-based column in the B record
    std::uint8_t length = 0; // characters
    float scale = 1.0f;
    std::wstring code; // the three letters as found
};

// A flight read from an IGC file (the flight recorder format of the FAI): fixes, flight date,
// time-zone offset and the recorder's header texts. Times increase across midnight.
//
// The file is read line by line exactly as the recorder wrote it (CR LF, LF or CR): commas and
// quotes inside a line are plain characters, so a comment or a header value holding them
// neither cuts the line nor hides the lines after it. Both date headers are read
// (HFDTE150723 and HFDTEDATE:150723,01). Files are untrusted: records too short, or holding
// anything but digits in their time and position columns, are skipped, never read past their
// end; a failed load keeps no fix array.
class CFlight : public CFixes {
public:
    // Error ids of Load (the navigation data's file messages).
    static constexpr int kErrorOpen = 45301;    // cannot be read
    static constexpr int kErrorScan = 45302;    // not used by this reader
    static constexpr int kErrorEmpty = 45303;   // no B record (empty, binary or no fixes)
    static constexpr int kErrorParse = 45304;   // not used by this reader
    static constexpr int kErrorMissing = 45305; // no such file

    // The largest file read; an IGC flight of a day at one fix a second is about 5 MB.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;
    // The shortest B record that holds a time and a position (up to the longitude's last digit).
    static constexpr std::size_t kMinFixLine = 23;

    enum Extension { kExtFXA, kExtENL, kExtTRT, kExtHDT, kExtGSP, kExtVAR, kExtTAS, kExtCount };

    explicit CFlight(std::wstring name = L"CFlight");
    ~CFlight() override;

    // Reads the file; false with error set for a missing (45305), unreadable or oversized
    // (45301) file and for a file without any B record (45303). The fixes of an earlier load
    // are always dropped first.
    bool Load(const std::filesystem::path& path, int flags, int& error);
    // The same for the bytes of a file already in memory (path and title stay as they were).
    bool LoadData(std::string_view bytes, int flags, int& error);

    // Header texts "Unknown" (FTY, serial, manufacturer, RHW, RFW, GPS, DTM, PLT, GTY, GID,
    // CCL), CID and both code lists empty, FXA 0.
    void ResetHeader();

    int GetUtcOffset() const { return m_utcOffset; }
    void SetUtcOffset(int seconds) { m_utcOffset = seconds; }
    int GetLoadFlags() const { return m_loadFlags; }
    const std::wstring& GetPath() const { return m_path; }
    const std::wstring& GetTitle() const { return m_title; }
    // Flight date from HFDTE as an OLE date; 0 when none.
    double GetDate() const { return m_date; }
    int GetExtCount() const { return m_extCount; }
    const IgcExtension& GetExtension(int which) const;
    const CDeclaration& GetDeclaration() const { return m_decl; }
    CDeclaration& GetDeclaration() { return m_decl; }

private:
    void StartLoad(int flags);
    bool ParseAll(std::string_view bytes, int& error);
    void ParseLine(std::string_view raw);
    void ParseARecord(std::wstring_view line);
    void ParseHRecord(std::wstring_view line);
    void ParseIRecord(std::wstring_view line);
    void ParseJRecord(std::wstring_view line);
    // Decodes a B record into fix; false when its time or position columns hold anything but
    // digits or a value out of range (hour above 23, minutes or seconds of the time above 59,
    // minutes of arc above 60.000).
    bool ParseFixLine(std::wstring_view line, CFixRecord& fix);
    void UnwrapMidnight();

    int m_loadFlags = 0;
    std::wstring m_path;
    std::wstring m_title;
    bool m_eventPending = false;
    double m_date = 0.0;
    int m_extCount = 0;
    int m_utcOffset = 0;
    CDeclaration m_decl;
    IgcExtension m_ext[kExtCount];
    std::wstring m_line; // the current line, widened; reused so reading does not allocate
};

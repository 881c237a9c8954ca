#pragma once

#include "core/base/ZelBase.h"

#include <cstdint>
#include <string>
#include <vector>

// One recorded fix of a flight.
struct CFixRecord {
    // flags bits
    static constexpr std::uint16_t kNoValidity = 0x0001; // the record had no validity character
    static constexpr std::uint16_t kValidityV = 0x0002;
    static constexpr std::uint16_t kValidityA = 0x0004;
    static constexpr std::uint16_t kEvent = 0x0020; // an E record came before this fix

    double lat = 0.0;      // radians, north positive
    double lon = 0.0;      // radians, east positive
    double time = 0.0;     // OLE date-time (UTC of the file); -1.0 when the record had no validity
    float pressAlt = 0.0f; // metres
    float gpsAlt = 0.0f;   // metres
    std::uint16_t flags = 0;
    std::int32_t enl = 0;     // engine noise level; "Y" of a one-character field gives 999
    std::int32_t fxa = 0;     // fix accuracy, metres
    float vario = 0.0f;       // m/s
    float groundSpeed = 0.0f; // m/s
    float tas = 0.0f;         // m/s
    float heading = 0.0f;     // radians
    float track = 0.0f;       // radians
};

// A named, growable array of fixes. The array grows in steps of 50 records; the count of fixes
// in use may stay below the allocated size.
class CFixes : public CZelBase {
public:
    static constexpr int kGrowBy = 50;

    explicit CFixes(std::wstring name = L"CFixes");
    ~CFixes() override;

    // False, and nothing added, for a position off the globe (or not a number).
    bool AddFix(const CFixRecord& fix);
    // Later fixes move down; an index outside the fixes is ignored.
    void RemoveAt(int index);
    // Empties the array and allocates n records (count 0).
    void Reserve(int n);
    void Grow();
    void RemoveAll();

    int GetCount() const { return m_count; }
    // The newest fix; an empty record (InitFix) when there is none.
    const CFixRecord& GetLast() const;
    // The fix at index; an empty record (InitFix) outside the fixes.
    const CFixRecord& GetAt(int index) const;
    const CFixRecord* GetData() const { return m_fixes.data(); }
    CFixRecord* GetData() { return m_fixes.data(); }
    int GetAllocated() const { return static_cast<int>(m_fixes.size()); }

    // All zero; position, altitudes and the five floats from vario to track unknown; flags
    // kNoValidity only.
    static void InitFix(CFixRecord& fix);

protected:
    std::vector<CFixRecord> m_fixes; // the allocated records
    int m_count = 0;
};

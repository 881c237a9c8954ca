#pragma once

#include "core/base/ZelBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the driver scan keeps of one usable plug-in: its texts and its operations. No library
// stays loaded for it.
struct CDevDriverEntry {
    std::wstring desc;
    std::wstring intf;
    std::wstring param;
    std::wstring path;
    std::uint16_t operations = 0;
};

// The usable driver plug-ins of the program folder ("DevDriverList", made at start-up and
// scanned once). Only files named like a driver are probed (CDevDriver::IsDriverFileName): the
// language libraries, the Today item and any other library in the folder are never loaded.
// Files are probed in name order, each loaded only until the next one is probed.
// User-interface thread only.
class CDevDriverList : public CZelBase {
public:
    explicit CDevDriverList(std::wstring name = L"DevDriverList");
    ~CDevDriverList() override;

    // Empties the list and probes every driver file of the folder (empty: the program folder),
    // which becomes the folder drivers load from.
    void Scan(const std::wstring& folder);
    void ScanDefault() { Scan(std::wstring()); }

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Null when out of range.
    CDevDriverEntry* GetAt(int index) const;
    // Replaces (and deletes) the entry at index; ignored out of range.
    void SetAt(int index, std::unique_ptr<CDevDriverEntry> entry);
    void RemoveAt(int index);
    // Deletes every entry, the last first.
    void Clear();

private:
    std::vector<std::unique_ptr<CDevDriverEntry>> m_entries;
};

/*
 * Turns the driver plug-ins of a folder into plain records that can be read without their
 * libraries. Scan empties the list, sets the driver folder, gathers and sorts the candidate file
 * names, then loads each in turn into a single probe driver and copies its texts and operation
 * bits. The index methods check their range against the current count.
 */
#include "live/drivers/DevDriverList.h"

#include "core/io/FileHelpers.h"
#include "core/io/WidePath.h"
#include "live/drivers/DevDriver.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

CDevDriverList::CDevDriverList(std::wstring name) : CZelBase(std::move(name)) {}

CDevDriverList::~CDevDriverList() {
    Clear();
}

// The list keeps ownership: SetAt on this index, RemoveAt, Clear or a new Scan can leave the
// pointer dangling.
CDevDriverEntry* CDevDriverList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_entries[static_cast<std::size_t>(index)].get();
}

void CDevDriverList::SetAt(int index, std::unique_ptr<CDevDriverEntry> entry) {
    if (index >= 0 && index < GetCount()) {
        m_entries[static_cast<std::size_t>(index)] = std::move(entry);
    }
}

void CDevDriverList::RemoveAt(int index) {
    if (index >= 0 && index < GetCount()) {
        m_entries.erase(m_entries.begin() + index);
    }
}

void CDevDriverList::Clear() {
    while (!m_entries.empty()) {
        m_entries.pop_back();
    }
}

void CDevDriverList::Scan(const std::wstring& folder) {
    namespace fs = std::filesystem;
    Clear();
    std::wstring base = folder;
    if (base.empty()) {
        std::wstring file;
        GetModulePath(base, file);
    }
    // Set before any probing, because Load takes plug-ins only from the driver folder.
    CDevDriver::SetDriverFolder(RemoveTrailingBackslash(base));
    AppendBackslash(base);

    std::vector<std::wstring> names;
    std::error_code ec;
    // An unreadable folder or a failed step ends the loop through ec, not an exception; names
    // gathered so far are still probed.
    for (fs::directory_iterator it(WidePath(base), ec), end; !ec && it != end; it.increment(ec)) {
        std::wstring name;
        plat::ToWide(it->path().filename().native(), "UTF-8", name);
        if (CDevDriver::IsDriverFileName(name)) {
            names.push_back(std::move(name));
        }
    }
    // In name order, so that the list is the same on every file system.
    std::sort(names.begin(), names.end());

    CDevDriver probe;
    for (const std::wstring& name : names) {
        if (!probe.Load(base + name)) {
            continue;
        }
        auto entry = std::make_unique<CDevDriverEntry>();
        entry->path = base + name;
        entry->desc = probe.GetDesc();
        entry->intf = probe.GetIntf();
        entry->param = probe.GetParam();
        entry->operations = probe.GetOperations();
        m_entries.push_back(std::move(entry));
    }
}

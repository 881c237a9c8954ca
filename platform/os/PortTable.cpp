/*
 * Translates port names to device paths through one map keyed by port number, guarded by a mutex.
 * Names are reduced to their number first, so different spellings reach the same entry. The map
 * starts with the defaults, and the first look-up lays the user's registry values over them unless
 * Load, Set or Reset came earlier; m_decided records that. Methods ending in Locked expect the
 * caller to hold the mutex, which is not recursive, so they never take it themselves.
 */
#include "platform/os/PortTable.h"

#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"
#include "platform/os/Registry.h"

#include <charconv>
#include <set>

namespace plat {

namespace {

constexpr std::string_view kPrefix = "COM";

std::string NameOf(int number) {
    return std::string(kPrefix) + std::to_string(number);
}

std::wstring WideNameOf(int number) {
    return L"COM" + std::to_wstring(number);
}

// The registry's text as UTF-8; false for one that is no valid text.
bool PathFromRegistry(const std::wstring& text, std::string& path) {
    std::string bytes;
    if (!codec::AppendUtf8(bytes, std::wstring_view(text))) {
        // The caller's path is left untouched when the conversion fails.
        return false;
    }
    path = std::move(bytes);
    return true;
}

// Only paths that passed IsDevicePath, which are valid UTF-8, come here.
std::wstring PathToRegistry(std::string_view path) {
    std::wstring text;
    return codec::Utf8ToWide(path, text) ? text : std::wstring();
}

} // namespace

PortTable::PortTable() {
    // No lock is needed, as no other thread can reach the object yet. m_decided stays false, so
    // the first look-up still reads the registry.
    ResetLocked();
}

PortTable& PortTable::Instance() {
    static PortTable table;
    return table;
}

std::vector<PortTable::Entry> PortTable::Defaults() {
    return {
        {"COM0", "/dev/ttyAMA0"}, {"COM1", "/dev/ttyUSB0"}, {"COM2", "/dev/ttyUSB1"},
        {"COM3", "/dev/ttyS0"},   {"COM4", "/dev/ttyS1"},   {"COM5", "/dev/ttyACM0"},
        {"COM6", "/dev/ttyACM1"}, {"COM7", "/dev/rfcomm0"}, {"COM8", "/dev/rfcomm1"},
        {"COM9", "/dev/ttyUSB2"},
    };
}

int PortTable::PortNumber(std::string_view name) {
    // Only one colon is dropped: "COM5::" leaves "5:" as its digits and is refused below.
    if (!name.empty() && name.back() == ':') {
        name.remove_suffix(1);
    }
    if (name.size() <= kPrefix.size() ||
        !codec::EqualsNoCaseAscii(name.substr(0, kPrefix.size()), kPrefix)) {
        return -1;
    }
    const std::string_view digits = name.substr(kPrefix.size());
    // Plain decimal: no sign, no blanks, no leading zero but for COM0 itself.
    if (digits.size() > 3 || (digits.size() > 1 && digits.front() == '0')) {
        return -1;
    }
    int number = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The end check refuses trailing characters as in "COM5x", where from_chars stops after the 5;
    // the upper bound refuses "COM256".
    if (ec != std::errc() || end != digits.data() + digits.size() || number < 0 ||
        number > kMaxPortNumber) {
        return -1;
    }
    return number;
}

std::string PortTable::CanonicalName(std::string_view name) {
    const int number = PortNumber(name);
    return number < 0 ? std::string() : NameOf(number);
}

bool PortTable::IsDevicePath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.size() > kMaxPathLength) {
        return false;
    }
    for (const char c : path) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    std::wstring text;
    // The conversion is run only for its verdict on the UTF-8; the text is dropped.
    return codec::Utf8ToWide(path, text);
}

void PortTable::ResetLocked() {
    m_paths.clear();
    for (const Entry& e : Defaults()) {
        m_paths[PortNumber(e.name)] = e.path;
    }
}

std::string PortTable::Path(std::string_view name) {
    const int number = PortNumber(name);
    if (number < 0) {
        return std::string();
    }
    std::lock_guard guard(m_lock);
    DecideLocked();
    const auto it = m_paths.find(number);
    return it == m_paths.end() ? std::string() : it->second;
}

bool PortTable::Set(std::string_view name, std::string_view path) {
    const int number = PortNumber(name);
    // An empty path passes because it asks for removal, not for a device.
    if (number < 0 || (!path.empty() && !IsDevicePath(path))) {
        return false;
    }
    std::lock_guard guard(m_lock);
    // Otherwise the next look-up would load the registry and wipe out this change. Set before any
    // look-up therefore works on the plain defaults.
    m_decided = true;
    if (path.empty()) {
        m_paths.erase(number);
    } else {
        m_paths[number] = std::string(path);
    }
    return true;
}

void PortTable::Reset() {
    std::lock_guard guard(m_lock);
    // Keeps the next look-up from replacing the defaults with the user's table.
    m_decided = true;
    ResetLocked();
}

void PortTable::DecideLocked() {
    if (!m_decided) {
        LoadResult ignored;
        LoadLocked(Registry::Root(RegRoot::CurrentUser), false, ignored);
    }
}

PortTable::LoadResult PortTable::Load(Registry& registry, bool writeMissing) {
    LoadResult result;
    std::lock_guard guard(m_lock);
    // Reads again even when the table is already decided, so names added by Set or NameFor are
    // lost unless the registry holds them.
    LoadLocked(registry, writeMissing, result);
    return result;
}

void PortTable::LoadLocked(Registry& registry, bool writeMissing, LoadResult& result) {
    // Set before reading, so a missing key or unreadable registry is not tried again at each
    // look-up.
    m_decided = true;
    ResetLocked();
    std::vector<RegValueInfo> values;
    result.keyFound = registry.EnumValues(kRegistryKey, values);
    std::set<int> named; // numbers the key holds a value for, good or not
    for (const RegValueInfo& value : values) {
        std::string asciiName;
        bool plain = true;
        for (const wchar_t c : value.name) {
            // Checked before the cast narrows the character: U+0143 would otherwise become 0x43,
            // the letter C, and could pass as part of a port name.
            plain = plain && c > 0 && c < 0x80;
            asciiName.push_back(static_cast<char>(c));
        }
        const int number = plain ? PortNumber(asciiName) : -1;
        // Recorded before the value is judged, so a damaged entry counts as present and is not
        // overwritten with the default below.
        if (number >= 0) {
            named.insert(number);
        }
        std::wstring text;
        std::string path;
        if (number < 0 || value.kind != RegKind::String ||
            !registry.GetString(kRegistryKey, value.name, text) || !PathFromRegistry(text, path) ||
            !IsDevicePath(path)) {
            // The name keeps its default: a damaged value must not take the port away.
            result.rejected.push_back(value.name);
            continue;
        }
        // "COM5" and "COM5:" are separate registry values with the same number; the one listed
        // later wins.
        m_paths[number] = std::move(path);
    }
    if (!writeMissing) {
        return;
    }
    for (const Entry& e : Defaults()) {
        const int number = PortNumber(e.name);
        // If the key holds only a good COM1 and a damaged COM5, the other eight defaults are
        // written.
        if (named.contains(number)) {
            continue;
        }
        if (registry.SetString(kRegistryKey, WideNameOf(number), PathToRegistry(e.path))) {
            result.written.push_back(e.name);
        }
    }
}

std::string PortTable::NameFor(std::string_view path, Registry* persist) {
    if (!IsDevicePath(path)) {
        return std::string();
    }
    // Declared outside the block so that the mutex is released before the registry is written, and
    // other look-ups need not wait for the file.
    int number = -1;
    {
        std::lock_guard guard(m_lock);
        DecideLocked();
        for (const auto& [n, p] : m_paths) {
            if (p == path) {
                return NameOf(n); // the map is ordered: the lowest number
            }
        }
        // COM0 is never handed out. With the defaults in place a new device gets COM10; once COM3
        // has been removed, it gets COM3.
        for (int n = 1; n <= kMaxPortNumber && number < 0; ++n) {
            if (!m_paths.contains(n)) {
                number = n;
            }
        }
        if (number < 0) {
            return std::string();
        }
        // Search and insertion share one lock, so two threads cannot be given the same number.
        m_paths[number] = std::string(path);
    }
    // Reached only for a newly added name; a path that already had one returned above without
    // touching the registry.
    if (persist != nullptr) {
        // The name stays in this run even when the registry cannot take it.
        (void)persist->SetString(kRegistryKey, WideNameOf(number), PathToRegistry(path));
    }
    return NameOf(number);
}

std::vector<PortTable::Entry> PortTable::Entries() {
    std::lock_guard guard(m_lock);
    DecideLocked();
    std::vector<Entry> entries;
    for (const auto& [n, p] : m_paths) {
        entries.push_back(Entry{NameOf(n), p});
    }
    return entries;
}

} // namespace plat

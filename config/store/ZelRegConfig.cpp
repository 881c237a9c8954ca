#include "config/store/ZelRegConfig.h"

#include "config/store/StoredBytes.h"
#include "platform/os/Registry.h"

#include <cerrno>

namespace {

// A section is one key below the program's key. A backslash would reach another key (a
// section "\" is the program's key itself, whose deletion would take every setting with it),
// so such names are refused like the empty one.
bool ValidSection(std::wstring_view section) {
    return !section.empty() && section.size() <= plat::Registry::kMaxKeyNameLength &&
           section.find(L'\\') == std::wstring_view::npos;
}

bool ValidValueName(std::wstring_view key) {
    return key.size() <= plat::Registry::kMaxValueNameLength;
}

} // namespace

CZelRegConfig::CZelRegConfig(std::wstring name)
    : CZelRegConfig(std::move(name), plat::Registry::Root(plat::RegRoot::CurrentUser)) {}

CZelRegConfig::CZelRegConfig(std::wstring name, plat::Registry& registry)
    : CZelConfig(std::move(name)), m_registry(registry) {}

CZelRegConfig::~CZelRegConfig() = default;

std::wstring CZelRegConfig::SectionKey(std::wstring_view section) {
    std::wstring key(kProgramKey);
    key += L'\\';
    key.append(section);
    return key;
}

// ---- reporting ----------------------------------------------------------------------------

void CZelRegConfig::NoteFileState() {
    if (m_registry.LastFileState() == plat::Registry::FileState::Damaged) {
        m_foundDamaged = true;
    }
}

void CZelRegConfig::NoteWriteFailed() {
    // The registry keeps the errno of a write it could not make; without one it could not
    // read the store file to change it.
    const int error = m_registry.LastWriteError();
    m_writeStatus = ZelStatus::Failed(error != 0 ? error : EIO);
}

std::string CZelRegConfig::StartupProblem() const {
    std::string problem = Problem();
    if (problem.empty() && m_registry.MovedDamagedAside()) {
        problem = DamagedText(false);
    }
    return problem;
}

std::string CZelRegConfig::DamagedText(bool stillInPlace) const {
    const std::string file = m_registry.FilePath().string();
    if (stillInPlace) {
        return "Settings file " + file +
               " is damaged; the settings it held are back at their defaults";
    }
    return "Settings file " + file + " was damaged and is kept as " + file +
           ".bad; the settings it held are back at their defaults";
}

std::string CZelRegConfig::Problem() const {
    const std::string file = m_registry.FilePath().string();
    if (m_foundDamaged) {
        return DamagedText(m_registry.LastFileState() == plat::Registry::FileState::Damaged);
    }
    if (!m_writeStatus) {
        return "Settings file " + file + " cannot be written (" + m_writeStatus.Code().message() +
               "); changes are not saved";
    }
    return {};
}

// ---- access -------------------------------------------------------------------------------

template <class Get> bool CZelRegConfig::Read(std::wstring_view section, Get&& get) {
    if (!ValidSection(section)) {
        return false;
    }
    const std::wstring key = SectionKey(section);
    const bool found = get(key);
    NoteFileState();
    if (!found && !m_registry.KeyExists(key)) {
        // Reading a section makes its key, as the registry of the device did. A store that
        // cannot be written still reads, so a failure here is no failure of the read.
        (void)m_registry.CreateKey(key);
    }
    return found;
}

template <class Set> bool CZelRegConfig::Write(std::wstring_view section, Set&& set) {
    if (!ValidSection(section)) {
        return false;
    }
    // A store file damaged since the last access is moved aside by this write, and what it
    // held is lost to the program: look first, so that FoundDamaged tells.
    (void)m_registry.KeyExists(L"");
    NoteFileState();
    if (!set(SectionKey(section))) {
        NoteWriteFailed();
        return false;
    }
    return true;
}

bool CZelRegConfig::DeleteValue(std::wstring_view section, std::optional<std::wstring_view> key) {
    if (!ValidSection(section) || (key && !ValidValueName(*key))) {
        return false; // nothing of that name can exist
    }
    const std::wstring path = SectionKey(section);
    const bool deleted = key ? m_registry.DeleteValue(path, *key) : m_registry.DeleteKey(path);
    NoteFileState();
    if (deleted) {
        return true;
    }
    // False also for what does not exist; only what is still there failed to go.
    const bool stillThere =
        key ? m_registry.ValueKind(path, *key).has_value() : m_registry.KeyExists(path);
    if (stillThere) {
        NoteWriteFailed();
    }
    return false;
}

// ---- plain values -------------------------------------------------------------------------

bool CZelRegConfig::GetBinary(std::wstring_view section, std::wstring_view key,
                              std::vector<std::uint8_t>& out) {
    return Read(section,
                [&](const std::wstring& path) { return m_registry.GetBinary(path, key, out); });
}

bool CZelRegConfig::GetBool(std::wstring_view section, std::wstring_view key, bool def) {
    std::uint32_t value = 0;
    const bool found = Read(
        section, [&](const std::wstring& path) { return m_registry.GetDword(path, key, value); });
    return found ? value != 0 : def;
}

std::int32_t CZelRegConfig::GetInt(std::wstring_view section, std::wstring_view key,
                                   std::int32_t def) {
    std::uint32_t value = 0;
    const bool found = Read(
        section, [&](const std::wstring& path) { return m_registry.GetDword(path, key, value); });
    return found ? static_cast<std::int32_t>(value) : def;
}

std::wstring CZelRegConfig::GetString(std::wstring_view section, std::wstring_view key,
                                      std::wstring def) {
    std::wstring value;
    const bool found = Read(
        section, [&](const std::wstring& path) { return m_registry.GetString(path, key, value); });
    return found ? value : def;
}

double CZelRegConfig::GetDouble(std::wstring_view section, std::wstring_view key, double def) {
    std::vector<std::uint8_t> bytes;
    if (GetBinary(section, key, bytes)) {
        CStoredBytes::DoubleFromBytes(bytes, def); // any other length leaves the default
    }
    return def;
}

bool CZelRegConfig::WriteBinary(std::wstring_view section, std::wstring_view key,
                                std::span<const std::uint8_t> bytes) {
    if (!ValidValueName(key) || bytes.size() > plat::Registry::kMaxBinaryLength) {
        return false;
    }
    return Write(section, [&](const std::wstring& path) {
        return m_registry.SetBinary(path, key, bytes.data(), bytes.size());
    });
}

bool CZelRegConfig::WriteBool(std::wstring_view section, std::wstring_view key, bool value) {
    return WriteInt(section, key, value ? 1 : 0);
}

bool CZelRegConfig::WriteInt(std::wstring_view section, std::wstring_view key, std::int32_t value) {
    if (!ValidValueName(key)) {
        return false;
    }
    return Write(section, [&](const std::wstring& path) {
        return m_registry.SetDword(path, key, static_cast<std::uint32_t>(value));
    });
}

bool CZelRegConfig::WriteString(std::wstring_view section, std::wstring_view key,
                                std::wstring_view text) {
    if (!ValidValueName(key) || text.size() > plat::Registry::kMaxStringLength) {
        return false;
    }
    return Write(section,
                 [&](const std::wstring& path) { return m_registry.SetString(path, key, text); });
}

bool CZelRegConfig::WriteDouble(std::wstring_view section, std::wstring_view key, double value) {
    const auto bytes = CStoredBytes::DoubleBytes(value);
    return WriteBinary(section, key, bytes);
}

// ---- life cycle ---------------------------------------------------------------------------

bool CZelRegConfig::OnOpen(std::wstring_view) {
    m_foundDamaged = false;
    m_writeStatus = {};
    return true;
}

bool CZelRegConfig::OnSave(std::wstring_view) {
    return true;
}

bool CZelRegConfig::OnCreate(std::wstring_view) {
    return true;
}

void CZelRegConfig::OnClose() {}

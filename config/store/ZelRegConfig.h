#pragma once

#include "config/store/ZelConfig.h"
#include "core/base/ZelStatus.h"

#include <string>
#include <string_view>

namespace plat {
class Registry;
}

// The configuration store on the registry, "RegConfig": the settings that must be there
// without a profile file (which profile to use, symbol definitions, flags) and the fall-back
// store when no profile can be written.
//
// Every section is the key HKEY_CURRENT_USER\software\Tarvesk\mZelmar\<section> of the
// file-backed registry, every key a value in it: ints and booleans as DWORDs (a boolean 1 or
// 0, read as non-zero), texts as strings, byte blocks as binaries, doubles (and angles, in
// degrees) as binaries of exactly 8 bytes. The composite values and the context values are
// laid out by the store interface as plain values under derived names (key + "Color",
// key + "_" + name, Item<n>Index, ...). Names compare without regard to case.
//
// Reading a section creates its key (empty) when it is missing, as the registry of the
// device did. Every write goes straight to the registry file, which is replaced atomically
// and durably before the write returns; Save has nothing left to do. A write that cannot be
// made (a read-only store file, a settings folder that cannot be written, a name or value
// beyond the registry's limits) returns false; LastWriteStatus says why the file could not
// be written.
//
// A store file found damaged reads as empty, so every getter gives its default; the registry
// keeps the damaged file beside the store as "<file>.bad" when it next writes. FoundDamaged
// and Problem tell the program so, to tell the user why the settings are back at their
// defaults.
//
// Used from the user-interface thread only: the context is the store's own, unguarded. The
// registry below is thread-safe and shared with the plug-ins.
class CZelRegConfig : public CZelConfig {
public:
    // The program's key, below which every section is a key of its own.
    static constexpr std::wstring_view kProgramKey = L"software\\Tarvesk\\mZelmar";

    // A store on the user's registry (plat::Registry::Root of HKEY_CURRENT_USER, in the
    // settings folder as it is when the store is made).
    explicit CZelRegConfig(std::wstring name = L"RegConfig");
    // A store on the given registry, which must outlive it.
    CZelRegConfig(std::wstring name, plat::Registry& registry);
    ~CZelRegConfig() override;

    // The registry key of a section: kProgramKey + "\" + section.
    static std::wstring SectionKey(std::wstring_view section);
    plat::Registry& GetRegistry() const { return m_registry; }

    [[nodiscard]] bool DeleteValue(std::wstring_view section,
                                   std::optional<std::wstring_view> key) override;

    bool GetBinary(std::wstring_view section, std::wstring_view key,
                   std::vector<std::uint8_t>& out) override;
    bool GetBool(std::wstring_view section, std::wstring_view key, bool def) override;
    std::int32_t GetInt(std::wstring_view section, std::wstring_view key,
                        std::int32_t def) override;
    std::wstring GetString(std::wstring_view section, std::wstring_view key,
                           std::wstring def) override;
    double GetDouble(std::wstring_view section, std::wstring_view key, double def) override;

    [[nodiscard]] bool WriteBinary(std::wstring_view section, std::wstring_view key,
                                   std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] bool WriteBool(std::wstring_view section, std::wstring_view key,
                                 bool value) override;
    [[nodiscard]] bool WriteInt(std::wstring_view section, std::wstring_view key,
                                std::int32_t value) override;
    [[nodiscard]] bool WriteString(std::wstring_view section, std::wstring_view key,
                                   std::wstring_view text) override;
    [[nodiscard]] bool WriteDouble(std::wstring_view section, std::wstring_view key,
                                   double value) override;

    // True when, since the store was made or last opened, an access found the store file
    // damaged: what it held reads as defaults from then on.
    bool FoundDamaged() const { return m_foundDamaged; }
    // Ok, or the system error of the last write or delete that the store file refused since
    // the store was made or last opened (EACCES or EROFS for a read-only store, EACCES or
    // ENOTDIR for a settings folder that cannot be written, ENOSPC for a full disk). It stays
    // until Open: the writes of a save that come after a failed one (values the file holds
    // already, which "succeed") must not hide it. Names and values that the registry does
    // not take are refused by their writes alone.
    ZelStatus LastWriteStatus() const { return m_writeStatus; }
    // What to tell the user, or empty: that the store file was damaged and the settings are
    // back at their defaults, else that changes cannot be saved and why.
    std::string Problem() const;
    // For start-up: Problem(), or else when any access of the process since the store file
    // was first used moved a damaged file aside (another store object may have met it first).
    std::string StartupProblem() const;

protected:
    // The registry needs no opening, saving or closing: its writes are durable at once.
    // Open starts afresh with what it reports: no damage found, no write failed.
    bool OnOpen(std::wstring_view path) override;
    [[nodiscard]] bool OnSave(std::wstring_view path) override;
    [[nodiscard]] bool OnCreate(std::wstring_view root) override;
    void OnClose() override;

private:
    std::string DamagedText(bool stillInPlace) const;

    // Reads through get(key of the section); creates the section's key when the value was
    // not found and the key is missing. False for a section name that is not one key name.
    template <class Get> bool Read(std::wstring_view section, Get&& get);
    // Writes through set(key of the section) and records the outcome.
    template <class Set> bool Write(std::wstring_view section, Set&& set);
    // Remembers damage that the last access of the registry found.
    void NoteFileState();
    void NoteWriteFailed();

    plat::Registry& m_registry;
    bool m_foundDamaged = false;
    ZelStatus m_writeStatus;
};

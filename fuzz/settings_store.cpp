// The settings read from a store whose every value comes from the fuzz input, as a profile
// file or registry left by another version, another program or a damaged disk gives them:
// each read of the store takes the next bytes of the input (a kind byte, then the value), and
// the settings must read, derive their units and polar, write themselves out and read that
// back without harm; and the program-wide groups loaded with them (the flown task, the zoom
// steps) and the registry's symbol definitions must read from it without harm too.
#include "config/settings/ProgramGroups.h"
#include "config/settings/Settings.h"
#include "config/symbols/Symbols.h"
#include "navdata/task/Task.h"
#include "support/FuzzInput.h"
#include "support/FuzzSettings.h"
#include "support/MemConfig.h"

#include <cstring>

namespace {

// A store that answers every read with the next value of the input, or nothing when the
// input says so or is used up; writes go to the in-memory store beneath.
class InputConfig : public test::MemConfig {
public:
    explicit InputConfig(std::string_view bytes) : MemConfig(L"InputConfig"), m_rest(bytes) {}

    bool GetBinary(std::wstring_view, std::wstring_view, std::vector<std::uint8_t>& out) override {
        if (!Present()) {
            return false;
        }
        const std::string_view block = Take(Byte());
        out.assign(block.begin(), block.end());
        return true;
    }
    bool GetBool(std::wstring_view, std::wstring_view, bool def) override {
        return Present() ? (Byte() & 1) != 0 : def;
    }
    std::int32_t GetInt(std::wstring_view, std::wstring_view, std::int32_t def) override {
        if (!Present()) {
            return def;
        }
        std::uint32_t v = 0;
        const std::string_view b = Take(4);
        std::memcpy(&v, b.data(), b.size());
        return static_cast<std::int32_t>(v);
    }
    std::wstring GetString(std::wstring_view, std::wstring_view, std::wstring def) override {
        if (!Present()) {
            return def;
        }
        return fuzz::Widen(Take(Byte()));
    }
    double GetDouble(std::wstring_view, std::wstring_view, double def) override {
        if (!Present()) {
            return def;
        }
        double v = 0.0;
        const std::string_view b = Take(sizeof v);
        std::memcpy(&v, b.data(), b.size());
        return v;
    }

private:
    std::uint8_t Byte() {
        const std::string_view b = Take(1);
        return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
    }
    std::string_view Take(std::size_t n) {
        const std::string_view part = m_rest.substr(0, n);
        m_rest.remove_prefix(part.size());
        return part;
    }
    // One byte of the input decides whether the value is there (odd) or not.
    bool Present() { return !m_rest.empty() && (Byte() & 1) != 0; }

    std::string_view m_rest;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (fuzz::InstallServices(), true);
    (void)installed;
    InputConfig input(fuzz::Bytes(data, size));
    CSettings settings(L"Settings");
    settings.ReadGroups(input, true);
    settings.ReadMapProfile(input, settings.GetProfile(0), L"1");
    settings.ReadMapProfile(input, settings.GetProfile(1), L"2");
    settings.UpdateUnits();
    settings.UpdatePolar();

    test::MemConfig written;
    FUZZ_CHECK(settings.WriteGroups(written));
    FUZZ_CHECK(settings.WriteMapProfile(written, settings.GetProfile(0), L"1"));
    CSettings back(L"DlgSettings");
    back.ReadGroups(written, true);
    back.ReadMapProfile(written, back.GetProfile(0), L"1");

    CTask task(L"Task");
    ReadTaskGroup(input, L"Task", &task);
    ReadZoomGroup(input, L"Zoom");
    CSymDefSet shapes(L"Winds");
    ReadSymDefs(input, shapes, L"SymDefWind");
    for (int i = 0; i < shapes.GetSize(); ++i) {
        FUZZ_CHECK(!shapes.GetAt(i)->GetPoints().empty());
    }
    DeleteSymDefs(shapes);
    SetCurrentZoomSteps(nullptr);
    SetUnits(UnitConfig::Metric());
    return 0;
}

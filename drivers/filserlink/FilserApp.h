#pragma once

#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverPort.h"
#include "drivers/filserlink/format/LxFlightRecord.h"
#include "drivers/lx/LxDriverApp.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

// FilserLink's application object: the LX driver frame with the flight memory, the declaration
// and the identity of LX/Filser IGC recorders. Every export of the plug-in is one member here;
// the exports only move texts across the interface.
//
// The flight list and the last downloaded flight belong to the connection they were read on:
// DevClose and a link loss seen by the keep-alive thread drop them (on the export thread, in
// CheckLinkLost), so a recorder that was swapped is never answered from an old copy.
class CFilserApp final : public CLxDriverApp {
public:
    CFilserApp(); // on the platform's serial ports
    explicit CFilserApp(std::unique_ptr<drv::CDriverPort> port);
    ~CFilserApp() override;

    static int GetCaps(int id);

    int Info(std::string& text);
    int FlightList(std::string& text);
    // request: the key=value text of DevReadFlight (flid, file). The result text is empty.
    int ReadFlight(std::string_view request, std::string& text);
    int ReadDeclaration(std::string& text);
    int WriteDeclaration(std::string_view text);

    // What the flight list holds now (tests).
    std::size_t FlightCount() const { return m_flights.size(); }
    bool HasCachedFlight() const { return m_cachedFlight.has_value(); }

protected:
    void DropCaches() override;

private:
    struct CachedFlight {
        std::size_t index = 0;          // in m_flights
        std::vector<std::uint8_t> data; // memory bytes followed by the 256-byte tail
    };

    int ReadFlightList();
    int ReadMemoryInfo(LxMemoryInfo& info);
    int ReadMemoryRange(std::uint32_t from, std::uint32_t to, const LxMemoryInfo& info,
                        std::vector<std::uint8_t>& data, std::size_t& cursor, std::size_t total);
    int ReadFlightTail(std::vector<std::uint8_t>& data, std::size_t& cursor, std::size_t total);
    int ReadFlightData(std::size_t index);
    int WriteFlightFiles(const LxFlightRecord& record, const std::filesystem::path& igcPath);

    std::vector<LxFlightRecord> m_flights;
    std::string m_flightListText;
    bool m_flightListRead = false;
    std::optional<CachedFlight> m_cachedFlight;
    std::size_t m_progressOffset = 0;
};

// The identity text of DevInfo from the recorder's answer to 0xC4 (bounded, control characters
// removed).
std::string IdentityText(std::span<const std::uint8_t> answer);

} // namespace lx

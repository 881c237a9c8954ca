#pragma once

#include "drivers/common/DriverPort.h"
#include "drivers/lx/LxDriverApp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

// FilserOldLink's application object: the LX driver frame for the recorders whose flight
// memory holds LO4 records (LX4000, LX500, LX5000, LX400). The whole flight memory is read at
// once and kept with the flight list built from it; a flight is converted from that copy.
//
// What was read belongs to the link it was read on: DevClose, a lost link and an erase of the
// recorder's memory forget it, so the next list reads the recorder again.
class CFilserOldApp final : public CLxDriverApp {
public:
    static constexpr std::uint8_t kReadBank0 = 0x30; // + bank number
    static constexpr std::uint8_t kEraseFlights = 0x4C;
    static constexpr int kBankTries = 3;

    CFilserOldApp(); // on the platform's serial ports
    explicit CFilserOldApp(std::unique_ptr<drv::CDriverPort> port);
    ~CFilserOldApp() override;

    static int GetCaps(int id);

    // Both operations below hold the link for their whole exchange (the keep-alive thread does
    // not probe meanwhile) and first take in a loss of the link the keep-alive thread saw.

    // DevReadFlightList: the list text, reading the recorder's memory when no list is held or
    // the link is not known to be up.
    int FlightList(std::string& text);
    // DevReadFlight: request is its key=value text (flid, file), or exactly "del_all_flights="
    // to erase every flight on the recorder. text: the whole IGC text.
    int ReadFlight(std::string_view request, std::string& text);

    // What is held now (for the tests): a flight list read since the last drop.
    bool HoldsFlightList() const { return m_listRead; }

protected:
    void DropCaches() override;

private:
    int ReadMemory();
    int EraseFlights();
    int ConvertFlight(int flid, const std::wstring& file, std::string& text);

    std::vector<std::uint8_t> m_memory; // the recorder's three banks, allocated once
    bool m_memoryValid = false;
    bool m_listRead = false;
    std::vector<int> m_starts; // the start record of every listed flight
    std::string m_listText;
};

} // namespace lx

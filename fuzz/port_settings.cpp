// A port settings text (PORT:baud,parity,data,stop,flags) as the settings and the driver
// plug-ins hand it over: parsed, turned into the line settings the port applies, and written
// back.
#include "core/io/PortSettings.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const std::wstring text = (data[0] & 1) ? fuzz::WideUnits(bytes) : fuzz::Widen(bytes);
    std::wstring port, baud, parity, dataBits, stopBits;
    int flags = -1;
    ParsePortSettings(text, port, baud, parity, dataBits, stopBits, flags);
    FUZZ_CHECK(flags >= 0 && flags <= (kPortFlagDtr | kPortFlagRts));
    MakePortConfig(baud, parity, dataBits, stopBits);
    PortDecimalValue(text);
    PortDecimalValue(baud);
    FormatPortSettings(port, baud, parity, dataBits, stopBits, flags);
    return 0;
}

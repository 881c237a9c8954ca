// A port settings text (PORT:baud,parity,data,stop,flags) as the settings and the driver
// plug-ins hand it over: parsed, turned into the line settings the port applies, and written
// back into a text that parses into the same fields, and so the same line settings, and is
// itself written back unchanged.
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
    PortDecimalValue(text);
    PortDecimalValue(baud);
    const PortConfig config = MakePortConfig(baud, parity, dataBits, stopBits);
    const std::wstring written = FormatPortSettings(port, baud, parity, dataBits, stopBits, flags);

    std::wstring port2, baud2, parity2, dataBits2, stopBits2;
    int flags2 = -1;
    ParsePortSettings(written, port2, baud2, parity2, dataBits2, stopBits2, flags2);
    FUZZ_CHECK(port2 == port && baud2 == baud && parity2 == parity);
    FUZZ_CHECK(dataBits2 == dataBits && stopBits2 == stopBits && flags2 == flags);
    const PortConfig config2 = MakePortConfig(baud2, parity2, dataBits2, stopBits2);
    FUZZ_CHECK(config2.baud == config.baud && config2.parity == config.parity);
    FUZZ_CHECK(config2.dataBits == config.dataBits && config2.stopBits == config.stopBits);
    FUZZ_CHECK(FormatPortSettings(port2, baud2, parity2, dataBits2, stopBits2, flags2) == written);
    return 0;
}

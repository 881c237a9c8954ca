// The texts between the driver host and a plug-in: a descriptor as a plug-in sends it (narrow
// bytes in the system code page) read as key=value text with its interface list expanded over
// the enumerated ports, and a connection text built from an interface and a parameter. A
// connection text that is accepted carries exactly its own keys, whatever the user typed.
#include "core/text/NameValueList.h"
#include "core/text/StrList.h"
#include "core/text/WideBytes.h"
#include "live/drivers/ConnectionText.h"
#include "live/drivers/DevDriver.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const CNameValueList descriptor(AnsiBytesToWide(bytes));
    CStrList ports;
    ports.SetDelimitedText(descriptor.GetValue(L"ports"), true);
    // Every COM item of the plug-in's list gives way to the ports.
    const std::wstring intf = CDevDriver::ExpandPorts(descriptor.GetValue(L"intf"), ports);
    if (ports.IsEmpty()) {
        CStrList items(true, CStrList::DupAccept, L'"', L',', true);
        items.SetDelimitedText(intf, true);
        for (int i = 0; i < items.GetCount(); ++i) {
            FUZZ_CHECK(!items.GetAt(i).starts_with(L"COM"));
        }
    }

    const std::size_t half = bytes.size() / 2;
    const std::wstring typed = ConnectionInterface(fuzz::Widen(bytes.substr(0, half)));
    const std::wstring param = fuzz::Widen(bytes.substr(half));
    std::wstring text;
    if (MakeConnectionText(typed, param, ports, text)) {
        const CNameValueList pairs(text);
        FUZZ_CHECK(pairs.GetCount() == 2 || pairs.GetCount() == 3);
        FUZZ_CHECK(pairs.GetNameAt(0) == L"intf" && pairs.GetNameAt(1) == L"param");
        FUZZ_CHECK(pairs.GetCount() == 2 || pairs.GetNameAt(2) == L"autointf");
    } else {
        FUZZ_CHECK(text.empty());
    }
    return 0;
}

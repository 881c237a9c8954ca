// A key=value text as the program and the driver plug-ins exchange it: parsed, written back
// and parsed again, which must give the same pairs (both sides build and parse these texts
// with this class). The first byte chooses how the bytes become text.
#include "core/text/NameValueList.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const std::wstring text = (data[0] & 1) ? fuzz::WideUnits(bytes) : fuzz::Widen(bytes);
    CNameValueList list(text);
    const std::wstring written = list.GetText();
    const CNameValueList back(written);
    FUZZ_CHECK(back.GetCount() == list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        FUZZ_CHECK(back.GetNameAt(i) == list.GetNameAt(i));
        FUZZ_CHECK(back.GetValueAt(i) == list.GetValueAt(i));
    }
    FUZZ_CHECK(back.GetText() == written);
    if (list.GetCount() > 0) {
        const std::wstring name = list.GetNameAt(0);
        FUZZ_CHECK(list.IndexOfName(name) == 0);
        list.SetValue(name, text.substr(0, 8));
        list.GetValue(name, L"none");
    }
    return 0;
}

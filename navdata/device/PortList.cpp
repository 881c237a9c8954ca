#include "navdata/device/PortList.h"

#include "core/text/NameValueList.h"
#include "core/text/StrList.h"

void ExpandPortList(CStrList& result, const CStrList& driverPorts, const CNameValueList& hostText) {
    result.Clear();
    for (int i = 0; i < driverPorts.GetCount(); ++i) {
        const std::wstring& entry = driverPorts.GetAt(i);
        if (entry.find(L"COMx") == std::wstring::npos) {
            result.Add(entry);
            continue;
        }
        const std::wstring offered = hostText.GetValue(L"autointf");
        if (offered.empty()) {
            continue;
        }
        CStrList ports(true, CStrList::DupAccept, L'"', L',', true);
        ports.SetDelimitedText(offered, true);
        for (int k = 0; k < ports.GetCount(); ++k) {
            result.Add(ports.GetAt(k));
        }
    }
    if (result.IsEmpty()) {
        for (const wchar_t* port : {L"COM1:", L"COM2:", L"COM3:", L"COM4:"}) {
            result.Add(port);
        }
    }
}

#include "navdata/device/PortList.h"

#include "core/text/NameValueList.h"
#include "core/text/StrList.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct PortCase {
    const char* name;
    std::vector<std::wstring> driverPorts;
    const wchar_t* hostText;
    std::vector<std::wstring> expected;
};

std::vector<std::wstring> Items(const CStrList& list) {
    return list.GetData();
}

} // namespace

TEST(PortList, ExpandsTheHostsPortsInPlaceOfCOMx) {
    const std::vector<std::wstring> standard{L"COM1:", L"COM2:", L"COM3:", L"COM4:"};
    const PortCase cases[] = {
        {"autointf in place of COMx",
         {L"COM1:", L"COMx"},
         L"autointf=COM3:,COM5:",
         {L"COM1:", L"COM3:", L"COM5:"}},
        {"COMx alone without autointf", {L"COMx"}, L"", standard},
        {"empty driver list", {}, L"autointf=COM3:", standard},
        {"duplicates stay", {L"COM1:", L"COMx"}, L"autointf=COM1:", {L"COM1:", L"COM1:"}},
        {"an empty autointf adds nothing", {L"COMx", L"COM2:"}, L"autointf=", {L"COM2:"}},
        {"COMx is matched with its case", {L"comx"}, L"autointf=COM3:", {L"comx"}},
        {"COMx inside a longer entry", {L"USB/COMx"}, L"autointf=COM7:", {L"COM7:"}},
        {"quoted items keep their comma",
         {L"COMx"},
         L"autointf=\"/dev/serial/by-id/a,b\",COM3:",
         {L"/dev/serial/by-id/a,b", L"COM3:"}},
    };
    for (const PortCase& c : cases) {
        CStrList driver;
        for (const std::wstring& port : c.driverPorts) {
            driver.Add(port);
        }
        CStrList result;
        result.Add(L"left over");
        ExpandPortList(result, driver, CNameValueList(std::wstring_view(c.hostText)));
        EXPECT_EQ(Items(result), c.expected) << c.name;
    }
}

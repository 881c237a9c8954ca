/*
 * Checks how an interface choice and a parameter choice become the one text of key=value pairs
 * that opens a device. The cases run from the port name itself, through the order of the pairs and
 * the list of ports to search, to values that are refused. MakeConnectionText reports a refusal by
 * its result and leaves the output empty.
 */
#include "live/drivers/ConnectionText.h"

#include "core/text/StrList.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionText, APortNameGetsItsColon) {
    EXPECT_EQ(ConnectionInterface(L"com2"), L"com2:");
    EXPECT_EQ(ConnectionInterface(L"COM1:"), L"COM1:");
    EXPECT_EQ(ConnectionInterface(L"AUTO"), L"AUTO");
    EXPECT_EQ(ConnectionInterface(L"USB"), L"USB");
    EXPECT_EQ(ConnectionInterface(L""), L"");
}

TEST(ConnectionText, PairsInOrderWithThePortsForTheSearch) {
    CStrList ports;
    std::wstring text;
    ASSERT_TRUE(MakeConnectionText(L"com2:", L"9600bps", ports, text));
    EXPECT_EQ(text, L"intf=com2:;param=9600bps");
    for (const wchar_t* port : {L"COM1:", L"COM2:", L"COM3:"}) {
        ports.Add(port);
    }
    // The same string is passed again, so the new text has to replace the old one, not follow it.
    ASSERT_TRUE(MakeConnectionText(L"AUTO", L"AUTO", ports, text));
    EXPECT_EQ(text, L"intf=AUTO;param=AUTO;autointf=COM1:,COM2:,COM3:");
}

TEST(ConnectionText, AValueThatWouldSmuggleKeysIsRefused) {
    CStrList ports;
    for (const wchar_t* intf :
         {L"COM1:;timeout=1", L"intf=COM2:", L"COM1:\r\nx=1", L"\"COM1:", L"COM1:\t"}) {
        // Starts filled, to show that a refusal clears it and no stale text remains.
        std::wstring text = L"old";
        EXPECT_FALSE(MakeConnectionText(intf, L"9600bps", ports, text)) << intf;
        EXPECT_EQ(text, L"");
    }
    std::wstring text;
    EXPECT_FALSE(MakeConnectionText(L"COM1:", L"9600bps;autointf=COM9:", ports, text));
    // A port name that would break the list stays out of the search.
    CStrList odd;
    // A comma separates the ports and a semicolon ends the pair, so only the first and last of
    // these five can be listed.
    for (const wchar_t* port : {L"COM1:", L"COM2:;x=1", L"A,B", L"", L"COM3:"}) {
        odd.Add(port);
    }
    ASSERT_TRUE(MakeConnectionText(L"AUTO", L"AUTO", odd, text));
    EXPECT_EQ(text, L"intf=AUTO;param=AUTO;autointf=COM1:,COM3:");
    // Spaces and other characters of port names pass.
    EXPECT_TRUE(MakeConnectionText(L"USB 1/dev-ttyACM0", L"AUTO", ports, text));
}

} // namespace

#pragma once

class CNameValueList;
class CStrList;

// The ports a driver tries, from the ports it says it can talk on. An entry holding "COMx" in
// the driver's list stands for the ports the host offers for the automatic search, which the
// host passes as a comma-separated list under "autointf" in its key=value text. A list that
// comes out empty falls back to the four standard ports "COM1:" to "COM4:". Duplicates stay:
// the driver tries what it is given, in order.
void ExpandPortList(CStrList& result, const CStrList& driverPorts, const CNameValueList& hostText);

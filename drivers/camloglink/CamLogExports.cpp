// The exports of the CamLogLink plug-in: the driver interface's plain functions over the one
// application object of the loaded library. They only move texts across the interface; the
// application object does the work.

#include "drivers/camloglink/CamLogApp.h"
#include "drivers/common/ExportGlue.h"

namespace {

// Created when the library is loaded; destroyed when it is unloaded, which returns the
// recorder to 4800 baud and closes the port.
cai::CCamLogApp g_application;

cai::CCamLogApp& App() {
    return g_application;
}

} // namespace

// The flight list, the waypoints and the declaration go to the host also when their read
// fails (as far as it came: the flight list's header and the lines read); a flight goes to its
// file, and its text only on success.
ZEL_FRAME_EXPORTS(cai::CCamLogApp, Open, CloseDevice)
ZEL_TEXT_EXPORT(DevInfo, drv::TextExport, Info)
ZEL_TEXT_EXPORT(DevReadFlightList, drv::PartialTextExport, FlightList)
ZEL_READ_FLIGHT_EXPORT(drv::TextExport)
ZEL_TEXT_EXPORT(DevReadWaypoints, drv::PartialTextExport, ReadWaypoints)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteWaypoints, WriteWaypoints)
ZEL_TEXT_EXPORT(DevReadDecl, drv::PartialTextExport, ReadDeclaration)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteDecl, WriteDeclaration)

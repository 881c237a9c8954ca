// The exports of the CamNavLink plug-in: the driver interface's plain functions over the one
// application object of the loaded library. They only move texts across the interface; the
// application object does the work.

#include "drivers/camnavlink/CamNavApp.h"
#include "drivers/common/ExportGlue.h"

namespace {

// Created when the library is loaded, destroyed (which closes the port) when it is unloaded.
camnav::CCamNavApp g_application;

camnav::CCamNavApp& App() {
    return g_application;
}

} // namespace

// The reads of a flight, the waypoints and the declaration hand their text to the host also
// when they fail (empty or as far as they came).
ZEL_FRAME_EXPORTS(camnav::CCamNavApp, Open, CloseDevice)

ZEL_DRIVER_EXPORT int SetQuestion(drv::QuestionCallback callback) {
    App().SetQuestion(callback);
    return drv::kOk;
}

ZEL_TEXT_EXPORT(DevInfo, drv::TextExport, Info)
ZEL_TEXT_EXPORT(DevReadFlightList, drv::TextExport, FlightList)
ZEL_READ_FLIGHT_EXPORT(drv::PartialTextExport)
ZEL_TEXT_EXPORT(DevReadWaypoints, drv::PartialTextExport, ReadWaypoints)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteWaypoints, WriteWaypoints)
ZEL_TEXT_EXPORT(DevReadDecl, drv::PartialTextExport, ReadDeclaration)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteDecl, WriteDeclaration)

// The exports of the VolkLink plug-in: the driver interface's plain functions over the one
// application object of the loaded library. They only move texts across the interface; the
// application object does the work.

#include "drivers/common/ExportGlue.h"
#include "drivers/volklink/VolkApp.h"

#ifdef ZEL_VOLK_FORMAT
#include "drivers/volklink/VolkFormat.h"
#endif

namespace {

volk::VolkConversions Conversions() {
#ifdef ZEL_VOLK_FORMAT
    return volk::FormatConversions();
#else
    return {};
#endif
}

// Created when the library is loaded, destroyed (which closes the session and the port) when
// it is unloaded.
struct Application {
    Application() { app.SetConversions(Conversions()); }
    volk::CVolkApp app;
};
Application g_application;

volk::CVolkApp& App() {
    return g_application.app;
}

} // namespace

ZEL_FRAME_EXPORTS(volk::CVolkApp, Open, CloseDevice)
ZEL_TEXT_EXPORT(DevInfo, drv::TextExport, Info)
ZEL_TEXT_EXPORT(DevReadFlightList, drv::TextExport, FlightList)
ZEL_READ_FLIGHT_EXPORT(drv::TextExport)
ZEL_TEXT_EXPORT(DevReadWaypoints, drv::TextExport, ReadWaypoints)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteWaypoints, WriteWaypoints)
ZEL_TEXT_EXPORT(DevReadRoutes, drv::TextExport, ReadRoutes)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteRoutes, WriteRoutes)
ZEL_TEXT_EXPORT(DevReadDecl, drv::TextExport, ReadDeclaration)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteDecl, WriteDeclaration)

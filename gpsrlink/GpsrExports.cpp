// The exports of the GpsrLink plug-in: the driver interface's plain functions over the one
// application object of the loaded library. They only move texts across the interface; the
// application object and its device do the work.

#include "drivers/common/ExportGlue.h"
#include "gpsrlink/device/GpsrLinkApp.h"
#include "platform/os/CodePage.h"

namespace {

// Created when the library is loaded; destroyed when it is unloaded, which closes the session
// and joins the engine's worker.
gpsr::CGpsrLinkApp g_application;

gpsr::CGpsrLinkApp& App() {
    return g_application;
}

} // namespace

ZEL_DRIVER_EXPORT int Version(char* buf, int bufLen, int* needed) {
    return drv::TextExport(buf, bufLen, needed, [](std::string& text) {
        text = App().VersionDescriptor();
        return drv::kOk;
    });
}

ZEL_DRIVER_EXPORT int SetProgress(drv::ProgressCallback callback) {
    App().SetProgressCallback(callback);
    return drv::kOk;
}

ZEL_DRIVER_EXPORT int DevOpen(const char* text, int textLen) {
    return drv::TextArgumentExport(text, textLen, [](const std::string& arg) {
        return App().OpenDevice(plat::AnsiToWide(arg));
    });
}

ZEL_DRIVER_EXPORT int DevClose() {
    return drv::GuardedExport([] { return App().CloseSession(); });
}

ZEL_DRIVER_EXPORT int DevGetCaps(int id) {
    return App().Device().GetCaps(id);
}

ZEL_DRIVER_EXPORT int DevGetStringCaps(char* buf, int bufLen, int* needed) {
    return drv::TextExport(buf, bufLen, needed, [](std::string& text) {
        text = App().StringCapsText();
        return drv::kOk;
    });
}

ZEL_DRIVER_EXPORT int DevInfo(char* buf, int bufLen, int* needed) {
    return drv::TextExport(buf, bufLen, needed, [](std::string& text) {
        text = App().InfoText();
        return drv::kOk;
    });
}

ZEL_DRIVER_EXPORT int DevStatus() {
    return drv::GuardedExport([] { return App().Device().GetStatus(); });
}

ZEL_TEXT_EXPORT(DevReadFlightList, drv::TextExport, FlightListText)
ZEL_READ_FLIGHT_EXPORT(drv::TextExport)
ZEL_TEXT_EXPORT(DevReadWaypoints, drv::TextExport, ReadWaypointsText)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteWaypoints, WriteWaypointsText)
ZEL_TEXT_EXPORT(DevReadRoutes, drv::TextExport, ReadRoutesText)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteRoutes, WriteRoutesText)

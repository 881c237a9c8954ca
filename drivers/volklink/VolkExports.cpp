// The exports of the VolkLink plug-in: the driver interface's plain functions over the one
// application object of the loaded library. They only move texts across the interface; the
// application object does the work.

#include "drivers/common/TextResult.h"
#include "drivers/volklink/VolkApp.h"
#include "platform/os/CodePage.h"

#ifdef ZEL_VOLK_FORMAT
#include "drivers/volklink/VolkFormat.h"
#endif

#include <new>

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

// A text export: on success the text goes to the caller by the interface's rules; on failure
// the caller's buffer and `needed` stay untouched.
template <typename Operation>
int TextExport(char* buf, int bufLen, int* needed, Operation operation) {
    try {
        std::string text;
        const int result = operation(text);
        if (result != drv::kOk) {
            return result;
        }
        return drv::CopyTextResult(text, buf, bufLen, needed);
    } catch (const std::bad_alloc&) {
        return drv::kNoMemory;
    }
}

template <typename Operation>
int TextArgumentExport(const char* text, int textLen, Operation operation) {
    try {
        return operation(drv::CopyTextArgument(text, textLen));
    } catch (const std::bad_alloc&) {
        return drv::kNoMemory;
    }
}

} // namespace

#define VOLK_EXPORT extern "C" __attribute__((visibility("default")))

VOLK_EXPORT int Version(char* buf, int bufLen, int* needed) {
    return TextExport(buf, bufLen, needed, [](std::string& text) {
        text = App().VersionText();
        return drv::kOk;
    });
}

VOLK_EXPORT int SetProgress(drv::ProgressCallback callback) {
    App().SetProgress(callback);
    return drv::kOk;
}

VOLK_EXPORT int DevOpen(const char* text, int textLen) {
    return TextArgumentExport(
        text, textLen, [](const std::string& arg) { return App().Open(plat::AnsiToWide(arg)); });
}

VOLK_EXPORT int DevClose() {
    App().CloseDevice();
    return drv::kOk;
}

VOLK_EXPORT int DevGetCaps(int id) {
    return volk::CVolkApp::GetCaps(id);
}

VOLK_EXPORT int DevGetStringCaps(char* buf, int bufLen, int* needed) {
    return TextExport(buf, bufLen, needed, [](std::string& text) {
        text = volk::CVolkApp::StringCaps();
        return drv::kOk;
    });
}

VOLK_EXPORT int DevInfo(char* buf, int bufLen, int* needed) {
    return TextExport(buf, bufLen, needed, [](std::string& text) { return App().Info(text); });
}

VOLK_EXPORT int DevStatus() {
    return App().Status();
}

VOLK_EXPORT int DevReadFlightList(char* buf, int bufLen, int* needed) {
    return TextExport(buf, bufLen, needed,
                      [](std::string& text) { return App().FlightList(text); });
}

VOLK_EXPORT int DevReadFlight(char* buf, int bufLen, int* needed) {
    // The request arrives in the buffer that the result goes back in.
    const std::string request = drv::CopyBufferText(buf, bufLen);
    return TextExport(buf, bufLen, needed,
                      [&request](std::string& text) { return App().ReadFlight(request, text); });
}

VOLK_EXPORT int DevReadWaypoints(char* buf, int bufLen, int* needed) {
    return TextExport(buf, bufLen, needed,
                      [](std::string& text) { return App().ReadWaypoints(text); });
}

VOLK_EXPORT int DevWriteWaypoints(const char* text, int textLen) {
    return TextArgumentExport(text, textLen,
                              [](const std::string& arg) { return App().WriteWaypoints(arg); });
}

VOLK_EXPORT int DevReadRoutes(char* buf, int bufLen, int* needed) {
    return TextExport(buf, bufLen, needed,
                      [](std::string& text) { return App().ReadRoutes(text); });
}

VOLK_EXPORT int DevWriteRoutes(const char* text, int textLen) {
    return TextArgumentExport(text, textLen,
                              [](const std::string& arg) { return App().WriteRoutes(arg); });
}

VOLK_EXPORT int DevReadDecl(char* buf, int bufLen, int* needed) {
    return TextExport(buf, bufLen, needed,
                      [](std::string& text) { return App().ReadDeclaration(text); });
}

VOLK_EXPORT int DevWriteDecl(const char* text, int textLen) {
    return TextArgumentExport(text, textLen,
                              [](const std::string& arg) { return App().WriteDeclaration(arg); });
}

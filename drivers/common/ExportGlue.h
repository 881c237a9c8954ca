#pragma once

#include "drivers/common/DriverInterface.h"
#include "drivers/common/TextResult.h"
#include "platform/os/CodePage.h"

#include <new>
#include <string>

// The glue between a plug-in's plain exported functions and its application object: texts in,
// texts out by the interface's rules, and no exception ever crosses into the host.
namespace drv {

// A text export: on success the text goes to the caller by the interface's rules; on failure
// the caller's buffer and `needed` stay untouched.
template <typename Operation>
int TextExport(char* buf, int bufLen, int* needed, Operation operation) {
    try {
        std::string text;
        const int result = operation(text);
        if (result != kOk) {
            return result;
        }
        return CopyTextResult(text, buf, bufLen, needed);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// An export that takes a text: the driver works on its own copy.
template <typename Operation>
int TextArgumentExport(const char* text, int textLen, Operation operation) {
    try {
        return operation(CopyTextArgument(text, textLen));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// A text export whose text goes to the caller also when the operation failed (what was read so
// far): the operation's failure is the result, else the copy's.
template <typename Operation>
int PartialTextExport(char* buf, int bufLen, int* needed, Operation operation) {
    try {
        std::string text;
        const int result = operation(text);
        const int copied = CopyTextResult(text, buf, bufLen, needed);
        return result != kOk ? result : copied;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// Any other export: only the out-of-memory answer is added.
template <typename Operation> int GuardedExport(Operation operation) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

} // namespace drv

// Every export of a plug-in: C linkage, visible (the version script keeps only these).
#define ZEL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// The exports every logger plug-in answers alike over its one application object (a
// drv::CDriverApp with static GetCaps and StringCaps). The exports file defines `App()`, which
// returns that object, and writes ZEL_FRAME_EXPORTS once, naming the members that open and
// close the device; its own further exports follow.
#define ZEL_FRAME_EXPORTS(AppClass, OpenMember, CloseMember)                                       \
    ZEL_DRIVER_EXPORT int Version(char* buf, int bufLen, int* needed) {                            \
        return drv::TextExport(buf, bufLen, needed, [](std::string& text) {                        \
            text = App().VersionText();                                                            \
            return drv::kOk;                                                                       \
        });                                                                                        \
    }                                                                                              \
    ZEL_DRIVER_EXPORT int SetProgress(drv::ProgressCallback callback) {                            \
        App().SetProgress(callback);                                                               \
        return drv::kOk;                                                                           \
    }                                                                                              \
    ZEL_DRIVER_EXPORT int DevOpen(const char* text, int textLen) {                                 \
        return drv::TextArgumentExport(text, textLen, [](const std::string& arg) {                 \
            return App().OpenMember(plat::AnsiToWide(arg));                                        \
        });                                                                                        \
    }                                                                                              \
    ZEL_DRIVER_EXPORT int DevClose() {                                                             \
        return drv::GuardedExport([] {                                                             \
            App().CloseMember();                                                                   \
            return drv::kOk;                                                                       \
        });                                                                                        \
    }                                                                                              \
    ZEL_DRIVER_EXPORT int DevGetCaps(int id) {                                                     \
        return AppClass::GetCaps(id);                                                              \
    }                                                                                              \
    ZEL_DRIVER_EXPORT int DevGetStringCaps(char* buf, int bufLen, int* needed) {                   \
        return drv::TextExport(buf, bufLen, needed, [](std::string& text) {                        \
            text = AppClass::StringCaps();                                                         \
            return drv::kOk;                                                                       \
        });                                                                                        \
    }                                                                                              \
    ZEL_DRIVER_EXPORT int DevStatus() {                                                            \
        return App().ReportedStatus();                                                             \
    }

// One export that hands over the text of `Member(std::string&)`: only on success
// (drv::TextExport) or also on failure (drv::PartialTextExport).
#define ZEL_TEXT_EXPORT(Name, Glue, Member)                                                        \
    ZEL_DRIVER_EXPORT int Name(char* buf, int bufLen, int* needed) {                               \
        return Glue(buf, bufLen, needed, [](std::string& text) { return App().Member(text); });    \
    }

// One export that takes a text to `Member(std::string_view)`.
#define ZEL_TEXT_ARGUMENT_EXPORT(Name, Member)                                                     \
    ZEL_DRIVER_EXPORT int Name(const char* text, int textLen) {                                    \
        return drv::TextArgumentExport(text, textLen,                                              \
                                       [](const std::string& arg) { return App().Member(arg); });  \
    }

// DevReadFlight over `ReadFlight(request, text)`; Glue as for ZEL_TEXT_EXPORT.
#define ZEL_READ_FLIGHT_EXPORT(Glue)                                                               \
    ZEL_DRIVER_EXPORT int DevReadFlight(char* buf, int bufLen, int* needed) {                      \
        /* The request arrives in the buffer that the result goes back in. */                      \
        const std::string request = drv::CopyBufferText(buf, bufLen);                              \
        return Glue(buf, bufLen, needed,                                                           \
                    [&request](std::string& text) { return App().ReadFlight(request, text); });    \
    }

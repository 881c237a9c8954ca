// The exports of the FilserOldLink plug-in: the driver interface's plain functions over the one
// application object of the loaded library. The recorder has no identity, declaration or route
// exports.

#include "drivers/filseroldlink/FilserOldApp.h"
#include "drivers/lx/LxExports.h"

namespace {

// Created when the library is loaded; destroyed when it is unloaded, which stops and joins
// the keep-alive thread and closes the port.
lx::CFilserOldApp g_application;

// Every export starts here: a link loss the keep-alive thread saw drops the flights read over
// that link before anything is answered.
lx::CFilserOldApp& App() {
    g_application.CheckLinkLost();
    return g_application;
}

} // namespace

ZEL_LX_EXPORTS(lx::CFilserOldApp)

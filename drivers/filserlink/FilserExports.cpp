// The exports of the FilserLink plug-in: the driver interface's plain functions over the one
// application object of the loaded library.

#include "drivers/filserlink/FilserApp.h"
#include "drivers/lx/LxExports.h"

namespace {

// Created when the library is loaded; destroyed when it is unloaded, which stops and joins the
// keep-alive thread before the session and the port are closed.
lx::CFilserApp g_application;

// Every export starts here: a link loss the keep-alive thread saw drops the flights read over
// that link before anything is answered.
lx::CFilserApp& App() {
    g_application.CheckLinkLost();
    return g_application;
}

} // namespace

ZEL_LX_EXPORTS(lx::CFilserApp)
ZEL_TEXT_EXPORT(DevInfo, drv::TextExport, Info)
ZEL_TEXT_EXPORT(DevReadDecl, drv::TextExport, ReadDeclaration)
ZEL_TEXT_ARGUMENT_EXPORT(DevWriteDecl, WriteDeclaration)

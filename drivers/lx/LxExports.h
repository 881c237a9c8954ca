#pragma once

// The exports both LX plug-ins answer alike, over the plug-in's one application object (a
// CLxDriverApp with static GetCaps and StringCaps, FlightList and ReadFlight). A plug-in's
// exports file defines `App()`, which returns that object, and then writes
// ZEL_LX_EXPORTS(CMyApp) once; its own further exports follow. They only move texts across
// the interface; the application object does the work, each of its session operations
// holding the link and first taking in a link loss the keep-alive thread saw.

#include "drivers/common/ExportGlue.h"

#include <string>

#define ZEL_LX_EXPORTS(AppClass)                                                                   \
    ZEL_FRAME_EXPORTS(AppClass, OpenSession, CloseSession)                                         \
    ZEL_TEXT_EXPORT(DevReadFlightList, drv::TextExport, FlightList)                                \
    ZEL_READ_FLIGHT_EXPORT(drv::TextExport)                                                        \
    ZEL_TEXT_EXPORT(DevReadWaypoints, drv::TextExport, ReadWaypointText)                           \
    ZEL_TEXT_ARGUMENT_EXPORT(DevWriteWaypoints, WriteWaypointText)

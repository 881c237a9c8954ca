/*
 * Gives the answers of a device that can do nothing: opening, closing, transfers and status are
 * refused with kNotSupported, and arguments are left untouched. Progress runs the other way, from
 * ReportProgress to the callback last handed to SetProgress.
 */
#include "gpsrlink/device/DriverDevice.h"

namespace gpsr {

// The callback's own answer goes back to the caller unchanged; with no callback set the answer is
// 0.
int CDriverDevice::ReportProgress(int value, int code) {
    return m_callback ? m_callback(value, code) : 0;
}

std::wstring CDriverDevice::GetWaypointColumns() const {
    return L"name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc,userdata";
}

// Unlike the operations below, this answers kFailed, whatever the id.
int CDriverDevice::GetCaps(int /*id*/) const {
    return drv::kFailed;
}

int CDriverDevice::Open(const std::wstring& /*port*/, const std::wstring& /*baud*/) {
    return drv::kNotSupported;
}

int CDriverDevice::Close() {
    return drv::kNotSupported;
}

int CDriverDevice::ReadFlightList(CFlightList& /*list*/) {
    return drv::kNotSupported;
}

int CDriverDevice::ReadFlight(const std::wstring& /*flid*/, std::string& /*stream*/) {
    return drv::kNotSupported;
}

int CDriverDevice::ReadWaypoints(CZmpWaypointList& /*waypoints*/) {
    return drv::kNotSupported;
}

int CDriverDevice::WriteWaypoints(CZmpWaypointList& /*waypoints*/) {
    return drv::kNotSupported;
}

int CDriverDevice::ReadRoutes(CZmpWaypointList& /*waypoints*/) {
    return drv::kNotSupported;
}

int CDriverDevice::WriteRoutes(CZmpWaypointList& /*waypoints*/) {
    return drv::kNotSupported;
}

int CDriverDevice::ReadDecl() {
    return drv::kNotSupported;
}

int CDriverDevice::WriteDecl() {
    return drv::kNotSupported;
}

int CDriverDevice::GetStatus() {
    return drv::kNotSupported;
}

// Replaces the earlier callback; a null one turns reporting off, as ReportProgress tests it before
// calling.
void CDriverDevice::SetProgress(drv::ProgressCallback callback) {
    m_callback = callback;
}

} // namespace gpsr

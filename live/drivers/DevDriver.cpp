/*
 * Loads a driver plug-in from the one folder drivers may come from and wraps its exports in calls
 * that return drv codes. Load fills a table of entry points first, because reading the descriptor
 * and the capabilities already goes through it; an absent export is answered with kNotAvailable.
 * Text answers share one buffer, and each text call replaces the previous result in m_resultText
 * and m_resultLength. Waypoints and tasks pass between that buffer and a pair of device containers
 * that point at each other.
 */
#include "live/drivers/DevDriver.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/io/FileHelpers.h"
#include "core/io/WidePath.h"
#include "core/io/WriteBuffer.h"
#include "core/text/LoadStr.h"
#include "core/text/NameValueList.h"
#include "core/text/StrList.h"
#include "core/text/WideBytes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kDriverSuffix = L"Link.so";

std::mutex& FolderMutex() {
    static std::mutex mx;
    return mx;
}

// Read and written under FolderMutex; an empty text means that no override is set.
std::wstring& FolderOverride() {
    static std::wstring folder;
    return folder;
}

// The real folder behind a folder text; empty when it cannot be resolved.
fs::path RealFolder(const std::wstring& folder) {
    // The error_code overload reports a missing folder without throwing. Resolving links and dots
    // lets Load compare two spellings of the same folder.
    std::error_code ec;
    fs::path real = fs::canonical(WidePath(folder), ec);
    return ec ? fs::path() : real;
}

// The ports the program enumerated at start-up.
const CStrList* EnumeratedPorts() {
    // The result points into the settings object, so it must not be kept longer than that object
    // lives.
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    return settings ? &settings->ports : nullptr;
}

// A capability answer as a limit: a negative one (unknown, none, no export) is no limit.
std::int32_t Limit(int value) {
    // With INT32_MAX a check against the limit needs no special case for "unlimited". An answer of
    // 0 stays a limit of 0.
    return value < 0 ? INT32_MAX : value;
}

struct OperationText {
    int bit;
    unsigned id;
    const wchar_t* text;
};

// OperationName searches this table by bit, so the order of rows is free. The flight option,
// waypoint option and secure flight bits have no row and therefore no name.
constexpr OperationText kOperationTexts[] = {
    {CDevDriver::kOpReadFlight, 50000, L"Download flights from device"},
    {CDevDriver::kOpReadWaypoints, 50002, L"Download waypoints from device"},
    {CDevDriver::kOpWriteWaypoints, 50005, L"Upload waypoints to device"},
    {CDevDriver::kOpReadWaypointsTasks, 50001, L"Download waypoints and tasks from device"},
    {CDevDriver::kOpWriteWaypointsTasks, 50004, L"Upload waypoints and tasks to device"},
    {CDevDriver::kOpReadRoutes, 50003, L"Download tasks from device"},
    {CDevDriver::kOpWriteRoutes, 50006, L"Upload tasks to device"},
    {CDevDriver::kOpReadDecl, 50008, L"Download flight declaration from device"},
    {CDevDriver::kOpWriteDecl, 50007, L"Upload flight declaration to device"},
};

} // namespace

CDevDriver::CDevDriver() {
    m_deviceWaypoints.SetRteContainer(&m_deviceRoutes);
    m_deviceRoutes.SetWpContainer(&m_deviceWaypoints);
    m_buffer.GetData();
}

// The plug-in is closed and unloaded while all members still exist; the links are then cut so that
// neither container points at the other while they are destroyed one after the other.
CDevDriver::~CDevDriver() {
    Unload();
    m_deviceWaypoints.SetRteContainer(nullptr);
    m_deviceRoutes.SetWpContainer(nullptr);
}

void CDevDriver::ResetDeviceContainers() {
    m_deviceRoutes.Reset();
    m_deviceWaypoints.Reset();
    // Linked again after both resets, so the pair is connected whatever a reset does to the links.
    m_deviceWaypoints.SetRteContainer(&m_deviceRoutes);
    m_deviceRoutes.SetWpContainer(&m_deviceWaypoints);
}

bool CDevDriver::IsDriverFileName(std::wstring_view name) {
    // The suffix alone is not enough: "Link.so" is refused, "AbcLink.so" passes. The match is
    // case-sensitive.
    if (name.size() <= kDriverSuffix.size() || name.front() == L'.') {
        return false;
    }
    if (name.find_first_of(kPathDelimiters) != std::wstring_view::npos) {
        return false;
    }
    return name.substr(name.size() - kDriverSuffix.size()) == kDriverSuffix;
}

std::wstring CDevDriver::GetDriverFolder() {
    {
        // The override is copied while the lock is held; the inner block releases it before the
        // module path is looked up.
        std::lock_guard lock(FolderMutex());
        if (!FolderOverride().empty()) {
            return FolderOverride();
        }
    }
    std::wstring folder;
    std::wstring file;
    GetModulePath(folder, file);
    return folder;
}

// An empty folder removes the override, and GetDriverFolder goes back to the module's own folder.
void CDevDriver::SetDriverFolder(const std::wstring& folder) {
    std::lock_guard lock(FolderMutex());
    FolderOverride() = folder;
}

// Replaces the items that begin with "COM" by the given ports, at the place of the first such
// item. Items TCP, COMx, USB with ports COM1: and COM3: become TCP, COM1:, COM3:, USB.
std::wstring CDevDriver::ExpandPorts(const std::wstring& intf, const CStrList& ports) {
    CStrList items(true, CStrList::DupAccept, L'"', L',', true);
    items.SetDelimitedText(intf, true);
    int first = -1;
    // Going backwards keeps the remaining indices valid after a removal, and leaves the lowest
    // removed index in first.
    for (int i = items.GetCount() - 1; i >= 0; --i) {
        if (items.GetAt(i).starts_with(L"COM")) {
            items.RemoveAt(i);
            first = i;
        }
    }
    // Without a COM item the ports go to the front of the list.
    if (first < 0) {
        first = 0;
    }
    for (int k = 0; k < ports.GetCount(); ++k) {
        items.InsertAt(first + k, ports.GetAt(k));
    }
    return items.GetDelimitedText(true);
}

bool CDevDriver::Load(const std::wstring& path) {
    // The path alone does not count as loaded: the module must be in memory too. A refused path is
    // cleared, so it is tried again.
    if (IsLoaded() && CStrList::EqualNoCase(path, m_path)) {
        return true;
    }
    Unload();
    m_path = path;

    const std::wstring name = ExtractFileName(path);
    const fs::path folder = RealFolder(ExtractFileDirTrimmed(path));
    const fs::path trusted = RealFolder(GetDriverFolder());
    // Two folders that both fail to resolve would compare equal as empty paths, hence the separate
    // tests for empty.
    if (!IsDriverFileName(name) || folder.empty() || trusted.empty() || folder != trusted) {
        return Refuse();
    }
    // The descriptor comes from Version: a library without it is no driver, and is refused
    // before any of its code runs.
    static constexpr const char* kRequired[] = {drv::kExportNames[drv::kVersion]};
    // Loads by the resolved folder and the bare name, not by the path passed in, so the folder
    // compared above is the one used.
    if (!m_module.Load(folder, WidePath(name), kRequired)) {
        return Refuse();
    }
    // The table is indexed by drv::Export, so the export names must stay in the order of that
    // enumeration.
    for (int i = 0; i < drv::kExportCount; ++i) {
        m_entries[i] = m_module.Symbol(drv::kExportNames[i]);
    }
    m_operations = 0;
    // Both callbacks are cleared through the table just filled, so the plug-in starts without a
    // progress or question handler.
    SetProgress(nullptr);
    SetQuestion(nullptr);

    // A failed Version call yields an empty text, which ends in the refusal below for lack of a
    // description.
    const CNameValueList descriptor(GetVersionText());
    m_desc = descriptor.GetValue(L"desc");
    m_intf = descriptor.GetValue(L"intf");
    if (m_intf.find(L"COMx") != std::wstring::npos) {
        const CStrList empty;
        const CStrList* ports = EnumeratedPorts();
        m_intf = ExpandPorts(m_intf, ports ? *ports : empty);
    }
    if (m_desc.empty() || m_intf.empty()) {
        // Not a driver: unloaded at once, so that loading the same path again asks afresh.
        return Refuse();
    }
    m_param = descriptor.GetValue(L"param");
    m_defIntf = descriptor.GetValue(L"defintf");
    m_defParam = descriptor.GetValue(L"defparam");
    SetOperations();
    ReadCaps();
    return true;
}

// Derives the operation bits from the exports present and the capabilities. A driver that handles
// waypoints together with tasks gets only the combined operations: with both waypoint exports it
// offers combined download and upload, and its separate waypoint and task bits stay off.
void CDevDriver::SetOperations() {
    std::uint16_t bits = 0;
    auto set = [&bits](int bit, bool on) {
        if (on) {
            // The OR is computed in a wider type, hence the cast back; a bit number must stay
            // below 16 to survive it.
            bits = static_cast<std::uint16_t>(bits | (1u << bit));
        }
    };
    set(kOpReadFlight, HasExport(drv::kDevReadFlight));
    // Capabilities count as present only above 0, so the negative answer for a missing export
    // reads as off.
    const int flightOption = GetCaps(drv::kCapFlightOption);
    const int secureFlight = GetCaps(drv::kCapSecureFlight);
    const int waypointOption = GetCaps(drv::kCapWaypointOption);
    const bool together = GetCaps(drv::kCapWaypointsWithTasks) > 0;
    set(kOpFlightOption, flightOption > 0);
    set(kOpReadWaypoints, !together && HasExport(drv::kDevReadWaypoints));
    set(kOpWriteWaypoints, !together && HasExport(drv::kDevWriteWaypoints));
    set(kOpReadWaypointsTasks, together && HasExport(drv::kDevReadWaypoints));
    set(kOpWriteWaypointsTasks, together && HasExport(drv::kDevWriteWaypoints));
    set(kOpReadRoutes, !together && HasExport(drv::kDevReadRoutes));
    set(kOpWriteRoutes, !together && HasExport(drv::kDevWriteRoutes));
    set(kOpReadDecl, HasExport(drv::kDevReadDecl));
    set(kOpWriteDecl, HasExport(drv::kDevWriteDecl));
    set(kOpWaypointOption, waypointOption > 0);
    set(kOpSecureFlight, secureFlight > 0);
    m_operations = bits;
}

// Unload keeps the path and the descriptor texts, so they are cleared here. The constant false
// lets Load return this call directly.
bool CDevDriver::Refuse() {
    Unload();
    m_path.clear();
    m_desc.clear();
    m_intf.clear();
    m_param.clear();
    m_defIntf.clear();
    m_defParam.clear();
    m_operations = 0;
    return false;
}

// Close runs code inside the library and must come before the module goes. The entries are cleared
// afterwards because their addresses are no longer valid. Calling this with nothing loaded is
// harmless.
void CDevDriver::Unload() {
    if (m_module.IsLoaded()) {
        Close();
        m_module.Unload();
    }
    m_entries.fill(nullptr);
}

int CDevDriver::Open(const std::wstring& connectionText) {
    return CallTextArgument(drv::kDevOpen, connectionText);
}

void CDevDriver::Close() {
    if (const auto fn = Entry<drv::NoArgumentFn>(drv::kDevClose)) {
        fn();
    }
}

int CDevDriver::Status() {
    const auto fn = Entry<drv::NoArgumentFn>(drv::kDevStatus);
    return fn ? fn() : drv::kNotAvailable;
}

int CDevDriver::GetCaps(int id) {
    const auto fn = Entry<drv::CapsFn>(drv::kDevGetCaps);
    return fn ? fn(id) : drv::kNotAvailable;
}

int CDevDriver::SetProgress(drv::ProgressCallback callback) {
    const auto fn = Entry<drv::SetProgressFn>(drv::kSetProgress);
    return fn ? fn(callback) : drv::kNotAvailable;
}

int CDevDriver::SetQuestion(drv::QuestionCallback callback) {
    const auto fn = Entry<drv::SetQuestionFn>(drv::kSetQuestion);
    return fn ? fn(callback) : drv::kNotAvailable;
}

std::wstring CDevDriver::GetVersionText() {
    return CallText(drv::kVersion) == drv::kOk ? m_resultText : std::wstring();
}

std::wstring CDevDriver::GetStringCapsText() {
    return CallText(drv::kDevGetStringCaps) == drv::kOk ? m_resultText : std::wstring();
}

// Copies the device's naming and size limits into the rules of the device waypoint container.
void CDevDriver::ReadCaps() {
    const CNameValueList caps(GetStringCapsText());
    CWpNameRules& rules = m_deviceWaypoints.NameRules();
    rules.allowedChars = caps.GetValue(L"allch");
    rules.upperCase = GetCaps(drv::kCapUpperCase) > 0;
    rules.maxWaypoints = Limit(GetCaps(drv::kCapMaxWaypoints));
    rules.maxNameLen = Limit(GetCaps(drv::kCapMaxNameLength));
    rules.maxRoutes = Limit(GetCaps(drv::kCapMaxRoutes));
    rules.maxRoutePoints = Limit(GetCaps(drv::kCapMaxRoutePoints));
}

int CDevDriver::ReadInfo() {
    // Cleared before the call, so a failed read does not leave the information of an earlier
    // device behind.
    m_infoText.clear();
    const int result = CallText(drv::kDevInfo);
    if (result == drv::kOk) {
        m_infoText = m_resultText;
    }
    return result;
}

std::wstring CDevDriver::GetInfoText() const {
    // Information without a "dev=" key is replaced as a whole by a text naming both device and
    // serial number as unknown.
    if (m_infoText.find(L"dev=") != std::wstring::npos) {
        return m_infoText;
    }
    const std::wstring unknown = LoadStr(kUnknownStringId, L"Unknown");
    return L"dev=" + unknown + L"\rsn=" + unknown;
}

int CDevDriver::WriteDecl(const std::wstring& declaration) {
    return CallTextArgument(drv::kDevWriteDecl, declaration);
}

int CDevDriver::ReadFlightList() {
    return CallText(drv::kDevReadFlightList);
}

int CDevDriver::ReadFlight(const std::wstring& request) {
    // The request travels in the same buffer that receives the answer; CallText makes room for it.
    const std::string narrow = WideToAnsiBytes(request);
    return CallText(drv::kDevReadFlight, &narrow);
}

int CDevDriver::ReadDecl() {
    return CallText(drv::kDevReadDecl);
}

int CDevDriver::ReadWaypoints() {
    // Only the waypoint read starts from empty containers. ReadRoutes leaves the present contents
    // in place until its answer has arrived.
    ResetDeviceContainers();
    return ReadDeviceText(drv::kDevReadWaypoints);
}

int CDevDriver::ReadRoutes() {
    return ReadDeviceText(drv::kDevReadRoutes);
}

int CDevDriver::ReadDeviceText(drv::Export which) {
    const int result = CallText(which);
    if (result != drv::kOk) {
        return result;
    }
    // No tasks on the device is a valid answer and succeeds with empty containers; an empty
    // waypoint text goes on to the loader instead.
    if (m_resultLength == 0 && which == drv::kDevReadRoutes) {
        ResetDeviceContainers();
        return drv::kOk;
    }
    int error = 0;
    if (m_deviceWaypoints.LoadZmpFromBuffer(m_buffer.GetData(), m_resultLength, error)) {
        return drv::kOk;
    }
    // A failed load may have stored part of the text, so everything is dropped. The code then
    // tells an empty answer from one that could not be parsed.
    ResetDeviceContainers();
    return m_resultLength == 0 || error == CWpContainer::kErrorEmpty ? drv::kTextEmpty
                                                                     : drv::kTextNotRead;
}

int CDevDriver::WriteWaypoints() {
    return WriteDeviceText(drv::kDevWriteWaypoints);
}

int CDevDriver::WriteRoutes() {
    return WriteDeviceText(drv::kDevWriteRoutes);
}

// Both write operations send the same text, produced from the waypoint container; only the export
// that receives it differs.
int CDevDriver::WriteDeviceText(drv::Export which) {
    const auto fn = Entry<drv::TextArgumentFn>(which);
    if (!fn) {
        return drv::kNotAvailable;
    }
    CWriteBuffer text(L"DeviceText");
    if (!text.OpenMemory()) {
        return drv::kNoMemory;
    }
    if (!m_deviceWaypoints.WriteZmp(text) || text.Failed()) {
        return drv::kTextNotWritten;
    }
    const std::string bytes = text.GetText();
    // The exports take the length as an int, so a longer text is turned down before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return drv::kTextNotWritten;
    }
    return fn(bytes.c_str(), static_cast<int>(bytes.size()));
}

int CDevDriver::CallTextArgument(drv::Export which, const std::wstring& text) {
    const auto fn = Entry<drv::TextArgumentFn>(which);
    if (!fn) {
        return drv::kNotAvailable;
    }
    // The narrow copy must outlive the call, since the plug-in gets a pointer into it. The length
    // passed excludes the terminator.
    const std::string narrow = WideToAnsiBytes(text);
    if (narrow.size() > static_cast<std::size_t>(INT_MAX)) {
        return drv::kNoMemory;
    }
    return fn(narrow.c_str(), static_cast<int>(narrow.size()));
}

// Calls a text export, at most twice. If the buffer has 1000 bytes and the plug-in answers
// kBufferTooSmall with 5000 needed, the buffer grows to 5000 and the call is repeated; a second
// kBufferTooSmall goes to the caller.
int CDevDriver::CallText(drv::Export which, const std::string* request) {
    m_resultText.clear();
    m_resultLength = 0;
    const auto fn = Entry<drv::TextResultFn>(which);
    if (!fn) {
        return drv::kNotAvailable;
    }
    // One byte more than the request for its terminator: 11 characters need 12 bytes.
    const int requestBytes =
        request ? static_cast<int>(std::min<std::size_t>(request->size() + 1, kMaxTextBytes)) : 0;
    if (requestBytes > m_buffer.GetSize() && !m_buffer.Reserve(requestBytes)) {
        return drv::kNoMemory;
    }
    int result = CallTextOnce(fn, request);
    if (result != drv::kBufferTooSmall) {
        return result;
    }
    // A plug-in asks for at most kMaxTextBytes, whatever it says.
    const int wanted = std::clamp(m_needed, 0, kMaxTextBytes);
    // The larger of the two sizes counts, because the second call writes the request into the
    // buffer again.
    if (std::max(wanted, requestBytes) > m_buffer.GetSize() &&
        !m_buffer.Reserve(std::max(wanted, requestBytes))) {
        return drv::kNoMemory;
    }
    return CallTextOnce(fn, request);
}

int CDevDriver::CallTextOnce(drv::TextResultFn fn, const std::string* request) {
    std::uint8_t* data = m_buffer.GetData();
    const int size = m_buffer.GetSize();
    if (!data || size < 1) {
        return drv::kNoMemory;
    }
    // Wipes the previous answer and also supplies the terminator behind the request copied next.
    std::memset(data, 0, static_cast<std::size_t>(size));
    if (request) {
        // The buffer holds at least the request and its terminator (CallText grew it); a
        // request longer than the largest buffer is cut.
        std::memcpy(data, request->data(),
                    std::min(request->size(), static_cast<std::size_t>(size - 1)));
    }
    char* text = reinterpret_cast<char*>(data);
    // Zero afterwards means that the plug-in gave no length.
    m_needed = 0;
    const int result = fn(text, size, &m_needed);
    // Ends the text even when the plug-in filled the buffer to its last byte; the size check above
    // makes this index valid.
    text[size - 1] = '\0';
    if (result == drv::kOk) {
        // The text ends at its terminator, within what the plug-in said it wrote (when it
        // said anything) and within the buffer.
        const int limit = m_needed > 0 ? std::min(m_needed, size) : size;
        // With 10 bytes reported and a terminator at index 7 the length is 7. It counts bytes in
        // the buffer, not characters of m_resultText.
        m_resultLength = static_cast<int>(::strnlen(text, static_cast<std::size_t>(limit)));
        m_resultText = AnsiBytesToWide(std::string_view(text, m_resultLength));
    }
    return result;
}

// Gives an empty text for a bit without a row in the table.
std::wstring CDevDriver::OperationName(int bit) {
    for (const OperationText& entry : kOperationTexts) {
        if (entry.bit == bit) {
            return LoadStr(entry.id, entry.text);
        }
    }
    return std::wstring();
}

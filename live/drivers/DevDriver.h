#pragma once

#include "core/io/RawBuffer.h"
#include "live/drivers/DriverInterface.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/Module.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One loaded driver plug-in: its module, its entry points (null where it lacks an export; the
// question export is optional in every plug-in), its descriptor (device family, interface and
// parameter choices, its defaults), the operations it offers and the exchange buffer its text
// results arrive in.
//
// Trust: a plug-in runs with the program's rights, so only files named like a driver
// ("<name>Link.so") load, and only from the driver folder: the program folder, or the folder
// the driver scan was given. The module loader refuses a file or folder that group or others
// may write, a file of another user, a link out of the folder, and a file that is no sound
// shared library or does not export Version (all before any of its code runs). Language
// libraries and other shared libraries in the folder are never loaded.
//
// Text results: the host calls with its buffer and the buffer's size; on -6 the plug-in has
// said how much it needs, and the host grows the buffer (to at most kMaxTextBytes, whatever
// the plug-in asked for) and calls once more; that second answer is final. After every call
// the buffer's last byte is made 0, so a plug-in that writes no terminator cannot make the
// host read past the buffer, and a text's length is taken up to the smaller of `needed` and
// the buffer's size. A request that travels in the buffer (a flight download) is copied in
// again before the retry, as growing drops the buffer's contents.
//
// Every operation on a driver that is not loaded, or whose plug-in lacks the export, answers
// -10 without calling anything. One thread at a time uses the object; the calls into the
// plug-in are synchronous.
class CDevDriver {
public:
    // The most a text result may grow the exchange buffer to.
    static constexpr int kMaxTextBytes = 16 * 1024 * 1024;
    static constexpr int kInitialBufferBytes = 1024;
    // String 45039, shown for an identity the device did not send.
    static constexpr unsigned kUnknownStringId = 45039;

    // Operation bits.
    enum Operation : int {
        kOpReadFlight = 1,
        kOpFlightOption = 2,
        kOpReadWaypoints = 3,
        kOpWriteWaypoints = 4,
        kOpReadWaypointsTasks = 5,
        kOpWriteWaypointsTasks = 6,
        kOpReadRoutes = 7,
        kOpWriteRoutes = 8,
        kOpReadDecl = 9,
        kOpWriteDecl = 10,
        kOpWaypointOption = 11,
        kOpSecureFlight = 12,
    };

    CDevDriver();
    ~CDevDriver();
    CDevDriver(const CDevDriver&) = delete;
    CDevDriver& operator=(const CDevDriver&) = delete;

    // Loads the plug-in at path (the same path again, in any letter case, does nothing and
    // succeeds): resolves its exports, reads its descriptor, expands "COMx" to the enumerated
    // serial ports and reads its capabilities. False when the file may not or cannot load, or
    // its descriptor names no device family or no interface.
    bool Load(const std::wstring& path);
    // Closes the device and releases the plug-in.
    void Unload();
    bool IsLoaded() const { return m_module.IsLoaded(); }
    const std::wstring& GetPath() const { return m_path; }
    bool HasExport(drv::Export which) const { return m_entries[which] != nullptr; }

    int Open(const std::wstring& connectionText);
    void Close();
    int Status();
    int GetCaps(int id);
    int SetProgress(drv::ProgressCallback callback);
    // Hands the plug-in the host's question callback (null removes it): 0, or -10 when the
    // plug-in has no SetQuestion export (it then never asks and takes No itself).
    int SetQuestion(drv::QuestionCallback callback);
    std::wstring GetVersionText();
    std::wstring GetStringCapsText();
    // The device limits into the device waypoints' name rules.
    void ReadCaps();
    int ReadInfo();
    // "dev=...", "sn=..." of the connected device; "dev=Unknown" CR "sn=Unknown" when it sent
    // none.
    std::wstring GetInfoText() const;
    int WriteDecl(const std::wstring& declaration);
    int ReadFlightList();
    int ReadFlight(const std::wstring& request);
    int ReadDecl();
    // The device's waypoints (and the routes of its related tasks) as zmp text into the
    // device containers, emptied first. 0, or the plug-in's code, or -1005 for an empty text
    // and -1004 for one that could not be read (the containers left empty).
    int ReadWaypoints();
    // The same, the containers emptied only when there is something to read.
    int ReadRoutes();
    // The device containers as zmp text to the device: -1000 without memory for the text,
    // -1003 when it could not be written.
    int WriteWaypoints();
    int WriteRoutes();

    // The text of the last successful text result, as wide text.
    const std::wstring& GetResultText() const { return m_resultText; }
    int GetBufferSize() const { return m_buffer.GetSize(); }

    std::uint16_t GetOperations() const { return m_operations; }
    bool HasOperation(int bit) const { return bit > 0 && bit < 16 && (m_operations >> bit) & 1; }
    // The user text of an operation bit; empty for bits without one.
    static std::wstring OperationName(int bit);

    const std::wstring& GetDesc() const { return m_desc; }
    const std::wstring& GetIntf() const { return m_intf; }
    const std::wstring& GetParam() const { return m_param; }
    const std::wstring& GetDefParam() const { return m_defParam; }
    const std::wstring& GetDefIntf() const { return m_defIntf; }

    CWpContainer& DeviceWaypoints() { return m_deviceWaypoints; }
    CRteContainer& DeviceRoutes() { return m_deviceRoutes; }

    // A file name the driver scan and Load accept: "<name>Link.so".
    static bool IsDriverFileName(std::wstring_view name);
    // The folder drivers load from: the program folder unless a scan was given another.
    static std::wstring GetDriverFolder();
    static void SetDriverFolder(const std::wstring& folder);
    // "COMx" items of an interface list replaced by the ports, inserted where the first COM
    // item stood.
    static std::wstring ExpandPorts(const std::wstring& intf, const CStrList& ports);

private:
    template <class F> F Entry(drv::Export which) const {
        return reinterpret_cast<F>(m_entries[which]);
    }
    // A text result into the exchange buffer (request: the text that travels in the buffer);
    // on 0 the text is in m_resultText.
    int CallText(drv::Export which, const std::string* request = nullptr);
    int CallTextOnce(drv::TextResultFn fn, const std::string* request);
    int CallTextArgument(drv::Export which, const std::wstring& text);
    int ReadDeviceText(drv::Export which);
    int WriteDeviceText(drv::Export which);
    // Fresh pools for both device containers, linked to each other.
    void ResetDeviceContainers();
    void SetOperations();
    // Forgets a plug-in that may not or did not load; false.
    bool Refuse();

    plat::Module m_module;
    std::wstring m_path;
    std::array<void*, drv::kExportCount> m_entries{};
    CWpContainer m_deviceWaypoints{L"DeviceWpts"};
    CRteContainer m_deviceRoutes{L"DeviceRtes"};
    CRawBuffer m_buffer;
    int m_needed = 0;       // what the plug-in said with its last text result
    int m_resultLength = 0; // bytes of the last successful text result in the buffer
    std::uint16_t m_operations = 0;
    std::wstring m_desc;
    std::wstring m_intf;
    std::wstring m_param;
    std::wstring m_defParam;
    std::wstring m_defIntf;
    std::wstring m_resultText;
    std::wstring m_infoText;
};

#pragma once

#include "core/base/ZelBase.h"
#include "core/io/RawBuffer.h"
#include "live/devices/DeviceLink.h"
#include "live/devices/HwData.h"

#include <cstdint>
#include <string>
#include <string_view>

class CNMEAString;
class CPlaneData;
class CTargetData;

// One kind of flight instrument on the NMEA port (variometer, flight recorder, navigation
// computer). It recognises its instrument in the sentences that pass by, keeps the values the
// instrument reports, names the sentence that ends the instrument's data block, and sends
// settings, volume, alarms and navigation data back. The instrument registry (CZelHardware)
// owns one object of each kind and makes every call to it under its lock "HardwareCS"; what a
// device sends goes into the registry's link (CDeviceLink), which the registry hands to the
// reader thread's outgoing buffer after letting go of that lock.
//
// Heard recently, for every kind, means: the last sentence of that sort came at most
// kHeardMs ago; every Check forgets the sentences heard longer ago.
//
// Everything an instrument sends is outside input: fields are read through the sentence's
// bounds-checked readers, numbers only where the whole field is one, and values outside their
// range (HwData.h) are not taken.
class CGpsDevice : public CZelBase {
public:
    static constexpr std::uint32_t kHeardMs = 90000;

    // Settings events.
    static constexpr int kEventMcChanged = 168;  // the MacCready value changed
    static constexpr int kEventSettingsOk = 209; // the settings sheet closed with OK (the mask)
    // Bits of the settings-change mask that the instruments answer.
    static constexpr std::uint32_t kChangePolar = 0x800;
    static constexpr std::uint32_t kChangeUnits = 0x2000;
    static constexpr std::uint32_t kChangeLx1600 = 0x20000;
    static constexpr std::uint32_t kChangeLx1600Store = 0x100000;

    CGpsDevice(std::wstring name, std::wstring displayName);
    ~CGpsDevice() override;

    // Called on every timer tick of the registry: forgets what has not been heard for a
    // while, may send wake-up commands; true while the instrument is identified. Base: false.
    virtual bool Check();
    // One good sentence; the instrument's values are taken only when updatesAllowed. Returns
    // whether the instrument is identified; valuesChanged tells whether its values changed.
    // Base: valuesChanged false, false.
    virtual bool ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                               bool& valuesChanged);
    // kEventMcChanged or kEventSettingsOk with the change mask. Base: nothing.
    virtual void OnSettingsEvent(int event, std::uint32_t changeMask);
    // Base: nothing.
    virtual void SetVolume(double volume);
    // kind 0..4, 0 stops; deviceIndex is the registry's index of this device. Base: nothing.
    virtual void Alarm(int kind, int deviceIndex);
    // Navigation figures for the instrument's display. Base: nothing.
    virtual void SendNavData(const CPlaneData& state, const CTargetData& target);

    // Text for the port, one byte per character (the system code page); nothing without a
    // link.
    void Send(std::wstring_view text);
    // "$" body "*hh" CR LF, hh the XOR of the body's characters in two upper-case hex digits.
    void SendNmea(std::wstring_view body);
    // The serial reader's block then ends with that sentence kind (see CDeviceLink).
    void NotifyIdentified(std::int32_t kind);

    // The registry's link; null: nothing is sent and the settings values are the defaults.
    void SetLink(CDeviceLink* link) { m_link = link; }
    CDeviceLink* GetLink() const { return m_link; }

    const CHwData& GetHwData() const { return m_values; }
    const std::wstring& GetDeviceText() const { return m_deviceText; }
    const std::wstring& GetDisplayName() const { return m_displayName; }

    // The checksum SendNmea puts behind a body.
    static std::uint8_t NmeaChecksum(std::wstring_view body);

protected:
    // A sort of sentence and when it was last heard.
    struct Heard {
        bool heard = false;
        std::uint32_t tick = 0;

        void Hear(std::uint32_t now) {
            heard = true;
            tick = now;
        }
        // Forgets it when it is older than kHeardMs; whether it is still heard.
        bool Expire(std::uint32_t now);
    };

    // The settings values (the link's, or defaults of the device's own without a link).
    InstrumentSettings& Settings();
    // The instrument changed the settings' volume or LX1600 block.
    void MarkVolumeChanged();
    void MarkLx1600Changed();
    void PauseOutput(std::uint32_t ms);
    // The Cambridge instruments' way into their NMEA mode: Ctrl-C ends whatever the
    // instrument was doing, "PNP" and "LOG 0" turn its sentences on; each command is given
    // kCommandPauseMs to take effect before the next.
    static constexpr std::uint32_t kCommandPauseMs = 50;
    void SendCambridgeWakeUp();

    // Stores a value that differs from the one held; true when it did.
    static bool StoreIfDiffers(double& target, double value);

    // Field readers over the sentence's own (bounds-checked) ones. A number is read only
    // where the whole field is one (blanks around it aside): a field that is empty, missing
    // or holds text gives false and leaves value alone. An integer is such a number within
    // the 32-bit range, truncated.
    static bool ReadNumber(const CNMEAString& sentence, int index, double& value);
    static bool ReadInteger(const CNMEAString& sentence, int index, std::int32_t& value);
    // The field's text; empty when it is missing or empty.
    static std::wstring ReadText(const CNMEAString& sentence, int index);

    CHwData m_values{L"DeviceHwData"};
    std::wstring m_deviceText;
    std::wstring m_displayName;

private:
    CRawBuffer m_buffer;
    CDeviceLink* m_link = nullptr;
    InstrumentSettings m_ownSettings;
};

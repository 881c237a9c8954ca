#pragma once

#include "core/base/ZelBase.h"
#include "core/base/ZelCS.h"
#include "live/devices/DeviceLink.h"
#include "live/devices/GpsDevice.h"
#include "live/devices/HwData.h"
#include "live/readers/NotifyPoster.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CNMEAString;
class CPlaneData;
class CReaderThread;
class CTargetData;

// The instrument registry, the process-wide object "Hardware": it owns one device of each
// instrument kind (index 0 "LX1600", 1 "LX/Filser", 2 "Cambridge GPS-NAV", 3 "Cambridge 302",
// 4 "Posigraph", 5 "Borgelt B50", 6 "Volkslogger", 7 "Zander FR940", 8 "Zander/SDI ZS1",
// 9 "Others") and decides which one is connected: the one chosen in the settings (HwIndex),
// or, in automatic mode (-1), the first that recognises itself in the sentences arriving. It
// hands every good sentence to the devices, keeps a copy of the connected instrument's values,
// tells the notify window (the map window) with WM_USER+116 when an instrument is identified
// (1, index), lost (2, old index) or has new values (3, -16384), and forwards settings events,
// volume, alarms and navigation data to the selected device.
//
// Wiring: the reader thread gets SentenceSink() as its ReaderServices::onSentence, and the
// registry gets the thread with AttachReaderThread; the thread is detached (null) and stopped
// before either object goes. Devices send through the reader thread's outgoing buffer; an
// identified device's block end goes to the serial reader while Last_In_Block is automatic.
//
// Threads and locks: OnSentence runs on the reader thread, which holds its reader lock
// "CSReader" meanwhile; OnTimer, Select, SetSelected, OnSettingsEvent, SetVolume, SyncSettings
// and the window calls run on the user-interface thread; SendNavData and Alarm also on the
// target thread. The lock "HardwareCS" guards the devices and all their fields, the selection,
// the current values, the notify window and the settings values the devices use: every call
// into a device is made under it. What a device sends meanwhile is only collected (its link);
// the registry hands it to the reader thread after letting go of "HardwareCS", so that lock is
// never held while "CSReader" is taken (the reader thread takes them in the other order).
//
// The settings object belongs to the user-interface thread: the values the devices need are
// copied out of it (SyncSettings, on every timer tick and settings event), and what an
// instrument sets in it (its volume, the LX1600 settings block) is taken back into it there.
class CZelHardware : public CZelBase {
public:
    static constexpr int kDeviceCount = kInstrumentDeviceCount;
    static constexpr int kAutomatic = -1;
    static constexpr int kIndexOthers = 9;

    // WM_USER+116 and its wParam codes.
    static constexpr std::uint32_t kMsgHardware = 0x0400 + 116;
    static constexpr std::uintptr_t kNoticeIdentified = 1; // lParam: the new index
    static constexpr std::uintptr_t kNoticeLost = 2;       // lParam: the old index
    static constexpr std::uintptr_t kNoticeValues = 3;     // lParam: -16384
    static constexpr std::intptr_t kValuesParam = -16384;

    // The ten devices, the selection from HwIndex (of the live settings, -1 without them),
    // updates allowed, no notify window. windows: how messages reach windows (none: nothing
    // is ever posted).
    explicit CZelHardware(std::wstring name = L"Hardware",
                          std::shared_ptr<CNotifyPoster> windows = {});
    ~CZelHardware() override;
    CZelHardware(const CZelHardware&) = delete;
    CZelHardware& operator=(const CZelHardware&) = delete;

    // The reader thread whose port the instruments are on (null: none; nothing is sent and
    // OnTimer does nothing).
    void AttachReaderThread(CReaderThread* thread);
    // OnSentence as the reader thread's hook (ReaderServices::onSentence).
    std::function<void(const CNMEAString&)> SentenceSink();

    // A sentence that parsed and passed its checksum, on the reader thread. Automatic mode:
    // offered to the devices in index order until one identifies itself (it is selected);
    // otherwise only the selected device gets it. New values of the selected device are taken
    // (and message 3 posted) when DeviceToPocket is on.
    void OnSentence(const CNMEAString& sentence);
    // The frame's 100 ms timer; only while the reader thread reads the serial port. Automatic:
    // every device's Check. Selected: its Check; a silent one is dropped (message 2, back to
    // automatic) when HwIndex is -1. The tick is not used: the devices read the clock.
    void OnTimer(std::uint32_t tick = 0);

    // index 9: selected without a message; otherwise message 1 (index) or, for a negative
    // index, 2 (the old selection); then the selection becomes index.
    void Select(int index);
    // The selection := index when it is 0..9, without a message; returns the selection.
    int SetSelected(int index);
    int GetSelected() const { return m_selected.load(std::memory_order_acquire); }
    // The device of that index (none outside 0..9). Its fields are guarded by "HardwareCS":
    // read them through GetDisplayName / GetDeviceText, call it through CallDevice.
    CGpsDevice* GetDevice(int index) const;
    std::wstring GetDisplayName(int index);
    std::wstring GetDeviceText(int index);
    // Runs call on the device under the lock and sends what it sent (the LX1600 pages'
    // commands). Nothing outside 0..9.
    void CallDevice(int index, const std::function<void(CGpsDevice&)>& call);

    // A copy of the current values.
    void GetHwData(CHwData& out);
    // The settings sheet clears this while it is open: the devices then take no values.
    void EnableUpdates(bool allowed) { m_updates.store(allowed, std::memory_order_release); }
    bool AreUpdatesEnabled() const { return m_updates.load(std::memory_order_acquire); }

    // The window that gets WM_USER+116. Going to none drops the messages still queued for
    // the old window (when it is alive).
    void SetNotifyWindow(CNotifyPoster::Window window);
    CNotifyPoster::Window GetNotifyWindow();
    // Posts to the notify window when there is one and it is alive.
    void PostNotify(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

    // kEventMcChanged (168) or kEventSettingsOk (209) with the change mask: to the selected
    // device when PocketToDevice is on. User-interface thread.
    void OnSettingsEvent(int event, std::uint32_t changeMask);
    // To the selected device (0..9); nothing in automatic mode or for a volume that is not
    // finite. User-interface thread.
    void SetVolume(double volume);
    void Alarm(int kind);
    void SendNavData(const CPlaneData& state, const CTargetData& target);

    // Takes what the instruments set into the live settings ("Settings") and copies the
    // values the devices use out of them. User-interface thread; nothing without settings.
    void SyncSettings();

private:
    // What a call into the devices left to send, taken under the lock.
    struct Outgoing {
        std::vector<CDeviceLink::Step> steps;
        std::int32_t blockEnd = 0;
        std::int32_t lastInBlock = 0;
    };

    CGpsDevice* DeviceAt(int index) const;
    // Runs call on the selected device (and its index) under the lock, then delivers what it
    // sent; nothing in automatic mode.
    void CallSelected(const std::function<void(CGpsDevice&, int)>& call);
    Outgoing TakeOutgoing();
    // Hands the output to the reader thread; no lock of ours may be held. A pause a device
    // asked for between two commands is not slept here (this runs on the user-interface
    // thread, for every 100 ms tick): what follows it waits in m_pending and goes with a later
    // call (a tick, a sentence, navigation data) once the pause has passed.
    void Deliver(const Outgoing& out);
    // Sends what is due of m_pending, in order.
    void SendPending(CReaderThread& thread);
    bool IsSerial() const;

    std::array<std::unique_ptr<CGpsDevice>, kDeviceCount> m_devices;
    CHwData m_values{L"HardwareHwData"};
    CZelCS m_cs{L"HardwareCS"};
    std::atomic<int> m_selected{kAutomatic};
    std::atomic<bool> m_updates{true};
    CNotifyPoster::Window m_window = CNotifyPoster::kNoWindow;
    std::shared_ptr<CNotifyPoster> m_windows;
    CDeviceLink m_link;
    std::atomic<CReaderThread*> m_thread{nullptr};
    // Output waiting for a pause to pass, under m_outMx (never held while the reader thread's
    // lock is taken: the reader thread delivers while it holds that one). One thread at a time
    // sends (m_sending); one that finds it busy leaves its steps to it.
    std::mutex m_outMx;
    std::deque<CDeviceLink::Step> m_pending;
    bool m_sending = false;
    bool m_pausing = false;
    std::uint32_t m_pauseStart = 0;
    std::uint32_t m_pauseMs = 0;
};

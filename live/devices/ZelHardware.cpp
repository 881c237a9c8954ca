/*
 * Routes sentences, timer ticks and program events to the instrument devices and sends their
 * replies to the port. Each such entry point works in two stages: under m_cs it calls the devices,
 * whose output gathers in the shared m_link, and takes that output with TakeOutgoing; after
 * releasing m_cs it passes the result to Deliver. Deliver sets the serial reader's block end and
 * queues the commands, which SendPending releases in order, holding back whatever follows a
 * requested pause. Select and PostNotify lock m_cs again inside calls that already hold it, so
 * that lock has to stay re-entrant.
 */
#include "live/devices/ZelHardware.h"

#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "live/devices/Borgelt50Device.h"
#include "live/devices/CAI302Device.h"
#include "live/devices/GenericDevice.h"
#include "live/devices/GpsnavDevice.h"
#include "live/devices/LX1600Device.h"
#include "live/devices/LXGenericDevice.h"
#include "live/devices/PosigraphDevice.h"
#include "live/devices/VolksloggerDevice.h"
#include "live/devices/ZS1Device.h"
#include "live/devices/Zan940Device.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/SerialReader.h"
#include "platform/os/Clock.h"

#include <cmath>
#include <mutex>
#include <new>

namespace {

// A failed allocation of the device leaves an empty slot instead of throwing, which is why users
// of m_devices test for null.
template <class Device> std::unique_ptr<CGpsDevice> Make() {
    return std::unique_ptr<CGpsDevice>(new (std::nothrow) Device());
}

} // namespace

CZelHardware::CZelHardware(std::wstring name, std::shared_ptr<CNotifyPoster> windows)
    : CZelBase(std::move(name)), m_windows(std::move(windows)) {
    // The fixed order is the device index of the settings (HwIndex).
    m_devices = {Make<CLX1600Device>(),      Make<CLXGenericDevice>(), Make<CGpsnavDevice>(),
                 Make<CCAI302Device>(),      Make<CPosigraphDevice>(), Make<CBorgelt50Device>(),
                 Make<CVolksloggerDevice>(), Make<CZan940Device>(),    Make<CZS1Device>(),
                 Make<CGenericDevice>()};
    for (const std::unique_ptr<CGpsDevice>& device : m_devices) {
        if (device) {
            device->SetLink(&m_link);
        }
    }
    // Has to come before hwIndex is read below, so that the selection starts from the live
    // settings; without them the link's own initial values stand.
    SyncSettings();
    std::lock_guard<CZelCS> lock(m_cs);
    m_selected.store(m_link.settings.hwIndex, std::memory_order_release);
}

CZelHardware::~CZelHardware() = default;

void CZelHardware::AttachReaderThread(CReaderThread* thread) {
    m_thread.store(thread, std::memory_order_release);
    // What waited for the old port is not for a new one.
    const std::lock_guard lock(m_outMx);
    // Ending the pause as well lets the first command for the new port go out without waiting.
    m_pending.clear();
    m_pausing = false;
}

std::function<void(const CNMEAString&)> CZelHardware::SentenceSink() {
    return [this](const CNMEAString& sentence) { OnSentence(sentence); };
}

// The automatic selection (-1) and an empty slot both come out as null, so callers need a single
// test.
CGpsDevice* CZelHardware::DeviceAt(int index) const {
    return index >= 0 && index < kDeviceCount ? m_devices[static_cast<std::size_t>(index)].get()
                                              : nullptr;
}

CGpsDevice* CZelHardware::GetDevice(int index) const {
    return DeviceAt(index);
}

bool CZelHardware::IsSerial() const {
    const CReaderThread* thread = m_thread.load(std::memory_order_acquire);
    if (thread == nullptr) {
        return false;
    }
    // A thread not yet started still holds the settings' 0, which also means the port.
    const int mode = thread->GetMode();
    return mode == CReaderThread::kModeSerial || mode == 0;
}

// The caller holds m_cs. lastInBlock is copied along with the output because Deliver runs without
// that lock and may not read m_link.
CZelHardware::Outgoing CZelHardware::TakeOutgoing() {
    Outgoing out;
    out.steps = m_link.TakeOutput();
    out.blockEnd = m_link.TakeBlockEnd();
    out.lastInBlock = m_link.settings.lastInBlock;
    return out;
}

void CZelHardware::Deliver(const Outgoing& out) {
    CReaderThread* thread = m_thread.load(std::memory_order_acquire);
    if (thread == nullptr) {
        return; // no port: what the devices said is lost, as they expect
    }
    // A Last_In_Block other than 0 is a fixed choice in the settings, which an identified device
    // must not override.
    if (out.blockEnd != 0 && out.lastInBlock == 0 && IsSerial()) {
        // When called from OnSentence, the reader thread already holds this lock, so LockReader
        // has to allow re-entry. The cast skips a null reader or one of another kind, and the
        // unlock follows in either case.
        CBaseReader* reader = thread->LockReader();
        if (auto* serial = dynamic_cast<CSerialReader*>(reader)) {
            serial->SetBlockEndKind(out.blockEnd);
        }
        thread->UnlockReader();
    }
    if (!out.steps.empty()) {
        const std::lock_guard lock(m_outMx);
        m_pending.insert(m_pending.end(), out.steps.begin(), out.steps.end());
    }
    // Called even with no new steps: this is how a later tick or sentence sends what an earlier
    // pause held back.
    SendPending(*thread);
}

// Each round takes the steps up to and including the first one with a pause, then queues them with
// m_outMx released. With A (pause 500 ms) and B waiting, the first round sends A, the second finds
// the pause running and returns, and B goes with the first call at least 500 ms later. The loop
// also picks up steps that other threads added while this one was sending.
void CZelHardware::SendPending(CReaderThread& thread) {
    for (;;) {
        std::vector<std::string> due;
        {
            const std::lock_guard lock(m_outMx);
            // Keeps the commands in order: a second sender could otherwise queue later steps
            // before this thread has queued those it took.
            if (m_sending) {
                return; // the thread sending now takes these too
            }
            const std::uint32_t now = plat::TickCount();
            if (m_pausing && TickDiff(m_pauseStart, now) < m_pauseMs) {
                return;
            }
            m_pausing = false;
            while (!m_pending.empty()) {
                CDeviceLink::Step step = std::move(m_pending.front());
                m_pending.pop_front();
                due.push_back(std::move(step.bytes));
                if (step.pauseMs != 0) {
                    m_pausing = true;
                    // The pause counts from the moment the step is taken, shortly before its bytes
                    // are queued.
                    m_pauseStart = now;
                    m_pauseMs = step.pauseMs;
                    break;
                }
            }
            if (due.empty()) {
                return;
            }
            m_sending = true;
        }
        for (const std::string& bytes : due) {
            thread.QueueOutput(bytes.data(), static_cast<int>(bytes.size()));
        }
        const std::lock_guard lock(m_outMx);
        m_sending = false;
    }
}

void CZelHardware::OnSentence(const CNMEAString& sentence) {
    Outgoing out;
    {
        std::lock_guard<CZelCS> lock(m_cs);
        const bool updates = AreUpdatesEnabled();
        bool changed = false;
        const int selected = GetSelected();
        if (selected < 0) {
            for (int i = 0; i < kDeviceCount; ++i) {
                CGpsDevice* device = DeviceAt(i);
                if (device == nullptr) {
                    continue;
                }
                bool deviceChanged = false;
                const bool identified = device->ParseSentence(sentence, updates, deviceChanged);
                changed = changed || deviceChanged;
                if (identified) {
                    // Devices after it do not see the sentence that completed it.
                    Select(i);
                    break;
                }
            }
        } else if (CGpsDevice* device = DeviceAt(selected)) {
            device->ParseSentence(sentence, updates, changed);
        }
        // Read again because Select may just have changed it. While nothing is identified this is
        // null, so values read by unidentified devices are not published.
        const CGpsDevice* current = DeviceAt(GetSelected());
        if (changed && current != nullptr && m_link.settings.deviceToPocket) {
            m_values.CopyFrom(current->GetHwData());
            PostNotify(kMsgHardware, kNoticeValues, kValuesParam);
        }
        out = TakeOutgoing();
    }
    Deliver(out);
}

void CZelHardware::OnTimer(std::uint32_t /*tick*/) {
    if (!IsSerial()) {
        return;
    }
    // Done before m_cs is taken below, so that Check and the hwIndex test work with the current
    // settings.
    SyncSettings();
    Outgoing out;
    {
        std::lock_guard<CZelCS> lock(m_cs);
        const int selected = GetSelected();
        if (selected < 0) {
            // Check runs on unidentified devices too, since they may have timed work, such as the
            // LX1600 configuration that is repeated until the instrument is identified.
            for (int i = 0; i < kDeviceCount; ++i) {
                if (CGpsDevice* device = DeviceAt(i)) {
                    device->Check();
                }
            }
        } else {
            CGpsDevice* device = DeviceAt(selected);
            const bool alive = device != nullptr && device->Check();
            // An instrument chosen in the settings (hwIndex 0 or more) stays selected however long
            // it is silent.
            if (!alive && m_link.settings.hwIndex == kAutomatic) {
                Select(kAutomatic); // silent: detection starts again
            }
        }
        out = TakeOutgoing();
    }
    Deliver(out);
}

void CZelHardware::Select(int index) {
    std::lock_guard<CZelCS> lock(m_cs);
    if (index != kIndexOthers) {
        if (index < 0) {
            // Posted before the store below, while GetSelected still returns the index of the lost
            // device.
            PostNotify(kMsgHardware, kNoticeLost, GetSelected());
        } else {
            PostNotify(kMsgHardware, kNoticeIdentified, index);
        }
    }
    m_selected.store(index < 0 ? kAutomatic : index, std::memory_order_release);
}

int CZelHardware::SetSelected(int index) {
    std::lock_guard<CZelCS> lock(m_cs);
    if (index >= 0 && index < kDeviceCount) {
        m_selected.store(index, std::memory_order_release);
    }
    return GetSelected();
}

std::wstring CZelHardware::GetDisplayName(int index) {
    std::lock_guard<CZelCS> lock(m_cs);
    const CGpsDevice* device = DeviceAt(index);
    return device != nullptr ? device->GetDisplayName() : std::wstring();
}

std::wstring CZelHardware::GetDeviceText(int index) {
    std::lock_guard<CZelCS> lock(m_cs);
    const CGpsDevice* device = DeviceAt(index);
    return device != nullptr ? device->GetDeviceText() : std::wstring();
}

void CZelHardware::CallDevice(int index, const std::function<void(CGpsDevice&)>& call) {
    Outgoing out;
    {
        std::lock_guard<CZelCS> lock(m_cs);
        CGpsDevice* device = DeviceAt(index);
        if (device == nullptr || !call) {
            return;
        }
        // Runs with m_cs held, so the callback should be short and must not wait for a thread that
        // needs this lock.
        call(*device);
        out = TakeOutgoing();
    }
    Deliver(out);
}

void CZelHardware::GetHwData(CHwData& out) {
    std::lock_guard<CZelCS> lock(m_cs);
    out.CopyFrom(m_values);
}

void CZelHardware::SetNotifyWindow(CNotifyPoster::Window window) {
    std::lock_guard<CZelCS> lock(m_cs);
    if (window == m_window) {
        return;
    }
    const CNotifyPoster::Window old = m_window;
    m_window = window;
    // Changing straight to another window leaves the old one's queued messages in place. The early
    // return above ensures that old is a real window here.
    if (window == CNotifyPoster::kNoWindow && m_windows && m_windows->IsWindowAlive(old)) {
        m_windows->RemoveQueued(old, kMsgHardware);
    }
}

CNotifyPoster::Window CZelHardware::GetNotifyWindow() {
    std::lock_guard<CZelCS> lock(m_cs);
    return m_window;
}

void CZelHardware::PostNotify(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<CZelCS> lock(m_cs);
    if (m_window != CNotifyPoster::kNoWindow && m_windows && m_windows->IsWindowAlive(m_window)) {
        m_windows->Post(m_window, msg, wParam, lParam);
    }
}

void CZelHardware::CallSelected(const std::function<void(CGpsDevice&, int)>& call) {
    Outgoing out;
    {
        std::lock_guard<CZelCS> lock(m_cs);
        const int selected = GetSelected();
        CGpsDevice* device = DeviceAt(selected);
        if (device == nullptr) {
            return; // automatic mode: nobody to tell
        }
        // The index goes along because Alarm passes it on to the device.
        call(*device, selected);
        out = TakeOutgoing();
    }
    Deliver(out);
}

void CZelHardware::OnSettingsEvent(int event, std::uint32_t changeMask) {
    // Comes first so that the device, and the pocketToDevice test, see the settings as just
    // changed. That test sits inside the callback because m_link is guarded by m_cs.
    SyncSettings();
    CallSelected([this, event, changeMask](CGpsDevice& device, int /*index*/) {
        if (m_link.settings.pocketToDevice) {
            device.OnSettingsEvent(event, changeMask);
        }
    });
}

void CZelHardware::SetVolume(double volume) {
    // Stops NaN and infinities before they can reach a command sent to the instrument.
    if (!std::isfinite(volume)) {
        return;
    }
    SyncSettings();
    CallSelected([volume](CGpsDevice& device, int /*index*/) { device.SetVolume(volume); });
}

// Neither this nor SendNavData calls SyncSettings: both may run on the target thread, while the
// settings object belongs to the user-interface thread. They use the values of the last copy.
void CZelHardware::Alarm(int kind) {
    CallSelected([kind](CGpsDevice& device, int index) { device.Alarm(kind, index); });
}

void CZelHardware::SendNavData(const CPlaneData& state, const CTargetData& target) {
    CallSelected([&state, &target](CGpsDevice& device, int /*index*/) {
        device.SendNavData(state, target);
    });
}

void CZelHardware::SyncSettings() {
    CSettings* settings = GetAppSettings();
    // The changed flags stay set on this path, so the instrument's values are still taken back
    // once settings exist.
    if (settings == nullptr) {
        return;
    }
    std::lock_guard<CZelCS> lock(m_cs);
    // Taking back has to precede the copy at the end, which replaces all of m_link.settings. If
    // the instrument set volume 7 while the settings hold 5, 7 is written first; in the reverse
    // order the 7 would be lost.
    if (m_link.volumeChanged) {
        settings->instrumentValue = m_link.settings.volume;
    }
    if (m_link.lx1600Changed) {
        settings->hardware.lx1600Setting = m_link.settings.lx1600;
    }
    m_link.volumeChanged = false;
    m_link.lx1600Changed = false;
    m_link.settings = InstrumentSettings::From(*settings);
}

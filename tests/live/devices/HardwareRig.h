#pragma once

// The instrument registry wired into a reader thread whose serial port is a pseudo-terminal:
// the test plays the instrument on the master side.

#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderTestSupport.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/SerialReader.h"
#include "platform/os/SerialPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace devtest {

using readertest::PtyPair;
using readertest::RecordingPoster;
using readertest::WaitUntil;

inline constexpr CNotifyPoster::Window kMapWnd = 7;

// Made after the live settings (the registry reads them when it is made). The reader thread
// is made in the given mode with its reader, but not started.
class HardwareRig {
public:
    explicit HardwareRig(int mode = CReaderThread::kModeSerial) {
        m_poster->SetAlive(kMapWnd, true);
        m_poster->SetMapWindow(kMapWnd);
        m_portMapped = m_pty.Ok() && plat::SerialPort::SetPortPath("COM4", m_pty.Slave());
        m_hardware = std::make_unique<CZelHardware>(L"Hardware", m_poster);
        m_hardware->SetNotifyWindow(kMapWnd);
        ReaderServices services;
        ReaderSettings settings;
        settings.reader = mode;
        settings.comParams = L"COM4:9600,N,8,1";
        services.settings = [settings] { return settings; };
        services.windows = m_poster;
        services.onSentence = m_hardware->SentenceSink();
        m_thread = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
        m_thread->SetMode(mode, false);
        m_hardware->AttachReaderThread(m_thread.get());
    }
    ~HardwareRig() {
        m_thread->Stop();
        m_hardware->AttachReaderThread(nullptr);
        m_thread.reset();
        plat::SerialPort::ResetPortTable();
    }
    HardwareRig(const HardwareRig&) = delete;
    HardwareRig& operator=(const HardwareRig&) = delete;

    bool Ok() const { return m_portMapped; }
    CZelHardware& Hardware() { return *m_hardware; }
    CReaderThread& Thread() { return *m_thread; }
    RecordingPoster& Poster() { return *m_poster; }
    PtyPair& Pty() { return m_pty; }

    // Starts the reader thread and waits until it has opened its port anew (its start makes
    // a new reader) and has begun reading.
    bool Start() {
        m_thread->Resume();
        return WaitUntil([this] {
            std::wstring text;
            int percent = 0;
            m_thread->GetStatus(text, percent);
            return m_thread->GetPassCount() > 0 && percent == CBaseReader::kPercentOpen;
        });
    }

    // What the instrument receives until `lines` line ends have come, or nothing came for
    // quietMs. A moment without the other side (the port being opened again) is waited out.
    std::string Receive(int lines, int quietMs = 5000) {
        std::string out;
        auto last = std::chrono::steady_clock::now();
        while (std::count(out.begin(), out.end(), '\n') < lines) {
            const std::string more = m_pty.Receive(1, 50);
            if (!more.empty()) {
                out += more;
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last >
                       std::chrono::milliseconds(quietMs)) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return out;
    }

    // The serial reader's block end (0 without one).
    int BlockEnd() {
        int kind = 0;
        if (auto* serial = dynamic_cast<CSerialReader*>(m_thread->LockReader())) {
            kind = serial->GetBlockEndKind();
        }
        m_thread->UnlockReader();
        return kind;
    }

    // The registry's messages (wParam, lParam) so far.
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> Notices() const {
        std::vector<std::pair<std::uintptr_t, std::intptr_t>> out;
        for (const RecordingPoster::Posted& p : m_poster->Messages(CZelHardware::kMsgHardware)) {
            out.emplace_back(p.wParam, p.lParam);
        }
        return out;
    }

private:
    test::TempDir m_dir;
    readertest::ScopedEnv m_dataHome{"XDG_DATA_HOME", m_dir.path().string()};
    PtyPair m_pty;
    bool m_portMapped = false;
    std::shared_ptr<RecordingPoster> m_poster = std::make_shared<RecordingPoster>();
    std::unique_ptr<CZelHardware> m_hardware;
    std::unique_ptr<CReaderThread> m_thread;
};

} // namespace devtest

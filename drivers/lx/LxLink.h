#pragma once

#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverPort.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lx {

inline constexpr std::uint8_t kSyn = 0x16, kAck = 0x06, kStx = 0x02;

// The byte protocol of LX recorders (FilserLink and FilserOldLink) over one driver port: the
// SYN/ACK probe, STX + command, data blocks closed by a CRC-8, the NMEA-mode switch, and a
// keep-alive thread that probes the recorder while no export uses the link.
//
// Threads: the exports run on the host's thread; the keep-alive thread only probes, sets the
// application's link status and a "link lost" flag. The two never meet on the port: a probe
// runs under a mutex that a Transfer takes first.
class CLxLink {
public:
    static constexpr std::size_t kTransferSize = 65536;

    CLxLink(drv::CDriverApp& app, drv::CDriverPort& port); // app: progress and link status
    ~CLxLink();                                            // stops and joins the keep-alive thread
    CLxLink(const CLxLink&) = delete;
    CLxLink& operator=(const CLxLink&) = delete;

    int OpenPort(const std::wstring& name, int baud); // 0, -5, -4, -3, -2
    void ClosePort();
    bool IsOpen() const;
    const std::wstring& PortName() const;
    void ForgetPortName();
    int InputCount();
    void WaitInput(std::uint32_t ms);
    int WriteByte(std::uint8_t byte); // 0 or -8
    int SendSyn(int n);
    int WaitAckByte(std::uint32_t ms);                  // 0 or -12 (also a byte that never came)
    int WaitWithProgress(std::uint32_t ms, int result); // result, or -11 on cancel
    int SendNmeaCommand(std::string_view text);         // "$text*HH\r\n"
    // At 4800 baud: asks an NMEA-mode recorder for the binary protocol (the open's result, -7,
    // the sentence's result or -11), and back to NMEA on the remembered port, closing it (0).
    int SwitchToBinary(const std::wstring& port);
    int SwitchToNmea();
    int WaitAck(std::uint32_t ms, bool report); // 0, -7, -9, or the callback's non-zero answer
    // 0, -9 (no ACK to the probe), or -8 when STX and the command did not go out.
    int SendCommand(std::uint8_t command);
    // 0, -11, or -8 when any byte (not just the CRC) failed to go out.
    int SendBlock(std::span<const std::uint8_t> data, bool report);
    // n data bytes + CRC into the transfer buffer: n, or -1000 -11 -12 -13 -14. n above
    // kTransferSize - 1 is refused with -13 (the answer could not be taken whole).
    int ReadBlock(std::size_t n, std::size_t offset = 0, std::size_t total = 0,
                  bool report = false);
    std::span<const std::uint8_t> Block(std::size_t n) const; // the first n bytes received

    // Every export that talks to the recorder holds one (nesting allowed): the keep-alive
    // thread does not probe while any is held, and the constructor waits for a running probe.
    class Transfer {
    public:
        explicit Transfer(CLxLink& link);
        ~Transfer();
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

    private:
        CLxLink& m_link;
    };

    void StartKeepAlive();  // once; later calls do nothing
    void StopKeepAlive();   // stops and joins (also from the destructor)
    void PauseKeepAlive();  // DevClose: no probing until ResumeKeepAlive (waits for a probe)
    void ResumeKeepAlive(); // a successful DevOpen
    bool TakeLinkLost();    // true once after a probe found the recorder gone
    // What the keep-alive thread did so far: probes made, and rounds (with or without a probe).
    int ProbeCount() const { return m_probes.load(); }
    int KeepAliveRounds() const { return m_rounds.load(); }

private:
    void KeepAliveLoop();
    bool StopRequested();
    // One byte that InputCount announced; gives up (-12) when it does not come.
    int ReadByte(std::uint8_t& byte);

    drv::CDriverApp& m_app;
    drv::CDriverPort& m_port;
    std::wstring m_portName;
    std::vector<std::uint8_t> m_buffer;

    // The probe mutex: held by the keep-alive thread for one probe, and by the outermost
    // Transfer while it raises the depth (so a Transfer waits for a running probe).
    std::mutex m_probeMutex;
    std::atomic<int> m_transferDepth{0};
    std::atomic<bool> m_paused{true};
    std::atomic<bool> m_linkLost{false};

    std::mutex m_threadMutex;
    std::condition_variable m_wake;
    bool m_stop = false;    // guarded by m_threadMutex
    bool m_started = false; // guarded by m_threadMutex
    std::atomic<int> m_probes{0};
    std::atomic<int> m_rounds{0};
    std::thread m_thread;
};

} // namespace lx

#pragma once

#include "ui/TimeoutDialog.h"

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

class CDevDriver;
class CDevThread;
class CQueueNotifyPoster;
class CTask;
class QProgressBar;

// The Upload dialog: the pilot picks a device family (a driver plug-in), an interface and a
// parameter; the dialog connects in the background, shows the recorder's name and serial
// number and uploads the declaration of its task as soon as the connection stands. Every
// device call runs on the request thread (CDevThread); the dialog hands over requests through
// the program's upload request and learns the results from posted messages.
//
// A plug-in may ask a Yes/No question while an operation runs (CUploadQuestion): the dialog
// shows it in a message box and hands the pilot's answer back to the waiting thread.
//
// Where the recorder refuses the declaration, the status line says so with the plug-in's code.
// Closing waits for the thread a bounded time: a plug-in that does not return in time is left
// loaded with its thread, which ends by itself once the plug-in returns.
class CDlgUpload : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 272;
    static constexpr int kMenuBarId = 273;
    static constexpr int kDevice = 1002;
    static constexpr int kInterface = 1003;
    static constexpr int kParam = 1004;
    static constexpr int kProgress = 1252;
    static constexpr int kStatus = 1253;
    static constexpr int kDeviceName = 1255;
    static constexpr int kSerialNumber = 1256;
    static constexpr int kAutoClose = 1071;
    // wParam 1: connect only when the interface text changed; 0: always.
    static constexpr std::uint32_t kMsgConnect = plat::WM_USER + 112;

    // The task to declare (not owned; null declares nothing).
    CDlgUpload(const CTask* task, plat::Window* parent);
    ~CDlgUpload() override;

    static int RegisterTemplate();

    // The progress bar's position (0 to 100).
    int GetProgress() const;
    // The pause between the request thread's steps (tests make it short); before DoModal.
    void SetStepMs(std::uint32_t ms) { m_stepMs = ms; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    void OnDeviceSelected();
    void Connect(bool onlyWhenChanged);
    void OnResult(int result, int state);
    void OnClose();
    // Shows the plug-in's question `id` when it still waits, and gives the answer back.
    void AskPilot(std::uint64_t id);
    void ClearDevice();

    const CTask* m_task;
    std::unique_ptr<CDevDriver> m_driver;
    std::unique_ptr<CDevThread> m_thread;
    std::shared_ptr<CQueueNotifyPoster> m_poster;
    std::wstring m_lastIntf;
    QPointer<QProgressBar> m_progress;
    std::uint32_t m_stepMs;
};

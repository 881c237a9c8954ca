/*
 * Polls the shared upload request and carries out on the device what its state asks for. Run makes
 * one step, sleeps, then acknowledges a stop. Step reports through the request and moves the state
 * on with ChangeState, so a stop set during a slow device call is not overwritten.
 */
#include "live/drivers/DevThread.h"

#include "live/drivers/DevDriver.h"
#include "live/drivers/UploadRequest.h"

CDevThread::CDevThread(CDevDriver* driver, CUploadRequest& request)
    : CZelThread(L"DevThread", 0, 3), m_driver(driver), m_request(request) {
    m_request.SetState(CUploadRequest::kIdle);
}

CDevThread::~CDevThread() {
    Stop();
}

void CDevThread::Run() {
    if (!IsPaused() && m_driver) {
        Step();
    }
    SleepWhileRunning(m_stepMs.load(std::memory_order_relaxed));
    // Reached even when paused or without a driver; otherwise StopUpload would wait out its limit.
    m_request.ChangeState(CUploadRequest::kStop, CUploadRequest::kIdle);
}

void CDevThread::Step() {
    switch (m_request.GetState()) {
    case CUploadRequest::kConnected:
        if (m_driver->Status() != 0) {
            // The connect step takes its text from the request, so the last one goes back before
            // the state changes.
            m_request.SetText(m_connection);
            m_request.ChangeState(CUploadRequest::kConnected, CUploadRequest::kConnect);
        }
        break;
    case CUploadRequest::kConnect: {
        m_connection = m_request.GetText();
        const int result = m_driver->Open(m_connection);
        if (result == 0) {
            m_driver->ReadInfo();
            m_request.SetInfo(m_driver->GetInfoText());
        }
        m_request.PostToDialog(CUploadRequest::kMsgResult, static_cast<std::uintptr_t>(result),
                               m_request.GetState());
        if (result == 0) {
            m_request.ChangeState(CUploadRequest::kConnect, CUploadRequest::kConnected);
        }
        break;
    }
    case CUploadRequest::kWriteDecl: {
        // The request's text is now the declaration, so reconnecting uses the saved one. If that
        // fails the state stays, and a later step tries again.
        if (m_driver->Status() != 0 && m_driver->Open(m_connection) != 0) {
            break;
        }
        const int result = m_driver->WriteDecl(m_request.GetText());
        m_request.PostToDialog(CUploadRequest::kMsgResult, static_cast<std::uintptr_t>(result),
                               m_request.GetState());
        m_request.ChangeState(CUploadRequest::kWriteDecl, CUploadRequest::kIdle);
        break;
    }
    default:
        break;
    }
}

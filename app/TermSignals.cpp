#include "app/TermSignals.h"

#include "app/ZelmarApp.h"
#include "platform/gui/window/Messages.h"
#include "platform/gui/window/Window.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's writing end for the handler; -1 while no object is installed.
std::atomic<int> g_writeFd{-1};

extern "C" void OnTermSignal(int signo) {
    const int saved = errno;
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = static_cast<char>(signo);
        // A full pipe already holds a signal that has not been read: nothing is lost.
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

// How long the close waits for modal dialogs and nested loops to end, in rounds of
// kWaitRoundMs: a dialog that will not go must not keep the program from ending.
constexpr int kWaitRounds = 200;
constexpr int kWaitRoundMs = 10;

void CloseWhenOutermost(CZelmarApp* app, int roundsLeft) {
    // A nested loop (a modal dialog's, the exit question's) still has the frame on its stack:
    // the frame goes only once the loop has returned.
    if (roundsLeft > 0 && QThread::currentThread()->loopLevel() > 1) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
        QTimer::singleShot(kWaitRoundMs, qApp,
                           [app, roundsLeft] { CloseWhenOutermost(app, roundsLeft - 1); });
        return;
    }
    plat::Window* frame = app->GetMainFrame();
    if (frame != nullptr && frame->IsCreated()) {
        // The close of the frame saves the waypoints and the settings and ends the loop.
        frame->Send(plat::WM_CLOSE, 0, 0);
    } else {
        QCoreApplication::exit(0);
    }
}

} // namespace

CTermSignals::CTermSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_read = fds[0];
    m_write = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { ReadPipe(); });
    g_writeFd.store(m_write);

    struct sigaction action {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the signal is handled in the loop, not where it hit.
    action.sa_flags = SA_RESTART;
    m_ok = ::sigaction(SIGTERM, &action, &m_oldTerm) == 0 &&
           ::sigaction(SIGHUP, &action, &m_oldHup) == 0;
}

CTermSignals::~CTermSignals() {
    if (m_write >= 0) {
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        ::sigaction(SIGHUP, &m_oldHup, nullptr);
        g_writeFd.store(-1);
    }
    m_notifier.reset();
    if (m_read >= 0) {
        ::close(m_read);
    }
    if (m_write >= 0) {
        ::close(m_write);
    }
}

void CTermSignals::ReadPipe() {
    char bytes[16];
    ssize_t got;
    int first = 0;
    while ((got = ::read(m_read, bytes, sizeof bytes)) > 0) {
        if (first == 0) {
            first = static_cast<unsigned char>(bytes[0]);
        }
    }
    // A second signal while the close runs changes nothing: the close is under way.
    if (first != 0 && !m_fired && m_onSignal) {
        m_fired = true;
        m_onSignal(first);
    }
}

void CTermSignals::IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void CTermSignals::CloseProgram(CZelmarApp& app) {
    CloseWhenOutermost(&app, kWaitRounds);
}

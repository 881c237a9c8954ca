#pragma once

class QEventLoop;

namespace plat {

// A modal loop: a nested Qt event loop that runs until End. Everything keeps being delivered
// meanwhile, the program's own message queue included (its wake-ups are Qt events), so worker
// threads' notices and messages posted to any window are dispatched while a dialog is open.
//
// End before Run makes Run return at once. The object must outlive its run. Loops nest: an outer
// loop ended while an inner one runs returns once the inner one has returned. User-interface thread
// only.
class ModalLoop {
public:
    ModalLoop() = default;
    ~ModalLoop() = default;
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Runs until End and gives End's value; the loop is then ready for another run.
    int Run();
    // Ends the loop with a result (the first End of a run counts).
    void End(int result);

    bool IsRunning() const { return m_loop != nullptr; }
    bool HasEnded() const { return m_ended; }

    // Modal loops running now, nested ones included.
    static int Depth();

private:
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
    int m_result = -1;
};

} // namespace plat

#pragma once

#include <QObject>
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;
class CZelmarApp;

// The signals by which the system asks the program to end: SIGTERM (a shutdown, kill) and
// SIGHUP (the desktop session ends). Their default action ends the process at once, with the
// settings unsaved and an open log unclosed. Here the handler only writes the signal's number
// into a pipe (the one thing a handler may safely do); the user-interface thread reads it and
// runs what it was given, once: the program then ends as the frame's close ends it.
//
// One object at a time; it puts back the dispositions it found when it goes.
class CTermSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the user-interface thread with the first signal's number.
    explicit CTermSignals(std::function<void(int)> onSignal);
    ~CTermSignals() override;
    CTermSignals(const CTermSignals&) = delete;
    CTermSignals& operator=(const CTermSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then end the process
    // as before).
    bool Ok() const { return m_ok; }

    // For the start of the program: a write beyond the file size limit (ulimit -f) raises
    // SIGXFSZ, whose default action ends the process in the middle of a save, leaving its
    // temporary file. Ignored, the write fails with EFBIG, which every writer handles.
    static void IgnoreFileSizeSignal();

    // The frame's close without the exit question, for onSignal: modal dialogs (the question
    // among them) are closed first, since the frame must not go from under them.
    static void CloseProgram(CZelmarApp& app);

private:
    void ReadPipe();

    std::function<void(int)> m_onSignal;
    int m_read = -1;
    int m_write = -1;
    bool m_ok = false;
    bool m_fired = false;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldHup {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

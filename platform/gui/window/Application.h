#pragma once

#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace plat {

// The Qt application object of the program (and of GUI tests). Construction first applies the
// virtual-screen options of the command line to plat::Screen:
//   --screen=WxH   virtual screen size in pixels (default 240x320)
//   --bpp=16|32    display pixel format (default 32)
//   --dpi=N        vertical logical resolution (default: follows the screen size)
// (a bad value is refused with a line on stderr saying what is allowed, and the screen keeps
// what it had), then creates the QApplication, unless one exists already (a test program makes its
// own), and lets the message queue deliver (also what was posted before it existed).
class Application {
public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the event loop until the program quits; returns its exit code.
    int Run();

    // The arguments that looked like our options but had a bad value ("--screen=abc"); the
    // screen keeps its defaults for those.
    const std::vector<std::string>& BadOptions() const { return m_badOptions; }
    // For each of them, why it was refused: "--screen=9000x9000: the virtual screen is WxH
    // pixels, at most 4096x4096".
    const std::vector<std::string>& BadOptionMessages() const { return m_badOptionMessages; }

    // Applies the options above from an argument list (argv[0] is skipped); returns the bad ones
    // and, when `messages` is given, appends the reason for each to it.
    static std::vector<std::string> ApplyCommandLine(int argc, const char* const* argv,
                                                     std::vector<std::string>* messages = nullptr);

private:
    std::unique_ptr<QApplication> m_ownApp;
    std::vector<std::string> m_badOptions;
    std::vector<std::string> m_badOptionMessages;
};

} // namespace plat

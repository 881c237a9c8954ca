#include "platform/gui/window/Application.h"

#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"

#include <QApplication>
#include <cstdio>
#include <string_view>
#include <utility>

namespace plat {

std::vector<std::string> Application::ApplyCommandLine(int argc, const char* const* argv,
                                                       std::vector<std::string>* messages) {
    std::vector<std::string> bad;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] == nullptr) {
            continue;
        }
        const std::string_view arg(argv[i]);
        const bool ours =
            arg.starts_with("--screen=") || arg.starts_with("--bpp=") || arg.starts_with("--dpi=");
        std::string problem;
        if (ours && !Screen::ApplyOption(arg, &problem)) {
            bad.emplace_back(arg);
            if (messages != nullptr) {
                messages->push_back(std::move(problem));
            }
        }
    }
    return bad;
}

Application::Application(int& argc, char** argv) {
    m_badOptions = ApplyCommandLine(argc, argv, &m_badOptionMessages);
    // Before Qt starts: there is no window yet to say it in.
    for (const std::string& message : m_badOptionMessages) {
        std::fprintf(stderr, "mZelmar: %s\n", message.c_str());
    }
    if (QCoreApplication::instance() == nullptr) {
        m_ownApp = std::make_unique<QApplication>(argc, argv);
    }
    MessageQueue::Instance().Attach();
}

Application::~Application() = default;

int Application::Run() {
    return QCoreApplication::exec();
}

} // namespace plat

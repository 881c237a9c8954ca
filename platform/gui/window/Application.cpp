#include "platform/gui/window/Application.h"

#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"

#include <QApplication>
#include <string_view>

namespace plat {

std::vector<std::string> Application::ApplyCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> bad;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] == nullptr) {
            continue;
        }
        const std::string_view arg(argv[i]);
        const bool ours =
            arg.starts_with("--screen=") || arg.starts_with("--bpp=") || arg.starts_with("--dpi=");
        if (ours && !Screen::ApplyOption(arg)) {
            bad.emplace_back(arg);
        }
    }
    return bad;
}

Application::Application(int& argc, char** argv) {
    m_badOptions = ApplyCommandLine(argc, argv);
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

#include "platform/gui/window/ModalLoop.h"

#include <QEventLoop>

namespace plat {

namespace {
int g_depth = 0;
} // namespace

int ModalLoop::Run() {
    if (!m_ended) {
        QEventLoop loop;
        m_loop = &loop;
        ++g_depth;
        loop.exec(QEventLoop::DialogExec);
        --g_depth;
        m_loop = nullptr;
    }
    const int result = m_result;
    m_ended = false;
    m_result = -1;
    return result;
}

void ModalLoop::End(int result) {
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_result = result;
    if (m_loop != nullptr) {
        m_loop->exit(0);
    }
}

int ModalLoop::Depth() {
    return g_depth;
}

} // namespace plat

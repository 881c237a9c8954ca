#include "platform/gui/services/ScriptedMessageBox.h"

namespace plat {

int ScriptedMessageBoxService::Show(const std::wstring& text, const std::wstring& caption,
                                    unsigned type) {
    int answer = DefaultMessageBoxAnswer(type);
    if (const auto standing = m_standing.find(text); standing != m_standing.end()) {
        answer = standing->second;
    }
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m_shown.push_back(Shown{text, caption, type, answer});
    return answer;
}

} // namespace plat

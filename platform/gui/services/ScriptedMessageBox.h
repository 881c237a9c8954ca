#pragma once

#include "platform/gui/services/MessageBoxService.h"

#include <deque>
#include <string>
#include <vector>

namespace plat {

// The message boxes of a test: answers queued beforehand, every box recorded, nothing shown.
// A box without a queued answer gets its default button's answer.
class ScriptedMessageBoxService : public MessageBoxService {
public:
    struct Shown {
        std::wstring text;
        std::wstring caption;
        unsigned type = 0;
        int answer = 0;
    };

    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    const std::vector<Shown>& ShownBoxes() const { return m_shown; }
    std::size_t PendingAnswers() const { return m_answers.size(); }
    void Clear() {
        m_answers.clear();
        m_shown.clear();
    }

    int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override;

private:
    std::deque<int> m_answers;
    std::vector<Shown> m_shown;
};

} // namespace plat

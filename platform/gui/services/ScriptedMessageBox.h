#pragma once

#include "platform/gui/services/MessageBoxService.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace plat {

// The message boxes of a test: answers queued beforehand, every box recorded, nothing shown.
// A box without a queued answer gets the standing answer for its text, if one was given, else
// its default button's answer.
class ScriptedMessageBoxService : public MessageBoxService {
public:
    struct Shown {
        std::wstring text;
        std::wstring caption;
        unsigned type = 0;
        int answer = 0;
    };

    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // The answer to every box with exactly this text that finds no queued answer (a question
    // the program may ask at any moment, such as one after a time-out).
    void AnswerText(std::wstring text, int answer) { m_standing[std::move(text)] = answer; }
    const std::vector<Shown>& ShownBoxes() const { return m_shown; }
    std::size_t PendingAnswers() const { return m_answers.size(); }
    // The queued answers and the record go; the standing answers stay.
    void Clear() {
        m_answers.clear();
        m_shown.clear();
    }

    int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override;

private:
    std::deque<int> m_answers;
    std::map<std::wstring, int> m_standing;
    std::vector<Shown> m_shown;
};

} // namespace plat

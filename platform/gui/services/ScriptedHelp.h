#pragma once

#include "platform/gui/services/HelpService.h"

#include <string>
#include <vector>

namespace plat {

// The help of a test: records every topic asked for and answers with a set result.
class ScriptedHelpService : public HelpService {
public:
    explicit ScriptedHelpService(bool result = true) : m_result(result) {}
    void SetResult(bool result) { m_result = result; }
    const std::vector<std::wstring>& Topics() const { return m_topics; }

    bool Show(const std::wstring& topic) override {
        m_topics.push_back(topic);
        return m_result;
    }

private:
    bool m_result;
    std::vector<std::wstring> m_topics;
};

} // namespace plat

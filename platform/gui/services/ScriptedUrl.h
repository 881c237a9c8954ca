#pragma once

#include "platform/gui/services/UrlService.h"

#include <string>
#include <vector>

namespace plat {

// The URL handler of a test: records every address it is asked to open and answers with a
// set result.
class ScriptedUrlService : public UrlService {
public:
    explicit ScriptedUrlService(bool result = true) : m_result(result) {}
    void SetResult(bool result) { m_result = result; }
    const std::vector<std::wstring>& Opened() const { return m_opened; }

    bool Open(const std::wstring& address) override {
        m_opened.push_back(address);
        return m_result;
    }

private:
    bool m_result;
    std::vector<std::wstring> m_opened;
};

} // namespace plat

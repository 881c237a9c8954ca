#pragma once

#include "core/base/Installed.h"
#include "navdata/NavTestSupport.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpMessages.h"
#include "platform/os/Clock.h"
#include "support/SteppingClock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace navtest {

// The user as a test plays it, installed for the life of the object: every message and
// question is recorded, and the questions are answered from a list (No when it runs out).
class ScriptedUser : public WpMessages {
public:
    ScriptedUser() : m_install(*this) {}

    void ShowError(std::wstring_view text) override { errors.emplace_back(text); }
    bool AskYesNo(std::wstring_view text) override { return Ask(text) == kYes; }
    int AskYesNoAll(std::wstring_view text) override { return Ask(text); }

    std::vector<std::wstring> errors;
    std::vector<std::wstring> questions;
    std::deque<int> answers;

private:
    int Ask(std::wstring_view text) {
        questions.emplace_back(text);
        if (answers.empty()) {
            return kNo;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    ScopedInstall<WpMessages> m_install;
};

// A waypoint appended to the container: name, position (degrees), elevation and style.
inline CWp* AddWaypoint(CWpContainer& container, const std::wstring& name, double latDeg,
                        double lonDeg, double elev = 400.0, std::int32_t style = kWpStyleWaypoint) {
    CWp* wp = container.AddNew();
    if (wp != nullptr) {
        wp->name.Assign(name);
        wp->lat = Deg(latDeg);
        wp->lon = Deg(lonDeg);
        wp->elev = elev;
        wp->style = style;
    }
    return wp;
}

} // namespace navtest

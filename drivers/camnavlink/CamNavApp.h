#pragma once

#include "drivers/camnavlink/GpsNavSession.h"
#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverInterface.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camnav {

// CamNavLink's application object: the driver frame with the GPS-NAV session. Every export of
// the plug-in is one member here; the exports only move texts across the interface.
//
// The status stays 0 once a connection succeeded (the recorder has no idle link to watch).
// Questions to the user (the erase question of a declaration that changes the recorder's
// configuration) go through the host's question callback; without one the answer is No.
class CCamNavApp final : public drv::CDriverApp {
public:
    CCamNavApp(); // on the platform's serial ports
    explicit CCamNavApp(std::unique_ptr<drv::CDriverPort> port);
    ~CCamNavApp() override;

    static int GetCaps(int id);
    static std::string StringCaps();

    void SetQuestion(drv::QuestionCallback question) { m_question = question; }

    void CloseDevice() override;
    // Passes value and code on as they are and hands the host's answer back.
    int ReportProgress(int value, int code) override;

    int Info(std::string& text);
    int FlightList(std::string& text);
    // request: the key=value text of DevReadFlight (flid from 1, file). The result text is
    // empty.
    int ReadFlight(std::string_view request, std::string& text);
    // On failure the text holds what was read so far (the interface hands it over anyway).
    int ReadWaypoints(std::string& text);
    int WriteWaypoints(std::string_view text);
    int ReadDeclaration(std::string& text);
    int WriteDeclaration(std::string_view text);

    CGpsNavSession& Session() { return m_session; }

    // The erase question's text for n logs.
    static std::string EraseQuestion(int logs);

protected:
    int Connect(const std::wstring& port, int baud, int timeoutMs) override;
    bool SearchCancelled(int attemptResult) const override;

private:
    bool Ask(const std::string& text) const;
    // The log `flid` and everything that goes with it into one image, laid out by `layout`.
    int DownloadImage(int flid, std::vector<std::uint8_t>& image, CGpsNavImageLayout& layout,
                      std::string& serialText);
    // The IGC file under its made name and the image as ".cai" beside it; 0, kFileCreate or
    // kFileWrite, and nothing under the IGC file's name after a failure.
    static int SaveFlight(const std::filesystem::path& requested, const CCamDateTime& start,
                          const std::string& serialText, const std::string& igc,
                          std::span<const std::uint8_t> image);
    int UploadWaypoints(std::string_view text);

    CGpsNavSession m_session;
    drv::QuestionCallback m_question = nullptr;
};

} // namespace camnav

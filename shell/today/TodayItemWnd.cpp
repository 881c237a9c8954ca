/*
 * Paints the item's text beside the icon and starts the main program when a tap is released.
 * Painting relies on the base class having checked the host, and on the preceding erase to tell
 * whether the text stands on the home screen's picture, which decides both font face and left
 * edge. The launcher keeps the started processes, and destruction collects those that have ended.
 */
#include "shell/today/TodayItemWnd.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTextLeftOverWatermark = 28;
constexpr int kTextLeft = 30;

} // namespace

CTodayItemWnd::CTodayItemWnd()
    : CSimpleWnd(kClassName, kWindowName), m_defaultFolder(ProgramLauncher::LibraryFolder()) {}

void CTodayItemWnd::PaintContent(const ZelTodayRect& client) {
    PaintTodayItem(client);
}

void CTodayItemWnd::PaintTodayItem(const ZelTodayRect& client) {
    const ZelTodayHost* host = Host();
    if (host->measureText == nullptr || host->drawText == nullptr) {
        return;
    }
    const auto length = static_cast<int32_t>(std::strlen(kText));
    // Over the home screen's picture the item's own font; on a plain fill the host's default.
    TodayFont font = CurrentFont();
    if (!BackgroundDrawn()) {
        font.face.clear();
    }
    int32_t width = 0;
    int32_t height = 0;
    host->measureText(host->context, kText, length, font.face.c_str(), font.height, font.weight,
                      &width, &height);
    // The sizes start at 0 and negative answers are raised to 0, so the rectangle below never has
    // its edges reversed.
    width = std::max(0, width);
    height = std::max(0, height);
    const int left =
        client.left + Scale().X(BackgroundDrawn() ? kTextLeftOverWatermark : kTextLeft);
    const int top = client.top + std::max(0, (client.bottom - client.top - height) / 2);
    const ZelTodayRect rect{left, top, left + width, top + height};
    host->drawText(host->context, kText, length, font.face.c_str(), font.height, font.weight,
                   TextColour(), &rect);
}

void CTodayItemWnd::OnTapUp(int /*x*/, int /*y*/) {
    LaunchMainProgram();
}

bool CTodayItemWnd::LaunchMainProgram() {
    // The values are read again at each tap, so a changed program path takes effect without
    // reloading the library.
    const auto program = ProgramLauncher::Resolve(ProgramLauncher::ReadValues(), m_defaultFolder);
    return program && m_launcher.Start(*program);
}

void CTodayItemWnd::OnDestroy() {
    m_launcher.ReapEnded();
    // The base call clears the created flag, which cuts off the host's callbacks.
    CSimpleWnd::OnDestroy();
}

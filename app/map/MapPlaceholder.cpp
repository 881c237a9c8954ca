#include "app/map/MapPlaceholder.h"

#include "app/ProgramMessages.h"
#include "app/SplashWnd.h"
#include "platform/gui/draw/DC.h"

plat::LResult CMapPlaceholder::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                         plat::LParam lParam) {
    if (msg == plat::WM_PAINT) {
        if (plat::DC* dc = PaintDC(wParam)) {
            ScreenRect r = GetClientRect();
            dc->FillRect(r, kBackground);
            dc->SetTextColor(kCaptionColor);
            dc->SetBkMode(plat::BkMode::Transparent);
            dc->DrawText(L"mZelmar", r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        }
        return 0;
    }
    if (msg == msg::kNotice && wParam == 0) {
        // The program is ready (or its navigation data was reloaded): with nothing to connect
        // to, the start-up window has said all it had to.
        CloseAppSplash();
        return 0;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}

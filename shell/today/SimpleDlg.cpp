/*
 * Answers the options dialog's messages: initialisation keeps the dialog handle and builds the
 * header look, OK and Cancel return their end codes, and destruction drops the handle. The header
 * look is computed from the scale held at initialisation, so SetScale has to come first.
 */
#include "shell/today/SimpleDlg.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kHeaderPoints = 17; // half points
constexpr int kHeaderHeight = 23;
constexpr uint32_t kIdOk = 1;
constexpr uint32_t kIdCancel = 2;

} // namespace

CSimpleDlg::CSimpleDlg(std::string title, bool fullScreen)
    : m_title(std::move(title)), m_fullScreen(fullScreen) {}

intptr_t CSimpleDlg::OnMessage(void* dialog, uint32_t msg, uintptr_t wParam, intptr_t /*lParam*/) {
    switch (msg) {
    case ZEL_TODAY_WM_INITDIALOG:
        m_dialog = dialog;
        OnInitDialog();
        return 1;
    case ZEL_TODAY_WM_DESTROY:
        OnDestroy();
        return 0;
    case ZEL_TODAY_WM_COMMAND:
        switch (static_cast<uint32_t>(wParam & 0xFFFF)) {
        case kIdOk:
            return OnOk();
        case kIdCancel:
            return OnCancel();
        default:
            return 0;
        }
    default:
        return 0;
    }
}

void CSimpleDlg::CreateHeaderFont() {
    // At 96 pixels per inch, 96 * 17 / 72 gives 22 half pixels, so the font is 11 pixels high.
    const int logicalHeight = -(m_scale.PixelsPerInch() * kHeaderPoints / 72) / 2;
    m_headerFont = TodayFont{"Tahoma", std::max(1, std::abs(logicalHeight)), 600};
    m_headerHeight = m_scale.Y(kHeaderHeight);
}

#include "ui/info/InfoStrip.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/Clock.h"

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::Edit, CInfoStrip::kEditId, 0, nullptr, plat::DlgRect(4, 4, 152, 12),
     plat::kCtlMultiLine | plat::kCtlReadOnly | plat::kCtlHidden},
};

constexpr plat::DialogTemplate kTemplate{
    CInfoStrip::kTemplateId,  0,        nullptr, CInfoStrip::kWidthUnits,
    CInfoStrip::kHeightUnits, kControls};

// The program's one strip and the map window it sits over.
std::unique_ptr<CInfoStrip> g_strip;
plat::WindowHandle g_map = plat::kNoWindow;

constexpr unsigned kTextFormat = plat::DT_WORDBREAK | plat::DT_CENTER | plat::DT_NOPREFIX;

plat::Window* MapWindow() {
    return plat::Window::FromHandle(g_map);
}

std::uint32_t SettingTimeout() {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    if (settings == nullptr || settings->system.defaultInfoTimeout < 1) {
        return CInfoStrip::kDefaultTimeoutMs;
    }
    return static_cast<std::uint32_t>(settings->system.defaultInfoTimeout);
}

// A font size scaled by a percentage, rounded half away from zero, keeping its sign (which
// tells a character height from a cell height); never 0, which would mean the default size.
int ScaleHeight(int height, int percent) {
    const long long magnitude = height < 0 ? -static_cast<long long>(height) : height;
    long long scaled = (magnitude * percent + 50) / 100;
    if (scaled < 1) {
        scaled = 1;
    }
    const int value = static_cast<int>(std::min<long long>(scaled, 2000));
    return height < 0 ? -value : value;
}

} // namespace

// ---- the program's strip ----------------------------------------------------------------------

void CreateInfoStrip() {
    g_strip = std::make_unique<CInfoStrip>();
}

void DestroyInfoStrip() {
    g_strip.reset();
}

void ShowInfo(int id, plat::Window* owner, const std::wstring& title, const std::wstring& text,
              int percent, int timeoutMs) {
    if (g_strip) {
        g_strip->ShowMessage(id, owner, title, text, percent, timeoutMs, MapWindow());
    }
}

void HideInfo() {
    if (g_strip) {
        g_strip->HideMessage(MapWindow());
    }
}

void CheckInfoTimeout() {
    if (g_strip) {
        g_strip->CheckTimeout();
    }
}

int GetShownInfoId() {
    return g_strip ? g_strip->ShownId() : 0;
}

void SetInfoMapWindow(plat::Window* map) {
    g_map = map != nullptr ? map->Handle() : plat::kNoWindow;
}

CInfoStrip* GetInfoStrip() {
    return g_strip.get();
}

// ---- CInfoStrip -------------------------------------------------------------------------------

int CInfoStrip::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CInfoStrip::CInfoStrip() : plat::Dialog(RegisterTemplate(), nullptr) {}

CInfoStrip::~CInfoStrip() {
    Destroy();
}

bool CInfoStrip::MakeWindow(plat::Window* owner) {
    Destroy();
    if (owner == nullptr || !owner->IsCreated()) {
        return false;
    }
    const ScreenRect rect{0, 0, plat::DialogUnitsToPixelsX(kWidthUnits),
                          plat::DialogUnitsToPixelsY(kHeightUnits)};
    if (!CreateChild(owner, rect)) {
        return false;
    }
    ++m_windowsMade;
    Show(false);
    // Keys stay with the map window when the strip is tapped.
    Widget()->setFocusPolicy(Qt::NoFocus);
    return true;
}

void CInfoStrip::ShowMessage(int id, plat::Window* owner, const std::wstring& title,
                             const std::wstring& text, int percent, int timeoutMs,
                             plat::Window* map) {
    // 1. A message of another kind (or for another owner) gets a window of its own.
    if (!IsCreated() || id != m_messageId || Parent() != owner) {
        if (!MakeWindow(owner)) {
            return;
        }
    }
    // 2.
    m_messageId = id;
    SetWindowText(title);
    m_timeout = timeoutMs < 1 ? SettingTimeout() : static_cast<std::uint32_t>(timeoutMs);
    // 3. The size is chosen as the strip comes up; a message that only changes keeps it.
    const bool wasVisible = IsVisible();
    if (!wasVisible && m_fontDesc) {
        plat::FontDesc scaled = *m_fontDesc;
        scaled.height = ScaleHeight(scaled.height, percent);
        m_scaledFont.emplace(scaled);
    }
    // 4. The strip paints the text; the edit control only carries it.
    m_text = text;
    m_flags = 1;
    m_shownTick = plat::TickCount();
    ShowItem(kEditId, false);
    if (QWidget* edit = GetDlgItem(kEditId); edit != nullptr && m_scaledFont) {
        edit->setFont(m_scaledFont->QtFont());
    }
    SetItemText(kEditId, text);
    // 5.
    const bool resized = FitHeight(owner);
    if (wasVisible) {
        if (resized) {
            CenterWindow(owner, owner != nullptr && owner == map);
        }
        Invalidate();
        return;
    }
    CenterWindow(owner, owner != nullptr && owner == map);
    Widget()->raise();
    Show(true);
}

bool CInfoStrip::FitHeight(const plat::Window* owner) {
    const int templateHeight = plat::DialogUnitsToPixelsY(kHeightUnits);
    const ScreenRect window = GetWindowRect();
    // The text as the paint will lay it out, measured on a scratch picture.
    QImage scratch(1, 1, QImage::Format_RGB32);
    plat::DC dc(scratch);
    if (m_scaledFont) {
        dc.SelectFont(*m_scaledFont);
    }
    ScreenRect measured{0, 0, window.Width() - 2 * kTextInset, 0};
    dc.DrawText(m_text, measured, kTextFormat | plat::DT_CALCRECT);
    int height = std::max(templateHeight, measured.Height() + 2 * kTextInset);
    if (owner != nullptr && owner->IsCreated()) {
        height = std::min(height, std::max(templateHeight, owner->GetClientRect().Height()));
    }
    if (height == window.Height()) {
        return false;
    }
    ResizeWindow(window.Width(), height);
    return true;
}

void CInfoStrip::HideMessage(plat::Window* map) {
    if (IsCreated() && IsVisible()) {
        Show(false);
    }
    if (map != nullptr && map->IsCreated()) {
        map->SetFocus();
    }
}

void CInfoStrip::CheckTimeout() {
    if (IsCreated() && IsVisible() && MsSince(m_shownTick) >= m_timeout) {
        HideMessage(plat::Window::FromHandle(g_map));
    }
}

int CInfoStrip::ShownId() const {
    return IsCreated() && IsVisible() ? m_messageId : 0;
}

bool CInfoStrip::OnInitDialog() {
    if (const QWidget* edit = GetDlgItem(kEditId)) {
        const QFont& font = edit->font();
        plat::FontDesc desc;
        desc.face = font.family().toStdWString();
        desc.height = font.pixelSize() > 0 ? -font.pixelSize() : 0;
        desc.weight = font.weight();
        desc.italic = font.italic();
        m_fontDesc = desc;
    }
    return false; // the focus stays where it is
}

plat::LResult CInfoStrip::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_ERASEBKGND:
        if ((m_flags & 1) != 0) {
            return 1; // the paint covers it all
        }
        break;
    case plat::WM_PAINT:
        if ((m_flags & 1) != 0) {
            if (plat::DC* dc = PaintDC(wParam)) {
                Paint(*dc);
            }
            return 0;
        }
        break;
    case plat::WM_LBUTTONDOWN:
        // A tap keeps the message up for another full time-out.
        m_shownTick = plat::TickCount();
        break;
    default:
        break;
    }
    return plat::Dialog::OnMessage(msg, wParam, lParam);
}

void CInfoStrip::Paint(plat::DC& dc) {
    const ScreenRect client = GetClientRect();
    dc.FillRect(client, kBackground);
    ScreenRect area{client.left + kTextInset, client.top + kTextInset, client.right - kTextInset,
                    client.bottom - kTextInset};
    if (m_scaledFont) {
        dc.SelectFont(*m_scaledFont);
    }
    dc.SetTextColor(kTextColor);
    dc.SetBkMode(plat::BkMode::Transparent);
    ScreenRect measured = area;
    dc.DrawText(m_text, measured, kTextFormat | plat::DT_CALCRECT);
    // The block in the middle, or from the top when it (nearly) fills the strip.
    const int spare = area.Height() - measured.Height();
    ScreenRect place = area;
    if (spare >= 2) {
        place.top = area.top + spare / 2;
        place.bottom = place.top + measured.Height();
    }
    dc.DrawText(m_text, place, kTextFormat);
}

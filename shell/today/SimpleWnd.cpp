/*
 * Routes the host's messages to overridable steps and paints the item's background and icon.
 * Create has to succeed before anything is painted, because Host() is null until then and again
 * after WM_DESTROY. Create also sets the dirty flag, and the first height query that succeeds
 * clears it, so the height is reported once per creation. Erasing records whether the home
 * screen's picture was drawn, and later painting can read that, so the erase message belongs
 * before the paint message.
 */
#include "shell/today/SimpleWnd.h"

#include "shell/today/TodayIcon.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The item's rows are one line of the screen's text: 8 points.
constexpr int kTextPoints = 16; // half points
constexpr int kItemHeight = 20;
constexpr int kIconSize = 16;
constexpr int kIconLeft = 2;
// What a drawing surface fills with when none is chosen.
constexpr uint32_t kDefaultBrush = 0xFFFFFF;

const ZelTodayRect* RectOf(intptr_t lParam) {
    return reinterpret_cast<const ZelTodayRect*>(lParam);
}

int PointX(intptr_t lParam) {
    // The 16-bit cast restores the sign: 0xFFFF becomes -1, so a position left of the item stays
    // negative.
    return static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
}

int PointY(intptr_t lParam) {
    return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}

} // namespace

CSimpleWnd::CSimpleWnd(std::string className, std::string windowName)
    : m_className(std::move(className)), m_windowName(std::move(windowName)) {}

void CSimpleWnd::LoadIcon(const TodayScale& scale) {
    // A short side of 480 pixels gives an icon of 32. One of 7 pixels scales 16 down to 0, which
    // Render refuses, so the unscaled size is used instead.
    m_iconSize = scale.X(kIconSize);
    m_icon = TodayIcon::Render(m_iconSize);
    if (m_icon.empty()) {
        m_iconSize = kIconSize;
        m_icon = TodayIcon::Render(m_iconSize);
    }
}

bool CSimpleWnd::Create(const ZelTodayHost& host, const TodayScale& scale) {
    m_host = host;
    // The height follows the screen of this host; another host may have another screen.
    if (scale.Width() != m_scale.Width() || scale.Height() != m_scale.Height()) {
        m_itemHeight = 0;
    }
    m_scale = scale;
    // Set before OnCreate so that an override can already reach the host through Host(); a result
    // of -1 takes it back.
    m_created = true;
    if (OnCreate() == -1) {
        m_created = false;
        return false;
    }
    m_dirty = true;
    InitLook();
    return true;
}

intptr_t CSimpleWnd::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case ZEL_TODAY_WM_DESTROY:
        OnDestroy();
        return DefaultProc(msg, wParam, lParam);
    case ZEL_TODAY_WM_PAINT:
        // This check is what lets DrawIcon, PaintContent and EraseBackground use Host() without
        // testing it for null. The icon is drawn first, so content that overlaps it ends up on
        // top.
        if (RectOf(lParam) != nullptr && Host() != nullptr) {
            DrawIcon(*RectOf(lParam));
            PaintContent(*RectOf(lParam));
        }
        return 0;
    case ZEL_TODAY_WM_ERASEBKGND:
        if (RectOf(lParam) != nullptr && Host() != nullptr) {
            EraseBackground(*RectOf(lParam));
        }
        return 1;
    case ZEL_TODAY_WM_SETTINGCHANGE:
        OnSettingChange();
        return 0;
    case ZEL_TODAY_WM_LBUTTONDOWN:
        OnTapDown(PointX(lParam), PointY(lParam));
        return DefaultProc(msg, wParam, lParam);
    case ZEL_TODAY_WM_LBUTTONUP:
        OnTapUp(PointX(lParam), PointY(lParam));
        return 0;
    case ZEL_TODAY_WM_CLEARCACHE:
        return OnClearCache();
    case ZEL_TODAY_WM_QUERYREFRESHCACHE:
        return OnQueryRefresh(reinterpret_cast<ZelTodayItemDesc*>(lParam));
    default:
        return DefaultProc(msg, wParam, lParam);
    }
}

intptr_t CSimpleWnd::OnQueryRefresh(ZelTodayItemDesc* desc) {
    // A null or too small description leaves the dirty flag set, so a later valid query still gets
    // the height.
    if (!m_dirty || desc == nullptr || desc->structSize < sizeof(ZelTodayItemDesc)) {
        return 0;
    }
    if (m_itemHeight == 0) {
        // The height scales with the short side, so 480 x 640 and 640 x 480 both give 40 pixels.
        m_itemHeight = m_scale.X(kItemHeight);
    }
    desc->height = m_itemHeight;
    m_dirty = false;
    return 1;
}

void CSimpleWnd::OnDestroy() {
    m_created = false;
}

void CSimpleWnd::InitLook() {
    const ZelTodayHost* host = Host();
    m_textColour = host != nullptr && host->getColour != nullptr
                       ? host->getColour(host->context, ZEL_TODAY_COLOR_TEXT)
                       : 0;
    // The logical height of an 8-point font, a negative number meaning character height.
    const int logicalHeight = -(m_scale.PixelsPerInch() * kTextPoints / 72) / 2;
    // At 96 pixels per inch the logical height is -(21) / 2 = -10, stored as 10; the lower bound
    // of 1 covers very low resolutions, where the division yields 0.
    m_normalFont = TodayFont{"Tahoma", std::max(1, std::abs(logicalHeight)), 400};
    m_boldFont = m_normalFont;
    m_boldFont.weight = 700;
    m_currentFont = m_normalFont;
}

intptr_t CSimpleWnd::EraseBackground(const ZelTodayRect& client) {
    const ZelTodayHost* host = Host();
    m_backgroundDrawn = true;
    if (host->drawWatermark != nullptr) {
        const int32_t drawn = host->drawWatermark(host->context, &client);
        if (drawn != 0) {
            return drawn;
        }
    }
    // Reached when the host has no watermark callback or drew nothing: the flag then tells later
    // painting that it stands on a plain fill.
    m_backgroundDrawn = false;
    if (host->fillRect != nullptr) {
        host->fillRect(host->context, &client, kDefaultBrush);
    }
    return 1;
}

void CSimpleWnd::DrawIcon(const ZelTodayRect& client) {
    const ZelTodayHost* host = Host();
    if (m_icon.empty() || host->drawImage == nullptr) {
        return;
    }
    const int height = client.bottom - client.top;
    // Centres the icon: a strip of 40 pixels and an icon of 32 leave 4 above it. In a strip lower
    // than the icon it starts at the top edge instead of above it.
    const int top = client.top + std::max(0, (height - m_iconSize) / 2);
    host->drawImage(host->context, client.left + m_scale.X(kIconLeft), top, m_icon.data(),
                    m_iconSize, m_iconSize);
}

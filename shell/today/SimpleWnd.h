#pragma once

#include "shell/today/TodayItemAbi.h"
#include "shell/today/TodayScale.h"

#include <cstdint>
#include <string>
#include <vector>

// A font as the host is asked to draw with it.
struct TodayFont {
    std::string face; // empty: the host's own default font
    int height = 0;   // character height in pixels
    int weight = 400;
};

// The window object of an item: turns the home screen's messages into virtual operations and
// draws only through the host's table.
class CSimpleWnd {
public:
    CSimpleWnd(std::string className, std::string windowName);
    virtual ~CSimpleWnd() = default;
    CSimpleWnd(const CSimpleWnd&) = delete;
    CSimpleWnd& operator=(const CSimpleWnd&) = delete;

    // Takes the host's table (copied; its context must stay valid until WM_DESTROY) and
    // creates the window: dirty, so the next height query answers. False when OnCreate fails.
    bool Create(const ZelTodayHost& host, const TodayScale& scale);
    bool Created() const { return m_created; }

    virtual intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

    const std::string& ClassName() const { return m_className; }
    const std::string& WindowName() const { return m_windowName; }
    int ItemHeight() const { return m_itemHeight; }
    bool Dirty() const { return m_dirty; }
    int IconSize() const { return m_iconSize; }
    uint32_t TextColour() const { return m_textColour; }
    const TodayFont& NormalFont() const { return m_normalFont; }
    const TodayFont& BoldFont() const { return m_boldFont; }

    // The icon, loaded once for the screen (16 x 16 when the scaled size cannot be made).
    void LoadIcon(const TodayScale& scale);

protected:
    virtual void DrawIcon(const ZelTodayRect& client);
    virtual void InitLook();
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy();
    virtual void PaintContent(const ZelTodayRect& /*client*/) {}
    virtual intptr_t EraseBackground(const ZelTodayRect& client);
    virtual intptr_t OnQueryRefresh(ZelTodayItemDesc* desc);
    virtual intptr_t OnClearCache() { return 0; }
    virtual void OnTapUp(int /*x*/, int /*y*/) {}
    virtual void OnTapDown(int /*x*/, int /*y*/) {}
    virtual void OnSettingChange() {}
    virtual intptr_t OnNotify(intptr_t /*lParam*/) { return 0; }
    virtual intptr_t DefaultProc(uint32_t /*msg*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) {
        return 0;
    }

    // The host's table while created, else null: no callback reaches a host that let go.
    const ZelTodayHost* Host() const { return m_created ? &m_host : nullptr; }
    const TodayScale& Scale() const { return m_scale; }
    bool BackgroundDrawn() const { return m_backgroundDrawn; }
    const TodayFont& CurrentFont() const { return m_currentFont; }

private:
    std::string m_className;
    std::string m_windowName;
    ZelTodayHost m_host{};
    TodayScale m_scale;
    bool m_created = false;
    bool m_dirty = false;
    int m_itemHeight = 0; // 0: not computed yet
    bool m_backgroundDrawn = false;
    std::vector<uint32_t> m_icon;
    int m_iconSize = 0;
    uint32_t m_textColour = 0;
    TodayFont m_normalFont;
    TodayFont m_boldFont;
    TodayFont m_currentFont;
};

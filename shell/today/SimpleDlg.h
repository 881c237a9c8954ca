#pragma once

#include "shell/today/SimpleWnd.h"
#include "shell/today/TodayScale.h"

#include <cstdint>
#include <string>

// The dialog object of an item's options page. The home screen of this system offers no
// options page (the item registers none), so the object only keeps the page's look and
// answers OK and Cancel; it draws nothing.
class CSimpleDlg {
public:
    CSimpleDlg(std::string title, bool fullScreen);
    virtual ~CSimpleDlg() = default;
    CSimpleDlg(const CSimpleDlg&) = delete;
    CSimpleDlg& operator=(const CSimpleDlg&) = delete;

    void SetScale(const TodayScale& scale) { m_scale = scale; }

    // WM_COMMAND with OK (1) or Cancel (2) answers that id: the dialog ends with it. Anything
    // else answers 0 (not handled).
    virtual intptr_t OnMessage(void* dialog, uint32_t msg, uintptr_t wParam, intptr_t lParam);

    const std::string& Title() const { return m_title; }
    bool FullScreen() const { return m_fullScreen; }
    void* Dialog() const { return m_dialog; }
    const TodayFont& HeaderFont() const { return m_headerFont; }
    int HeaderHeight() const { return m_headerHeight; }

protected:
    virtual void CreateHeaderFont();
    virtual void OnInitDialog() { CreateHeaderFont(); }
    virtual void OnDestroy() { m_dialog = nullptr; }
    virtual intptr_t OnOk() { return 1; }
    virtual intptr_t OnCancel() { return 2; }

private:
    std::string m_title;
    bool m_fullScreen = false;
    void* m_dialog = nullptr;
    TodayScale m_scale;
    TodayFont m_headerFont;
    int m_headerHeight = 0;
};

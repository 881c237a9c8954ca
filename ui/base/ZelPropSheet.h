#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <string>

// The base of the program's two property sheets, the settings sheet (the handheld's flat tabs
// along the bottom, full screen) and the cursor-information sheet (classic tabs on top, laid
// over its parent window). Like every dialog of the program it has a soft-key bar by id (178
// OK/Cancel/Help by default, negative for an empty bar), a Help key (30299) that opens help at
// its help key, the hardware application keys while it is open, and the title shown before it
// back when it closes. The frame counts it as an open modal window (WM_USER+109), but it is
// never the dialog that times out: a pilot working through the settings is not idle.
class CZelPropSheet : public plat::PropertySheet {
public:
    static constexpr int kHelpCommand = 30299;
    static constexpr int kDefaultMenuBar = 178;

    // helpKey: the help topic ("settings"), null or empty for none.
    CZelPropSheet(bool tabsOnTop, std::wstring caption, plat::Window* parent, int startPage,
                  const wchar_t* helpKey);
    ~CZelPropSheet() override;

    void SetMenuBarId(int id) { m_menuBarId = id; }
    int GetMenuBarId() const { return m_menuBarId; }
    // Loads the current menu-bar id into the sheet's bar; nothing while the sheet has none.
    void RecreateMenuBar();
    bool HasMenuBar() const { return m_hasBar; }
    const std::wstring& HelpKey() const { return m_helpKey; }

    int DoModal() override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    // Hands the application keys back to the window that held them before the sheet.
    void GiveBackAppKeys();

    int m_menuBarId = kDefaultMenuBar;
    std::wstring m_helpKey;
    bool m_hasBar = false;
    plat::WindowHandle m_keysBefore = plat::kNoWindow;
};

// The sheets' callback: on kSheetInitialized the tabs go along the bottom, or on top for a
// sheet made with tabs on top; kSheetGetVersion answers the handheld's sheet style
// (kSheetStylePocket), or the classic one for tabs on top; 0 for anything else. It reads the
// choice from the sheet it is called for.
int PropSheetCallback(plat::PropertySheet& sheet, int message);

#pragma once

#include "core/types/Color.h"
#include "core/types/ScreenRect.h"
#include "platform/gui/window/Messages.h"
#include "platform/gui/window/Window.h"
#include "ui/colours/ColourGridWnd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class DataExchange;
class DC;
class Dialog;
} // namespace plat

// The colour button of the settings pages and the colour and navigation-box dialogs: a flat
// sunken button filled with the edited colour, with a drop-down arrow at its right end. A tap
// opens the colour grid (CColourGridWnd) under the button; the choice comes back as the
// messages below, which the picker forwards to its parent dialog (wParam: the colour, lParam:
// the picker's control id), all sent, none posted.
//
// The picker edits one of two colours, chosen by the mode: the text colour (kModeText) or the
// background colour (kModeBackground, the default). The other one is its preview partner: the
// button's caption is drawn in the text colour on the background colour, so a dialog that
// edits a text colour shows it on the background it will be drawn on, and the other way round.
// kAutomatic (0xFF000000) is "automatic": no caption is drawn and the fill is the button face.
//
// Creation on a dialog: construct the object, then SubclassDlgItem(id, dialog) once the
// dialog's window exists (OnInitDialog): the picker takes the place, caption, enabling and tab
// order of the template's control `id` (a Button row). The object must outlive its window.
//
// User-interface thread only.
class CColourPicker : public plat::Window {
public:
    static constexpr Color kAutomatic = CColourGridWnd::kAutomatic;

    // Grid -> picker -> parent dialog.
    static constexpr std::uint32_t kMsgSelChange = CColourGridWnd::kMsgSelChange;
    static constexpr std::uint32_t kMsgDropDown = plat::WM_USER + 1002;
    static constexpr std::uint32_t kMsgCloseUp = plat::WM_USER + 1003;
    static constexpr std::uint32_t kMsgSelEndOk = CColourGridWnd::kMsgSelEndOk;
    static constexpr std::uint32_t kMsgSelEndCancel = CColourGridWnd::kMsgSelEndCancel;

    static constexpr int kModeText = 1;
    static constexpr int kModeBackground = 2;

    // String-table texts of the grid's two boxes.
    static constexpr unsigned kAutomaticTextId = 45548;
    static constexpr unsigned kCancelTextId = 45549;

    CColourPicker();
    ~CColourPicker() override;

    // The picker as a child of `parent` at `rect` (parent's client pixels). The height is set
    // by the arrow's size (SetWindowSize); the position and width are kept.
    bool Create(plat::Window* parent, const ScreenRect& rect, int id,
                std::wstring caption = std::wstring());
    // The picker in the place of the dialog's control `id`, with that control's caption. False
    // for an unknown id.
    bool SubclassDlgItem(int id, plat::Dialog& parent);

    // The edited colour: the text colour in text mode, else the background colour.
    Color GetColour() const;
    // Stores into the edited colour (by the mode) and repaints.
    void SetColour(Color colour);
    // kModeText or kModeBackground; any other value is ignored.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    // The two colours directly (the preview partner of the mode's colour).
    void SetTextColour(Color colour);
    Color GetTextColour() const { return m_textColour; }
    void SetBackgroundColour(Color colour);
    Color GetBackgroundColour() const { return m_backgroundColour; }
    // Take the colour while the user moves through the grid (not only when the choice ends).
    void SetTrackSelection(bool on) { m_trackSelection = on; }
    bool GetTrackSelection() const { return m_trackSelection; }
    // The captions of the grid's automatic box (top) and custom box (bottom); an empty text
    // leaves that box out.
    void SetDefaultText(std::wstring text) { m_defaultText = std::move(text); }
    const std::wstring& GetDefaultText() const { return m_defaultText; }
    void SetCustomText(std::wstring text) { m_customText = std::move(text); }
    const std::wstring& GetCustomText() const { return m_customText; }
    // The caption drawn on the button.
    void SetWindowText(std::wstring text);
    const std::wstring& GetWindowText() const { return m_caption; }
    void Enable(bool enable);
    bool IsEnabled() const;

    // The tap: opens the grid, or, when it is open, closes it as a cancel.
    void Click();
    bool IsPopupOpen() const { return m_popupOpen; }
    // The open grid, null when none.
    CColourGridWnd* GetPopup() const;
    // The drop-down arrow's square in client pixels.
    const ScreenRect& GetArrowRect() const { return m_arrowRect; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    void SetWindowSize();
    void Paint(plat::DC& dc);
    void Repaint();
    void ClosePopup();
    void Forward(std::uint32_t msg, Color colour);

    bool m_popupOpen = false;
    bool m_trackSelection = false;
    Color m_backgroundColour;
    Color m_textColour;
    int m_mode = kModeBackground;
    ScreenRect m_arrowRect{};
    std::wstring m_defaultText;
    std::wstring m_customText;
    std::unique_ptr<CColourGridWnd> m_popup;
    Color m_colourBeforePopup = kAutomatic;
    std::wstring m_caption;
    bool m_pressed = false;
};

// Data exchange with a picker of the dialog that runs it (a child window with that id):
// saving reads GetColour, loading calls SetColour. Nothing when the dialog has no such picker.
void DDX_ColourPicker(plat::DataExchange& dx, int id, Color& colour);

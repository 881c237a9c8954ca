#pragma once

#include "core/types/Color.h"
#include "core/types/ScreenRect.h"
#include "platform/gui/draw/Font.h"
#include "platform/gui/window/Messages.h"
#include "platform/gui/window/Window.h"

#include <cstdint>
#include <span>
#include <string>

// The popup of the colour picker: 40 colours in 8 columns and 5 rows, with an "automatic" box
// above them and a "cancel" box below (each only when its text is not empty).
//
// It is a top-level popup window on the virtual screen: while it is open it has the stylus and
// the keys (a press or release anywhere reaches it, in its own client coordinates), so a
// release outside the grid ends the choice as a cancel. Moving over the cells changes the hot
// index and tells the picker (kMsgSelChange); the end of a choice sends kMsgSelEndOk or
// kMsgSelEndCancel with the chosen colour, after which the popup destroys its window (unless
// it is a child grid).
//
// User-interface thread only.
class CColourGridWnd : public plat::Window {
public:
    static constexpr int kColourCount = 40;
    static constexpr int kColumns = 8;
    static constexpr int kRows = (kColourCount + kColumns - 1) / kColumns;
    // Indices besides the cells 0 .. 39.
    static constexpr int kAutomaticBox = -3;
    static constexpr int kCustomBox = -2;
    static constexpr int kNone = -1;

    // The colour of the automatic box.
    static constexpr Color kAutomatic = 0xFF000000;
    // To the owner (the picker), wParam the colour: the hot colour changed, the choice ended
    // with a colour, the choice was cancelled (wParam: the colour the popup opened with).
    static constexpr std::uint32_t kMsgSelChange = plat::WM_USER + 1001;
    static constexpr std::uint32_t kMsgSelEndOk = plat::WM_USER + 1004;
    static constexpr std::uint32_t kMsgSelEndCancel = plat::WM_USER + 1005;

    struct NamedColour {
        Color colour;
        const wchar_t* name; // kept with the table, shown nowhere
    };
    static std::span<const NamedColour> Colours();

    CColourGridWnd();
    ~CColourGridWnd() override;

    // Opens the popup with its top-left corner at (x, y) on the virtual screen (kept on the
    // screen; above the picker when it would pass the bottom) for the picker's colour. Empty
    // texts leave their boxes out. Takes the stylus and the keys.
    bool Create(int x, int y, Color colour, plat::Window* picker, std::wstring defaultText,
                std::wstring customText);

    int GetHotIndex() const { return m_hotIndex; }
    int GetChosenIndex() const { return m_chosenIndex; }
    Color GetInitialColour() const { return m_initialColour; }
    Color GetCurrentColour() const { return m_currentColour; }
    int GetCellSize() const { return m_cellSize; }
    int GetMargin() const { return m_margin; }
    // A child grid stays when a choice ends (the picker's popup does not).
    void SetChild(bool child) { m_child = child; }

    // In client pixels; the boxes are empty when they are left out.
    ScreenRect GetCellRect(int index) const;
    const ScreenRect& GetDefaultBoxRect() const { return m_defaultBoxRect; }
    const ScreenRect& GetCustomBoxRect() const { return m_customBoxRect; }
    // On the virtual screen.
    const ScreenRect& GetScreenRect() const { return m_windowRect; }

    // The hot index moves to `index` (above the last cell counts as the custom box) and the
    // picker hears the colour it stands for.
    void ChangeSelection(int index);
    // Ends the choice with kMsgSelEndOk or kMsgSelEndCancel (see the class comment).
    void EndSelection(std::uint32_t msg);
    // The index an arrow key leads to from the hot index (keys table of the class comment).
    int IndexAfterKey(unsigned virtualKey) const;

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    bool HasDefaultBox() const { return !m_defaultText.empty(); }
    bool HasCustomBox() const { return !m_customText.empty(); }
    int LastCell() const { return kColourCount - 1; }
    void SetWindowSize(int x, int y);
    int IndexAt(int x, int y) const;
    int IndexOfColour(Color colour) const;
    void Paint(plat::DC& dc);
    void DrawCell(plat::DC& dc, int index);
    void DrawBox(plat::DC& dc, int index);
    void InvalidateIndex(int index);
    void OnKey(unsigned key);
    void Release();

    int m_cellSize = 18;
    int m_margin = 2;
    int m_hotIndex = kNone;
    int m_chosenIndex = kNone;
    std::wstring m_defaultText;
    std::wstring m_customText;
    ScreenRect m_customBoxRect{};
    ScreenRect m_defaultBoxRect{};
    ScreenRect m_windowRect{};
    plat::Font m_font;
    Color m_initialColour = 0;
    Color m_currentColour = 0;
    plat::Window* m_picker = nullptr; // the owner, which outlives the popup
    bool m_child = false;
    bool m_ending = false;
};

#pragma once

#include "core/types/Color.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/Font.h"

#include <cstdint>
#include <optional>
#include <string>

namespace plat {
class Window;
}

// The application's info strip: a short message in large type over the map that hides itself
// after a time-out. One strip belongs to the program; before CreateInfoStrip and after
// DestroyInfoStrip the calls below do nothing.
//
// User-interface thread only.

// Replaces the program's strip by a new, empty one.
void CreateInfoStrip();
void DestroyInfoStrip();
// Shows a message (id: the kind of message; another id rebuilds the strip) as a child of the
// owner, its font scaled to `percent` of the strip's font; a time-out below 1 means the
// setting DefaultInfoTimeout.
void ShowInfo(int id, plat::Window* owner, const std::wstring& title, const std::wstring& text,
              int percent, int timeoutMs = 0);
void HideInfo();
// The frame's 100 ms tick: hides the strip once its time is up.
void CheckInfoTimeout();
// The id of the message shown; 0 when the strip is hidden or absent.
int GetShownInfoId();

// The map window: a strip it owns sits at its top edge instead of in its middle, and it gets
// the focus back when the strip hides (null: none). Kept by handle, so a window that went is
// simply no longer found.
void SetInfoMapWindow(plat::Window* map);
// The program's strip, null before CreateInfoStrip and after DestroyInfoStrip.
class CInfoStrip;
CInfoStrip* GetInfoStrip();

// The strip itself: a borderless child window (template 212, 160 x 22 dialog units, with the
// read-only edit control 1167 that carries the text and the font) that paints its text itself,
// word-wrapped and centred in the edit control's font scaled by the caller's percentage, on
// white. Text that needs more lines than the template's height holds (a device's name and
// "connected!" at 130 %) makes the strip taller rather than being cut off. Its window is made on
// first use and made again for a message of another id; the same id only changes the text. A tap on
// it keeps the message up for another full time-out.
class CInfoStrip : public plat::Dialog {
public:
    static constexpr int kTemplateId = 212;
    static constexpr int kEditId = 1167;
    static constexpr int kWidthUnits = 160;
    static constexpr int kHeightUnits = 22;
    // The text keeps this many pixels from each edge.
    static constexpr int kTextInset = 5;
    // When the setting is missing or below 1 too: a message must stay up long enough to be
    // read.
    static constexpr std::uint32_t kDefaultTimeoutMs = 3000;
    static constexpr Color kBackground = 0xFFFFFF;
    static constexpr Color kTextColor = 0x000000;

    CInfoStrip();
    ~CInfoStrip() override;

    // `map`: the map window (a strip it owns sits at its top edge), or null.
    void ShowMessage(int id, plat::Window* owner, const std::wstring& title,
                     const std::wstring& text, int percent, int timeoutMs, plat::Window* map);
    // Hides the strip when it is up; the map window (when there is one) gets the focus.
    void HideMessage(plat::Window* map);
    // Hides the strip once the time-out has passed since it was shown or last tapped.
    void CheckTimeout();

    // The id of the message shown, 0 when the strip is hidden or has no window.
    int ShownId() const;
    int MessageId() const { return m_messageId; }
    const std::wstring& Text() const { return m_text; }
    std::uint32_t Timeout() const { return m_timeout; }
    std::uint32_t ShownTick() const { return m_shownTick; }
    // The font the text is drawn in (the edit control's, scaled), null before the first message.
    const plat::Font* ScaledFont() const { return m_scaledFont ? &*m_scaledFont : nullptr; }
    // How many windows the strip has made: a new one for each change of message id.
    int WindowsMade() const { return m_windowsMade; }

    // Makes template 212 known (done by the constructor).
    static int RegisterTemplate();

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;

private:
    bool MakeWindow(plat::Window* owner);
    // The strip's height for its text in its font: the template's, or more where the text
    // needs it (up to the owner's height). True when it changed.
    bool FitHeight(const plat::Window* owner);
    void Paint(plat::DC& dc);

    int m_messageId = -1;
    std::wstring m_text;
    std::optional<plat::FontDesc> m_fontDesc; // the edit control's font, once known
    std::optional<plat::Font> m_scaledFont;
    std::uint32_t m_timeout = 0;
    std::uint32_t m_shownTick = 0;
    std::uint32_t m_flags = 0; // bit 0: the strip paints the text itself
    int m_windowsMade = 0;
};

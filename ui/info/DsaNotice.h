#pragma once

#include "platform/gui/window/Messages.h"

#include <cstdint>
#include <string>

namespace plat {
class Window;
}

// A notice with a "Do not show this again" box (template 223, "Zelmar Roroze"): the text and
// the box, closed with the Close key (OK), the dialog time-out or Escape (Cancel, which leaves
// the box unread). Its bit in the settings' DSAFlags remembers that the pilot switched it off:
// whoever shows it (the map window) leaves it out while the bit is set, answering 6 as if it
// had been shown, and adds the bit when the box was ticked.
//
// Like every dialog of the program it gives the map back after the dialog time-out, so that a
// notice nobody answers in flight does not stay over the map.
//
// User-interface thread only.
class DsaNotice {
public:
    static constexpr int kTemplateId = 223;
    static constexpr int kTextId = 1204;
    static constexpr int kDontShowId = 1071;
    // The soft-key bar: one Close key that answers OK.
    static constexpr int kMenuBarId = 273;

    // The notices and their DSAFlags bits.
    static constexpr int kBitBackground = 1;
    static constexpr unsigned kTextBackground = 45317;
    static constexpr int kBitFinishAltitude = 2;
    static constexpr unsigned kTextFinishAltitude = 45347;

    // owner: disabled while the notice is up, and brought forward after it (not after the
    // background notice, which comes as the program leaves the foreground).
    void Init(plat::Window* owner, unsigned textId, const wchar_t* defaultText, int bit);
    // The dialog's result: 1 (OK), 6 (Yes), 7 (No) with the box read, 2 (Cancel, also the
    // time-out) without; -1 when it could not be shown.
    int DoModal();
    bool IsDontShowChecked() const { return m_dontShow != 0; }

    // The bit of a notice's text id, 0 for none.
    static int BitOf(unsigned textId);

    // Makes template 223 known (done by DoModal).
    static int RegisterTemplate();

private:
    class Dialog;

    plat::WindowHandle m_owner = plat::kNoWindow; // a window that went is not touched
    unsigned m_textId = 0;
    std::wstring m_defaultText;
    int m_bit = 0;
    std::uint8_t m_dontShow = 0;
};

#pragma once

#include "config/symbols/PolySym.h"

// The aircraft symbol (id 10), attached to the top-left corner without automatic anchoring.
// It blinks (is drawn only while Blink is set) while there is no 3-D fix.
class CAirplaneSym : public CPolySym {
public:
    CAirplaneSym() : CAirplaneSym(std::wstring(), nullptr) {}
    CAirplaneSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // Making the aircraft visible also sets Blink.
    void SetVisible(bool visible) override;
    void SetBlink(bool blink) { m_blink = blink; }
    bool GetBlink() const { return m_blink; }

private:
    bool m_blink = true;
};

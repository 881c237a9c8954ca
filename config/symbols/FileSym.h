#pragma once

#include "config/symbols/MapSym.h"

#include <string>

// The replay-speed box of the file reader (id 11), attached to the top-right corner: the
// reader's data rate as " 4x " in white on black. It is shown only while a file is replayed,
// so loading always hides it.
class CFileSym : public CMapSym {
public:
    // The text the box is sized for.
    static constexpr std::wstring_view kSizeText = L" 10x ";

    CFileSym() : CFileSym(std::wstring()) {}
    explicit CFileSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The base load, then hidden.
    void Load(CZelConfig& store, std::wstring_view section) override;
    // The text centred in the rectangle in the profile's "Symbols" font (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // kSizeText in the "Symbols" font measures tw x th: the box is tw + 10 by th + 4;
    // unplaced, its left is w - tw - 15 and its top h/3 - th/2 - 2, anchor 1.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The fonts bit and a changed "Symbols" font (with its colour).
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;

    // " %dx " with the file reader's DataRate of the live settings (0 without them).
    static std::wstring Text();
};

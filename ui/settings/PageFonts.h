#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <cstdint>
#include <memory>
#include <span>

class CColourPicker;
class CFontDesc;

// The "Fonts" page of the settings sheet (template 147): face, size, style and text colour of
// the edited map profile's fonts and of three program-wide fonts, with a sample.
//
// Every edit changes the live font at once, so the sample and the map show it; the sheet's
// Cancel restores the fonts from its snapshot. OK adds the fonts change bit.
class CPageFonts : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 147;

    static constexpr int kItemId = 1023;   // which font
    static constexpr int kFaceId = 1055;   // sorted combo of the font families
    static constexpr int kSizeId = 1056;   // points
    static constexpr int kColourId = 1024; // colour button, text mode
    static constexpr int kBoldId = 1058;
    static constexpr int kItalicId = 1059;
    static constexpr int kUnderlineId = 1060;
    static constexpr int kSampleId = 1057;

    // The face shown for a font whose face the display lacks, when the display has it.
    static constexpr const wchar_t* kFallbackFace = L"Tahoma";

    // The fonts the page lists: row id (the item combo's data), string id, text, whether the
    // font belongs to the map profile, its index there, whether its colour is editable.
    struct Item {
        int id;
        unsigned stringId;
        const wchar_t* text;
        bool profileFont;
        int fontIndex;
        bool colourEditable;
    };
    static std::span<const Item> Items();

    CPageFonts();
    ~CPageFonts() override;

    // Makes template 147 known (done by the constructor).
    static int RegisterTemplate();

    // The font row `itemId` stands for now (the edited profile's or the program's); null when
    // there is none (a profile font without an edited profile, an unknown id).
    static CFontDesc* FontOfItem(int itemId);

    // The row id being edited; -1 before the page is shown.
    int CurrentItem() const { return m_item; }
    // The colour button; null before the page is shown.
    CColourPicker* ColourButton() const { return m_colour.get(); }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void LoadItem(int itemId);
    // The size combo for the face entry shown, the entry nearest to the font's height chosen.
    void FillSizes(const CFontDesc& font);
    void FaceChosen();
    void SizeChosen();
    void StyleChosen(int id);
    void UpdateSample();

    std::unique_ptr<CColourPicker> m_colour;
    int m_item = -1;
};

#pragma once

#include "config/style/ColorScheme.h"
#include "ui/TimeoutDialog.h"
#include "ui/colours/ColorListCtrl.h"
#include "ui/colours/ColourPicker.h"

#include <string>

class CColorSchemeList;

// Edits a terrain colour scheme: paint single entries or ranges of the altitude scale, spread
// a gradient over a range, load one of the saved schemes ("AltClrSchemes" of the settings) and
// save the edited scheme under a name or delete a saved one. The caller reads the edited
// scheme after OK (DoModal 1).
//
// Saving and deleting change the saved schemes at once: the settings sheet's Cancel restores
// them from its snapshot.
class CDlgColors : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 270;
    static constexpr int kListId = 1061;
    static constexpr int kSchemeComboId = 1023;
    static constexpr int kSaveAsId = 1091;
    static constexpr int kDeleteId = 1092;
    static constexpr int kColourLabelId = 1248;
    static constexpr int kColourId = 1084;
    static constexpr int kSpreadLabelId = 1249;
    static constexpr int kSpreadId = 1085;
    static constexpr int kRelativeId = 1070;

    // Copies the scheme; without one, an unnamed absolute scheme of the default colours. The
    // saved schemes are those of the program's settings, or `schemes` when given (they must
    // outlive the dialog).
    CDlgColors(plat::Window* parent, const CColorScheme* scheme,
               CColorSchemeList* schemes = nullptr);
    ~CDlgColors() override;

    const CColorScheme& GetScheme() const { return m_scheme; }

    // ---- for tests ----
    CColorListCtrl& List() { return m_list; }
    CColourPicker& Picker() { return m_picker; }
    CColorSchemeList* Schemes() const { return m_schemes; }

    static int RegisterTemplate();

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    void UpdateControls();
    void FillSchemeCombo();
    void OnSchemeChosen();
    void OnColourChosen(Color colour);
    void OnSpread();
    void OnSaveAs();
    void OnDelete();
    void RepaintList();
    int FocusedRow() const;

    CColorScheme m_scheme;
    CColorSchemeList* m_schemes = nullptr;
    std::wstring m_colourFormat;
    std::wstring m_spreadFormat;
    CColorListCtrl m_list;
    CColourPicker m_picker;
    bool m_ready = false;
};

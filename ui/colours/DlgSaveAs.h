#pragma once

#include "ui/TimeoutDialog.h"

#include <cstdint>
#include <string>

class CColorSchemeList;
namespace plat {
class ComboBox;
}

// A name for saving under: a sorted, editable drop-down of the names that exist (item data
// chosen by the variant) in which the user picks or types one. OK with the name of an entry
// asks "Name already exists. Overwrite?" and stays open on No. The base offers no names;
// variants fill the list in FillNameList.
class CDlgSaveAs : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 271;
    static constexpr int kNameComboId = 1023;
    static constexpr unsigned kOverwriteQuestionId = 45558;

    explicit CDlgSaveAs(plat::Window* parent);
    ~CDlgSaveAs() override;

    // The entered name; the combo index and item data of the existing entry of that name, both
    // -1 for a new name.
    void GetResult(std::wstring& name, int& comboIndex, std::intptr_t& itemData) const;
    const std::wstring& GetName() const { return m_name; }
    int GetComboIndex() const { return m_comboIndex; }
    std::intptr_t GetItemData() const { return m_itemData; }

    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    // Fills the (empty) name list at initialisation.
    virtual void FillNameList(plat::ComboBox& combo);

private:
    std::wstring m_name;
    int m_comboIndex = -1;
    std::intptr_t m_itemData = -1;
};

// Saving a colour scheme: the names of the saved schemes, item data = index in the list.
class CDlgSchemeSaveAs : public CDlgSaveAs {
public:
    CDlgSchemeSaveAs(plat::Window* parent, const CColorSchemeList& schemes);

protected:
    void FillNameList(plat::ComboBox& combo) override;

private:
    const CColorSchemeList& m_schemes;
};

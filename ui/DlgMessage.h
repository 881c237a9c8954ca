#pragma once

#include "ui/TimeoutDialog.h"

#include <QFont>
#include <string>

// The question box of batch operations: the question with Yes (6), No (7), Yes to all (1250),
// No to all (1251) and Cancel (2); DoModal returns the id of the button pressed, and Cancel
// (2) also when the dialog times out. Template 230 ("Message"), not full screen, no soft-key
// bar, no help; the time-out is the dialogs' setting. A question longer than the text field
// grows the box (up to the screen's height) instead of being cut off.
class CDlgMessage : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 230;
    static constexpr int kIconId = 1230;
    static constexpr int kTextId = 1167;
    static constexpr int kYesToAll = 1250;
    static constexpr int kNoToAll = 1251;

    CDlgMessage(plat::Window* parent, std::wstring text);
    ~CDlgMessage() override;

    const std::wstring& Text() const { return m_text; }

    // Makes template 230 known (done by the constructor).
    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    std::wstring m_text;
    QFont m_boldFont;
};

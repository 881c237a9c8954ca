#pragma once

#include "platform/gui/dialog/PropertySheet.h"
#include "ui/lists/AsListCtrl.h"

#include <cstdint>

struct CursorInfoContext;

// The airspace page of the cursor-information sheet ("  Airspace  ", template 173): the
// airspaces at the tapped point, and "Today" and "Always" to switch the selected one off. The
// marks reach the airspace store only when the sheet closes with OK.
class CCIPageAirspace : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 173;
    static constexpr int kListId = 1061;
    static constexpr int kTodayId = 1176;
    static constexpr int kAlwaysId = 1177;

    // The context must outlive the page (the sheet owns both).
    explicit CCIPageAirspace(const CursorInfoContext& context);
    ~CCIPageAirspace() override;

    // Makes template 173 known (done by the constructor).
    static int RegisterTemplate();

    CAsListCtrl& List() { return m_list; }
    // The page becomes the reader's newest notify window until it is destroyed.
    void RegisterNotify();

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void Layout();

    const CursorInfoContext& m_context;
    CAsListCtrl m_list;
    bool m_registered = false;
};

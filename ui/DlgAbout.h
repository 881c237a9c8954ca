#pragma once

#include "ui/TimeoutDialog.h"

// The program's name and version, its rights line and the warranty text ("About", template
// 100), with the soft keys OK, Cancel and Help. Full screen as the dialogs' setting says; no
// time-out.
class CDlgAbout : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kPictureId = 1230;
    static constexpr int kVersionId = 1196;
    static constexpr int kRightsId = 1192;
    static constexpr int kWarrantyId = 1195;

    explicit CDlgAbout(plat::Window* parent);
    ~CDlgAbout() override;

    // Makes template 100 known (done by the constructor).
    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
};

// Shows the About box; returns 1 (OK) or 2 (Cancel).
int ShowAbout(plat::Window* parent);

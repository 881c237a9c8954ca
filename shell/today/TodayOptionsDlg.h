/*
 * Supplies the options page's title and full-screen flag; its message handling is inherited.
 */
#pragma once

#include "shell/today/SimpleDlg.h"

class CTodayOptionsDlg : public CSimpleDlg {
public:
    static constexpr const char* kTitle = "mZelmar Today Options";

    CTodayOptionsDlg() : CSimpleDlg(kTitle, true) {}
    ~CTodayOptionsDlg() override = default;
};

#pragma once

#include "ui/TimeoutDialog.h"

#include <array>

class CHoverButton;

// How the time en route is estimated (template 228): four large buttons of which exactly one is
// checked, and whether the altitude difference is used. OK stores both into the settings and
// ends with 1; the time-out and Cancel end with 2 and store nothing.
class CDlgEte : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 228;
    // The method buttons, in method order (0 Mc, 1 Vario, 2 average speed and vario,
    // 3 average speed and Mc).
    static constexpr int kMcId = 1218;
    static constexpr int kVarioId = 1219;
    static constexpr int kAvgSpeedVarioId = 1220;
    static constexpr int kAvgSpeedMcId = 1221;
    static constexpr int kAltitudeDifferenceId = 1071;
    static constexpr int kMethodCount = 4;

    explicit CDlgEte(plat::Window* parent);
    ~CDlgEte() override;

    // The method the dialog would store (0-3).
    int GetChosenMethod() const { return m_method; }
    // The button of a method (null before the window exists or for a method outside 0-3).
    CHoverButton* MethodButton(int method) const;

    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    QWidget* CreateControl(const plat::DlgControl& row, QWidget* parent) override;

private:
    // Makes `method` the chosen one and checks only its button.
    void Choose(int method);

    int m_method = 0;
};

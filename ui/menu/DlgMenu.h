#pragma once

#include "ui/TimeoutDialog.h"

#include <QFont>
#include <memory>
#include <string>
#include <vector>

class CHoverButton;
class QObject;

// One row of a choice table: its id, the string id of its text (0 none) with the built-in
// text, and its value. A value above -100 and below 0 is an empty place in the grid.
struct ChoiceRow {
    int id = -1;
    int textId = 0;
    std::wstring text;
    double value = 0.0;
};

// A full-screen choice of up to nine large buttons per page, paged by "<Prev" and "Next>"
// (template 175, "Menu"), for the user menu and the map's orientation, zoom and mode. DoModal
// returns 1 with a choice, else 2.
//
// The buttons are flat hover buttons with the row's command icon above the text. The page
// first shown holds the last row whose value is the current value, and that row's button has
// the focus; the keys move the focus and a focused row is the choice OK takes.
class CDlgMenu : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 175;
    static constexpr int kEscId = 1083;
    static constexpr int kPrevId = 1084;
    static constexpr int kNextId = 1085;
    static constexpr int kFirstChoiceId = 1086; // to 1094
    static constexpr int kPageSize = 9;
    // Values equal within this count as the current one.
    static constexpr double kSameValue = 1e-6;

    static int RegisterTemplate();

    // fontScale: the size of the buttons' type relative to the dialog's; below 0.1, 2.
    CDlgMenu(plat::Window* parent, std::vector<ChoiceRow> rows, double current, double fontScale);
    ~CDlgMenu() override;

    // The chosen row's index; -1 none.
    int GetChoice() const { return m_choice; }
    // The index of the first row of the page shown.
    int GetFirstRow() const { return m_first; }
    double GetFontScale() const { return m_fontScale; }
    // The button of a place 0-8, or of ESC, <Prev, Next> by id; null before the window exists.
    CHoverButton* Button(int id) const;
    // Whether a row is an empty place of the grid.
    static bool IsEmptyPlace(const ChoiceRow& row);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    QWidget* CreateControl(const plat::DlgControl& row, QWidget* parent) override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    void ShowPage();
    bool IsCurrent(const ChoiceRow& row) const;
    void OnFocus(QWidget* now);

    std::vector<ChoiceRow> m_rows;
    double m_current;
    double m_fontScale;
    int m_first = 0;
    int m_choice = -1;
    QFont m_dialogFont;
    QFont m_buttonFont;
    std::unique_ptr<QObject> m_focusWatch; // the focus connection of this window's life
};

#pragma once

#include "platform/gui/dialog/Dialog.h"

#include <QPointer>
#include <string>
#include <vector>

class QTabWidget;

namespace plat {

class PropertySheet;

// One page of a property sheet: a dialog built from its template as a child of the sheet,
// when the page is first shown. Its caption is the tab's title. Controls report to the page.
class PropertyPage : public Dialog {
public:
    explicit PropertyPage(int templateId) : Dialog(templateId, nullptr) {}
    explicit PropertyPage(const DialogTemplate* tmpl) : Dialog(tmpl, nullptr) {}

    std::wstring Title() const;
    PropertySheet* Sheet() const { return m_sheet; }

    // The page becomes the shown one; false keeps the previous page.
    virtual bool OnSetActive() { return true; }
    // Another page is about to be shown or the sheet closes with OK: false keeps this page
    // (a field did not parse). The base saves the page's data (UpdateData(true)).
    virtual bool OnKillActive() { return UpdateData(true); }
    // The sheet closes with OK (every page that was shown) or Cancel. The base does nothing.
    void OnOK() override {}
    void OnCancel() override {}

private:
    friend class PropertySheet;
    PropertySheet* m_sheet = nullptr;
};

// The sheet's callback, the system's property-sheet callback: asked with kSheetGetVersion
// before the tabs are made (kSheetStyleClassic gives classic framed tabs, any other answer the
// handheld's flat ones) and with kSheetInitialized once they exist (it may then place them).
constexpr int kSheetInitialized = 1;
constexpr int kSheetGetVersion = 3;
constexpr int kSheetStylePocket = 0x20C;
constexpr int kSheetStyleClassic = 0x20B;
using SheetCallback = int (*)(PropertySheet& sheet, int message);

// A property sheet over a QTabWidget: pages as tabs (on top or along the bottom), created when
// first shown; OK asks the shown page to let go, then calls OnOK of every page that was shown
// and ends with IDOK; Cancel calls their OnCancel and ends with IDCANCEL. Any other command
// goes to the shown page. The sheet is a dialog without a template: its tabs fill the content
// area above the soft-key bar.
class PropertySheet : public Dialog {
public:
    PropertySheet(std::wstring caption, Window* parent, int startPage, bool tabsOnTop);
    ~PropertySheet() override;

    // Pages are not owned; add them before the sheet opens.
    void AddPage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    PropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Shows a page (the shown one must let go first); false when it refuses or for a bad index.
    bool SetActivePage(int index);
    bool TabsOnTop() const { return m_tabsOnTop; }
    // Set before the sheet opens; none by default.
    void SetCallback(SheetCallback callback) { m_callback = callback; }
    QTabWidget* Tabs() const { return m_tabs.data(); }

    LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    void OnCancel() override;
    void BuildContent() override;
    // Fits the tabs to the content area (after the soft-key bar changed).
    void LayoutTabs();

private:
    bool EnsurePage(int index);
    void OnTabChanged(int index);

    std::wstring m_caption;
    int m_startPage;
    bool m_tabsOnTop;
    std::vector<PropertyPage*> m_pages;
    std::vector<QPointer<QWidget>> m_holders;
    QPointer<QTabWidget> m_tabs;
    int m_shown = -1;
    bool m_switching = false;
    SheetCallback m_callback = nullptr;
};

} // namespace plat

#include "platform/gui/dialog/PropertySheet.h"

#include "platform/gui/dialog/ControlText.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace plat {

std::wstring PropertyPage::Title() const {
    const DialogTemplate* tmpl = Template();
    return tmpl != nullptr ? LookupCaption(*tmpl) : std::wstring();
}

PropertySheet::PropertySheet(std::wstring caption, Window* parent, int startPage, bool tabsOnTop)
    : Dialog(static_cast<const DialogTemplate*>(nullptr), parent), m_caption(std::move(caption)),
      m_startPage(startPage), m_tabsOnTop(tabsOnTop) {}

PropertySheet::~PropertySheet() {
    for (PropertyPage* page : m_pages) {
        page->Destroy();
        page->m_sheet = nullptr;
    }
    Destroy();
}

void PropertySheet::AddPage(PropertyPage* page) {
    if (page != nullptr) {
        page->m_sheet = this;
        m_pages.push_back(page);
    }
}

PropertyPage* PropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)]
                                                : nullptr;
}

int PropertySheet::GetActiveIndex() const {
    return m_shown;
}

void PropertySheet::BuildContent() {
    bool classic = m_tabsOnTop;
    if (m_callback != nullptr) {
        classic = m_callback(*this, kSheetGetVersion) == kSheetStyleClassic;
    }
    auto* tabs = new QTabWidget(Widget());
    tabs->setTabPosition(m_tabsOnTop ? QTabWidget::North : QTabWidget::South);
    tabs->setDocumentMode(!classic);
    m_tabs = tabs;
    m_holders.clear();
    for (PropertyPage* page : m_pages) {
        auto* holder = new QWidget();
        new QVBoxLayout(holder);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        tabs->addTab(holder, ToQString(page->Title()));
        m_holders.emplace_back(holder);
    }
    if (m_callback != nullptr) {
        m_callback(*this, kSheetInitialized);
    }
    LayoutTabs();
    tabs->show();
}

bool PropertySheet::OnInitDialog() {
    SetWindowText(m_caption);
    if (m_tabs != nullptr) {
        QObject::connect(m_tabs.data(), &QTabWidget::currentChanged, m_tabs.data(),
                         [this](int index) { OnTabChanged(index); });
    }
    const int start = m_startPage >= 0 && m_startPage < GetPageCount() ? m_startPage : 0;
    if (GetPageCount() > 0) {
        m_switching = true;
        m_tabs->setCurrentIndex(start);
        m_switching = false;
        if (EnsurePage(start)) {
            m_shown = start;
            m_pages[static_cast<std::size_t>(start)]->OnSetActive();
        }
    }
    return Dialog::OnInitDialog();
}

bool PropertySheet::EnsurePage(int index) {
    PropertyPage* page = GetPage(index);
    if (page == nullptr) {
        return false;
    }
    if (page->IsCreated()) {
        return true;
    }
    QWidget* holder = m_holders[static_cast<std::size_t>(index)].data();
    if (holder == nullptr) {
        return false;
    }
    const QSize size = holder->size();
    if (!page->CreateChild(this, ScreenRect{0, 0, size.width(), size.height()})) {
        return false;
    }
    holder->layout()->addWidget(page->Widget());
    return true;
}

bool PropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount() || m_tabs == nullptr) {
        return false;
    }
    m_tabs->setCurrentIndex(index);
    return m_shown == index;
}

void PropertySheet::OnTabChanged(int index) {
    if (m_switching || index == m_shown) {
        return;
    }
    PropertyPage* old = GetPage(m_shown);
    if (old != nullptr && !old->OnKillActive()) {
        m_switching = true;
        m_tabs->setCurrentIndex(m_shown);
        m_switching = false;
        return;
    }
    if (!EnsurePage(index) || !m_pages[static_cast<std::size_t>(index)]->OnSetActive()) {
        m_switching = true;
        m_tabs->setCurrentIndex(m_shown);
        m_switching = false;
        return;
    }
    m_shown = index;
}

void PropertySheet::LayoutTabs() {
    if (m_tabs != nullptr) {
        const ScreenRect r = ContentRect();
        m_tabs->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
}

bool PropertySheet::OnCommand(int id, unsigned code) {
    if (id == IDOK || id == IDCANCEL) {
        return Dialog::OnCommand(id, code);
    }
    if (PropertyPage* page = GetActivePage(); page != nullptr && page->IsCreated()) {
        return page->Send(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), code), 0) != 0;
    }
    return false;
}

void PropertySheet::OnOK() {
    if (PropertyPage* page = GetActivePage(); page != nullptr && !page->OnKillActive()) {
        return;
    }
    for (PropertyPage* page : m_pages) {
        if (page->IsCreated()) {
            page->OnOK();
        }
    }
    EndDialog(IDOK);
}

void PropertySheet::OnCancel() {
    for (PropertyPage* page : m_pages) {
        if (page->IsCreated()) {
            page->OnCancel();
        }
    }
    EndDialog(IDCANCEL);
}

LResult PropertySheet::OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) {
    if (msg == WM_DESTROY && m_tabs != nullptr) {
        QObject::disconnect(m_tabs.data(), nullptr, nullptr, nullptr);
    }
    const LResult result = Dialog::OnMessage(msg, wParam, lParam);
    if (msg == WM_SIZE) {
        LayoutTabs();
    } else if (msg == WM_DESTROY) {
        m_shown = -1;
        m_holders.clear();
        m_tabs.clear();
    }
    return result;
}

} // namespace plat

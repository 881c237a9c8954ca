/*
 * Shows the start-up window and keeps at most one of them for the whole program. The free
 * functions work on a single held CSplashWnd, which owns the dialog built from a registered
 * template. Create builds, fills, centres and shows the dialog in that order, SetText changes the
 * message line while it is shown, and Destroy ends it. Text and pictures are painted at once, so
 * they can appear while start-up work keeps the event loop waiting.
 */
#include "app/SplashWnd.h"

#include "core/gui/BitmapHelpers.h"
#include "core/gui/WindowHelpers.h"
#include "core/text/LoadStr.h"
#include "core/text/ProgramVersion.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/window/Window.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

namespace {

// Positions and sizes are in dialog units; Create converts the template's overall size to pixels.
const plat::DlgControl kSplashControls[] = {
    {plat::ControlKind::Icon, CSplashWnd::kIdIcon, 0, nullptr, plat::DlgRect(4, 4, 21, 20),
     plat::kCtlIconInfo},
    {plat::ControlKind::Static, CSplashWnd::kIdVersion, 0, L"", plat::DlgRect(28, 17, 93, 8), 0},
    {plat::ControlKind::Static, CSplashWnd::kIdMessage, 0, L"Loading. Please wait...",
     plat::DlgRect(4, 39, 117, 8), 0},
    {plat::ControlKind::Static, CSplashWnd::kIdFixedLine, 0, L"Moving map and glide computer",
     plat::DlgRect(4, 62, 136, 8), 0},
};

// The last number is the count of entries in kSplashControls and must change with that table.
const plat::DialogTemplate kSplashTemplate{
    CSplashWnd::kTemplateId, 0, nullptr, 142, 74, kSplashControls, 4,
};

// The only owner of the program's splash. The static is made on first use, so it does not depend
// on the order in which other globals are set up.
std::unique_ptr<CSplashWnd>& Held() {
    static std::unique_ptr<CSplashWnd> splash;
    return splash;
}

// The program's icon in place of the template's picture, fitted to the control.
void ShowProgramIcon(plat::Dialog& dialog) {
    auto* label = dialog.GetItem<QLabel>(CSplashWnd::kIdIcon);
    const QIcon icon = QApplication::windowIcon();
    if (label == nullptr) {
        return;
    }
    if (!icon.isNull()) {
        label->setPixmap(icon.pixmap(label->size()));
    }
    FitBitmapToControl(label);
}

} // namespace

// Keeps the handle and not the pointer, so Create can look the parent up again and get null if it
// has gone since.
CSplashWnd::CSplashWnd(plat::Window* parent)
    : m_parent(parent != nullptr ? parent->Handle() : plat::kNoWindow) {}

CSplashWnd::~CSplashWnd() {
    Destroy();
}

const plat::DialogTemplate& CSplashWnd::BuiltInTemplate() {
    return kSplashTemplate;
}

void CSplashWnd::RegisterTemplate() {
    // A template already registered under this id is kept and used in place of the built-in one.
    if (plat::FindDialogTemplate(kTemplateId) == nullptr) {
        plat::RegisterDialogTemplate(kSplashTemplate);
    }
}

bool CSplashWnd::Create() {
    if (IsShown()) {
        return false;
    }
    RegisterTemplate();
    const plat::DialogTemplate* tmpl = plat::FindDialogTemplate(kTemplateId);
    if (tmpl == nullptr) {
        return false;
    }
    plat::Window* parent = plat::Window::FromHandle(m_parent);
    auto dialog = std::make_unique<plat::Dialog>(kTemplateId, parent);
    dialog->SetFullScreen(false);
    // The size comes from the template found, which may differ from the built-in one.
    const ScreenRect size{0, 0, plat::DialogUnitsToPixelsX(tmpl->width),
                          plat::DialogUnitsToPixelsY(tmpl->height)};
    const bool made =
        parent != nullptr ? dialog->CreateChild(parent, size) : dialog->CreateModeless();
    if (!made) {
        return false;
    }
    // The dialog is taken over only after it was really created, so a failed attempt leaves no
    // half-made dialog in the member.
    m_dialog = std::move(dialog);
    ShowProgramIcon(*m_dialog);
    // Done before Show, so the window does not appear in one place and then jump to another.
    CenterWindow(m_dialog.get(), parent, false);
    m_dialog->SetItemText(kIdVersion, ProgramVersionLine());
    m_dialog->Show(true);
    m_dialog->Update();
    return true;
}

bool CSplashWnd::Destroy() {
    if (m_dialog == nullptr) {
        return false;
    }
    // The window may be gone with its parent already; the object goes either way.
    const bool existed = m_dialog->IsCreated();
    m_dialog->Destroy();
    m_dialog.reset();
    return existed;
}

bool CSplashWnd::SetText(std::wstring_view text) {
    if (!IsShown()) {
        return false;
    }
    m_dialog->SetItemText(kIdMessage, text);
    if (QWidget* line = m_dialog->GetDlgItem(kIdMessage)) {
        // repaint draws immediately, whereas an ordinary update would wait for the event loop.
        line->repaint();
    }
    m_dialog->Update();
    return true;
}

bool CSplashWnd::IsShown() const {
    return m_dialog != nullptr && m_dialog->IsCreated();
}

plat::Dialog* CSplashWnd::Window() const {
    return IsShown() ? m_dialog.get() : nullptr;
}

CSplashWnd* GetAppSplash() {
    return Held().get();
}

CSplashWnd* ShowAppSplash(plat::Window* parent) {
    // The old splash goes first, so two are not on screen together. If Create then fails, none is
    // held and GetAppSplash returns null.
    Held().reset();
    auto splash = std::make_unique<CSplashWnd>(parent);
    if (!splash->Create()) {
        return nullptr;
    }
    Held() = std::move(splash);
    return Held().get();
}

void CloseAppSplash() {
    Held().reset();
}

bool SetSplashText(unsigned stringId, const wchar_t* defaultText) {
    CSplashWnd* splash = GetAppSplash();
    // The string is loaded only when a splash is held. The result is false without one, or when
    // its window is already gone.
    return splash != nullptr && splash->SetText(LoadStr(stringId, defaultText));
}

#pragma once

#include "platform/gui/window/Messages.h"

#include <memory>
#include <string>
#include <string_view>

namespace plat {
class Dialog;
class Window;
struct DialogTemplate;
} // namespace plat

// The small window shown over the map while the program starts, reloads data, restarts the
// reader after a settings change and saves at exit: the program name with its version and one
// message line that the running step replaces ("Loading settings...", "Saving waypoints...").
//
// The object exists before its window: the window is made by Create (dialog template 131, a
// child of the parent without caption, centred over it) and goes with Destroy or the object.
// When the template is missing or the window cannot be made, the text calls do nothing and the
// program goes on. User-interface thread only.
class CSplashWnd {
public:
    static constexpr int kTemplateId = 131;
    static constexpr int kIdIcon = 1230;
    static constexpr int kIdVersion = 1191;
    static constexpr int kIdMessage = 1145;
    static constexpr int kIdFixedLine = 1197;

    // The parent is remembered by handle: a parent that is gone by Create leaves none.
    explicit CSplashWnd(plat::Window* parent);
    ~CSplashWnd();
    CSplashWnd(const CSplashWnd&) = delete;
    CSplashWnd& operator=(const CSplashWnd&) = delete;

    // Makes and shows the window with the version line (string 45201 with the version "2.3")
    // and paints it at once. False when it is shown already or cannot be made. Without a
    // parent it is a small window of its own, centred on the screen.
    bool Create();
    // Destroys the window; false when there was none.
    bool Destroy();
    // Sets the message line and repaints at once; false when the window is not shown.
    bool SetText(std::wstring_view text);

    bool IsShown() const;
    // The dialog window while shown, else null (for the program's own checks and tests).
    plat::Dialog* Window() const;

    // The built-in template 131, registered unless a template of that id (a language's) is.
    static void RegisterTemplate();
    static const plat::DialogTemplate& BuiltInTemplate();

private:
    plat::WindowHandle m_parent = plat::kNoWindow;
    std::unique_ptr<plat::Dialog> m_dialog;
};

// The start-up window the application holds; at most one exists. Null when none is shown.
CSplashWnd* GetAppSplash();
// Replaces the held start-up window by a new one over `parent` (the old one is destroyed
// first) and returns it; null, holding none, when the window cannot be made.
CSplashWnd* ShowAppSplash(plat::Window* parent);
// Destroys the held start-up window, if any.
void CloseAppSplash();

// When the application holds a start-up window: shows the text of the string id (the default
// text when the string is missing) in it and returns true. False (0) when there is none.
bool SetSplashText(unsigned stringId, const wchar_t* defaultText);

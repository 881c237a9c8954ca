#pragma once

#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/dialog/DialogBuilder.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogItems.h"
#include "platform/gui/window/ModalLoop.h"
#include "platform/gui/window/Window.h"

#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QAbstractButton;
class QObject;
class QPushButton;

namespace plat {

class DataExchange;
class SoftKeyBar;

// A dialog: a window built from a template, whose controls are kept by id, with the system's
// dialog behaviour.
//
// - Controls report to the dialog with WM_COMMAND (wParam: MakeWParam(id, notification code),
//   lParam: the control's QWidget*): buttons BN_CLICKED; edits EN_CHANGE; combo boxes
//   CBN_SELCHANGE when the user picks an entry, CBN_EDITCHANGE when the user types; list boxes
//   LBN_SELCHANGE and LBN_DBLCLK; spin boxes EN_CHANGE; edits, spin boxes, combo and list
//   boxes also their set-focus and kill-focus codes as the focus moves (buttons have none,
//   as the system's buttons without the notify style). A command (a button, a soft key, a
//   mapped key) has code 0 (BN_CLICKED): handlers that act on an id check the code too.
// - Keys and mouse input inside the dialog pass PreTranslateMessage first, once per event,
//   as WM_KEYDOWN / WM_KEYUP (virtual keys) and the mouse messages (client coordinates). The
//   base maps keys to commands: keys set with SetKeyCommand (the hardware keys), Enter to the
//   focused push button or else the default button (IDOK when there is none), Escape to IDCANCEL.
//   A multi-line edit keeps its Enter.
// - IDOK runs OnOK (UpdateData(true), then EndDialog(IDOK)), IDCANCEL and WM_CLOSE run OnCancel
//   (EndDialog(IDCANCEL)).
// - The soft-key bar (CreateMenuBar) is a row of buttons along the bottom edge; a key sends its
//   command as WM_COMMAND.
// - DoModal runs a modal loop; the program's message queue keeps flowing.
//
// Placement: full screen covers the virtual screen; otherwise the template's size (plus the
// soft-key bar), centred on the parent window (or the screen). Positions are on the virtual
// screen. A dialog object must outlive its modal loop (it is destroyed after DoModal returns).
// All members: user-interface thread only.
class Dialog : public Window, public DialogItems {
public:
    // The template is looked up by id when the window is made (a template registered later
    // than the constructor still counts). The parent is remembered by handle: a parent that is
    // gone by then leaves the dialog without one.
    explicit Dialog(int templateId, Window* parent = nullptr);
    Dialog(const DialogTemplate* tmpl, Window* parent);
    ~Dialog() override;

    // Builds the dialog, sends WM_INITDIALOG (OnInitDialog), shows it and runs a modal loop
    // until EndDialog; destroys the window and returns EndDialog's value. -1 when the window
    // cannot be made (no template, already open); IDCANCEL when the window is destroyed from
    // outside (its parent went) before EndDialog.
    virtual int DoModal();
    // A modeless top-level dialog: built, initialised and shown; Destroy closes it.
    bool CreateModeless();
    // The dialog as a child window inside `parent` (a property page): rect in the parent's
    // client pixels; no key handling of its own (its top-level window does that).
    bool CreateChild(Window* parent, const ScreenRect& rect);
    // Ends the modal loop with `result` (a modeless dialog is hidden). The window stays until
    // the loop has returned.
    void EndDialog(int result);
    bool IsModal() const { return m_modal; }

    // The template (null when the id names none).
    const DialogTemplate* Template() const;
    int TemplateId() const { return m_templateId; }
    // The parent window given at construction, when it still exists.
    Window* ParentWindow() const { return Window::FromHandle(m_parentHandle); }

    // Controls by id: null for an unknown id or before the window exists.
    QWidget* GetDlgItem(int id) const;
    template <class T> T* GetItem(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    ComboBox GetCombo(int id) const override;
    // The id of a control widget (or of the control a widget belongs to); -1 when none.
    int ItemId(const QWidget* widget) const;
    // A control's rectangle in the dialog's client pixels (empty for an unknown id).
    ScreenRect GetItemRect(int id) const;
    bool MoveItem(int id, const ScreenRect& rect);
    bool EnableItem(int id, bool enable);
    bool ShowItem(int id, bool show);
    // A child window of this dialog (a list control) takes the place of the template's control
    // `id` (a ListView place): the window gets the control's rectangle, visibility, enabling
    // and place in the tab order, the control goes, and from then on the id names the window's
    // widget. False for an unknown id or a window that is not a child of this dialog.
    bool PlaceWindow(int id, Window& window);
    // Focus on a control (the system's WM_NEXTDLGCTL with a control).
    void GotoDlgCtrl(int id);
    // The control that has the focus inside this dialog, -1 when none.
    int FocusedItem() const;

    // Data exchange by id. Numbers are written and read without the process locale: '.' is the
    // decimal point whatever the user's language, and the readers take the whole text (blanks
    // around it allowed) or fail.
    std::wstring GetItemText(int id) const override;
    bool SetItemText(int id, std::wstring_view text) override;
    bool GetItemInt(int id, int& value) const override;
    bool SetItemInt(int id, int value) override;
    bool GetItemDouble(int id, double& value) const override;
    bool SetItemDouble(int id, double value, int decimals) override;
    // 0 unchecked, 1 checked, 2 indeterminate; -1 for a control that has no check.
    int GetCheck(int id) const override;
    bool SetCheck(int id, int state) override;
    // Checks `id` and clears the other radios (and check boxes) with ids first..last.
    void CheckRadioButton(int first, int last, int id) override;
    // The checked one of first..last, 0 when none.
    int GetCheckedRadioButton(int first, int last) const override;
    int GetComboIndex(int id) const override;
    bool SetComboIndex(int id, int index) override;
    // Track bars: the range (inclusive) and the position, which the range clamps; the position
    // reads -1 for a control that is no track bar.
    bool SetTrackRange(int id, int low, int high);
    int GetTrackPos(int id) const;
    bool SetTrackPos(int id, int position);

    // Calls DoDataExchange: save = controls to members. A field that fails to parse takes the
    // focus and the result is false.
    bool UpdateData(bool save);
    virtual void DoDataExchange(DataExchange& dx);

    // The caption (the window title).
    std::wstring GetWindowText() const;
    void SetWindowText(std::wstring_view text);

    // Full screen is the default, as on the handheld; set before the window exists.
    void SetFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }
    bool IsFullScreen() const { return m_fullScreen; }
    // Centres the dialog on a window's client area, or on the screen without one; at its top
    // edge when `top`. Negative positions become 0.
    void CenterWindow(Window* reference, bool top = false);
    // Resizes the dialog's window, keeping its position.
    void ResizeWindow(int width, int height);

    // The soft-key bar of a registered id; a negative or unknown id leaves the dialog without a
    // bar. False when there is none afterwards.
    bool CreateMenuBar(int barId);
    SoftKeyBar* MenuBar() const;
    // The soft key that sends a command, null when none.
    QPushButton* SoftKeyFor(int command) const;

    // Key -> command (0 removes). Consulted before Enter and Escape.
    void SetKeyCommand(unsigned virtualKey, int command);
    // The command of Enter: the default button's id, IDOK when there is none.
    int DefaultCommand() const;

    // The client area above the soft-key bar, in client pixels.
    ScreenRect ContentRect() const;

    LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override;

    // Called with each key and mouse message inside the dialog before the control gets it;
    // true consumes it. The base maps keys to commands (see above).
    virtual bool PreTranslateMessage(const Message& msg);

protected:
    // WM_INITDIALOG: true lets the dialog focus its first control.
    virtual bool OnInitDialog();
    // WM_COMMAND; true when handled. The base runs OnOK and OnCancel for code 0.
    virtual bool OnCommand(int id, unsigned code);
    virtual void OnOK();
    virtual void OnCancel();
    // A soft key without a command of its own (a popup) was pressed.
    virtual void OnSoftKeyPopup(int keyIndex);
    // Builds the controls into the fresh window; a derived class may add its own content.
    virtual void BuildContent();
    // The control of a template row when the dialog has its own class for it (an owner-drawn
    // button); null, the default, for the builder's control. See DialogBuilder::ControlMaker.
    virtual QWidget* CreateControl(const DlgControl& row, QWidget* parent);

    QWidget* CreateWidget(QWidget* parent) override;

private:
    class EventFilter;
    enum class Mode { Modal, Modeless, Child };

    bool MakeWindow(Mode mode, Window* parent, const ScreenRect* childRect);
    void Connect(const BuiltControl& control);
    void Notify(int id, unsigned code, QWidget* widget);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void LayoutBar();
    void TearDown();
    const BuiltControl* Find(int id) const;
    void FocusFirst();

    int m_templateId = 0;
    const DialogTemplate* m_template = nullptr;
    WindowHandle m_parentHandle = kNoWindow;
    bool m_fullScreen = true;
    bool m_modal = false;
    bool m_topLevel = false;
    Mode m_mode = Mode::Modal;
    ModalLoop m_loop;
    int m_modelessResult = -1;

    std::vector<BuiltControl> m_controls;
    std::unordered_map<const QWidget*, int> m_byWidget;
    std::unique_ptr<QObject> m_context; // owns the connections of this window's life
    EventFilter* m_filter = nullptr;    // owned by Qt (deleted later)
    QPointer<SoftKeyBar> m_bar;
    std::map<unsigned, int> m_keyCommands;
};

} // namespace plat

#include "platform/gui/dialog/Dialog.h"

#include "core/codec/TextBasics.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/DataExchange.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/draw/Font.h"
#include "platform/gui/window/WindowWidget.h"
#include "platform/os/Screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>

namespace plat {

namespace {

// ASCII copy of a number text; nullopt when it holds anything else.
std::optional<std::string> Narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (c <= 0 || c > 0x7E) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// A whole text as one number, without the process locale: blanks around it are allowed, a
// single leading '+' too, anything else left over is not (nor a non-finite double).
template <class T> std::optional<T> ReadNumber(std::wstring_view text) {
    const auto narrow = Narrow(codec::Trim(text, codec::Blanks::SpaceTab));
    if (!narrow || narrow->empty()) {
        return std::nullopt;
    }
    std::string_view s = *narrow;
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
            return std::nullopt;
        }
    }
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<int> ReadInt(std::wstring_view text) {
    return ReadNumber<int>(text);
}

std::optional<double> ReadDouble(std::wstring_view text) {
    return ReadNumber<double>(text);
}

std::wstring WriteDouble(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 15);
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        return {};
    }
    std::string s(buffer, end);
    // "-0.00": a value that rounds to zero has no sign.
    if (!s.empty() && s.front() == '-' && s.find_first_not_of("0.", 1) == std::string::npos) {
        s.erase(0, 1);
    }
    return std::wstring(s.begin(), s.end());
}

// The dialog font: 8 points at the screen's resolution, like the handheld's dialogs.
QFont DialogFont() {
    FontDesc desc;
    desc.height = -((11 * Screen::Get().dpiY + 48) / 96);
    return Font(desc).QtFont();
}

QPoint ClientOrigin(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(0, 0));
}

std::uint32_t MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    const int column = button == Qt::RightButton ? 1 : (button == Qt::MiddleButton ? 2 : 0);
    switch (type) {
    case QEvent::MouseButtonPress:
        return column == 0 ? WM_LBUTTONDOWN : (column == 1 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
    case QEvent::MouseButtonRelease:
        return column == 0 ? WM_LBUTTONUP : (column == 1 ? WM_RBUTTONUP : WM_MBUTTONUP);
    case QEvent::MouseButtonDblClick:
        return column == 0 ? WM_LBUTTONDBLCLK : (column == 1 ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK);
    default:
        return WM_MOUSEMOVE;
    }
}

} // namespace

// Sees the key and mouse events of the dialog's window before its controls do, and gives them
// to PreTranslateMessage exactly once per event:
// - Qt hands an ignored key event on to the parents, and an application filter sees every step.
//   The filter therefore takes the event at its first receiver, lets the dialog pre-translate
//   it, and when the dialog does not consume it delivers it to that receiver itself (parents
//   included) with the filter stood aside; the original delivery then stops.
// - A mouse event is taken only at the widget under the pointer, its first receiver.
// Events of other windows (nested dialogs, a combo box's open list) are left alone.
class Dialog::EventFilter : public QObject {
public:
    explicit EventFilter(Dialog* dialog) : m_dialog(dialog) {}
    void Detach() { m_dialog = nullptr; }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (m_dialog == nullptr || m_delivering || !object->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(object);
        QWidget* own = m_dialog->Widget();
        if (own == nullptr || widget->window() != own) {
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return Key(widget, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return Mouse(widget, own, event);
        default:
            return false;
        }
    }

private:
    bool Key(QWidget* widget, QKeyEvent* event) {
        const unsigned vk = WindowWidget::VirtualKey(event->key());
        LParam lParam = std::max(1, event->count()) & 0xFFFF;
        if (event->isAutoRepeat()) {
            lParam |= kKeyWasDown;
        }
        const bool down = event->type() == QEvent::KeyPress;
        if (!down) {
            lParam |= kKeyWasDown | kKeyReleased;
        }
        Dialog* dialog = m_dialog;
        const Message msg{dialog->Handle(), down ? WM_KEYDOWN : WM_KEYUP, vk, lParam};
        QPointer<EventFilter> self(this);
        QPointer<QWidget> target(widget);
        if (dialog->PreTranslateMessage(msg)) {
            return true;
        }
        if (self.isNull() || m_dialog == nullptr || target.isNull()) {
            return true; // the dialog went while handling it
        }
        m_delivering = true;
        QCoreApplication::instance()->notify(target.data(), event);
        if (!self.isNull()) {
            m_delivering = false;
        }
        event->accept();
        return true;
    }

    bool Mouse(QWidget* widget, QWidget* own, QEvent* event) {
        const auto* pointer = static_cast<QSinglePointEvent*>(event);
        const QPoint local = pointer->position().toPoint();
        const QPoint inWindow = widget->mapTo(own, local);
        QWidget* hit = own->childAt(inWindow);
        if ((hit != nullptr ? hit : own) != widget) {
            return false; // not the first receiver: a parent the event was passed on to
        }
        Message msg{m_dialog->Handle(), WM_MOUSEMOVE, 0, MakeLParam(inWindow.x(), inWindow.y())};
        if (event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            msg.msg = WM_MOUSEWHEEL;
            msg.wParam = MakeWParam(0, static_cast<unsigned>(wheel->angleDelta().y() & 0xFFFF));
        } else {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            msg.msg = MouseMessage(event->type(), mouse->button());
            if ((mouse->buttons() & Qt::LeftButton) != 0) {
                msg.wParam |= MK_LBUTTON;
            }
        }
        return m_dialog->PreTranslateMessage(msg);
    }

    Dialog* m_dialog;
    bool m_delivering = false;
};

Dialog::Dialog(int templateId, Window* parent)
    : m_templateId(templateId), m_parentHandle(parent != nullptr ? parent->Handle() : kNoWindow) {}

Dialog::Dialog(const DialogTemplate* tmpl, Window* parent)
    : m_templateId(tmpl != nullptr ? tmpl->id : 0), m_template(tmpl),
      m_parentHandle(parent != nullptr ? parent->Handle() : kNoWindow) {}

Dialog::~Dialog() {
    Destroy();
}

const DialogTemplate* Dialog::Template() const {
    if (m_template != nullptr) {
        return m_template;
    }
    return m_templateId != 0 ? FindDialogTemplate(m_templateId) : nullptr;
}

QWidget* Dialog::CreateWidget(QWidget* parent) {
    auto* widget = new WindowWidget(this, parent);
    if (m_topLevel) {
        widget->setWindowFlags(Qt::Dialog);
    }
    widget->setFont(DialogFont());
    return widget;
}

bool Dialog::MakeWindow(Mode mode, Window* parent, const ScreenRect* childRect) {
    if (IsCreated()) {
        return false;
    }
    const DialogTemplate* tmpl = Template();
    if (tmpl == nullptr && m_templateId != 0) {
        return false; // a template that was never registered
    }
    m_mode = mode;
    m_topLevel = mode != Mode::Child;
    ScreenRect rect;
    if (mode == Mode::Child) {
        rect = *childRect;
    } else if (m_fullScreen) {
        rect = Screen::GetRect();
    } else if (tmpl != nullptr) {
        rect =
            ScreenRect{0, 0, DialogUnitsToPixelsX(tmpl->width), DialogUnitsToPixelsY(tmpl->height)};
    } else if (parent != nullptr && parent->Widget() != nullptr) {
        // Without a template (a property sheet) the dialog covers its parent's client area.
        const QPoint origin = ClientOrigin(parent->Widget());
        const ScreenRect client = parent->GetClientRect();
        rect = ScreenRect{origin.x(), origin.y(), origin.x() + client.Width(),
                          origin.y() + client.Height()};
    } else {
        rect = Screen::GetRect();
    }
    if (!Window::Create(parent, rect, 0, false)) {
        return false;
    }
    QWidget* widget = Widget();
    if (tmpl != nullptr && m_topLevel) {
        widget->setWindowTitle(ToQString(LookupCaption(*tmpl)));
    }
    if (m_topLevel && !m_fullScreen && tmpl != nullptr) {
        CenterWindow(parent);
    }
    m_context = std::make_unique<QObject>();
    BuildContent();
    QObject::connect(qApp, &QApplication::focusChanged, m_context.get(),
                     [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
    if (m_topLevel) {
        m_filter = new EventFilter(this);
        qApp->installEventFilter(m_filter);
    }
    return IsCreated();
}

void Dialog::BuildContent() {
    const DialogTemplate* tmpl = Template();
    if (tmpl == nullptr) {
        return;
    }
    DialogBuilder::Build(
        *tmpl, Widget(), m_controls,
        [this](const DlgControl& row, QWidget* parent) { return CreateControl(row, parent); });
    for (const BuiltControl& control : m_controls) {
        if (control.widget != nullptr) {
            m_byWidget[control.widget.data()] = control.id;
            Connect(control);
        }
    }
}

QWidget* Dialog::CreateControl(const DlgControl& /*row*/, QWidget* /*parent*/) {
    return nullptr;
}

void Dialog::Connect(const BuiltControl& control) {
    QWidget* w = control.widget.data();
    QObject* ctx = m_context.get();
    const int id = control.id;
    if (id == IDC_STATIC) {
        return;
    }
    switch (control.kind) {
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Radio:
        QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, ctx,
                         [this, id, w] { Notify(id, BN_CLICKED, w); });
        break;
    case ControlKind::Edit:
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            QObject::connect(line, &QLineEdit::textChanged, ctx,
                             [this, id, w] { Notify(id, EN_CHANGE, w); });
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            QObject::connect(plain, &QPlainTextEdit::textChanged, ctx,
                             [this, id, w] { Notify(id, EN_CHANGE, w); });
        }
        break;
    case ControlKind::ComboDropDown:
    case ControlKind::ComboDropList: {
        auto* combo = static_cast<QComboBox*>(w);
        QObject::connect(combo, &QComboBox::activated, ctx,
                         [this, id, w] { Notify(id, CBN_SELCHANGE, w); });
        if (QLineEdit* line = combo->lineEdit()) {
            QObject::connect(line, &QLineEdit::textEdited, ctx,
                             [this, id, w] { Notify(id, CBN_EDITCHANGE, w); });
        }
        break;
    }
    case ControlKind::ListBox: {
        auto* list = static_cast<QListWidget*>(w);
        QObject::connect(list, &QListWidget::currentRowChanged, ctx,
                         [this, id, w] { Notify(id, LBN_SELCHANGE, w); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, ctx,
                         [this, id, w] { Notify(id, LBN_DBLCLK, w); });
        break;
    }
    case ControlKind::Spin:
        QObject::connect(static_cast<QSpinBox*>(w), &QSpinBox::valueChanged, ctx,
                         [this, id, w] { Notify(id, EN_CHANGE, w); });
        break;
    case ControlKind::TrackBar:
        if (auto* slider = qobject_cast<QSlider*>(w)) {
            QObject::connect(slider, &QSlider::valueChanged, ctx,
                             [this, id, w] { Notify(id, TBN_POSCHANGED, w); });
        }
        break;
    default:
        break;
    }
}

void Dialog::Notify(int id, unsigned code, QWidget* widget) {
    if (IsCreated()) {
        Send(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), code),
             reinterpret_cast<LParam>(widget));
    }
}

void Dialog::OnFocusChanged(QWidget* old, QWidget* now) {
    const int oldId = ItemId(old);
    const int newId = ItemId(now);
    if (oldId == newId) {
        return;
    }
    const auto codes = [this](int id, bool set) -> unsigned {
        const BuiltControl* c = Find(id);
        if (c == nullptr) {
            return 0xFFFF;
        }
        switch (c->kind) {
        case ControlKind::Edit:
        case ControlKind::Spin:
            return set ? EN_SETFOCUS : EN_KILLFOCUS;
        case ControlKind::ComboDropDown:
        case ControlKind::ComboDropList:
            return set ? CBN_SETFOCUS : CBN_KILLFOCUS;
        case ControlKind::ListBox:
            return set ? LBN_SETFOCUS : LBN_KILLFOCUS;
        default:
            return 0xFFFF;
        }
    };
    if (oldId != IDC_STATIC) {
        if (const unsigned code = codes(oldId, false); code != 0xFFFF) {
            Notify(oldId, code, GetDlgItem(oldId));
        }
    }
    if (newId != IDC_STATIC && IsCreated()) {
        if (const unsigned code = codes(newId, true); code != 0xFFFF) {
            Notify(newId, code, GetDlgItem(newId));
        }
    }
}

int Dialog::DoModal() {
    if (IsCreated() || m_loop.IsRunning()) {
        return -1;
    }
    if (!MakeWindow(Mode::Modal, ParentWindow(), nullptr)) {
        return -1;
    }
    m_modal = true;
    // The window the pilot was in: it has the activation back when the dialog has gone, as the
    // handheld's window manager gives it (the frame pauses its threads while it is inactive).
    const QPointer<QWidget> before = QApplication::activeWindow();
    QWidget* widget = Widget();
    widget->setWindowModality(Qt::ApplicationModal);
    const bool focusDefault = Send(WM_INITDIALOG, 0, 0) != 0;
    if (IsCreated() && !m_loop.HasEnded()) {
        widget->show();
        widget->activateWindow();
        if (focusDefault) {
            FocusFirst();
        }
    }
    const int result = m_loop.Run();
    m_modal = false;
    Destroy();
    if (QApplication::activeWindow() == nullptr && !before.isNull() && before->isVisible()) {
        before->activateWindow();
    }
    return result;
}

bool Dialog::CreateModeless() {
    if (!MakeWindow(Mode::Modeless, ParentWindow(), nullptr)) {
        return false;
    }
    const bool focusDefault = Send(WM_INITDIALOG, 0, 0) != 0;
    if (IsCreated()) {
        Widget()->show();
        if (focusDefault) {
            FocusFirst();
        }
    }
    return IsCreated();
}

bool Dialog::CreateChild(Window* parent, const ScreenRect& rect) {
    if (parent == nullptr || !MakeWindow(Mode::Child, parent, &rect)) {
        return false;
    }
    Send(WM_INITDIALOG, 0, 0);
    if (IsCreated()) {
        Widget()->show();
    }
    return IsCreated();
}

void Dialog::EndDialog(int result) {
    if (m_modal) {
        m_loop.End(result);
    } else {
        m_modelessResult = result;
        Show(false);
    }
}

void Dialog::FocusFirst() {
    for (const BuiltControl& c : m_controls) {
        QWidget* w = c.widget.data();
        if (w != nullptr && w->isEnabled() && w->isVisibleTo(Widget()) &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void Dialog::TearDown() {
    if (m_filter != nullptr) {
        m_filter->Detach();
        qApp->removeEventFilter(m_filter);
        m_filter->deleteLater();
        m_filter = nullptr;
    }
    m_context.reset(); // drops every connection to this dialog
    // The controls may be handling the very event that destroys the dialog (a button that
    // closes it): they leave the window now and are deleted once that event is over.
    if (QWidget* widget = Widget()) {
        const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            // Child windows of the program (a list control placed in the dialog) are
            // destroyed by the window itself right after this.
            const auto& windows = Children();
            if (std::any_of(windows.begin(), windows.end(),
                            [child](const Window* w) { return w->Widget() == child; })) {
                continue;
            }
            child->hide();
            child->setParent(nullptr);
            child->deleteLater();
        }
        const QList<QButtonGroup*> groups =
            widget->findChildren<QButtonGroup*>(Qt::FindDirectChildrenOnly);
        for (QButtonGroup* group : groups) {
            group->setParent(nullptr);
            group->deleteLater();
        }
    }
    m_controls.clear();
    m_byWidget.clear();
    m_bar.clear();
}

const BuiltControl* Dialog::Find(int id) const {
    for (const BuiltControl& c : m_controls) {
        if (c.id == id && c.widget != nullptr) {
            return &c;
        }
    }
    return nullptr;
}

QWidget* Dialog::GetDlgItem(int id) const {
    if (id == IDC_STATIC) {
        return nullptr;
    }
    const BuiltControl* c = Find(id);
    return c != nullptr ? c->widget.data() : nullptr;
}

ComboBox Dialog::GetCombo(int id) const {
    return ComboBox(GetItem<QComboBox>(id));
}

int Dialog::ItemId(const QWidget* widget) const {
    const QWidget* own = Widget();
    for (const QWidget* w = widget; w != nullptr && w != own; w = w->parentWidget()) {
        const auto it = m_byWidget.find(w);
        if (it != m_byWidget.end()) {
            return it->second;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return IDC_STATIC;
}

ScreenRect Dialog::GetItemRect(int id) const {
    const QWidget* w = GetDlgItem(id);
    if (w == nullptr) {
        return ScreenRect{};
    }
    const QRect g = w->geometry();
    return ScreenRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

bool Dialog::MoveItem(int id, const ScreenRect& rect) {
    QWidget* w = GetDlgItem(id);
    if (w == nullptr) {
        return false;
    }
    w->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    return true;
}

bool Dialog::EnableItem(int id, bool enable) {
    QWidget* w = GetDlgItem(id);
    if (w == nullptr) {
        return false;
    }
    w->setEnabled(enable);
    return true;
}

bool Dialog::ShowItem(int id, bool show) {
    QWidget* w = GetDlgItem(id);
    if (w == nullptr) {
        return false;
    }
    w->setVisible(show);
    return true;
}

bool Dialog::PlaceWindow(int id, Window& window) {
    QWidget* own = Widget();
    QWidget* placed = window.Widget();
    if (id == IDC_STATIC || own == nullptr || placed == nullptr || window.Parent() != this) {
        return false;
    }
    for (BuiltControl& c : m_controls) {
        if (c.id != id || c.widget == nullptr) {
            continue;
        }
        QWidget* old = c.widget.data();
        if (old == placed) {
            return true;
        }
        placed->setGeometry(old->geometry());
        placed->setEnabled(old->isEnabled());
        placed->setVisible(old->isVisibleTo(own));
        // Qt orders only widgets that take the focus; the place itself does not.
        old->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(old, placed);
        m_byWidget.erase(old);
        m_byWidget[placed] = id;
        c.widget = placed;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
        return true;
    }
    return false;
}

void Dialog::GotoDlgCtrl(int id) {
    if (QWidget* w = GetDlgItem(id)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->selectAll();
        }
    }
}

int Dialog::FocusedItem() const {
    const QWidget* own = Widget();
    return own != nullptr ? ItemId(own->focusWidget()) : IDC_STATIC;
}

std::wstring Dialog::GetItemText(int id) const {
    return WidgetText(GetDlgItem(id));
}

bool Dialog::SetItemText(int id, std::wstring_view text) {
    return SetWidgetText(GetDlgItem(id), text);
}

bool Dialog::GetItemInt(int id, int& value) const {
    QWidget* w = GetDlgItem(id);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        value = spin->value();
        return true;
    }
    if (w == nullptr) {
        return false;
    }
    const auto read = ReadInt(WidgetText(w));
    if (!read) {
        return false;
    }
    value = *read;
    return true;
}

bool Dialog::SetItemInt(int id, int value) {
    QWidget* w = GetDlgItem(id);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        spin->setValue(value);
        return true;
    }
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return SetWidgetText(w, std::wstring(buffer, end));
}

bool Dialog::SetTrackRange(int id, int low, int high) {
    auto* slider = qobject_cast<QSlider*>(GetDlgItem(id));
    if (slider == nullptr) {
        return false;
    }
    slider->setRange(low, high);
    return true;
}

int Dialog::GetTrackPos(int id) const {
    const auto* slider = qobject_cast<const QSlider*>(GetDlgItem(id));
    return slider != nullptr ? slider->value() : -1;
}

bool Dialog::SetTrackPos(int id, int position) {
    auto* slider = qobject_cast<QSlider*>(GetDlgItem(id));
    if (slider == nullptr) {
        return false;
    }
    slider->setValue(position);
    return true;
}

bool Dialog::GetItemDouble(int id, double& value) const {
    QWidget* w = GetDlgItem(id);
    if (w == nullptr) {
        return false;
    }
    const auto read = ReadDouble(WidgetText(w));
    if (!read) {
        return false;
    }
    value = *read;
    return true;
}

bool Dialog::SetItemDouble(int id, double value, int decimals) {
    if (!std::isfinite(value)) {
        return false;
    }
    return SetWidgetText(GetDlgItem(id), WriteDouble(value, decimals));
}

int Dialog::GetCheck(int id) const {
    const auto* button = qobject_cast<const QAbstractButton*>(GetDlgItem(id));
    if (button == nullptr || !button->isCheckable()) {
        return -1;
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(button)) {
        switch (check->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
        }
    }
    return button->isChecked() ? 1 : 0;
}

bool Dialog::SetCheck(int id, int state) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (button == nullptr || !button->isCheckable()) {
        return false;
    }
    if (auto* check = qobject_cast<QCheckBox*>(button)) {
        if (state == 2 && check->isTristate()) {
            check->setCheckState(Qt::PartiallyChecked);
        } else {
            check->setCheckState(state != 0 ? Qt::Checked : Qt::Unchecked);
        }
        return true;
    }
    // An exclusive group refuses to clear its checked button: step outside it for the change.
    QButtonGroup* group = button->group();
    const bool exclusive = group != nullptr && group->exclusive();
    if (exclusive && state == 0) {
        group->setExclusive(false);
    }
    button->setChecked(state != 0);
    if (exclusive && state == 0) {
        group->setExclusive(true);
    }
    return true;
}

void Dialog::CheckRadioButton(int first, int last, int id) {
    for (const BuiltControl& c : m_controls) {
        if (c.id >= first && c.id <= last && c.id != id &&
            (c.kind == ControlKind::Radio || c.kind == ControlKind::Check)) {
            SetCheck(c.id, 0);
        }
    }
    if (id >= first && id <= last) {
        SetCheck(id, 1);
    }
}

int Dialog::GetCheckedRadioButton(int first, int last) const {
    for (const BuiltControl& c : m_controls) {
        if (c.id >= first && c.id <= last &&
            (c.kind == ControlKind::Radio || c.kind == ControlKind::Check) && GetCheck(c.id) == 1) {
            return c.id;
        }
    }
    return 0;
}

int Dialog::GetComboIndex(int id) const {
    return GetCombo(id).GetCurSel();
}

bool Dialog::SetComboIndex(int id, int index) {
    return GetCombo(id).SetCurSel(index);
}

bool Dialog::UpdateData(bool save) {
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    if (dx.Failed()) {
        GotoDlgCtrl(dx.FailedId());
        return false;
    }
    return true;
}

void Dialog::DoDataExchange(DataExchange& /*dx*/) {}

std::wstring Dialog::GetWindowText() const {
    const QWidget* w = Widget();
    return w != nullptr ? FromQString(w->windowTitle()) : std::wstring();
}

void Dialog::SetWindowText(std::wstring_view text) {
    if (QWidget* w = Widget()) {
        w->setWindowTitle(ToQString(text));
    }
}

void Dialog::CenterWindow(Window* reference, bool top) {
    CenterOver(reference, top);
}

void Dialog::ResizeWindow(int width, int height) {
    const ScreenRect r = GetWindowRect();
    Move(ScreenRect{r.left, r.top, r.left + std::max(0, width), r.top + std::max(0, height)});
}

bool Dialog::CreateMenuBar(int barId) {
    QWidget* widget = Widget();
    if (widget == nullptr) {
        return false;
    }
    const bool grow = m_topLevel && !m_fullScreen;
    if (m_bar != nullptr) {
        SoftKeyBar* old = m_bar.data();
        m_bar.clear();
        old->hide();
        old->deleteLater(); // one of its keys may be what asked for the new bar
        if (grow) {
            ResizeWindow(widget->width(), widget->height() - SoftKeyBar::PreferredHeight());
        }
    }
    const auto def = barId >= 0 ? FindSoftKeyBar(barId) : std::nullopt;
    if (!def) {
        return false;
    }
    QPointer<QObject> ctx(m_context.get());
    m_bar = new SoftKeyBar(*def, widget, [this, ctx](int index, int command) {
        if (ctx.isNull()) {
            return;
        }
        if (command == kSoftKeyPopup) {
            OnSoftKeyPopup(index);
        } else {
            Send(WM_COMMAND, MakeWParam(static_cast<unsigned>(command), 0), 0);
        }
    });
    if (grow) {
        ResizeWindow(widget->width(), widget->height() + SoftKeyBar::PreferredHeight());
    }
    LayoutBar();
    m_bar->show();
    return true;
}

SoftKeyBar* Dialog::MenuBar() const {
    return m_bar.data();
}

QPushButton* Dialog::SoftKeyFor(int command) const {
    return m_bar != nullptr ? m_bar->KeyFor(command) : nullptr;
}

void Dialog::LayoutBar() {
    if (m_bar == nullptr) {
        return;
    }
    const ScreenRect client = GetClientRect();
    const int height = SoftKeyBar::PreferredHeight();
    m_bar->setGeometry(0, client.bottom - height, client.Width(), height);
}

ScreenRect Dialog::ContentRect() const {
    ScreenRect r = GetClientRect();
    if (m_bar != nullptr) {
        r.bottom = std::max(r.top, r.bottom - SoftKeyBar::PreferredHeight());
    }
    return r;
}

void Dialog::SetKeyCommand(unsigned virtualKey, int command) {
    if (command == 0) {
        m_keyCommands.erase(virtualKey);
    } else {
        m_keyCommands[virtualKey] = command;
    }
}

int Dialog::DefaultCommand() const {
    for (const BuiltControl& c : m_controls) {
        if (c.kind == ControlKind::Button && (c.flags & kCtlDefault) != 0 && c.widget != nullptr) {
            return c.id;
        }
    }
    return IDOK;
}

bool Dialog::PreTranslateMessage(const Message& msg) {
    if (msg.msg != WM_KEYDOWN) {
        return false;
    }
    const auto vk = static_cast<unsigned>(msg.wParam);
    if (const auto it = m_keyCommands.find(vk); it != m_keyCommands.end()) {
        Send(WM_COMMAND, MakeWParam(static_cast<unsigned>(it->second), 0), 0);
        return true;
    }
    if (vk == VK_ESCAPE) {
        Send(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
        return true;
    }
    if (vk != VK_RETURN) {
        return false;
    }
    QWidget* own = Widget();
    QWidget* focus = own != nullptr ? own->focusWidget() : nullptr;
    for (QWidget* w = focus; w != nullptr && w != own; w = w->parentWidget()) {
        if (qobject_cast<QPlainTextEdit*>(w) != nullptr) {
            return false; // a multi-line edit takes Enter as a line break
        }
    }
    int command = DefaultCommand();
    const int focusId = ItemId(focus);
    if (const BuiltControl* c = Find(focusId); c != nullptr && c->kind == ControlKind::Button) {
        command = focusId; // the focused push button is the one Enter presses
    }
    if (const QWidget* button = GetDlgItem(command); button != nullptr && !button->isEnabled()) {
        return true; // a disabled default button: Enter does nothing
    }
    Send(WM_COMMAND, MakeWParam(static_cast<unsigned>(command), BN_CLICKED),
         reinterpret_cast<LParam>(GetDlgItem(command)));
    return true;
}

bool Dialog::OnInitDialog() {
    return true;
}

bool Dialog::OnCommand(int id, unsigned code) {
    if (code != BN_CLICKED) {
        return false; // a notification, not a command
    }
    switch (id) {
    case IDOK:
        OnOK();
        return true;
    case IDCANCEL:
        OnCancel();
        return true;
    default:
        return false;
    }
}

void Dialog::OnOK() {
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::OnSoftKeyPopup(int /*keyIndex*/) {}

LResult Dialog::OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitDialog() ? 1 : 0;
    case WM_COMMAND: {
        // Ids are 16-bit in the message; IDC_STATIC comes back as 0xFFFF.
        const auto raw = LowWord(wParam);
        const int id = raw == 0xFFFF ? IDC_STATIC : static_cast<int>(raw);
        return OnCommand(id, HighWord(wParam)) ? 1 : 0;
    }
    case WM_CLOSE:
        Send(WM_COMMAND, MakeWParam(IDCANCEL, 0), 0);
        return 0;
    case WM_NEXTDLGCTL:
        if (lParam != 0) {
            GotoDlgCtrl(static_cast<int>(wParam));
        } else if (QWidget* focus = Widget() != nullptr ? Widget()->focusWidget() : nullptr) {
            const bool next = wParam == 0;
            if (QWidget* w = next ? focus->nextInFocusChain() : focus->previousInFocusChain()) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            }
        }
        return 0;
    case WM_SIZE:
        LayoutBar();
        break;
    case WM_DESTROY:
        TearDown();
        if (m_modal) {
            m_loop.End(IDCANCEL);
        }
        break;
    default:
        break;
    }
    return Window::OnMessage(msg, wParam, lParam);
}

} // namespace plat

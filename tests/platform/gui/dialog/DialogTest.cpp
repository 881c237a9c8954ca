// ctest-labels: locale
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/dialog/DataExchange.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledHelp.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/QtHelp.h"
#include "platform/gui/services/QtMessageBox.h"
#include "platform/gui/services/ScriptedHelp.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/ModalLoop.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Screen.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

using plat::ControlKind;
using plat::DlgCell;
using plat::DlgControl;
using plat::DlgRect;

// Each number is the key under which RegisterTestTemplates registers a template and by which a
// dialog or page constructed with it finds its controls. 4242 is left free, because one test needs
// an id without a template.
constexpr int kFull = 9100;  // every kind of control, a default button
constexpr int kPlain = 9101; // an edit and two buttons, no default button
constexpr int kPage1 = 9102;
constexpr int kPage2 = 9103;
constexpr int kPage3 = 9104;
constexpr int kBar = 9500;

// The tests address the controls by these ids, so changing one means changing the tests too.
// DlgCell takes row, column and span, while DlgRect takes left, top, width and height in dialog
// units. kCtlGroup on 1004 starts the radio group that 1005 belongs to, and kCtlDefault on 1021
// makes it the button that Enter presses.
constexpr DlgControl kFullControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"&Name:", DlgCell(0, 0), 0},
    {ControlKind::Edit, 1001, 0, L"start", DlgCell(0, 1, 3), 0},
    {ControlKind::Static, 1002, 50001, L"Label", DlgRect(4, 20, 60, 10), 0},
    {ControlKind::Check, 1003, 0, L"Check", DlgCell(2, 0, 2), plat::kCtl3State},
    {ControlKind::Radio, 1004, 0, L"A", DlgCell(3, 0), plat::kCtlGroup},
    {ControlKind::Radio, 1005, 0, L"B", DlgCell(3, 1), 0},
    {ControlKind::ComboDropDown, 1006, 0, nullptr, DlgRect(4, 64, 70, 60), 0},
    {ControlKind::ComboDropList, 1007, 0, nullptr, DlgRect(80, 64, 70, 60), 0},
    {ControlKind::ListBox, 1008, 0, nullptr, DlgRect(4, 80, 70, 30), 0},
    {ControlKind::Spin, 1009, 0, nullptr, DlgRect(80, 80, 40, 12), 0},
    {ControlKind::Group, 1010, 0, L"Frame", DlgRect(2, 112, 150, 40), 0},
    {ControlKind::ListView, 1011, 0, nullptr, DlgRect(4, 122, 70, 26), 0},
    {ControlKind::Icon, 1012, 0, nullptr, DlgRect(80, 122, 20, 20), 0},
    {ControlKind::Edit, 1013, 0, nullptr, DlgRect(104, 122, 48, 26), plat::kCtlMultiLine},
    {ControlKind::Button, 1020, 0, L"Apply", DlgRect(4, 160, 48, 14), 0},
    {ControlKind::Button, 1021, 0, L"Go", DlgRect(56, 160, 48, 14), plat::kCtlDefault},
    {ControlKind::Edit, 1022, 0, nullptr, DlgRect(108, 160, 48, 14), plat::kCtlHidden},
    {ControlKind::TrackBar, 1023, 0, nullptr, DlgRect(124, 80, 34, 14), 0},
};
// 160 units across fill the 240 pixels of the reference screen, since a unit is 1.5 pixels wide
// there. The size tests rest on this width.
constexpr plat::DialogTemplate kFullTemplate{kFull, 0, L"Every control", 160, 180, kFullControls};

// No button carries kCtlDefault, so Enter in the edit has to fall back to IDOK. Button 1030 is
// there to show that a focused button takes Enter instead.
constexpr DlgControl kPlainControls[] = {
    {ControlKind::Edit, 1001, 0, nullptr, DlgCell(0, 0, 4), 0},
    {ControlKind::Button, plat::IDOK, 0, L"OK", DlgCell(1, 0), 0},
    {ControlKind::Button, 1030, 0, L"Other", DlgCell(1, 1), 0},
};
constexpr plat::DialogTemplate kPlainTemplate{kPlain, 0, L"Plain", 120, 40, kPlainControls};

// The three page templates share this one control list. The pages differ just in their id and in
// their caption, which becomes the title of the tab.
constexpr DlgControl kPageControls[] = {
    {ControlKind::Edit, 2001, 0, nullptr, DlgCell(0, 0, 4), 0},
};
constexpr plat::DialogTemplate kPage1Template{kPage1, 0, L"First", 160, 100, kPageControls};
constexpr plat::DialogTemplate kPage2Template{kPage2, 0, L"Second", 160, 100, kPageControls};
constexpr plat::DialogTemplate kPage3Template{kPage3, 0, L"Third", 160, 100, kPageControls};

// SetUp calls this before each DialogTest, so the same ids are registered again and again within
// one process.
void RegisterTestTemplates() {
    plat::RegisterDialogTemplate(kFullTemplate);
    plat::RegisterDialogTemplate(kPlainTemplate);
    plat::RegisterDialogTemplate(kPage1Template);
    plat::RegisterDialogTemplate(kPage2Template);
    plat::RegisterDialogTemplate(kPage3Template);
    // The position in this list counts, too: the popup key is the fourth, so it is found with
    // KeyAt(3) and reported as index 3. The captions are padded with spaces on purpose, as a test
    // checks that the padding is not shown.
    plat::RegisterSoftKeyBar(
        {kBar,
         {plat::SoftKey{plat::IDOK, 0, L"     OK     "},
          plat::SoftKey{plat::IDCANCEL, 0, L"  Cancel  "}, plat::SoftKey{77, 0, L" Extra "},
          plat::SoftKey{plat::kSoftKeyPopup, 0, L" Tools "}}});
}

// Runs `step` once the modal loop is running.
void Later(std::function<void()> step) {
    // A timer of 0 ms fires only when an event loop next runs. A step queued from onInit, or just
    // before DoModal, therefore runs inside the modal loop. Whatever the step captures by
    // reference must live until then.
    QTimer::singleShot(0, qApp, std::move(step));
}

template <typename Pred> bool PumpUntil(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The defaulted comparison needs both id and code to match, which is what the tests use to count
// one kind of notification from one control.
struct Command {
    int id;
    unsigned code;
    friend bool operator==(const Command&, const Command&) = default;
};

// A dialog that records what reaches it and ends on the commands it is told to.
class TestDialog : public plat::Dialog {
public:
    using plat::Dialog::Dialog;
    // Destroying the window here, while the object is still a TestDialog, lets calls made on the
    // way reach the overrides and the recording vectors. In the base destructor both would be gone
    // already.
    ~TestDialog() override { Destroy(); }

    // Runs within OnInitDialog, after the base class has done its part, so the controls can be
    // filled here. Work that needs the running loop goes through Later.
    std::function<void(TestDialog&)> onInit;
    // Called for both directions of UpdateData: the same lines fill the controls and read them
    // back. It may stay empty.
    std::function<void(plat::DataExchange&)> exchange;
    // A command whose id is listed here ends the dialog with that id as DoModal's result. Other
    // ids take the base class's way, which ends on IDOK and IDCANCEL by itself.
    std::vector<int> endOn;
    std::vector<Command> commands;
    std::vector<plat::Message> pretranslated;
    std::vector<int> popups;

    // For key messages wParam is the virtual key, so this tells one key from another. The overload
    // without wParam serves the mouse messages, where just the kind matters.
    int CountPretranslated(std::uint32_t msg, plat::WParam wParam) const {
        int n = 0;
        for (const auto& m : pretranslated) {
            n += m.msg == msg && m.wParam == wParam ? 1 : 0;
        }
        return n;
    }
    int CountPretranslated(std::uint32_t msg) const {
        int n = 0;
        for (const auto& m : pretranslated) {
            n += m.msg == msg ? 1 : 0;
        }
        return n;
    }
    bool HasCommand(int id, unsigned code) const {
        for (const auto& c : commands) {
            if (c.id == id && c.code == code) {
                return true;
            }
        }
        return false;
    }

    // The message is recorded before the base class sees it, so those that the base handles and
    // swallows are counted as well. A key that came through twice would show up as a count of 2.
    bool PreTranslateMessage(const plat::Message& msg) override {
        pretranslated.push_back(msg);
        return plat::Dialog::PreTranslateMessage(msg);
    }
    void DoDataExchange(plat::DataExchange& dx) override {
        if (exchange) {
            exchange(dx);
        }
    }

protected:
    // The base class goes first, so that onInit finds the dialog set up. An onInit that calls
    // EndDialog makes DoModal return without running its loop.
    bool OnInitDialog() override {
        plat::Dialog::OnInitDialog();
        if (onInit) {
            onInit(*this);
        }
        return true;
    }
    // The command is recorded before anything else, so the one that ends the dialog is in the list
    // too. With endOn = {1030, 4321}, id 1030 ends the dialog here with result 1030, while
    // IDCANCEL goes on to the base class.
    bool OnCommand(int id, unsigned code) override {
        commands.push_back(Command{id, code});
        if (std::find(endOn.begin(), endOn.end(), id) != endOn.end()) {
            EndDialog(id);
            return true;
        }
        return plat::Dialog::OnCommand(id, code);
    }
    void OnSoftKeyPopup(int keyIndex) override { popups.push_back(keyIndex); }
};

// A plain window that records the messages posted to it.
class Receiver : public plat::Window {
public:
    ~Receiver() override { Destroy(); }
    std::vector<plat::Message> got;
    std::function<void(const plat::Message&)> onMessage;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        // Messages from WM_USER up are recorded and answered with 0. Those below belong to the
        // window itself and must go on to the base class, or it would miss its own messages.
        if (msg >= plat::WM_USER) {
            got.push_back(plat::Message{Handle(), msg, wParam, lParam});
            if (onMessage) {
                // The callback gets a reference into the vector. It holds only until the next
                // message is recorded here, since growing the vector can move its elements.
                onMessage(got.back());
            }
            return 0;
        }
        return Window::OnMessage(msg, wParam, lParam);
    }
};

// Gives each dialog test the same start: the reference screen, the registered templates and no
// text lookup. Screen size and lookup are shared by the whole process, so what one test sets would
// otherwise reach the next.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pixel numbers in the tests hold for the reference screen, so a size set by an
        // earlier test has to go first.
        plat::Screen::Reset();
        RegisterTestTemplates();
        plat::SetTextLookup({});
    }
    void TearDown() override {
        plat::SetTextLookup({});
        // Qt carries out deleteLater only when an event loop gets to it, and between tests none
        // runs. Sending these events now removes such widgets before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(DialogTest, GridCellsAndDialogUnitsMapToTheReferenceScreen) {
    // 160 units across the 240-pixel reference screen; 13 pixels per 8 units down.
    EXPECT_EQ(plat::DialogUnitsToPixelsX(160), 240);
    EXPECT_EQ(plat::DialogUnitsToPixelsY(8), 13);
    // Across, 4 and 64 units times 1.5 give 6 and 96. Down, 20 * 13 / 8 = 32.5 becomes 33 and 30 *
    // 13 / 8 = 48.75 becomes 49. The edges are converted one by one and rounded, not cut.
    EXPECT_EQ(plat::DialogUnitsToPixels(ScreenRect{4, 20, 64, 30}), (ScreenRect{6, 33, 96, 49}));
    // A 4-column grid in 160 units: 36-unit columns, 2 units apart, 4 units of margin.
    EXPECT_EQ(plat::CellToDialogUnits(kFullTemplate, DlgCell(0, 1, 3)),
              (ScreenRect{42, 4, 154, 16}));
    // Rows are 12 units high and 14 apart below a margin of 4: row 2 starts at 4 + 2 * 14 = 32 and
    // ends at 44.
    EXPECT_EQ(plat::CellToDialogUnits(kFullTemplate, DlgCell(2, 0)), (ScreenRect{4, 32, 40, 44}));
    // Spans are cut at the last column; a rectangle is taken as it is.
    EXPECT_EQ(plat::CellToDialogUnits(kFullTemplate, DlgCell(0, 3, 5)).right, 154);
    // The last two arguments are width and height, so the right edge is 1 + 3 = 4 and the bottom 2
    // + 4 = 6.
    EXPECT_EQ(plat::CellToDialogUnits(kFullTemplate, DlgRect(1, 2, 3, 4)),
              (ScreenRect{1, 2, 4, 6}));

    // A screen of twice the resolution doubles every layout.
    plat::ScopedScreen screen;
    plat::Screen::SetSize(480, 640);
    EXPECT_EQ(plat::DialogUnitsToPixelsX(160), 480);
    EXPECT_EQ(plat::DialogUnitsToPixelsY(8), 26);
}

TEST_F(DialogTest, BuildsEveryControlFromItsTemplateAndFindsItById) {
    // The lookup has to be in place before the dialog is created, because the controls get their
    // captions then. Captions in the templates may be null, and a std::wstring must not be built
    // from a null pointer, hence the empty text in that case.
    plat::SetTextLookup([](unsigned id, const wchar_t* def) {
        return id == 50001 ? std::wstring(L"Übersetzt") : std::wstring(def ? def : L"");
    });
    TestDialog dlg(kFull);
    // Full screen would take the size from the screen. Without it the window has the template's
    // 160 by 180 units, which the size checks below need.
    dlg.SetFullScreen(false);
    ASSERT_TRUE(dlg.CreateModeless());

    EXPECT_EQ(dlg.GetWindowText(), L"Every control");
    EXPECT_EQ(dlg.GetWindowRect().Width(), 240);
    EXPECT_EQ(dlg.GetWindowRect().Height(), plat::DialogUnitsToPixelsY(180));

    ASSERT_NE(dlg.GetItem<QLineEdit>(1001), nullptr);
    EXPECT_EQ(dlg.GetItemText(1001), L"start");
    ASSERT_NE(dlg.GetItem<QLabel>(1002), nullptr);
    EXPECT_EQ(dlg.GetItemText(1002), L"Übersetzt"); // the string table's text
    EXPECT_EQ(dlg.GetItemRect(1002), (ScreenRect{6, 33, 96, 49}));
    EXPECT_NE(dlg.GetItem<QCheckBox>(1003), nullptr);
    EXPECT_NE(dlg.GetItem<QRadioButton>(1004), nullptr);
    ASSERT_NE(dlg.GetItem<QComboBox>(1006), nullptr);
    EXPECT_TRUE(dlg.GetItem<QComboBox>(1006)->isEditable());
    ASSERT_NE(dlg.GetItem<QComboBox>(1007), nullptr);
    EXPECT_FALSE(dlg.GetItem<QComboBox>(1007)->isEditable());
    // A combo box is one row high: the template's height counts its opened list.
    EXPECT_LT(dlg.GetItemRect(1007).Height(), plat::DialogUnitsToPixelsY(60) / 2);
    EXPECT_NE(dlg.GetItem<QListWidget>(1008), nullptr);
    EXPECT_NE(dlg.GetItem<QSpinBox>(1009), nullptr);
    EXPECT_NE(dlg.GetItem<QSlider>(1023), nullptr);
    ASSERT_NE(dlg.GetItem<QGroupBox>(1010), nullptr);
    EXPECT_EQ(dlg.GetItemText(1010), L"Frame");
    EXPECT_NE(dlg.GetItem<QFrame>(1011), nullptr);
    ASSERT_NE(dlg.GetItem<QLabel>(1012), nullptr);
    EXPECT_FALSE(dlg.GetItem<QLabel>(1012)->pixmap().isNull());
    EXPECT_NE(dlg.GetItem<QPlainTextEdit>(1013), nullptr);
    EXPECT_NE(dlg.GetItem<QPushButton>(1021), nullptr);
    // isVisibleTo asks whether the control would be seen if the dialog were shown, so the answer
    // comes from the control's own hidden flag and not from the state of the window.
    EXPECT_FALSE(dlg.GetDlgItem(1022)->isVisibleTo(dlg.Widget()));
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
    // IDC_STATIC marks labels without an id of their own, and several may share it, so looking it
    // up finds nothing. That is why the label's text is checked through findChildren further down.
    EXPECT_EQ(dlg.GetDlgItem(plat::IDC_STATIC), nullptr);
    EXPECT_EQ(dlg.DefaultCommand(), 1021);
    // The unnamed label shows its caption without the mnemonic mark.
    const auto labels = dlg.Widget()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("Name:"); }));
    // A widget inside a control belongs to that control.
    EXPECT_EQ(dlg.ItemId(dlg.GetItem<QComboBox>(1006)->lineEdit()), 1006);

    // Radios of one group exclude each other; CheckRadioButton can also clear them all.
    dlg.CheckRadioButton(1004, 1005, 1005);
    EXPECT_EQ(dlg.GetCheckedRadioButton(1004, 1005), 1005);
    // Checking one radio button in code has to clear its neighbour just as a click would: 1005 was
    // checked and reads 0 afterwards.
    dlg.SetCheck(1004, 1);
    EXPECT_EQ(dlg.GetCheck(1005), 0);
    dlg.CheckRadioButton(1004, 1005, 0);
    // 0 is the answer for a group with no button checked, so it cannot be used as the id of a
    // radio button.
    EXPECT_EQ(dlg.GetCheckedRadioButton(1004, 1005), 0);
    // Three states of a check box; a label has none.
    EXPECT_TRUE(dlg.SetCheck(1003, 2));
    EXPECT_EQ(dlg.GetCheck(1003), 2);
    EXPECT_EQ(dlg.GetCheck(1002), -1);

    dlg.Destroy();
    // The dialog object outlives its window. A lookup after Destroy must give null and not a
    // pointer to a deleted widget.
    EXPECT_EQ(dlg.GetDlgItem(1001), nullptr);
}

// The decimal separator is a point in both directions, whatever the locale of the process. A text
// counts as a number only as a whole, apart from spaces around it, and a text that fails leaves
// the caller's variable as it was.
TEST_F(DialogTest, NumbersAreExchangedWithoutTheProcessLocale) {
    TestDialog dlg(kFull);
    ASSERT_TRUE(dlg.CreateModeless());

    ASSERT_TRUE(dlg.SetItemDouble(1001, 1.5, 2));
    EXPECT_EQ(dlg.GetItemText(1001), L"1.50");
    // Rounded to two decimals this is zero, and plain formatting would print "-0.00". The sign has
    // to go along with the digits.
    dlg.SetItemDouble(1001, -0.001, 2);
    EXPECT_EQ(dlg.GetItemText(1001), L"0.00");
    dlg.SetItemInt(1001, -42);
    EXPECT_EQ(dlg.GetItemText(1001), L"-42");

    struct DoubleCase {
        const wchar_t* text;
        bool ok;
        double value;
    };
    // " -3e2 " shows that outer spaces and an exponent are accepted. "2,25" must fail as a whole
    // instead of being read as 2, "1.5x" fails for what follows the number, "inf" because it is
    // not finite, and "+-1" for its second sign.
    for (const DoubleCase& c : {DoubleCase{L"2.25", true, 2.25}, DoubleCase{L" -3e2 ", true, -300},
                                DoubleCase{L"+.5", true, 0.5}, DoubleCase{L"2,25", false, 0},
                                DoubleCase{L"", false, 0}, DoubleCase{L"1.5x", false, 0},
                                DoubleCase{L"inf", false, 0}, DoubleCase{L"+-1", false, 0}}) {
        dlg.SetItemText(1001, c.text);
        // 99 is none of the expected values, so finding it again after a failure proves that
        // nothing was written.
        double value = 99.0;
        EXPECT_EQ(dlg.GetItemDouble(1001, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 99.0) << c.text;
    }
    struct IntCase {
        const wchar_t* text;
        bool ok;
        int value;
    };
    // "12.5" is refused, not cut to 12. "99999999999" has valid digits but does not fit an int,
    // and it must fail instead of wrapping round.
    for (const IntCase& c : {IntCase{L" -12 ", true, -12}, IntCase{L"+7", true, 7},
                             IntCase{L"12.5", false, 0}, IntCase{L"99999999999", false, 0},
                             IntCase{L"--1", false, 0}, IntCase{L"1 2", false, 0}}) {
        dlg.SetItemText(1001, c.text);
        int value = 99;
        EXPECT_EQ(dlg.GetItemInt(1001, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
    }
    // A spin box exchanges its value.
    dlg.SetItemInt(1009, 42);
    int spin = 0;
    EXPECT_TRUE(dlg.GetItemInt(1009, spin));
    EXPECT_EQ(spin, 42);
}

TEST_F(DialogTest, UpdateDataStopsAtTheFirstFieldThatDoesNotParseAndFocusesIt) {
    TestDialog dlg(kFull);
    std::wstring name = L"Glider";
    double height = 1234.5;
    int state = 1;
    int combo = 1;
    // The order of these calls is the order in which the fields are read. 1013 stands before the
    // number field and 1003 and 1007 after it, so the test can tell what was read before the
    // failure and what was not.
    dlg.exchange = [&](plat::DataExchange& dx) {
        dx.Text(1013, name);
        dx.Double(1001, height, 1);
        dx.Check(1003, state);
        dx.ComboIndex(1007, combo);
    };
    dlg.onInit = [](TestDialog& d) {
        // The entries must be there before UpdateData(false) runs, since index 1 cannot be
        // selected in an empty list.
        plat::ComboBox box = d.GetCombo(1007);
        box.AddString(L"zero");
        box.AddString(L"one");
        d.UpdateData(false);
    };
    ASSERT_TRUE(dlg.CreateModeless());
    EXPECT_EQ(dlg.GetItemText(1013), L"Glider");
    EXPECT_EQ(dlg.GetItemText(1001), L"1234.5");
    EXPECT_EQ(dlg.GetCheck(1003), 1);
    EXPECT_EQ(dlg.GetComboIndex(1007), 1);

    dlg.SetItemText(1013, L"Club");
    dlg.SetItemText(1001, L"12,5");
    dlg.SetCheck(1003, 0);
    // 1013 is read into name, then "12,5" fails on its comma and the exchange stops. state keeps
    // its 1 although the check box already shows 0.
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(name, L"Club");  // before the bad field
    EXPECT_EQ(height, 1234.5); // the bad field keeps its member
    EXPECT_EQ(state, 1);       // after it: not read
    // The window's own focusWidget is asked because it names the child chosen for the focus even
    // while the window is not active. The application-wide one would be null then.
    EXPECT_EQ(dlg.Widget()->focusWidget(), dlg.GetDlgItem(1001));

    dlg.SetItemText(1001, L"12.5");
    // With the field corrected the same exchange runs to its end, so the check box that was
    // skipped before is read now.
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(height, 12.5);
    EXPECT_EQ(state, 0);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAfterTypedKeysReachTheEdit) {
    TestDialog dlg(kFull);
    dlg.endOn = {1021};
    std::wstring typed;
    dlg.onInit = [&](TestDialog& d) {
        Later([&] {
            QLineEdit* edit = d.GetItem<QLineEdit>(1001);
            edit->clear();
            QTest::keyClicks(edit, "abc");
            // The text has to be fetched before Enter is sent. Enter ends the dialog, and its
            // controls no longer exist once DoModal has returned.
            typed = d.GetItemText(1001);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    };
    // Enter in the single-line edit becomes a command from 1021, the button with kCtlDefault.
    // endOn lists that id, so it is also the result.
    EXPECT_EQ(dlg.DoModal(), 1021);
    EXPECT_EQ(typed, L"abc");
    EXPECT_FALSE(dlg.IsCreated());
    // Each key was pre-translated once, though the edit let Enter go on to the dialog.
    EXPECT_EQ(dlg.CountPretranslated(plat::WM_KEYDOWN, 'A'), 1);
    EXPECT_EQ(dlg.CountPretranslated(plat::WM_KEYDOWN, plat::VK_RETURN), 1);
}

TEST_F(DialogTest, KeysMapToCommands) {
    struct Case {
        const char* name;
        Qt::Key key;
        int focus;  // control that has the focus
        int result; // DoModal's result
    };
    // The same key gives different results by focus: Enter in the edit yields IDOK as kPlain has
    // no default button, but on button 1030 it yields 1030. The name of a case is printed when it
    // fails.
    for (const Case& c : {Case{"escape", Qt::Key_Escape, 1001, plat::IDCANCEL},
                          Case{"enter without default button", Qt::Key_Return, 1001, plat::IDOK},
                          Case{"enter on a focused button", Qt::Key_Return, 1030, 1030},
                          Case{"hardware key", Qt::Key_F1, 1001, 4321}}) {
        TestDialog dlg(kPlain);
        // The base class does not end the dialog on these two, so without this list DoModal would
        // go on waiting in the last two cases.
        dlg.endOn = {1030, 4321};
        // No control in kPlain has the id 4321, so this result can come only from the mapping of
        // the key.
        dlg.SetKeyCommand(plat::VK_F1, 4321);
        dlg.onInit = [&](TestDialog& d) {
            Later([&] {
                QWidget* target = d.GetDlgItem(c.focus);
                target->setFocus();
                QTest::keyClick(target, c.key);
            });
        };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
    }
}

TEST_F(DialogTest, AMultiLineEditKeepsEnterAndUnhandledKeysArePretranslatedOnce) {
    TestDialog dlg(kFull);
    dlg.onInit = [&](TestDialog& d) {
        Later([&] {
            // The text edit needs Enter for a new line, so the default button must not get it. If
            // it did, command 1021 would be recorded, which the last check rules out.
            auto* text = d.GetItem<QPlainTextEdit>(1013);
            text->setFocus();
            QTest::keyClicks(text, "a");
            QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, "b");
            // F5 means nothing to the edit: Qt passes it on to the dialog window, yet the
            // dialog pre-translates it only once.
            QTest::keyClick(d.GetDlgItem(1001), Qt::Key_F5);
            QTest::keyClick(text, Qt::Key_Escape);
        });
    };
    // Escape is not kept by the text edit: it cancels the dialog from there too.
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    // The virtual keys of the function keys follow one another, so VK_F1 + 4 is F5.
    EXPECT_EQ(dlg.CountPretranslated(plat::WM_KEYDOWN, plat::VK_F1 + 4), 1);
    EXPECT_EQ(dlg.CountPretranslated(plat::WM_KEYDOWN, plat::VK_RETURN), 1);
    EXPECT_FALSE(dlg.HasCommand(1021, plat::BN_CLICKED));
}

TEST_F(DialogTest, ControlsReportClicksChangesAndFocusAsCommands) {
    TestDialog dlg(kFull);
    dlg.endOn = {plat::IDCANCEL};
    dlg.onInit = [&](TestDialog& d) {
        d.GetCombo(1007).AddString(L"x");
        d.GetCombo(1007).AddString(L"y");
        Later([&] {
            QTest::mouseClick(d.GetDlgItem(1020), Qt::LeftButton);
            d.SetItemText(1001, L"changed");
            QTest::mouseClick(d.GetDlgItem(1003), Qt::LeftButton);
            // Picking an entry is a selection change; setting one in code is not.
            d.SetComboIndex(1007, 0);
            // Qt sends activated only when the user picks an entry, so emitting it stands for the
            // pick. Together with the SetComboIndex call before it, exactly one CBN_SELCHANGE may
            // result.
            emit d.GetItem<QComboBox>(1007)->activated(1);
            (void)QTest::qWaitForWindowActive(d.Widget(), 10000);
            // Focus events reach only a window that is active, hence the wait before this. Going
            // to 1001 and then on to 1006 gives EN_SETFOCUS, EN_KILLFOCUS and CBN_SETFOCUS in
            // turn.
            d.GotoDlgCtrl(1001);
            d.GotoDlgCtrl(1006);
            QCoreApplication::processEvents();
            d.EndDialog(plat::IDCANCEL);
        });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_TRUE(dlg.HasCommand(1020, plat::BN_CLICKED));
    EXPECT_TRUE(dlg.HasCommand(1001, plat::EN_CHANGE));
    EXPECT_TRUE(dlg.HasCommand(1003, plat::BN_CLICKED));
    int selChanges = 0;
    for (const auto& c : dlg.commands) {
        selChanges += c == Command{1007, plat::CBN_SELCHANGE} ? 1 : 0;
    }
    EXPECT_EQ(selChanges, 1);
    // Each click was pre-translated once, as a left-button press.
    EXPECT_EQ(dlg.CountPretranslated(plat::WM_LBUTTONDOWN), 2);
    // The two presses and releases come from the button 1020 and the check box 1003. The text and
    // combo changes were made in code and add none.
    EXPECT_EQ(dlg.CountPretranslated(plat::WM_LBUTTONUP), 2);
    EXPECT_TRUE(dlg.HasCommand(1001, plat::EN_SETFOCUS));
    EXPECT_TRUE(dlg.HasCommand(1001, plat::EN_KILLFOCUS));
    EXPECT_TRUE(dlg.HasCommand(1006, plat::CBN_SETFOCUS));
}

TEST_F(DialogTest, TrackBarKeepsItsPositionInItsRangeAndReportsEveryMove) {
    TestDialog dlg(kFull);
    dlg.endOn = {plat::IDCANCEL};
    std::vector<int> seen;
    dlg.onInit = [&](TestDialog& d) {
        EXPECT_EQ(d.GetTrackPos(1001), -1); // an edit is no track bar
        EXPECT_FALSE(d.SetTrackRange(1001, 0, 3));
        EXPECT_TRUE(d.SetTrackRange(1023, 0, 3));
        // A position outside the range is not an error: the call succeeds and the position moves
        // to the nearest end, so 7 becomes 3 and, below, -2 becomes 0.
        EXPECT_TRUE(d.SetTrackPos(1023, 7));
        seen.push_back(d.GetTrackPos(1023));
        d.SetTrackPos(1023, -2);
        seen.push_back(d.GetTrackPos(1023));
        Later([&] {
            d.GotoDlgCtrl(1023);
            // From 0, two steps to the right lead to 2, the third value recorded.
            QTest::keyClick(d.GetDlgItem(1023), Qt::Key_Right);
            QTest::keyClick(d.GetDlgItem(1023), Qt::Key_Right);
            seen.push_back(d.GetTrackPos(1023));
            d.EndDialog(plat::IDCANCEL);
        });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int>{3, 0, 2}));
    // Unlike the combo box, the track bar reports moves made in code as well. Setting the range
    // leaves it at 0 and is not counted.
    int moves = 0;
    for (const auto& c : dlg.commands) {
        moves += c == Command{1023, plat::TBN_POSCHANGED} ? 1 : 0;
    }
    // Set to 3, then 0 in code, then two key steps.
    EXPECT_EQ(moves, 4);
}

// The message takes a round trip: the worker posts to the receiver, the modal loop dispatches it,
// and the receiver posts the IDOK command that ends the dialog. Should the loop not dispatch
// posted messages, DoModal would not return.
TEST_F(DialogTest, MessagesPostedFromAnyThreadAreDispatchedDuringTheModalLoop) {
    Receiver receiver;
    ASSERT_TRUE(receiver.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    TestDialog dlg(kPlain);
    int depthSeen = -1;
    std::thread worker;
    receiver.onMessage = [&](const plat::Message& m) {
        // Read during dispatch, this shows that the message was handled inside the dialog's loop,
        // at depth 1, and not after it had ended.
        depthSeen = plat::ModalLoop::Depth();
        // The receiver ends the dialog through the queue as well.
        plat::PostMessage(dlg.Handle(), plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0),
                          m.lParam);
    };
    dlg.onInit = [&](TestDialog&) {
        // The thread gets a copy of the handle, so it does not touch the Receiver object, which
        // belongs to the main thread.
        worker =
            std::thread([h = receiver.Handle()] { plat::PostMessage(h, plat::WM_USER + 5, 7, 8); });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    // A std::thread that is still joinable when destroyed terminates the program, so the join must
    // come before any assertion that can leave the test early.
    worker.join();
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_EQ(receiver.got[0].wParam, 7u);
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(plat::ModalLoop::Depth(), 0);
}

TEST_F(DialogTest, AModalDialogHandsTheActivationBackToTheWindowItCameFrom) {
    // The window the pilot was in hears that it is active again once the dialog has gone
    // (nothing else takes the activation offscreen).
    QWidget window;
    window.resize(100, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The dialog is given no parent, so nothing in the test names the window that the activation
    // has to return to.
    TestDialog dlg(kPlain);
    bool dialogActive = false;
    dlg.onInit = [&](TestDialog& d) {
        QTimer::singleShot(0, [&dialogActive, &d] {
            // The wait handles events itself until the dialog is active. Ending the dialog sooner
            // would leave nothing to hand back.
            dialogActive = QTest::qWaitForWindowActive(d.Widget());
            d.EndDialog(plat::IDOK);
        });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_TRUE(dialogActive) << "the dialog had the activation";
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window has it back";
}

TEST_F(DialogTest, SoftKeyBarIsARowOfButtonsAlongTheBottom) {
    TestDialog dlg(kPlain);
    dlg.SetFullScreen(false);
    dlg.endOn = {plat::IDCANCEL};
    ScreenRect before;
    ScreenRect withBar;
    ScreenRect barRect;
    QString okCaption;
    ScreenRect content;
    bool noBar = false;
    dlg.onInit = [&](TestDialog& d) {
        // Taken before the bar exists, as the height the dialog must have again once the bar is
        // removed.
        before = d.GetWindowRect();
        ASSERT_TRUE(d.CreateMenuBar(kBar));
        withBar = d.GetWindowRect();
        const QRect g = d.MenuBar()->geometry();
        // QRect::right() is x + width - 1, whereas ScreenRect keeps the edge just past the last
        // pixel, so the edges are added up by hand.
        barRect = ScreenRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
        okCaption = d.SoftKeyFor(plat::IDOK)->text();
        content = d.ContentRect();
        Later([&] {
            // An ordinary key sends its id as a command with code 0. The popup key clicked next
            // goes to OnSoftKeyPopup with its position instead.
            d.SoftKeyFor(77)->click();
            d.MenuBar()->KeyAt(3)->click();
            // A key that took the focus would pull it away from the field being edited.
            EXPECT_EQ(d.SoftKeyFor(77)->focusPolicy(), Qt::NoFocus);
            // An unknown or negative id removes the bar and gives the room back.
            noBar = !d.CreateMenuBar(-1);
            EXPECT_EQ(d.GetWindowRect().Height(), before.Height());
            EXPECT_EQ(d.MenuBar(), nullptr);
            // The bar was removed just before, but the dialog is to be ended by its Cancel key, so
            // it is built again.
            ASSERT_TRUE(d.CreateMenuBar(kBar));
            d.SoftKeyFor(plat::IDCANCEL)->click();
        });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    const int h = plat::SoftKeyBar::PreferredHeight();
    EXPECT_EQ(h, 26);
    // A dialog that is not full screen grows by the height of the bar, so the controls keep their
    // room. The bar takes the lowest 26 pixels and ContentRect ends where it begins.
    EXPECT_EQ(withBar.Height(), before.Height() + h);
    EXPECT_EQ(barRect, (ScreenRect{0, withBar.Height() - h, withBar.Width(), withBar.Height()}));
    EXPECT_EQ(content.bottom, withBar.Height() - h);
    EXPECT_EQ(okCaption, QStringLiteral("OK")); // shown without its padding
    EXPECT_TRUE(dlg.HasCommand(77, 0));
    EXPECT_EQ(dlg.popups, std::vector<int>{3});
    EXPECT_TRUE(noBar);
}

TEST_F(DialogTest, FullScreenCoversTheVirtualScreenAndOthersAreCentredOnTheirParent) {
    Receiver parent;
    ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
    ScreenRect full;
    ScreenRect centred;
    {
        // SetFullScreen is not called here, so this also shows that a dialog covers the screen
        // unless told otherwise, even when it has a parent.
        TestDialog dlg(kPlain, &parent);
        dlg.onInit = [&](TestDialog& d) {
            full = d.GetWindowRect();
            d.EndDialog(plat::IDOK); // ends before the loop: DoModal returns at once
        };
        EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    }
    {
        TestDialog dlg(kPlain, &parent);
        dlg.SetFullScreen(false);
        dlg.onInit = [&](TestDialog& d) {
            centred = d.GetWindowRect();
            d.EndDialog(plat::IDOK);
        };
        EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    }
    EXPECT_EQ(full, plat::Screen::GetRect());
    // 120 dialog units at 1.5 pixels each.
    EXPECT_EQ(centred.Width(), 180);
    // Centred on the parent's client area, wherever the window system put that.
    const QPoint origin = parent.Widget()->mapToGlobal(QPoint(0, 0));
    // 120 is half the parent's width of 240 and 90 half the dialog's 180. Below, 160 is half the
    // parent's height of 320.
    EXPECT_EQ(centred.left, origin.x() + 120 - 90);
    EXPECT_EQ(centred.top, origin.y() + 160 - centred.Height() / 2);

    // A dialog wider than its reference starts at the left edge.
    TestDialog wide(kFull);
    wide.SetFullScreen(false);
    plat::ScopedScreen screen;
    plat::Screen::SetSize(200, 320);
    ASSERT_TRUE(wide.CreateModeless());
    wide.CenterWindow(nullptr);
    EXPECT_EQ(wide.GetWindowRect().left, 0);
}

TEST_F(DialogTest, DestroyingTheParentDuringTheLoopEndsItWithCancel) {
    Receiver parent;
    ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    TestDialog dlg(kPlain, &parent);
    // The parent's window goes while the dialog's loop is running, and the dialog's window goes
    // with it. DoModal has to notice this and return, as no command can arrive any more. The
    // TestDialog object itself stays valid on the stack.
    dlg.onInit = [&](TestDialog&) { Later([&] { parent.Destroy(); }); };
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_FALSE(dlg.IsCreated());
    // A template nobody registered cannot make a dialog.
    TestDialog none(4242);
    EXPECT_EQ(none.DoModal(), -1);
}

TEST_F(DialogTest, NestedDialogsEachReturnTheirOwnResult) {
    TestDialog outer(kPlain);
    int inner = 0;
    int depthInside = 0;
    outer.endOn = {1030};
    outer.onInit = [&](TestDialog& o) {
        Later([&] {
            // The inner dialog lives inside a step of the outer loop, so that step does not finish
            // until the inner DoModal returns. This is what brings the depth to 2.
            TestDialog in(kFull, &o);
            in.endOn = {1021};
            in.onInit = [&](TestDialog& i) {
                Later([&] {
                    depthInside = plat::ModalLoop::Depth();
                    // Ending the outer dialog first: it returns once the inner one has.
                    o.EndDialog(1030);
                    // This ends only the inner loop, with 1021. The outer one was given 1030
                    // already and returns it when control comes back, so neither result overwrites
                    // the other.
                    QTest::keyClick(i.GetDlgItem(1001), Qt::Key_Return);
                });
            };
            inner = in.DoModal();
        });
    };
    EXPECT_EQ(outer.DoModal(), 1030);
    EXPECT_EQ(inner, 1021);
    EXPECT_EQ(depthInside, 2);
}

TEST_F(DialogTest, PropertySheetCreatesPagesWhenShownAndClosesThemAll) {
    // Counts how often the sheet calls it. letGo is the answer to the question whether the page
    // may be left.
    class Page : public plat::PropertyPage {
    public:
        using plat::PropertyPage::PropertyPage;
        ~Page() override { Destroy(); }
        int activated = 0;
        int oks = 0;
        int cancels = 0;
        bool letGo = true;
        bool OnSetActive() override {
            ++activated;
            return true;
        }
        bool OnKillActive() override { return letGo; }
        void OnOK() override { ++oks; }
        void OnCancel() override { ++cancels; }
    };
    // The sheets get the addresses of these pages, so the pages are declared outside the loop and
    // outlive both sheets.
    Page first(kPage1);
    Page second(kPage2);
    Page third(kPage3);
    struct Seen {
        bool bottomTabs = false;
        int tabs = 0;
        QString secondTitle;
        bool secondCreatedAtStart = true;
        bool refused = false;
    } seen;
    // The same pages go through two sheets, one closed with OK and one with Cancel, so the
    // counters below are sums over both rounds. The fields of seen are overwritten and hold what
    // the second round saw.
    for (const bool ok : {true, false}) {
        plat::PropertySheet sheet(L"Settings", nullptr, 0, false);
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        sheet.AddPage(&third);
        Later([&] {
            seen.bottomTabs = sheet.Tabs()->tabPosition() == QTabWidget::South;
            seen.tabs = sheet.Tabs()->count();
            seen.secondTitle = sheet.Tabs()->tabText(1);
            seen.secondCreatedAtStart = second.IsCreated();
            sheet.SetActivePage(1);
            second.letGo = false; // a page whose field does not parse keeps the sheet on it
            seen.refused = !sheet.SetActivePage(0);
            // Set back before the closing command, so that the page no longer objects to being
            // left.
            second.letGo = true;
            sheet.Send(plat::WM_COMMAND, plat::MakeWParam(ok ? plat::IDOK : plat::IDCANCEL, 0), 0);
        });
        EXPECT_EQ(sheet.DoModal(), ok ? plat::IDOK : plat::IDCANCEL);
    }
    EXPECT_TRUE(seen.bottomTabs);
    EXPECT_EQ(seen.tabs, 3);
    EXPECT_EQ(seen.secondTitle, QStringLiteral("Second"));
    // Being from the second round, this also shows that the first sheet destroyed the page's
    // window when it closed.
    EXPECT_FALSE(seen.secondCreatedAtStart);
    EXPECT_TRUE(seen.refused);
    // Only pages that were shown hear of OK or Cancel. first and second were shown in both rounds
    // and get one OK each from the first, while third was not shown and gets neither.
    EXPECT_EQ(first.oks, 1);
    EXPECT_EQ(second.oks, 1);
    EXPECT_EQ(third.oks, 0); // never shown
    EXPECT_EQ(first.cancels, 1);
    EXPECT_EQ(third.cancels, 0);
    // Once for each sheet. The refused change back to the first page in each round must not count.
    EXPECT_EQ(first.activated, 2);
}

TEST_F(DialogTest, ComboBoxBehavesLikeTheSystemsCombo) {
    QComboBox list;
    plat::ComboBox combo(&list);
    EXPECT_FALSE(combo.IsEditable());
    EXPECT_EQ(combo.AddString(L"beta", 20), 0);
    EXPECT_EQ(combo.AddString(L"alpha", 10), 1);
    // Qt by itself selects the first entry added to an empty combo box that is not editable, so
    // the wrapper has to undo that.
    EXPECT_EQ(combo.GetCurSel(), -1); // adding selects nothing
    EXPECT_EQ(combo.GetItemData(1), 10);
    EXPECT_EQ(combo.GetItemData(5), -1);
    // The search starts after the given index, so -1 starts at the first entry. Case does not
    // matter, but the whole text must match: "alp" finds nothing.
    EXPECT_EQ(combo.FindStringExact(-1, L"ALPHA"), 1);
    EXPECT_EQ(combo.FindStringExact(1, L"alpha"), 1); // wraps round
    EXPECT_EQ(combo.FindStringExact(-1, L"alp"), -1);
    EXPECT_TRUE(combo.SetWindowText(L"Beta")); // a drop-down list selects
    EXPECT_EQ(combo.GetCurSel(), 0);
    // A drop-down list can show only its own entries, so a text that is not among them is refused.
    // Likewise index 2 is refused, as there are two entries, while -1 clears the selection.
    EXPECT_FALSE(combo.SetWindowText(L"gamma"));
    EXPECT_FALSE(combo.SetCurSel(2));
    EXPECT_TRUE(combo.SetCurSel(-1));
    EXPECT_EQ(combo.GetWindowText(), L"");

    QComboBox editable;
    editable.setEditable(true);
    plat::ComboBox edit(&editable);
    // Sorting applies to entries as they are added, so it is switched on first: m, a, z end up as
    // a, m, z.
    edit.SetSorted(true);
    edit.SetWindowText(L"typed");
    edit.AddString(L"m");
    edit.AddString(L"a");
    edit.AddString(L"z");
    EXPECT_EQ(edit.GetLBText(0), L"a");
    EXPECT_EQ(edit.GetLBText(2), L"z");
    EXPECT_EQ(edit.GetWindowText(), L"typed"); // the edit text stays
    EXPECT_EQ(edit.GetCurSel(), -1);
    edit.ResetContent();
    EXPECT_EQ(edit.GetCount(), 0);
    EXPECT_EQ(edit.GetWindowText(), L"");

    // Without a widget behind it the wrapper answers -1, the same as for a failed call, so callers
    // need no separate check.
    plat::ComboBox gone;
    EXPECT_EQ(gone.AddString(L"x"), -1);
    EXPECT_EQ(gone.GetCurSel(), -1);
}

// An answer comes from the first source that has one: the queue, then a standing answer for the
// text, then the box's default button.
TEST(MessageBoxTest, ScriptedBoxesAnswerFromTheQueueThenWithTheDefaultButton) {
    plat::ScriptedMessageBoxService scripted;
    {
        plat::ScopedMessageBoxService use(scripted);
        scripted.QueueAnswer(plat::IDNO);
        EXPECT_EQ(plat::ShowMessageBox(L"Are you sure?", L"Zelmar",
                                       plat::MB_YESNO | plat::MB_ICONQUESTION),
                  plat::IDNO);
        // The queue is used up by now, so the default button answers: the third of Yes, No and
        // Cancel.
        EXPECT_EQ(plat::ShowMessageBox(L"Save?", L"", plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON3),
                  plat::IDCANCEL);
        EXPECT_EQ(plat::ShowMessageBox(L"Done", L"", plat::MB_OK), plat::IDOK);
        ASSERT_EQ(scripted.ShownBoxes().size(), 3u);
        EXPECT_EQ(scripted.ShownBoxes()[0].text, L"Are you sure?");
        EXPECT_EQ(scripted.ShownBoxes()[0].caption, L"Zelmar");
        EXPECT_EQ(scripted.ShownBoxes()[0].type, plat::MB_YESNO | plat::MB_ICONQUESTION);
        // A standing answer for a text serves whenever the queue is empty.
        scripted.AnswerText(L"Select new input?", plat::IDNO);
        EXPECT_EQ(plat::ShowMessageBox(L"Select new input?", L"", plat::MB_YESNO), plat::IDNO);
        // A queued answer goes before the standing one. It is used once, so "Other?" below gets
        // its default, Yes.
        scripted.QueueAnswer(plat::IDYES);
        EXPECT_EQ(plat::ShowMessageBox(L"Select new input?", L"", plat::MB_YESNO), plat::IDYES);
        EXPECT_EQ(plat::ShowMessageBox(L"Other?", L"", plat::MB_YESNO), plat::IDYES);
        scripted.Clear();
        // The standing answer outlasts Clear: without it the default would be Yes.
        EXPECT_EQ(plat::ShowMessageBox(L"Select new input?", L"", plat::MB_YESNO), plat::IDNO);
    }
    EXPECT_NE(&plat::MessageBoxes(), static_cast<plat::MessageBoxService*>(&scripted));
    EXPECT_EQ(plat::DefaultMessageBoxAnswer(plat::MB_OKCANCEL | plat::MB_DEFBUTTON2),
              plat::IDCANCEL);
    // A box with two buttons has no third one to be the default, so the first is taken.
    EXPECT_EQ(plat::DefaultMessageBoxAnswer(plat::MB_YESNO | plat::MB_DEFBUTTON3), plat::IDYES);
    EXPECT_EQ(plat::DefaultMessageBoxAnswer(plat::MB_RETRYCANCEL), plat::IDRETRY);
}

TEST(MessageBoxTest, QtBoxMapsItsButtonsAndKeepsTheQueueFlowing) {
    Receiver receiver;
    ASSERT_TRUE(receiver.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    bool dispatchedInside = false;
    receiver.onMessage = [&](const plat::Message&) {
        // The box counts as found only if it is the active modal widget while the message is
        // dispatched. This proves that posted messages keep flowing while the box is open.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        dispatchedInside = box != nullptr;
        if (box != nullptr) {
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        }
    };
    // Posted from a step so that it arrives once the box runs its loop. The click that closes the
    // box is made in the receiver, so Show returns only if the message gets through.
    Later([&] { plat::PostMessage(receiver.Handle(), plat::WM_USER + 1, 0, 0); });
    plat::QtMessageBoxService qt;
    const int answer = qt.Show(L"Overwrite?", L"Zelmar",
                               plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    EXPECT_TRUE(dispatchedInside);
    EXPECT_EQ(answer, plat::IDNO);
}

// Sets up a program folder with a help file and a subfolder, a folder beside it with another file,
// and a link inside the first that leads to the second. Both lie in a temporary folder.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = dir.path() / "prog";
        outside = dir.path() / "elsewhere";
        std::filesystem::create_directories(program / "sub");
        std::filesystem::create_directories(outside);
        test::WriteFileBytes(program / "mZelmar.htm", "<html></html>");
        test::WriteFileBytes(program / "sub" / "more.htm", "<html></html>");
        test::WriteFileBytes(outside / "other.htm", "<html></html>");
        // The link's own path lies inside the program folder, so only resolving it shows that its
        // target does not.
        std::filesystem::create_symlink(outside / "other.htm", program / "link.htm");
    }
    // The program folder is passed in, so the test does not depend on where it runs from. An empty
    // result means the request was refused.
    std::wstring Url(std::wstring_view reference, std::wstring_view topic) {
        return plat::QtHelpService::HelpUrl(reference, topic, program).toString().toStdWString();
    }
    test::TempDir dir;
    std::filesystem::path program;
    std::filesystem::path outside;
};

TEST_F(HelpTest, OpensOnlyAFileInsideTheProgramFolderWithItsTopic) {
    // The expected address is built from the resolved path, because the temporary folder may
    // itself be reached through a link.
    const std::wstring file =
        QUrl::fromLocalFile(
            QString::fromStdString(std::filesystem::canonical(program / "mZelmar.htm").string()))
            .toString()
            .toStdWString();
    // The prefix may be in either case or missing and gives the same address. The topic becomes
    // the part after "#", and an empty topic adds no "#".
    EXPECT_EQ(Url(L"file:mZelmar.htm", L"wind"), file + L"#wind");
    EXPECT_EQ(Url(L"FILE:mZelmar.htm", L"wind"), file + L"#wind");
    EXPECT_EQ(Url(L"mZelmar.htm", L""), file);
    EXPECT_FALSE(Url(L"file:sub/more.htm", L"x").empty());
    const std::wstring absoluteInside = (program / "mZelmar.htm").wstring();
    EXPECT_FALSE(Url(absoluteInside, L"x").empty());

    // Each is refused for its own reason: two paths lead outside, the link's target lies outside,
    // one file does not exist, "." and "sub" are folders, and the last two name no file.
    for (const std::wstring& refused :
         {std::wstring(L"file:../elsewhere/other.htm"), (outside / "other.htm").wstring(),
          std::wstring(L"file:link.htm"), std::wstring(L"file:missing.htm"),
          std::wstring(L"file:."), std::wstring(L"file:sub"), std::wstring(L""),
          std::wstring(L"file:")}) {
        EXPECT_TRUE(Url(refused, L"wind").empty()) << std::string(refused.begin(), refused.end());
    }
    // The file is a valid one here, so it is the topic alone that causes the refusal. Spaces,
    // slashes, "#", "?" and ";" are not accepted, while the name checked below shows that "_", "-"
    // and "." are.
    for (const wchar_t* topic : {L"a b", L"../x", L"x#y", L"x?y=1", L"wind;rm"}) {
        EXPECT_TRUE(Url(L"file:mZelmar.htm", topic).empty());
    }
    EXPECT_TRUE(plat::QtHelpService::IsTopicAllowed(L"add_profile-2.1"));
    // Without a program folder nothing is allowed.
    EXPECT_FALSE(plat::QtHelpService::IsHelpFileAllowed("mZelmar.htm", ""));
    // The program's own folder holds no such file: Show refuses without starting anything.
    plat::QtHelpService qt(L"file:no-such-help-file.htm");
    EXPECT_FALSE(qt.Show(L"wind"));
}

TEST_F(HelpTest, ScriptedHelpRecordsTheTopics) {
    plat::ScriptedHelpService scripted(false);
    {
        plat::ScopedHelpService use(scripted);
        // The constructor's argument is the answer given until SetResult changes it. A topic is
        // recorded whatever the answer, and an empty one too.
        EXPECT_FALSE(plat::ShowHelp(L"wind"));
        scripted.SetResult(true);
        EXPECT_TRUE(plat::ShowHelp(L""));
    }
    EXPECT_EQ(scripted.Topics(), (std::vector<std::wstring>{L"wind", L""}));
    // Outside the block the scripted service is no longer the installed one.
    EXPECT_NE(&plat::Help(), static_cast<plat::HelpService*>(&scripted));
}

} // namespace

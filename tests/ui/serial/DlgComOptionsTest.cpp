#include "ui/serial/DlgComOptions.h"

#include "core/io/PortSettings.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/os/SerialPort.h"
#include "support/PtyPair.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <gtest/gtest.h>

#include <string>

// The serial-port dialog offscreen on the live settings, with pseudo-terminals as ports.

namespace {

using D = CDlgComOptions;

class DlgComOptionsTest : public test::SettingsSheetFixture {
protected:
    void TearDown() override {
        plat::SerialPort::ResetPortTable();
        test::SettingsSheetFixture::TearDown();
    }

    // The selected row's text of a combo.
    static std::wstring Row(const plat::Dialog& dlg, int id) {
        const plat::ComboBox combo = dlg.GetCombo(id);
        return combo.GetLBText(combo.GetCurSel());
    }
    // Selects the row with this text; false when there is none.
    static bool Pick(plat::Dialog& dlg, int id, const std::wstring& text) {
        plat::ComboBox combo = dlg.GetCombo(id);
        const int row = combo.FindStringExact(-1, text);
        return row >= 0 && test::PickComboEntry(combo.Qt(), row);
    }
};

// What the dialog shows of a port text, and the text OK gives back untouched.
TEST_F(DlgComOptionsTest, ShowsThePortTextAndGivesItBackOnOk) {
    struct Case {
        const wchar_t* in;
        const wchar_t* port;
        const wchar_t* speed;
        const wchar_t* parity;
        const wchar_t* bits;
        const wchar_t* stop;
        int dtr;
        int rts;
        const wchar_t* out;
    };
    for (const Case c : {
             Case{L"COM2:9600,S,7,5,D-", L"COM2", L"9600", L"Space", L"7", L"1.5", 1, 0,
                  L"COM2:9600,S,7,5,D-"},
             // The defaults of every missing field.
             Case{L"", L"COM1", L"4800", L"None", L"8", L"1", 0, 0, L"COM1:4800,N,8,1,--"},
             Case{L"COM3", L"COM3", L"4800", L"None", L"8", L"1", 0, 0, L"COM3:4800,N,8,1,--"},
             Case{L"COM4:115200,E,8,2,-R", L"COM4", L"115200", L"Even", L"8", L"2", 0, 1,
                  L"COM4:115200,E,8,2,-R"},
             // Values no row holds: the nearest parity and stop row; port, speed and bits kept.
             Case{L"COM12:31250,X,9,3,DR", L"COM12", L"31250", L"Space", L"9", L"2", 1, 1,
                  L"COM12:31250,S,9,2,DR"},
             Case{L"COM5:2400,o,8,1", L"COM5", L"2400", L"Space", L"8", L"1", 0, 0,
                  L"COM5:2400,S,8,1,--"},
         }) {
        D dlg(&parent, c.in);
        const int result = test::RunModal(dlg, [&] {
            EXPECT_EQ(dlg.GetWindowText(), L"Serial port");
            EXPECT_EQ(Row(dlg, D::kPortId), c.port) << c.in;
            EXPECT_EQ(Row(dlg, D::kSpeedId), c.speed) << c.in;
            EXPECT_EQ(Row(dlg, D::kParityId), c.parity) << c.in;
            EXPECT_EQ(Row(dlg, D::kBitsId), c.bits) << c.in;
            EXPECT_EQ(Row(dlg, D::kStopId), c.stop) << c.in;
            EXPECT_EQ(dlg.GetCheck(D::kDtrId), c.dtr) << c.in;
            EXPECT_EQ(dlg.GetCheck(D::kRtsId), c.rts) << c.in;
            test::SendOk(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(dlg.GetPortText(), c.out) << c.in;
    }
}

// The rows the pilot picks become letters and characters of the port text.
TEST_F(DlgComOptionsTest, PickedRowsBecomeThePortText) {
    struct Case {
        const wchar_t* parity;
        const wchar_t* stop;
        int dtr;
        int rts;
        const wchar_t* out;
    };
    for (const Case c : {Case{L"Space", L"1.5", 1, 0, L"COM1:19200,S,7,5,D-"},
                         Case{L"Mark", L"2", 0, 1, L"COM1:19200,M,7,2,-R"},
                         Case{L"Odd", L"1", 1, 1, L"COM1:19200,O,7,1,DR"},
                         Case{L"None", L"1", 0, 0, L"COM1:19200,N,7,1,--"}}) {
        D dlg(&parent, L"COM1:4800,N,8,1");
        test::RunModal(dlg, [&] {
            EXPECT_TRUE(Pick(dlg, D::kSpeedId, L"19200"));
            EXPECT_TRUE(Pick(dlg, D::kBitsId, L"7"));
            EXPECT_TRUE(Pick(dlg, D::kParityId, c.parity));
            EXPECT_TRUE(Pick(dlg, D::kStopId, c.stop));
            dlg.SetCheck(D::kDtrId, c.dtr);
            dlg.SetCheck(D::kRtsId, c.rts);
            test::SendOk(dlg);
        });
        EXPECT_EQ(dlg.GetPortText(), c.out);
    }
}

TEST_F(DlgComOptionsTest, OffersTheFixedRows) {
    D dlg(&parent, L"COM1:4800,N,8,1");
    test::RunModal(dlg, [&] {
        EXPECT_EQ(dlg.GetCombo(D::kSpeedId).GetCount(), 16);
        EXPECT_EQ(dlg.GetCombo(D::kSpeedId).GetLBText(0), L"110");
        EXPECT_EQ(dlg.GetCombo(D::kSpeedId).GetLBText(15), L"256000");
        EXPECT_EQ(dlg.GetCombo(D::kBitsId).GetCount(), 5);
        EXPECT_EQ(dlg.GetCombo(D::kParityId).GetCount(), 5);
        EXPECT_EQ(dlg.GetCombo(D::kStopId).GetCount(), 3);
        // Without a port list: COM0 to COM9.
        EXPECT_EQ(dlg.GetCombo(D::kPortId).GetCount(), 10);
        EXPECT_EQ(dlg.GetCombo(D::kPortId).GetLBText(0), L"COM0");
    });
}

// The ports are those the program found; the port in use stays choosable when it is not
// among them.
TEST_F(DlgComOptionsTest, OffersThePortsFoundAndThePortInUse) {
    settings.ports.Add(L"COM4:");
    settings.ports.Add(L"COM7:");
    D dlg(&parent, L"COM9:4800,N,8,1");
    test::RunModal(dlg, [&] {
        const plat::ComboBox ports = dlg.GetCombo(D::kPortId);
        ASSERT_EQ(ports.GetCount(), 3);
        EXPECT_EQ(ports.GetLBText(0), L"COM4");
        EXPECT_EQ(ports.GetLBText(1), L"COM7");
        EXPECT_EQ(Row(dlg, D::kPortId), L"COM9");
        EXPECT_TRUE(Pick(dlg, D::kPortId, L"COM7"));
        test::SendOk(dlg);
    });
    EXPECT_EQ(dlg.GetPortText(), L"COM7:4800,N,8,1,--");
}

// The live ComParams change on OK only.
TEST_F(DlgComOptionsTest, EditComParamsStoresOnOkOnly) {
    for (const bool ok : {false, true}) {
        settings.serialReader.comParams = L"COM1:4800,N,8,1,--";
        test::Later([&] {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            if (auto* speed = window->findChildren<QComboBox*>().value(1)) {
                speed->setCurrentIndex(speed->findText(QStringLiteral("9600")));
            }
            QTest::keyClick(window, ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(D::EditComParams(&parent), ok);
        EXPECT_EQ(settings.serialReader.comParams,
                  ok ? L"COM1:9600,N,8,1,--" : L"COM1:4800,N,8,1,--");
    }
}

// A port that cannot be opened is named with the reason; one that opens, or that the running
// serial reader holds, is not.
TEST_F(DlgComOptionsTest, APortThatCannotBeOpenedSaysWhy) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM5", pty.Slave()));
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM6", "/dev/zel-no-such-port"));

    EXPECT_EQ(D::PortProblem(L"COM5:9600,N,8,1", L""), L"");
    const std::wstring why = D::PortProblem(L"COM6:9600,N,8,1", L"");
    EXPECT_NE(why.find(L"/dev/zel-no-such-port"), std::wstring::npos) << why;

    EXPECT_FALSE(D::TellPortProblem(L"COM6:9600,N,8,1", L""));
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, why);
    EXPECT_TRUE(boxes.ShownBoxes()[0].type & plat::MB_ICONSTOP);

    // The serial reader reading COM5: its port is in use, but by the program itself.
    settings.system.reader = 1;
    settings.serialReader.comParams = L"COM5:9600,N,8,1";
    ReaderServices services;
    services.settings = [this] { return ReaderSettingsFrom(settings); };
    CReaderThread reader(L"ReaderThread", 0, 3, std::move(services));
    const ScopedGlobal readerGlobal{reader};
    ASSERT_TRUE(reader.SetMode(CReaderThread::kModeSerial, false));
    EXPECT_NE(D::PortProblem(L"COM5:9600,N,8,1", L""), L""); // busy for anyone else
    EXPECT_EQ(D::PortProblem(L"COM5:4800,N,8,1", L"COM5:9600,N,8,1"), L"");
    EXPECT_NE(D::PortProblem(L"COM6:4800,N,8,1", L"COM5:9600,N,8,1"), L"");
    reader.DeleteReader();
}

// The port chosen with OK is checked when asked: the reason shows, the choice stays.
TEST_F(DlgComOptionsTest, EditComParamsTellsWhyThePortCannotBeOpened) {
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM6", "/dev/zel-no-such-port"));
    settings.serialReader.comParams = L"COM6:4800,N,8,1,--";
    test::Later([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    EXPECT_TRUE(D::EditComParams(&parent, true));
    EXPECT_EQ(settings.serialReader.comParams, L"COM6:4800,N,8,1,--");
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_NE(boxes.ShownBoxes()[0].text.find(L"/dev/zel-no-such-port"), std::wstring::npos);
}

TEST_F(DlgComOptionsTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        D dlg(&parent, L"COM2:9600,S,7,5,D-");
        test::RunModal(dlg, [&] {
            Snapshot(dlg, std::string("DlgComOptions_") + screen.tag);
            test::SendOk(dlg);
        });
    });
}

} // namespace

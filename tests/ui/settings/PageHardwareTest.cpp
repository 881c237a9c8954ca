/*
 * Drives the hardware settings page through an offscreen sheet and checks what it displays, what
 * OK writes to the live settings and the instrument registry, and how its two port buttons affect
 * a running reader. A test seeds the settings, hands RunPage a block that edits or clicks while
 * the sheet is open and closes it, and then reads the settings and the change bits. Modal dialogs
 * opened by a click are handled by a watcher set up beforehand, message boxes by an answer queued
 * beforehand. Port names map to pseudo-terminals through a static table that is reset after each
 * test.
 */
#include "ui/settings/PageHardware.h"

#include "core/gui/AppLinks.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/SerialReader.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/os/SerialPort.h"
#include "support/PtyPair.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <gtest/gtest.h>

#include <string>

// The hardware page offscreen on the live settings with a real instrument registry, alone in a
// sheet of the program's kind.

namespace {

using P = CPageHardware;

// The reader kind as the program's links give it: the mode of the reader thread.
struct ReaderLinks : AppLinks {
    plat::Window* MainFrame() override { return nullptr; }
    plat::Window* MapWindow() override { return nullptr; }
    // Gives 0 until a test sets the thread; only the terminal test does so.
    int ReaderKind() override { return thread != nullptr ? thread->GetMode() : 0; }
    void SendReaderCommand(std::wstring_view) override {}
    CReaderThread* thread = nullptr;
};

class PageHardwareTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        // Index 3 is row 4 of the list, "Cambridge 302", because "Auto" takes row 0 with -1.
        settings.hardware.hwIndex = 3;
        // The two directions get opposite values, as do the two system checks below, so a page
        // that swaps a pair of boxes is noticed.
        settings.hardware.deviceToPocket = true;
        settings.hardware.pocketToDevice = false;
        settings.system.autoPopupFlightProps = false;
        settings.system.syncClock = true;
        settings.system.reader = 1;
    }
    void TearDown() override {
        // The port table is static, so a name mapped to a pseudo-terminal by one test would
        // otherwise still be mapped in the next.
        plat::SerialPort::ResetPortTable();
        test::SettingsSheetFixture::TearDown();
    }

    // Members are destroyed in reverse order, so each scoped registration ends before the object
    // it refers to.
    CZelHardware hardware{L"Hardware"};
    ScopedGlobal hardwareGlobal{hardware};
    ReaderLinks links;
    ScopedInstall<AppLinks> useLinks{links};
};

TEST_F(PageHardwareTest, ShowsTheSettingsAndTheDeviceInUse) {
    for (const int selected : {-1, 2}) {
        // The stored index stays 3 in both passes: the list keeps showing "Cambridge 302" while
        // the device in use follows the registry alone.
        hardware.SetSelected(selected < 0 ? 0 : selected);
        if (selected < 0) {
            hardware.Select(-1);
        }
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.Title(), L"Hardware");
            const plat::ComboBox devices = page.GetCombo(P::kDeviceId);
            // Ten instruments follow "Auto", and row n carries n - 1 as its data, so row 10
            // carries 9.
            ASSERT_EQ(devices.GetCount(), 11);
            EXPECT_EQ(devices.GetLBText(0), L"Auto");
            EXPECT_EQ(devices.GetItemData(0), -1);
            EXPECT_EQ(devices.GetLBText(1), L"LX1600");
            EXPECT_EQ(devices.GetLBText(10), L"Generic GPS");
            EXPECT_EQ(devices.GetItemData(10), 9);
            EXPECT_EQ(devices.GetWindowText(), L"Cambridge 302");
            EXPECT_EQ(page.GetCheck(P::kReceiveFromDeviceId), 1);
            EXPECT_EQ(page.GetCheck(P::kSendToDeviceId), 0);
            EXPECT_EQ(page.GetCheck(P::kPopupFlightPropsId), 0);
            EXPECT_EQ(page.GetCheck(P::kSyncClockId), 1);
            EXPECT_EQ(Text(page, P::kCurrentDeviceId),
                      selected < 0 ? L"No device" : L"Cambridge GPS-NAV");
            PressCancel(sheet);
        });
    }
}

// The device entry's index is stored ("Auto" as -1) and given to the registry, which leaves
// "Auto" to its own detection; the checks are stored; nothing restarts the reader.
TEST_F(PageHardwareTest, StoresTheDeviceAndTheChecks) {
    struct Case {
        int row;
        int hwIndex;
        int selected;
    };
    // Row 0 stores -1 and leaves the registry at the 3 it had; row 5 puts 4 in both places and row
    // 10 puts 9.
    for (const Case c : {Case{0, -1, 3}, Case{5, 4, 4}, Case{10, 9, 9}}) {
        ClearSettingsChanges();
        settings.hardware.hwIndex = 3;
        hardware.SetSelected(3);
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_TRUE(test::PickComboEntry(page.GetDlgItem(P::kDeviceId), c.row));
            // These are the opposites of what SetUp seeds, so an OK that stores nothing fails the
            // checks after the run.
            page.SetCheck(P::kReceiveFromDeviceId, 0);
            page.SetCheck(P::kSendToDeviceId, 1);
            page.SetCheck(P::kPopupFlightPropsId, 1);
            page.SetCheck(P::kSyncClockId, 0);
            PressOk(sheet);
        });
        EXPECT_EQ(settings.hardware.hwIndex, c.hwIndex);
        EXPECT_EQ(hardware.GetSelected(), c.selected);
        EXPECT_FALSE(settings.hardware.deviceToPocket);
        EXPECT_TRUE(settings.hardware.pocketToDevice);
        EXPECT_TRUE(settings.system.autoPopupFlightProps);
        EXPECT_FALSE(settings.system.syncClock);
        EXPECT_EQ(GetSettingsChanges(), 0u);
    }
}

// A port chosen with "Port Settings..." restarts the reader only when it is the serial reader.
TEST_F(PageHardwareTest, ANewPortRestartsTheSerialReader) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // "COM5" now leads to the slave end of the pair, so a real open succeeds without any hardware.
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM5", pty.Slave()));
    settings.ports.Add(L"COM5:");
    struct Case {
        int reader;
        bool ok;
        std::uint32_t changes;
    };
    // Kinds 0 and 1 both count as the serial reader and raise the input bit. Kinds 2 and 3 store
    // the new port without it, and the last case dismisses the dialog, so nothing changes.
    for (const Case c :
         {Case{1, true, SettingsChange::kInput}, Case{0, true, SettingsChange::kInput},
          Case{2, true, 0}, Case{3, true, 0}, Case{1, false, 0}}) {
        settings.system.reader = c.reader;
        // Put back for each case, since an accepted dialog in the case before has left COM5 here.
        settings.serialReader.comParams = L"COM1:4800,N,8,1,--";
        ClearSettingsChanges();
        boxes.Clear();
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            // Has to be armed before the click: the click returns only after the port dialog is
            // closed, so nothing after it could press a key in that dialog.
            test::When([&] { return QApplication::activeModalWidget() != page.Widget()->window(); },
                       [&] {
                           QWidget* dialog = QApplication::activeModalWidget();
                           auto* port = dialog->findChildren<QComboBox*>().value(0);
                           ASSERT_NE(port, nullptr);
                           port->setCurrentIndex(port->findText(QStringLiteral("COM5")));
                           QTest::keyClick(dialog, c.ok ? Qt::Key_Return : Qt::Key_Escape);
                       });
            Click(page, P::kPortSettingsId);
            EXPECT_EQ(page.PortChanged(), c.ok);
            PressOk(sheet);
        });
        // Only the port name is replaced; the speed and the line format after the colon stay as
        // they were.
        EXPECT_EQ(settings.serialReader.comParams,
                  c.ok ? L"COM5:4800,N,8,1,--" : L"COM1:4800,N,8,1,--");
        EXPECT_EQ(GetSettingsChanges(), c.changes) << c.reader;
        EXPECT_TRUE(boxes.ShownBoxes().empty()); // the port opens
    }
}

// "Terminal..." asks first while the serial reader runs, frees its port for the terminal and
// opens it again afterwards; a port that cannot be opened then says why.
TEST_F(PageHardwareTest, TheTerminalBorrowsTheSerialReadersPort) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM5", pty.Slave()));
    settings.serialReader.comParams = L"COM5:4800,N,8,1,--";
    ReaderServices services;
    // Reads the settings at the time of the call, so the thread sees what the settings hold then
    // and not a copy from its construction.
    services.settings = [this] { return ReaderSettingsFrom(settings); };
    CReaderThread thread(L"ReaderThread", 0, 3, std::move(services));
    const ScopedGlobal threadGlobal{thread};
    // From here ReaderKind reports the thread's mode, which is how the page learns that the serial
    // reader runs.
    links.thread = &thread;
    ASSERT_TRUE(thread.SetMode(CReaderThread::kModeSerial, false));
    // The pointer is kept after unlocking. The checks below rely on the page closing and reopening
    // this same reader object and not replacing it.
    CBaseReader* reader = thread.LockReader();
    thread.UnlockReader();
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->IsOpen());

    const std::wstring question =
        L"While using terminal, application will not decode GPS data. Continue?";
    // No: no terminal, the reader keeps its port.
    {
        boxes.QueueAnswer(plat::IDNO);
        // Watches for a modal window between Start and Stop, which proves that answering No opens
        // no terminal.
        test::ModalWatch watch(test::ModalWatch::From::kStart);
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            watch.Start();
            Click(page, P::kTerminalId);
            watch.Stop();
            PressCancel(sheet);
        });
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, question);
        EXPECT_TRUE(watch.None()) << watch.Shown();
        EXPECT_TRUE(reader->IsOpen());
    }
    // Yes: the terminal opens the port itself while the reader's is closed; the reader has it
    // back afterwards.
    {
        // The list of shown boxes still holds the question from the block before, which would
        // upset the count below.
        boxes.Clear();
        boxes.QueueAnswer(plat::IDYES);
        bool readerClosed = false;
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            test::When([&] { return QApplication::activeModalWidget() != page.Widget()->window(); },
                       [&] {
                           // Sampled while the terminal is up. By the time the click returns the
                           // reader has its port back, so a later look would miss the closed
                           // state.
                           readerClosed = !reader->IsOpen();
                           QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
                       });
            Click(page, P::kTerminalId);
            PressCancel(sheet);
        });
        EXPECT_TRUE(readerClosed);
        EXPECT_TRUE(reader->IsOpen());
        // The question is the only box, so the reopening went through without an error message.
        EXPECT_EQ(boxes.ShownBoxes().size(), 1u);
    }
    // The port went away meanwhile: the reader cannot have it back, and the pilot learns why.
    {
        boxes.Clear();
        boxes.QueueAnswer(plat::IDYES);
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            test::When([&] { return QApplication::activeModalWidget() != page.Widget()->window(); },
                       [&] {
                           // Repointed while the terminal is already open, so only the reader's
                           // reopening meets the bad path; done before the click, it would hit the
                           // terminal's own opening instead.
                           ASSERT_TRUE(
                               plat::SerialPort::SetPortPath("COM5", "/dev/zel-no-such-port"));
                           QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
                       });
            Click(page, P::kTerminalId);
            PressCancel(sheet);
        });
        EXPECT_FALSE(reader->IsOpen());
        // The first box is the question, the second the failed reopening; the count is asserted
        // because the second one is indexed next.
        ASSERT_EQ(boxes.ShownBoxes().size(), 2u);
        EXPECT_NE(boxes.ShownBoxes()[1].text.find(L"/dev/zel-no-such-port"), std::wstring::npos)
            << boxes.ShownBoxes()[1].text;
    }
    // Removes the reader while the thread, its settings source and the pseudo-terminal still
    // exist.
    thread.DeleteReader();
}

// Takes one picture per screen, each from a new page, with the screen's tag in its name to keep
// the pictures apart.
TEST_F(PageHardwareTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageHardware_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace

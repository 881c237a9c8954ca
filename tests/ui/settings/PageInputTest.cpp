// ctest-labels: locale
#include "ui/settings/PageInput.h"

#include "core/gui/AppLinks.h"
#include "core/text/Format.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/os/SerialPort.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

// The input page offscreen on the live settings, alone in a sheet of the program's kind.

namespace {

using P = CPageInput;

// The settings hold coordinates in radians; this lets the tests write them in degrees.
constexpr double kDeg = kRadiansPerDegree;

// The program's links as far as the page reaches them: the commands for the running reader.
struct ReaderLinks : AppLinks {
    plat::Window* MainFrame() override { return nullptr; }
    plat::Window* MapWindow() override { return nullptr; }
    int ReaderKind() override { return kind; }
    // Copies the text, because the view is only good for the length of the call while the tests
    // compare the commands after the sheet has closed.
    void SendReaderCommand(std::wstring_view command) override { commands.emplace_back(command); }
    int kind = 0;
    std::vector<std::wstring> commands;
};

// Starts each test as a file replay with known serial, simulator and file settings, and records
// the commands sent to the reader. A change can thus be seen on three sides: the stored value, the
// change bits and the commands.
class PageInputTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        // Both files lie in one folder, so the browse test can go from one to the other by
        // changing the name alone.
        file = dir.path() / "flight.igc";
        other = dir.path() / "other.igc";
        for (const auto& path : {file, other}) {
            std::ofstream(path) << "AXXX\r\n";
        }
        // Comes after the paths are filled in, because it stores the first one as the replay file.
        Reset();
    }
    // The page's settings as every test starts from them.
    void Reset() {
        // Kind 3 is the file replay; 2 is the simulator, and 0 and 1 are the serial reader.
        settings.system.reader = 3;
        settings.serialReader.comParams = L"COM1:4800,N,8,1,--";
        settings.serialReader.lastInBlock = 0;
        settings.simReader.lat = 47.0 * kDeg;
        settings.simReader.lon = 8.0 * kDeg;
        settings.simReader.alt = 1000.0;
        settings.fileReader.dataRate = 20;
        settings.fileReader.repeat = false;
        settings.fileReader.fileName = file.wstring();
    }
    void TearDown() override {
        plat::SerialPort::ResetPortTable();
        test::SettingsSheetFixture::TearDown();
    }

    // Runs the page; `steps` edit it; then OK. The sheet's result.
    int RunAndOk(P& page, const std::function<void()>& steps) {
        // The steps run while the sheet is open. When the page refuses OK the sheet stays open, so
        // tests of refused input use RunPage directly and cancel themselves.
        return RunPage(page, [&](CZelPropSheet& sheet) {
            steps();
            PressOk(sheet);
        });
    }

    test::TempDir dir;
    std::filesystem::path file;
    std::filesystem::path other;
    ReaderLinks links;
    ScopedInstall<AppLinks> useLinks{links};
};

TEST_F(PageInputTest, ShowsTheSettingsAndTicksTheSource) {
    struct Case {
        int reader;
        int radio;
    };
    // Two stored kinds, 0 and 1, tick the same "Serial" button, so the button does not tell them
    // apart.
    for (const Case c : {Case{0, P::kSerialId}, Case{1, P::kSerialId}, Case{2, P::kSimulatorId},
                         Case{3, P::kFileId}}) {
        settings.system.reader = c.reader;
        settings.serialReader.lastInBlock = 23; // "$PGRMZ", after "$PZAN2" in the list
        settings.serialReader.ignoreChecksum = true;
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.Title(), L"Input");
            EXPECT_EQ(page.GetCheckedRadioButton(P::kSerialId, P::kFileId), c.radio);
            EXPECT_EQ(page.GetCombo(P::kLastSentenceId).GetWindowText(), L"$PGRMZ");
            // The stored number 23 sits in row 24, so a row index must not be taken for the stored
            // number.
            EXPECT_EQ(page.GetCombo(P::kLastSentenceId).GetCurSel(), 24);
            EXPECT_EQ(page.GetCheck(P::kIgnoreChecksumId), 1);
            EXPECT_EQ(Text(page, P::kLatitudeId), FormatLatitude(47.0 * kDeg));
            EXPECT_EQ(Text(page, P::kLongitudeId), FormatLongitude(8.0 * kDeg));
            EXPECT_EQ(Text(page, P::kAltitudeId), L"1000m");
            // The field shows the bare name although the setting holds the whole path.
            EXPECT_EQ(Text(page, P::kFileNameId), L"flight.igc");
            EXPECT_EQ(Text(page, P::kRateId), L"20");
            EXPECT_EQ(page.GetCheck(P::kRepeatId), 0);
            PressCancel(sheet);
        });
    }
}

// Using a control of a group ticks the group's source.
TEST_F(PageInputTest, UsingAControlTicksItsSource) {
    struct Case {
        int control;
        int radio;
    };
    for (const Case c :
         {Case{P::kLastSentenceId, P::kSerialId}, Case{P::kLatitudeId, P::kSimulatorId},
          Case{P::kLongitudeId, P::kSimulatorId}, Case{P::kRateId, P::kFileId}}) {
        // Starts from a source other than the expected one, the simulator for the file's control
        // and the replay for the rest, so the tick can come only from using the control.
        settings.system.reader = c.radio == P::kFileId ? 2 : 3;
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            // Moving the focus into the control is enough; no text is typed and no row is picked.
            Focus(page, c.control);
            EXPECT_EQ(page.GetCheckedRadioButton(P::kSerialId, P::kFileId), c.radio) << c.control;
            PressCancel(sheet);
        });
    }
    // The last case above left the simulator as the stored source. The click on the check moves
    // the tick to "Serial", and the arrow step then moves it on to the file, each from a different
    // source.
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        Click(page, P::kIgnoreChecksumId);
        EXPECT_EQ(page.GetCheckedRadioButton(P::kSerialId, P::kFileId), P::kSerialId);
        page.GetItem<QSpinBox>(P::kRateSpinId)->stepUp();
        // Lets events posted by the step be handled before the tick and the text are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(page.GetCheckedRadioButton(P::kSerialId, P::kFileId), P::kFileId);
        // One step up from the 20 that Reset stores.
        EXPECT_EQ(Text(page, P::kRateId), L"21");
        PressCancel(sheet);
    });
}

// While a file is replayed, a new rate or repeat flag goes to the replay; a new file, another
// source or a moved simulator start of the simulator restarts the reader instead.
TEST_F(PageInputTest, ReplayChangesGoToTheReaderOrRestartIt) {
    // One edit with its expected outcome. The bits tell whether the reader restarts, the commands
    // what a running replay is told, in the order sent; no case expects both.
    struct Case {
        const char* what;
        int reader;
        std::function<void(P&)> edit;
        std::uint32_t changes;
        std::vector<std::wstring> commands;
    };
    // Covers each edit against the source in use. An edit matters to the reader only when it
    // belongs to the running source: a new altitude gives the input bit with the simulator and
    // nothing during a replay, and a new rate gives "Rate=40" during a replay and nothing with the
    // simulator.
    const std::vector<Case> cases = {
        {"rate", 3, [](P& p) { SetText(p, P::kRateId, L"40"); }, 0, {L"Rate=40"}},
        {"repeat", 3, [](P& p) { p.SetCheck(P::kRepeatId, 1); }, 0, {L"Repeat=1"}},
        {"rate and repeat",
         3,
         [](P& p) {
             // The leading zero is dropped: the command carries the number that was read, not the
             // text as typed. The rate goes out before the repeat flag.
             SetText(p, P::kRateId, L"040");
             p.SetCheck(P::kRepeatId, 1);
         },
         0,
         {L"Rate=40", L"Repeat=1"}},
        {"nothing", 3, [](P&) {}, 0, {}},
        {"rate, not replaying", 2, [](P& p) { SetText(p, P::kRateId, L"40"); }, 0, {}},
        {"source",
         3,
         [](P& p) { p.CheckRadioButton(P::kSerialId, P::kFileId, P::kSimulatorId); },
         SettingsChange::kInput,
         {}},
        {"source and rate",
         3,
         [](P& p) {
             // The rate changes too, but since the source moves to serial there is no replay left
             // to tell; only the input bit is raised.
             SetText(p, P::kRateId, L"40");
             p.CheckRadioButton(P::kSerialId, P::kFileId, P::kSerialId);
         },
         SettingsChange::kInput,
         {}},
        {"simulator start",
         2,
         [](P& p) { SetText(p, P::kAltitudeId, L"1500"); },
         SettingsChange::kInput,
         {}},
        {"simulator start, replaying", 3, [](P& p) { SetText(p, P::kAltitudeId, L"1500"); }, 0, {}},
        {"last sentence, serial",
         1,
         [](P& p) { test::PickComboEntry(p.GetDlgItem(P::kLastSentenceId), 5); },
         SettingsChange::kInput,
         {}},
        {"last sentence, replaying",
         3,
         [](P& p) { test::PickComboEntry(p.GetDlgItem(P::kLastSentenceId), 5); },
         0,
         {}},
        {"checksum, serial",
         0,
         [](P& p) { p.SetCheck(P::kIgnoreChecksumId, 1); },
         SettingsChange::kInput,
         {}},
    };
    for (const Case& c : cases) {
        // Comes before the case's source is set, because it puts the source back to the replay.
        Reset();
        settings.system.reader = c.reader;
        // Commands and bits would otherwise carry over from the case before.
        links.commands.clear();
        ClearSettingsChanges();
        P page;
        EXPECT_EQ(RunAndOk(page, [&] { c.edit(page); }), plat::IDOK) << c.what;
        EXPECT_EQ(GetSettingsChanges(), c.changes) << c.what;
        EXPECT_EQ(links.commands, c.commands) << c.what;
    }
    // The last case ticked this and Reset leaves the field alone, so the value is still here: the
    // tick was stored as well as reported.
    EXPECT_EQ(settings.serialReader.ignoreChecksum, true);
}

TEST_F(PageInputTest, ANewReplayFileRestartsTheReplayWithoutARateCommand) {
    P page;
    EXPECT_EQ(RunAndOk(page,
                       [&] {
                           // A new rate alone would send "Rate=40"; together with a new file it
                           // must not, which the empty command list at the end proves.
                           SetText(page, P::kRateId, L"40");
                           test::When(
                               [&] {
                                   QWidget* modal = QApplication::activeModalWidget();
                                   // Waits for a modal window that is not the page's own sheet;
                                   // with no modal window at all there is nothing to type into
                                   // yet.
                                   return modal != nullptr && modal != page.Widget()->window();
                               },
                               [&] {
                                   QWidget* browser = QApplication::activeModalWidget();
                                   // The name field is recognised by the current file's name in
                                   // it, so other text fields of the browser are left as they are.
                                   for (auto* edit : browser->findChildren<QLineEdit*>()) {
                                       if (edit->text() == QStringLiteral("flight.igc")) {
                                           edit->setText(QStringLiteral("other.igc"));
                                       }
                                   }
                                   QTest::keyClick(browser, Qt::Key_Return);
                               });
                           Click(page, P::kBrowseFileId);
                           // Checked while the sheet is open: the page shows the chosen file
                           // before OK stores it.
                           EXPECT_EQ(page.GetCheckedRadioButton(P::kSerialId, P::kFileId),
                                     P::kFileId);
                           EXPECT_EQ(Text(page, P::kFileNameId), L"other.igc");
                       }),
              plat::IDOK);
    EXPECT_EQ(std::filesystem::path(settings.fileReader.fileName), other);
    // The rate is stored even though no command announced it.
    EXPECT_EQ(settings.fileReader.dataRate, 40);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kInput);
    EXPECT_TRUE(links.commands.empty());
}

// A start moved by less than 0.0001 rad (or m) is no change: neither stored nor a restart.
TEST_F(PageInputTest, ASmallMoveOfTheSimulatorStartIsNotStored) {
    settings.system.reader = 2;
    settings.units.latLonMask = L"DDdddd"; // decimal degrees
    // The new mask has to be applied to the units before the page is made, or the typed decimal
    // degrees would not be read.
    settings.UpdateUnits();
    P page;
    RunAndOk(page, [&] {
        // 0.00005 degrees is far below 0.0001 radians.
        SetText(page, P::kLatitudeId, L"N47.00005\u00B0");
    });
    // Compared exactly on purpose: 0.00005 degrees is about 0.0000009 radians, and a page that
    // stored it would leave a value slightly off.
    EXPECT_EQ(settings.simReader.lat, 47.0 * kDeg);
    EXPECT_EQ(GetSettingsChanges(), 0u);

    // A tenth of a degree is about 0.0017 radians, well above the limit, so this move is stored
    // and restarts the simulator.
    P moved;
    RunAndOk(moved, [&] { SetText(moved, P::kLatitudeId, L"N47.1\u00B0"); });
    EXPECT_NEAR(settings.simReader.lat, 47.1 * kDeg, 1e-9);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kInput);
}

// Every field is read before anything is stored: one that does not read, or is beyond its
// limits, shows the message, keeps the page with the field focused, and stores nothing, not
// even a changed source.
TEST_F(PageInputTest, AFieldThatDoesNotReadStoresNothing) {
    struct Case {
        int id;
        const wchar_t* typed;
    };
    // Covers text that is no number, empty fields, values past the limits (91 and 181 degrees,
    // altitudes of 40000 and -2000, rates of 0 and 101), a fraction for the whole-number rate, and
    // "N47.5", which lacks the degree sign this coordinate format needs.
    for (const Case c :
         {Case{P::kLatitudeId, L"xyz"}, Case{P::kLatitudeId, L""},
          Case{P::kLatitudeId, L"N91\u00B0"}, Case{P::kLatitudeId, L"N47.5"},
          Case{P::kLongitudeId, L"E181\u00B0"}, Case{P::kLongitudeId, L"abc"},
          Case{P::kAltitudeId, L"high"}, Case{P::kAltitudeId, L""}, Case{P::kAltitudeId, L"40000"},
          Case{P::kAltitudeId, L"-2000"}, Case{P::kRateId, L"0"}, Case{P::kRateId, L"101"},
          Case{P::kRateId, L"2.5"}, Case{P::kRateId, L""}}) {
        settings.system.reader = 3;
        boxes.Clear();
        ClearSettingsChanges();
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            // Good edits come first, the source among them, so that there is something that could
            // be stored by mistake.
            page.CheckRadioButton(P::kSerialId, P::kFileId, P::kSimulatorId);
            SetText(page, P::kLongitudeId, L"E009\u00B000'00\"");
            SetText(page, P::kAltitudeId, L"2000");
            SetText(page, P::kRateId, L"50");
            // Must come last, because the bad text may go into one of the fields just filled with
            // a good value.
            SetText(page, c.id, c.typed);
            PressOk(sheet);
            // OK has been refused, so the sheet is still open and has to be cancelled for RunPage
            // to return.
            EXPECT_TRUE(IsOpen(sheet)) << c.typed;
            EXPECT_EQ(FocusedId(page), c.id) << c.typed;
            PressCancel(sheet);
        });
        EXPECT_EQ(result, plat::IDCANCEL);
        ASSERT_FALSE(boxes.ShownBoxes().empty()) << c.typed;
        EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Invalid entry on page [Input]!");
        EXPECT_TRUE(boxes.ShownBoxes()[0].type & plat::MB_ICONSTOP);
        // Still the replay although the simulator was ticked; likewise longitude 8 and not 9,
        // altitude 1000 and not 2000, rate 20 and not 50.
        EXPECT_EQ(settings.system.reader, 3) << c.typed;
        EXPECT_EQ(settings.simReader.lon, 8.0 * kDeg) << c.typed;
        EXPECT_EQ(settings.simReader.alt, 1000.0) << c.typed;
        EXPECT_EQ(settings.fileReader.dataRate, 20) << c.typed;
        EXPECT_EQ(GetSettingsChanges(), 0u) << c.typed;
    }
}

// Coordinates in the pilot's format, altitudes in the altitude unit or their own, numbers with
// '.' whatever the process locale.
TEST_F(PageInputTest, FieldsReadInTheUnitsOfThePilotWhateverTheLocale) {
    struct Case {
        bool us;
        int id;
        const wchar_t* typed;
        double value; // radians or metres
    };
    // The factor turns metres into feet, so its inverse is the length of a foot in metres, about
    // 0.3048.
    const double kFoot = 1.0 / UnitConfig::UsCustomary().altitude.factor;
    // South and west come out negative: S 12 degrees 15 minutes is -12.25. A unit typed after an
    // altitude wins over the pilot's own, so "700 m" stays 700 under US units and "3000 ft" is
    // about 914.4 m under metric ones.
    const Case cases[] = {
        {false, P::kLatitudeId, L"N46\u00B030'00\"", 46.5 * kDeg},
        {false, P::kLatitudeId, L"S12\u00B015'00\"", -12.25 * kDeg},
        {true, P::kLatitudeId, L"46.5", 46.5 * kDeg},
        {false, P::kLongitudeId, L"W071\u00B030'00\"", -71.5 * kDeg},
        {true, P::kLongitudeId, L"-120.25", -120.25 * kDeg},
        {false, P::kAltitudeId, L"1234.5", 1234.5},
        {true, P::kAltitudeId, L"5000", 5000 * kFoot},
        {true, P::kAltitudeId, L"700 m", 700.0},
        {false, P::kAltitudeId, L"3000 ft", 3000 * kFoot},
    };
    // German numbers use a decimal comma, so parsing that followed the process locale would
    // misread "1234.5". Where this locale is not installed the call gives null, changes nothing,
    // and the cases run in the current one.
    const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        settings.system.reader = 2;
        // Set before the page is made, since the page fills and reads its fields in these units.
        UseUnits(c.us);
        P page;
        ASSERT_EQ(RunAndOk(page, [&] { SetText(page, c.id, c.typed); }), plat::IDOK) << c.typed;
        const CSettings::SimReaderGroup& sim = settings.simReader;
        const double stored = c.id == P::kLatitudeId    ? sim.lat
                              : c.id == P::kLongitudeId ? sim.lon
                                                        : sim.alt;
        EXPECT_NEAR(stored, c.value, 1e-6) << c.typed << (c.us ? " US" : " metric");
        // Restores the start position, so the value checked in the next case comes from its own
        // edit.
        Reset();
    }
    if (locale != nullptr) {
        // The locale belongs to the whole process and would carry over into later tests.
        std::setlocale(LC_NUMERIC, "C");
    }
}

// "Port Settings..." ticks "Serial", changes the port at once, names a port that cannot be
// opened, and restarts the serial reader on OK.
TEST_F(PageInputTest, PortSettingsChoosesThePortAndRestartsTheSerialReader) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // COM5 can be opened through the pseudo-terminal; COM6 leads to a path that does not exist, so
    // opening it fails.
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM5", pty.Slave()));
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM6", "/dev/zel-no-such-port"));
    settings.ports.Add(L"COM5:");
    settings.ports.Add(L"COM6:");
    struct Case {
        const char* port;
        bool problem;
    };
    for (const Case c : {Case{"COM5", false}, Case{"COM6", true}}) {
        // Starts on the simulator, so the "Serial" tick must come from the button.
        settings.system.reader = 2;
        boxes.Clear();
        ClearSettingsChanges();
        P page;
        RunAndOk(page, [&] {
            test::When([&] { return QApplication::activeModalWidget() != page.Widget()->window(); },
                       [&] {
                           QWidget* dialog = QApplication::activeModalWidget();
                           auto* port = dialog->findChildren<QComboBox*>().value(0);
                           ASSERT_NE(port, nullptr);
                           port->setCurrentIndex(port->findText(QString::fromLatin1(c.port)));
                           QTest::keyClick(dialog, Qt::Key_Return);
                       });
            Click(page, P::kPortSettingsId);
            EXPECT_EQ(page.GetCheckedRadioButton(P::kSerialId, P::kFileId), P::kSerialId);
            EXPECT_TRUE(page.PortChanged());
        });
        // The unusable port is stored as well: the message names the problem but does not undo the
        // choice.
        EXPECT_EQ(settings.serialReader.comParams,
                  std::wstring(c.port, c.port + 4) + L":4800,N,8,1,--");
        // The "Serial" button stores kind 1, though kind 0 shows the same button.
        EXPECT_EQ(settings.system.reader, 1);
        EXPECT_EQ(GetSettingsChanges(), SettingsChange::kInput);
        // One message for COM6 and none for COM5; the guard below keeps the index valid if no
        // message came.
        EXPECT_EQ(boxes.ShownBoxes().size(), c.problem ? 1u : 0u) << c.port;
        if (c.problem && !boxes.ShownBoxes().empty()) {
            EXPECT_NE(boxes.ShownBoxes()[0].text.find(L"/dev/zel-no-such-port"),
                      std::wstring::npos);
        }
    }
}

// The temporary folder differs between runs, but the page shows the bare file name, so the
// pictures do not depend on it.
TEST_F(PageInputTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageInput_") + screen.tag);
            PressCancel(sheet);
        });
    });
}

} // namespace

/*
 * Drives the CAI302 application object through CamLogRig, which joins the application to an
 * emulated recorder and a model of the serial ports. A typical test loads the emulator with
 * flights, waypoints or an identity, opens the link, and only then sets faults, so that the open
 * itself succeeds. It then runs one operation and checks its result from several sides: the return
 * code, the text handed back, the file on disk, the commands the recorder received and the reports
 * in ProgressLog. That log is reached through static functions, so tests reset it just before the
 * operation whose reports they compare. Settings live in a sandboxed registry that a second rig in
 * the same test also sees.
 */
#include "drivers/camloglink/CamLogApp.h"

#include "core/types/Unknown.h"
#include "drivers/camloglink/CamLogRig.h"
#include "navdata/igc/Declaration.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/CodePage.h"
#include "support/FakeClock.h"
#include "support/IgcReaders.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// CamLogLink's application object against the emulated CAI302, in-process on a fake clock:
// DevOpen with its baud codes and its one-pass search, the identity, the flight list and the
// flight download, the pilot, glider and declaration, the waypoints, and what the recorder's
// bad answers do to each of them.

namespace {

namespace fs = std::filesystem;
using test::Cai302Emulator;
using test::CamLogRig;
using test::ProgressLog;

// The registry sandbox, clock and temporary folder are declared before the rig, so they exist when
// the application is built and are still there when it is destroyed. A member that the rig depends
// on belongs above it.
class CamLogAppTest : public ::testing::Test {
protected:
    // The fallback text tells a value that was never written from one written as empty. Tests rely
    // on this to show that an open left a setting alone.
    std::wstring Saved(const wchar_t* name) { return m_rig.app->GetProfileString(name, L"<none>"); }
    std::string Request(int flid, const fs::path& file) const {
        return "flid=" + std::to_string(flid) + ";file=" + file.string();
    }
    // Compares only the start of each name with the stem, so a partial download left under another
    // extension is found too. For fresh.igc, an entry fresh.igc or fresh.tmp makes the answer
    // false. The stem must not begin the name of another file that the test keeps.
    bool NothingUnder(const fs::path& file) const {
        for (const auto& entry : fs::directory_iterator(m_dir.path())) {
            if (entry.path().filename().string().rfind(file.stem().string(), 0) == 0) {
                return false;
            }
        }
        return true;
    }

    test::RegSandbox m_registry;
    test::FakeClock m_clock;
    test::TempDir m_dir;
    CamLogRig m_rig;
};

// Each pass builds its own rig, so the recorder starts afresh and the counts of baud commands
// begin at zero. The fixture's rig is opened only after the loop, and its 38400 is the last
// setting written before the stored values are checked.
TEST_F(CamLogAppTest, ExplicitOpenSwitchesTheRecorderWithItsBaudCode) {
    struct Case {
        int baud;
        const char* command;
    };
    // 115200 is accepted with a code of its own, although the param list in the version text stops
    // at 57600.
    for (const Case c : {Case{38400, "BAU 9"}, Case{9600, "BAU 7"}, Case{115200, "BAU 11"}}) {
        SCOPED_TRACE(c.baud);
        CamLogRig rig;
        ASSERT_EQ(rig.Open(c.baud), 0);
        EXPECT_EQ(rig.Commands(c.command), 1);
        // The recorder's speed and the port's speed are checked separately, because a link that
        // switched only one end would lose the recorder.
        EXPECT_EQ(rig.recorder.Baud(), c.baud);
        EXPECT_EQ(rig.model.Bauds().back(), c.baud);
        EXPECT_EQ(rig.app->Status(), 0);
        EXPECT_EQ(ProgressLog::Codes(), (std::vector<int>{1000, 1}));
        // Closing sends the recorder back to 4800, where the next session finds it.
        rig.app->CloseDevice();
        EXPECT_EQ(rig.recorder.Baud(), 4800);
        EXPECT_EQ(rig.Commands("BAU 6"), 1);
        EXPECT_FALSE(rig.model.IsOpen());
    }
    ASSERT_EQ(m_rig.Open(38400), 0);
    EXPECT_EQ(Saved(L"defintf"), L"COM1:");
    EXPECT_EQ(Saved(L"defparam"), L"38400bps");
    // An explicit open saves what was asked for under defintf and defparam. The names with a
    // leading underscore belong to the search and stay unwritten here.
    EXPECT_EQ(Saved(L"_defintf"), L"<none>");
    std::wstring stored;
    // Reads the value straight from the sandboxed registry, which proves the key it is stored
    // under and not just that the application can read back its own setting.
    EXPECT_TRUE(m_registry.UserRegistry().GetString(L"Software\\Tarvesk\\CommDll\\CAI302\\System",
                                                    L"defparam", stored));
    EXPECT_EQ(stored, L"38400bps");
    // The version text takes its last two entries from the saved settings, so after this open it
    // shows COM1: and 38400bps where DefaultsBeforeAnyOpen sees AUTO and 57600bps.
    EXPECT_EQ(m_rig.app->VersionText(),
              "desc=Cambridge CAI302\r\nparam=4800bps,9600bps,19200bps,38400bps,57600bps\r\n"
              "intf=AUTO,COMx\r\ndefintf=COM1:\r\ndefparam=38400bps");
}

TEST_F(CamLogAppTest, DefaultsBeforeAnyOpen) {
    EXPECT_EQ(m_rig.app->VersionText(),
              "desc=Cambridge CAI302\r\nparam=4800bps,9600bps,19200bps,38400bps,57600bps\r\n"
              "intf=AUTO,COMx\r\ndefintf=AUTO\r\ndefparam=57600bps");
    EXPECT_EQ(cai::CCamLogApp::GetCaps(3000), 1);
    for (int id : {3001, 3004, 3005}) {
        EXPECT_EQ(cai::CCamLogApp::GetCaps(id), 0) << id;
    }
    EXPECT_EQ(cai::CCamLogApp::GetCaps(3002), 256);
    EXPECT_EQ(cai::CCamLogApp::GetCaps(3003), 12);
    // An unknown id gives -1, which keeps it apart from the known ids that answer 0. The ids on
    // both sides of the range 3001 to 3005 are tried as well as distant ones.
    for (int id : {2000, 2001, 3006, 1234}) {
        EXPECT_EQ(cai::CCamLogApp::GetCaps(id), -1) << id;
    }
    EXPECT_EQ(cai::CCamLogApp::StringCaps(),
              "allch=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ \r\n"
              "wpoutfmt=name,code,lat,lon,elev,style,rwdir,freq\r\n");
}

TEST_F(CamLogAppTest, BaudWithoutCodeFailsBeforeAnyBaudCommand) {
    EXPECT_EQ(m_rig.Open(14400), -19);
    EXPECT_EQ(m_rig.model.OpenAttempts(), std::vector<std::wstring>{L"COM1:"});
    EXPECT_EQ(m_rig.model.Bauds().back(), 4800);
    // The port was opened at 4800 and the break sent; no baud command followed.
    EXPECT_NE(m_rig.recorder.Received().find('\x03'), std::string::npos);
    for (const std::string& command : m_rig.recorder.Commands()) {
        // rfind with position 0 can match only at the very start, so the result is 0 exactly when
        // the command begins with BAU.
        EXPECT_NE(command.rfind("BAU", 0), 0u) << command;
    }
    EXPECT_EQ(m_rig.recorder.Baud(), 4800);
}

// The saved pair decides where the search starts, not the order of autointf. COM3: comes first in
// that list, yet COM5: at 38400 is tried first and answers, so one open is enough.
TEST_F(CamLogAppTest, SearchMakesOnePassFromTheSavedPortAndBaud) {
    m_rig.model.SetPresent({L"COM5:"});
    m_rig.app->WriteProfileString(L"_defintf", L"COM5:");
    // The search keeps its baud as a bare number, while defparam holds the text of the request,
    // such as 38400bps or AUTO.
    m_rig.app->WriteProfileString(L"_defparam", L"38400");
    ASSERT_EQ(m_rig.app->Open(L"intf=AUTO;param=AUTO;autointf=COM3:,COM5:"), 0);
    EXPECT_EQ(m_rig.model.OpenAttempts(), std::vector<std::wstring>{L"COM5:"});
    EXPECT_EQ(m_rig.Commands("BAU 9"), 1);
    // The request stays saved as AUTO while the pair that answered goes under the underscore
    // names. Saving the found port as defintf would turn the next default open into an explicit
    // one.
    EXPECT_EQ(Saved(L"defintf"), L"AUTO");
    EXPECT_EQ(Saved(L"defparam"), L"AUTO");
    EXPECT_EQ(Saved(L"_defintf"), L"COM5:");
    EXPECT_EQ(Saved(L"_defparam"), L"38400");

    // Nobody answers: every port at every baud once, then -10.
    CamLogRig silent;
    Cai302Emulator::Faults faults;
    faults.silent = true;
    silent.recorder.SetFaults(faults);
    silent.model.SetPresent({L"COM3:", L"COM5:"});
    EXPECT_EQ(silent.app->Open(L"intf=AUTO;param=AUTO;autointf=COM3:,COM5:"), -10);
    std::vector<int> talkBauds;
    for (int baud : silent.model.Bauds()) {
        // 4800 is also the speed a port is opened at, so its entries would not mark steps of the
        // search. With 4800 and 9600 left out, three speeds remain for each port.
        if (baud != 9600 && baud != 4800) {
            talkBauds.push_back(baud);
        }
    }
    // From the pair the last search found, around the lists.
    EXPECT_EQ(talkBauds, (std::vector<int>{38400, 57600, 19200, 38400, 57600, 19200}));
    // Two ports at five speeds make ten opens, because the port is opened anew for each speed. The
    // second port therefore starts at index 5. The assertion on the size must come first, since
    // both lines below index into the list.
    ASSERT_EQ(silent.model.OpenAttempts().size(), 10u);
    EXPECT_EQ(silent.model.OpenAttempts()[0], L"COM5:");
    EXPECT_EQ(silent.model.OpenAttempts()[5], L"COM3:");
}

// The cancel has to stop both loops: COM3: is opened once and not again at another speed, and
// COM5: is not reached. A cancelled search leaves no pair behind for the next one to start from.
TEST_F(CamLogAppTest, CancelEndsTheSearch) {
    m_rig.model.SetPresent({L"COM3:", L"COM5:"});
    ProgressLog::CancelAt() = 0;
    EXPECT_EQ(m_rig.app->Open(L"intf=AUTO;param=AUTO;autointf=COM3:,COM5:"), -11);
    EXPECT_EQ(m_rig.model.OpenAttempts(), std::vector<std::wstring>{L"COM3:"});
    EXPECT_EQ(Saved(L"_defintf"), L"<none>");
}

TEST_F(CamLogAppTest, InfoShowsSerialAndVersion) {
    m_rig.recorder.SetIdentity("ABC123456");
    ASSERT_EQ(m_rig.Open(), 0);
    std::string text;
    ASSERT_EQ(m_rig.app->Info(text), 0);
    // The nine characters of the identity are split into three and six: ABC123456 becomes ABC
    // (123456). The first three also go into the names of the flight files.
    EXPECT_EQ(text, "dev=CAI302\r\nsn=ABC (123456)");

    Cai302Emulator::Faults faults;
    faults.badDataXor = true;
    m_rig.recorder.SetFaults(faults);
    EXPECT_EQ(m_rig.app->Info(text), -9);
}

TEST_F(CamLogAppTest, FlightListNamesEveryFlight) {
    m_rig.recorder.SetIdentity("ABC123456");
    // A name of 24 characters fills the pilot field, which leaves no padding to mark its end. It
    // must arrive whole and without bytes of the next field.
    const std::string pilot24 = "Johann Sebastian Bachman";
    ASSERT_EQ(pilot24.size(), 24u);
    for (int i = 0; i < 20; ++i) {
        test::AddFlight(m_rig.recorder, "AXXX\r\n", static_cast<std::uint8_t>(i),
                        i == 2 ? pilot24 : "Pilot " + std::to_string(i));
    }
    ASSERT_EQ(m_rig.Open(), 0);
    ProgressLog::Reset();
    std::string text;
    ASSERT_EQ(m_rig.app->FlightList(text), 0);
    // Twenty flights end within the third directory block, so the fourth must not be requested.
    for (const char* block : {"B 196", "B 197", "B 198"}) {
        EXPECT_EQ(m_rig.Commands(block), 1) << block;
    }
    EXPECT_EQ(m_rig.Commands("B 199"), 0);
    // The name holds the last digit of the year, the month and the day as one character each, then
    // C, the serial and a number: 2004, November and 5 give 4, b and 5. With all twenty flights on
    // one date the number falls as flid rises, so flid 0 is number 20 and flid 19 is number 1.
    EXPECT_TRUE(text.starts_with("flid,file,date,tkf,lnd,plt\r\n"
                                 "0,4b5CABC20.igc,5.11.04,10:00:00,12:30:00,Pilot 0\r\n"
                                 "1,4b5CABC19.igc,5.11.04,10:00:01,12:30:00,Pilot 1\r\n"
                                 "2,4b5CABC18.igc,5.11.04,10:00:02,12:30:00," +
                                 pilot24 + "\r\n"))
        << text;
    EXPECT_TRUE(text.ends_with("19,4b5CABC1.igc,5.11.04,10:00:19,12:30:00,Pilot 19\r\n")) << text;
    EXPECT_EQ(ProgressLog::Codes(), (std::vector<int>{2000, 1}));
    const std::vector<int> positions = ProgressLog::Positions();
    // The first report is skipped, and the next three belong to the three blocks. They rise by 13
    // each, a step that does not depend on how many flights there are in the end.
    EXPECT_EQ(std::vector<int>(positions.begin() + 1, positions.begin() + 4),
              (std::vector<int>{9, 22, 35}));
}

TEST_F(CamLogAppTest, FileNamesHoldOnlySafeCharactersAndValidDates) {
    // A serial with characters no file name should carry, a month and a day beyond the
    // calendar.
    m_rig.recorder.SetIdentity("A/.123456");
    // The dates are given as year, month, day, so this is day 40 of month 14 in year 15.
    m_rig.recorder.AddFlight({15, 14, 40}, {9, 5, 0}, {15, 14, 40}, {10, 0, 0}, "P\r\nQ,R",
                             "AXXX\r\n", Cai302Emulator::GRecordSecurity(1));
    ASSERT_EQ(m_rig.Open(), 0);
    std::string text;
    ASSERT_EQ(m_rig.app->FlightList(text), 0);
    // The name and the date column treat the bad date differently. In the name the month is held
    // at 12, written c, and the day at 31, written v, while the column shows 40.14.15 as stored.
    // The slash and the dot drop out of the serial and leave A. In the pilot's name CR, LF and the
    // comma each become a space, since any of them would break the row or add a column.
    EXPECT_EQ(text, "flid,file,date,tkf,lnd,plt\r\n"
                    "0,5cvCA1.igc,40.14.15,9:05:00,10:00:00,P  Q R\r\n");

    // No flights: the header alone, from the first block.
    CamLogRig empty;
    ASSERT_EQ(empty.Open(), 0);
    // text still holds the list of the first rig, so the comparison also shows that the call
    // replaces its content and does not append to it.
    ASSERT_EQ(empty.app->FlightList(text), 0);
    EXPECT_EQ(text, "flid,file,date,tkf,lnd,plt\r\n");
    EXPECT_EQ(empty.Commands("B 197"), 0);
}

TEST_F(CamLogAppTest, DownloadIsTheRecordersTextAndItsSecurityBlock) {
    const std::string igc = test::FixtureIgc();
    // At this size the download runs through at least 98 blocks of 1024 bytes, and its length no
    // longer fits in 16 bits.
    ASSERT_GT(igc.size(), 100000u);
    // The security block is appended directly to the flight's text. Without a closing line break
    // its first record would join the last line of the flight.
    ASSERT_TRUE(igc.ends_with("\r\n"));
    m_rig.recorder.SetIdentity("ABC123456");
    test::AddFlight(m_rig.recorder, igc);
    ASSERT_EQ(m_rig.Open(), 0);
    std::string text;
    ASSERT_EQ(m_rig.app->FlightList(text), 0);
    // The host may name the file anything: it is written as .igc.
    const fs::path asked = m_dir / "4b5CABC1.txt";
    const fs::path file = m_dir / "4b5CABC1.igc";
    ProgressLog::Reset();
    ASSERT_EQ(m_rig.app->ReadFlight(Request(0, asked), text), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(fs::exists(asked));
    const std::string written = test::ReadFileBytes(file);
    EXPECT_EQ(written.size(), igc.size() + 201);
    EXPECT_EQ(written, igc + test::SecurityText());
    EXPECT_EQ(ProgressLog::Codes(), (std::vector<int>{2001, 1}));
    // "B R" asks for a block again. None may be sent on a clean link, where a repeat would hide a
    // block that was wrongly rejected.
    EXPECT_EQ(m_rig.Commands("B R"), 0);

    // Other programs read it: the security block is three G records.
    ASSERT_TRUE(test::HasGpsbabel());
    long expected = 0;
    // Counts the B records, one for each fix, by the line break in front of them. The step ++at
    // moves past the match just found; without it find would return the same place forever.
    for (std::size_t at = 0; (at = igc.find("\r\nB", at)) != std::string::npos; ++at) {
        ++expected;
    }
    EXPECT_TRUE(test::GpsbabelReads(file, expected));
    ASSERT_TRUE(test::HasIgcParser());
    EXPECT_TRUE(test::IgcStrictAccepts(file, expected));
}

TEST_F(CamLogAppTest, ThreeBlocksReportThirdsThenTheSecurityBlock) {
    // 2 full blocks of 1024 and a last one of 200 bytes.
    const std::string igc(2248, 'x');
    test::AddFlight(m_rig.recorder, igc);
    ASSERT_EQ(m_rig.Open(), 0);
    ProgressLog::Reset();
    std::string text;
    const fs::path file = m_dir / "three.igc";
    // No flight list was read before this, so a download must not depend on one.
    ASSERT_EQ(m_rig.app->ReadFlight(Request(0, file), text), 0);
    EXPECT_EQ(fs::file_size(file), 2248u + 201u);
    // The step is 100 / 3 rounded down to 33 and then added up, so the third block reports 99. The
    // remaining step to 100 belongs to the security block.
    EXPECT_EQ(ProgressLog::Positions(), (std::vector<int>{0, 33, 66, 99, 100}));
    // Each data block costs one request, the short last one included, and the security block has a
    // command of its own.
    EXPECT_EQ(m_rig.Commands("B N"), 3);
    EXPECT_EQ(m_rig.Commands("B S"), 1);
}

TEST_F(CamLogAppTest, AHeaderOfNoBlocksDividesByNothing) {
    // At 512 bytes a block, 3000 bytes make five full blocks and one of 440. Since the header
    // claims none, the end of the flight has to be found from the blocks themselves, and the
    // percentage must not be computed by dividing by the claimed count.
    test::AddFlight(m_rig.recorder, std::string(3000, 'y'), 0, "P", 512);
    Cai302Emulator::Faults faults;
    faults.claimBlockCount = 0;
    m_rig.recorder.SetFaults(faults);
    ASSERT_EQ(m_rig.Open(), 0);
    std::string text;
    const fs::path file = m_dir / "zero.igc";
    ASSERT_EQ(m_rig.app->ReadFlight(Request(0, file), text), 0);
    EXPECT_EQ(test::ReadFileBytes(file), std::string(3000, 'y') + test::SecurityText());
    for (int position : ProgressLog::Positions()) {
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 100);
    }
}

TEST_F(CamLogAppTest, FlightIdsOutsideTheDirectoryReadNothing) {
    test::AddFlight(m_rig.recorder, "AXXX\r\n");
    ASSERT_EQ(m_rig.Open(), 0);
    const std::size_t before = m_rig.recorder.Commands().size();
    std::string text;
    // Flight 0 exists, so a lenient reading of the number would show up as a download: 65536 cut
    // to 16 bits is 0, and a conversion that ignores bad text turns abc into 0. The value 64 is
    // the first one past the directory, and 1x has to be refused despite its valid start.
    for (const char* flid : {"64", "-1", "65536", "abc", "1x"}) {
        SCOPED_TRACE(flid);
        const fs::path file = m_dir / "out.igc";
        EXPECT_EQ(
            m_rig.app->ReadFlight(std::string("flid=") + flid + ";file=" + file.string(), text),
            -1001);
        EXPECT_FALSE(fs::exists(file));
    }
    // Nowhere to write it: no download is reported either.
    EXPECT_EQ(m_rig.app->ReadFlight("flid=0", text), -1002);
    // The ids and the lacking file name are refused before anything is sent, so the recorder has
    // seen no further command.
    EXPECT_EQ(m_rig.recorder.Commands().size(), before);

    // A flight the recorder does not have.
    const fs::path missing = m_dir / "missing.igc";
    // An id inside the directory's range does go to the recorder, and the failure then has its own
    // code, -18 and not -1001.
    EXPECT_EQ(m_rig.app->ReadFlight(Request(1, missing), text), -18);
    EXPECT_FALSE(fs::exists(missing));
    // No flid is flight 0.
    const fs::path first = m_dir / "first.igc";
    EXPECT_EQ(m_rig.app->ReadFlight("file=" + first.string(), text), 0);
    EXPECT_EQ(test::ReadFileBytes(first), "AXXX\r\n" + test::SecurityText());
}

TEST_F(CamLogAppTest, BadBlocksAreAskedForAgainAFewTimes) {
    const std::string igc = test::FixtureIgc().substr(0, 5000);
    test::AddFlight(m_rig.recorder, igc);
    ASSERT_EQ(m_rig.Open(), 0);
    Cai302Emulator::Faults faults;
    // The three failures are a total and not a number for each block: the 5000 bytes make five
    // blocks, yet only three repeats are expected.
    faults.failBlockTimes = 3;
    m_rig.recorder.SetFaults(faults);
    std::string text;
    const fs::path file = m_dir / "repeated.igc";
    ASSERT_EQ(m_rig.app->ReadFlight(Request(0, file), text), 0);
    EXPECT_EQ(test::ReadFileBytes(file), igc + test::SecurityText());
    EXPECT_EQ(m_rig.Commands("B R"), 3);

    // A recorder that never gets a block right: the download gives up with the failure, and a
    // file that was there stays as it was.
    faults.failBlockTimes = 1000;
    m_rig.recorder.SetFaults(faults);
    const int repeatsBefore = m_rig.Commands("B R");
    test::WriteFileBytes(file, "old");
    EXPECT_EQ(m_rig.app->ReadFlight(Request(0, file), text), -12);
    // Commands counts since the rig was built, so the repeats made earlier have to be subtracted.
    // The limit is reached exactly, which shows that the download gives up at the first block that
    // stays bad.
    EXPECT_EQ(m_rig.Commands("B R") - repeatsBefore, cai::CCai302Session::kMaxBlockRepeats);
    // The old content survives, so the target must not be opened for writing before the download
    // has succeeded.
    EXPECT_EQ(test::ReadFileBytes(file), "old");
    const fs::path fresh = m_dir / "fresh.igc";
    EXPECT_EQ(m_rig.app->ReadFlight(Request(0, fresh), text), -12);
    EXPECT_TRUE(NothingUnder(fresh));

    // The host's cancel ends the repeats too.
    ProgressLog::Reset();
    // The faults are still set, so the cancel must take effect before the repeats run out.
    // Otherwise the result would be -12 again.
    ProgressLog::CancelAt() = 6;
    EXPECT_EQ(m_rig.app->ReadFlight(Request(0, fresh), text), -11);
    EXPECT_TRUE(NothingUnder(fresh));
}

// Loses the recorder's "B N" once, at the third block: armed by the report of position 66, the
// fault is lifted as soon as the lost command has arrived.
Cai302Emulator* g_loseNext = nullptr;
// Progress callback, called with a position and code 0 or with an operation code. It is passed as
// a plain function, so its state sits in a static and in g_loseNext. Calling it while g_loseNext
// is null clears the static for the next use.
int LoseOneNext(int value, int code) {
    static bool armed = false;
    if (g_loseNext == nullptr) {
        armed = false;
        return 0;
    }
    Cai302Emulator::Faults faults;
    // With three blocks, 66 is the report after the second. The lifting branch is an else because
    // the last command may still be the "B N" of that second block, and the arming call would then
    // undo its own fault.
    if (!armed && code == 0 && value == 66) {
        armed = true;
        faults.refuse = {"B N"};
        g_loseNext->SetFaults(faults);
    } else if (armed && g_loseNext->Commands().back() == "B N") {
        g_loseNext->SetFaults(faults);
        g_loseNext = nullptr;
    }
    return 0;
}

TEST_F(CamLogAppTest, ALostNextBlockCommandDoublesNoBlock) {
    // Each block has its own letter, so a block that is written twice or skipped changes the file
    // and cannot pass the comparison.
    const std::string igc = std::string(1024, 'a') + std::string(1024, 'b') + "cc\r\n";
    test::AddFlight(m_rig.recorder, igc);
    ASSERT_EQ(m_rig.Open(), 0);
    g_loseNext = &m_rig.recorder;
    m_rig.app->SetProgress(&LoseOneNext);
    std::string text;
    const fs::path file = m_dir / "lost.igc";
    const int result = m_rig.app->ReadFlight(Request(0, file), text);
    // The callback sets the pointer to null only when it lifts the fault, so this proves that a
    // command really was lost.
    EXPECT_EQ(g_loseNext, nullptr);
    // Cleared before the assertion on the result, which may leave the test at once. The pointer
    // would otherwise outlive the recorder it points to. The extra call after it resets the
    // callback's static.
    g_loseNext = nullptr;
    LoseOneNext(0, 0);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(test::ReadFileBytes(file), igc + test::SecurityText());
    // Three blocks need three "B N", and the lost one is sent again. The single "B R" can only
    // bring back the block where the recorder still stands, the second one, so the link has to
    // recognise it and not write it again.
    EXPECT_EQ(m_rig.Commands("B N"), 4);
    EXPECT_EQ(m_rig.Commands("B R"), 1);

    // A recorder that never takes "B N": the download ends with a code, not an endless file.
    Cai302Emulator::Faults faults;
    faults.refuse = {"B N"};
    m_rig.recorder.SetFaults(faults);
    const fs::path never = m_dir / "never.igc";
    EXPECT_EQ(m_rig.app->ReadFlight(Request(0, never), text), -20);
    EXPECT_TRUE(NothingUnder(never));
    // The count includes the one repeat of the first download. What matters is the upper limit,
    // not the exact number.
    EXPECT_LE(m_rig.Commands("B R"), 1 + 2 * cai::CCai302Session::kMaxBlockRepeats);
}

TEST_F(CamLogAppTest, ADataCountBeyondTheBlockIsNeverRead) {
    test::AddFlight(m_rig.recorder, std::string(3000, 'z'));
    ASSERT_EQ(m_rig.Open(), 0);
    Cai302Emulator::Faults faults;
    // One more than the 1024 bytes a block holds, the smallest count that would read past its end.
    // The claim stays wrong on every repeat, so the download fails with -12 like any block that
    // stays bad.
    faults.claimDataCount = 1025;
    m_rig.recorder.SetFaults(faults);
    std::string text;
    const fs::path file = m_dir / "over.igc";
    EXPECT_EQ(m_rig.app->ReadFlight(Request(0, file), text), -12);
    EXPECT_TRUE(NothingUnder(file));
}

TEST_F(CamLogAppTest, PilotGliderAndDeclarationGoThereAndBack) {
    ASSERT_EQ(m_rig.Open(), 0);
    // After the C record with the dates come six points: takeoff, start, two turnpoints, finish
    // and landing. The recorder gets only the middle four. Buochs stands twice at both ends, so it
    // is the count that shows the takeoff and landing were left out.
    const std::string declaration = "HFPLTPILOT:Jane Doe\r\n"
                                    "HFGTYGLIDERTYPE:ASW 24\r\n"
                                    "HFCIDCOMPETITIONID:JD1\r\n"
                                    "C150723120000150723000103\r\n"
                                    "C4658450N00823950EBuochs\r\n"
                                    "C4658450N00823950EBuochs\r\n"
                                    "C4644700N00802633EBrienz\r\n"
                                    "C4644000S00727600WGurnigel\r\n"
                                    "C4658450N00823950EBuochs\r\n"
                                    "C4658450N00823950EBuochs\r\n";
    const std::vector<std::uint8_t> pilotBefore = m_rig.recorder.PilotRecord();
    ProgressLog::Reset();
    ASSERT_EQ(m_rig.app->WriteDeclaration(declaration), 0);
    EXPECT_EQ(ProgressLog::Codes(), (std::vector<int>{4000, 1}));
    const std::vector<Cai302Emulator::DeclaredPoint> sent = m_rig.recorder.DeclaredPoints();
    ASSERT_EQ(sent.size(), 4u);
    // The digits of the C record are split after the minutes and filled to four decimals: 4644000S
    // becomes 4644.0000S. The name is padded to 12 characters.
    EXPECT_EQ(sent[2].latitude, "4644.0000S");
    EXPECT_EQ(sent[2].longitude, "00727.6000W");
    EXPECT_EQ(sent[2].name, "Gurnigel    ");
    // The points are numbered from 128, so index 0 goes out as D,128 and index 3 as D,131. D,255
    // ends the declaration.
    for (int i = 128; i <= 131; ++i) {
        EXPECT_EQ(m_rig.Commands("D," + std::to_string(i) + "," + sent[i - 128].latitude + "," +
                                 sent[i - 128].longitude + "," + sent[i - 128].name),
                  1);
    }
    EXPECT_EQ(m_rig.Commands("D,255"), 1);
    // Only the name changed in the pilot record.
    const std::vector<std::uint8_t> pilotAfter = m_rig.recorder.PilotRecord();
    ASSERT_EQ(pilotAfter.size(), pilotBefore.size());
    EXPECT_EQ(std::string(pilotAfter.begin(), pilotAfter.begin() + 24), "Jane Doe                ");
    // The declaration says nothing about the bytes after the name, so they must be carried over
    // from the recorder's present record. The check of the sizes comes first because this
    // comparison takes its length from one record alone.
    EXPECT_TRUE(std::equal(pilotAfter.begin() + 24, pilotAfter.end(), pilotBefore.begin() + 24));

    std::string text;
    ProgressLog::Reset();
    ASSERT_EQ(m_rig.app->ReadDeclaration(text), 0);
    EXPECT_EQ(ProgressLog::Codes(), (std::vector<int>{4001, 1}));
    CTask written(L"Written"), read(L"Read");
    CDeclaration writtenRecord, readRecord;
    // Both texts go through the same parser and are compared as tasks, because the text read back
    // need not match the sent one letter for letter. It also carries OZ= data, which the sent text
    // does not have.
    written.ReadIgcDeclaration(plat::AnsiToWide(declaration), &writtenRecord);
    read.ReadIgcDeclaration(plat::AnsiToWide(text), &readRecord);
    EXPECT_EQ(readRecord.plt, L"Jane Doe");
    EXPECT_EQ(readRecord.gty, L"ASW 24");
    EXPECT_EQ(readRecord.cid, L"JD1");
    ASSERT_EQ(read.GetCount(), written.GetCount()) << text;
    for (int i = 0; i < read.GetCount(); ++i) {
        EXPECT_EQ(read.GetPoint(i)->name, written.GetPoint(i)->name) << i;
        EXPECT_NEAR(read.GetPoint(i)->lat, written.GetPoint(i)->lat, 1e-9) << i;
        EXPECT_NEAR(read.GetPoint(i)->lon, written.GetPoint(i)->lon, 1e-9) << i;
    }
    EXPECT_NE(text.find("OZ="), std::string::npos) << text;
}

TEST_F(CamLogAppTest, ADeclaredPointTheRecorderRefusesFailsTheWrite) {
    ASSERT_EQ(m_rig.Open(), 0);
    Cai302Emulator::Faults faults;
    // An entry in refuse works as the start of a command, so "D" also stops "D,128,...". Case
    // counts, as the later tests use "c" for writing waypoints and "C 1" for reading one.
    faults.refuse = {"D"};
    m_rig.recorder.SetFaults(faults);
    const std::string declaration = "C150723120000150723000103\r\n"
                                    "C4658450N00823950EBuochs\r\n"
                                    "C4658450N00823950EBuochs\r\n"
                                    "C4644700N00802633EBrienz\r\n"
                                    "C4658450N00823950EBuochs\r\n";
    EXPECT_EQ(m_rig.app->WriteDeclaration(declaration), -20);
    // The closing D,255 must not follow a refused point, since it would complete a declaration
    // with points missing.
    EXPECT_EQ(m_rig.Commands("D,255"), 0);
}

TEST_F(CamLogAppTest, WaypointsGoThereAndBack) {
    ASSERT_EQ(m_rig.Open(), 0);
    const std::string zmp =
        "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
        "\"BUOCHS\",LSZC,CH,4658.450N,00823.950E,450.0m,5,60,2000.0m,,Airfield\r\n"
        "\"BRIENZ\",,,4644.700N,00802.633E,1800.0m,1,,,,\r\n"
        "\"SOUTH WEST\",,,3350.000S,07030.500W,12.0m,1,,,,Far away\r\n";
    ProgressLog::Reset();
    ASSERT_EQ(m_rig.app->WriteWaypoints(zmp), 0);
    EXPECT_EQ(ProgressLog::Codes(), (std::vector<int>{3002, 1}));
    ASSERT_EQ(m_rig.recorder.Waypoints().size(), 3u);

    std::string text;
    ProgressLog::Reset();
    ASSERT_EQ(m_rig.app->ReadWaypoints(text), 0);
    EXPECT_EQ(ProgressLog::Codes(), (std::vector<int>{3003, 1}));
    // The recorder returns less than it was given: code, country, runway and frequency are gone,
    // and style 5 comes back as 1. The comparison below therefore covers names, descriptions and
    // coordinates.
    EXPECT_EQ(text, "name,lat,lon,elev,style,desc\r\n"
                    "BUOCHS,4658.450N,00823.950E,450ft,1,Airfield\r\n"
                    "BRIENZ,4644.700N,00802.633E,1800ft,1,\r\n"
                    "SOUTH WEST,3350.000S,07030.500W,12ft,1,Far away\r\n");
    // The read text is a waypoint text the program reads back to the same waypoints.
    CWpContainer before(L"Before"), after(L"After");
    int error = 0;
    ASSERT_TRUE(before.LoadZmpFromBuffer(zmp.data(), static_cast<int>(zmp.size()), error));
    ASSERT_TRUE(after.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error));
    ASSERT_EQ(after.GetCount(), before.GetCount());
    for (int i = 0; i < before.GetCount(); ++i) {
        const CWp* a = before.At(i);
        const CWp* b = after.At(i);
        EXPECT_EQ(b->name.View(), a->name.View()) << i;
        EXPECT_EQ(b->desc.View(), a->desc.View()) << i;
        EXPECT_NEAR(b->lat, a->lat, 1e-9) << i;
        EXPECT_NEAR(b->lon, a->lon, 1e-9) << i;
    }
}

TEST_F(CamLogAppTest, OneWaypointAndNoWaypoints) {
    ASSERT_EQ(m_rig.Open(), 0);
    const std::string one = "name,lat,lon,elev,style\r\nONLY,4658.450N,00823.950E,450.0m,1\r\n";
    ProgressLog::Reset();
    ASSERT_EQ(m_rig.app->WriteWaypoints(one), 0);
    EXPECT_EQ(m_rig.recorder.Waypoints().size(), 1u);
    // The index of a single waypoint is 0 and so is its position. The loop would also pass if no
    // position were reported.
    for (int position : ProgressLog::Positions()) {
        EXPECT_EQ(position, 0);
    }
    std::string text;
    ProgressLog::Reset();
    ASSERT_EQ(m_rig.app->ReadWaypoints(text), 0);
    EXPECT_EQ(text, "name,lat,lon,elev,style,desc\r\nONLY,4658.450N,00823.950E,450ft,1,\r\n");

    m_rig.recorder.SetWaypointRecords({});
    ASSERT_EQ(m_rig.app->ReadWaypoints(text), 0);
    EXPECT_EQ(text, "name,lat,lon,elev,style,desc\r\n");

    // Both an empty text and one without waypoints are refused with -19, although the link is open
    // and working.
    EXPECT_EQ(m_rig.app->WriteWaypoints(""), -19);
    EXPECT_EQ(m_rig.app->WriteWaypoints("no waypoint text at all"), -19);
}

TEST_F(CamLogAppTest, AWaypointTheRecorderRefusesFailsTheUpload) {
    ASSERT_EQ(m_rig.Open(), 0);
    const std::vector<std::vector<std::uint8_t>> old = {Cai302Emulator::WaypointRecord(
        Cai302Emulator::RawLatitude(47), Cai302Emulator::RawLongitude(8), 500, "OLD", "KEPT")};
    m_rig.recorder.SetWaypointRecords(old);
    Cai302Emulator::Faults faults;
    faults.refuse = {"c"};
    m_rig.recorder.SetFaults(faults);
    const std::string zmp = "name,lat,lon,elev,style\r\n"
                            "A,4658.450N,00823.950E,450.0m,1\r\n"
                            "B,4644.700N,00802.633E,1800.0m,1\r\n";
    EXPECT_EQ(m_rig.app->WriteWaypoints(zmp), -20);
    int lines = 0;
    for (const std::string& command : m_rig.recorder.Commands()) {
        lines += command.rfind("c,", 0) == 0 ? 1 : 0;
    }
    // Three tries of the first line, no further line and no end of the list.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(m_rig.Commands("c,-1"), 0);
    // The old list is still there because the new one was not ended with "c,-1". Sending that
    // after a failure would replace the pilot's waypoints with an incomplete list.
    EXPECT_EQ(m_rig.recorder.WaypointRecords(), old);
}

TEST_F(CamLogAppTest, ReadTextsKeepWhatCameBeforeAFailure) {
    m_rig.recorder.SetIdentity("ABC123456");
    test::AddFlight(m_rig.recorder, "AXXX\r\n");
    m_rig.recorder.SetWaypointRecords(
        {Cai302Emulator::WaypointRecord(Cai302Emulator::RawLatitude(47),
                                        Cai302Emulator::RawLongitude(8), 500, "ONE", ""),
         Cai302Emulator::WaypointRecord(Cai302Emulator::RawLatitude(46),
                                        Cai302Emulator::RawLongitude(7), 600, "TWO", "")});
    ASSERT_EQ(m_rig.Open(), 0);
    Cai302Emulator::Faults faults;
    // "C 1" is the second waypoint, since they are read from index 0. "W" fails the flight list
    // before its first row.
    faults.refuse = {"C 1", "W"};
    m_rig.recorder.SetFaults(faults);
    std::string text;
    EXPECT_EQ(m_rig.app->ReadWaypoints(text), -20);
    // The row read before the failure is kept along with the error code, so a caller must check
    // the code and not take a filled text for success.
    EXPECT_EQ(text, "name,lat,lon,elev,style,desc\r\nONE,4700.000N,00800.000E,500ft,1,\r\n");
    EXPECT_EQ(m_rig.app->FlightList(text), -20);
    EXPECT_EQ(text, "flid,file,date,tkf,lnd,plt\r\n");
}

// Nothing has been opened here, yet each call must return a code. Info gives -9, the code it also
// uses for a bad answer. The waypoint text is valid, so its -7 comes from the link and not from
// the check that gives -19.
TEST_F(CamLogAppTest, OperationsWithoutASessionFailWithALinkCode) {
    std::string text;
    EXPECT_EQ(m_rig.app->FlightList(text), -7);
    EXPECT_EQ(m_rig.app->ReadWaypoints(text), -7);
    EXPECT_EQ(m_rig.app->Info(text), -9);
    const fs::path file = m_dir / "none.igc";
    EXPECT_EQ(m_rig.app->ReadFlight(Request(0, file), text), -7);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(m_rig.app->WriteWaypoints("name,lat,lon\r\nA,4658.450N,00823.950E\r\n"), -7);
}

} // namespace

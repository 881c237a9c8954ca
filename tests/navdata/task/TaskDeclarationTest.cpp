#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "navdata/NavTestSupport.h"
#include "navdata/igc/Declaration.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

// The IGC declaration texts of a task: what the recorder upload and the flight log get, and
// the task read back from them.

namespace {

using namespace tasktest;

// 5 March 2005, 09:07:03 local time.
const double kWritten = DateFromYmd(2005, 3, 5) + TimeFromHms(9, 7, 3, 0);

// Degrees and minutes, as the C records hold them.
double DegMin(int degrees, double minutes) {
    return Deg(degrees + minutes / 60.0);
}

struct Prefixes {
    const wchar_t* zone;
    const wchar_t* options;
};
const Prefixes kUpload{L"OZ", L"TSK"};
const Prefixes kLog{L"LZMMOZ", L"LZMMTSK"};

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = text.find(L"\r\n", from);
        lines.push_back(text.substr(from, end - from));
        if (end == std::wstring::npos) {
            break;
        }
        from = end + 2;
    }
    return lines;
}

class TaskDeclaration : public ::testing::Test {
protected:
    TaskDeclaration() {
        record.Clear();
        record.plt = L"Jane Doe";
        record.gty = L"LS-8";
        record.gid = L"D-1234";
        record.ccl = L"Standard";
        record.cid = L"JD";
        // Start, two turnpoints and finish, the second turnpoint an assigned area.
        MakeTask(task, {GeoPoint{DegMin(47, 0.0), DegMin(8, 0.0)},
                        GeoPoint{DegMin(47, 30.5), DegMin(8, 45.25)},
                        GeoPoint{DegMin(46, 50.0), DegMin(9, 10.0)},
                        GeoPoint{DegMin(47, 0.0), DegMin(8, 0.0)}});
        task.GetPoint(0)->name = L"Buochs";
        task.GetPoint(1)->name = L"Hof, Nord";
        task.GetPoint(2)->name = L"Chur";
        task.GetPoint(3)->name = L"Buochs";
        CObsZone& area = task.GetPoint(2)->zone;
        area.useDefaults = false;
        area.aat = true;
        area.style = CObsZone::kStyleFixed;
        area.r1 = 20000;
        area.a1 = kPi;
        area.a12 = Deg(270.0); // the text carries it to a tenth of a degree
        task.takeoff.lat = DegMin(46, 58.45);
        task.takeoff.lon = DegMin(8, 23.967);
        task.takeoff.name = L"Buochs airfield";
        task.landing.lat = DegMin(47, 1.0);
        task.landing.lon = DegMin(8, 1.0);
        task.landing.name = L"Home";
        task.options.taskTime = 5400;
        task.options.isAat = true;
        task.Recalculate();
    }

    navtest::ScopedSettings settings;
    CDeclaration record;
    CTask task{L"EditTask"};
};

void ExpectSameTask(const CTask& read, const CTask& written) {
    ASSERT_EQ(read.GetCount(), written.GetCount());
    const auto same = [](const CTaskPoint& a, const CTaskPoint& b) {
        EXPECT_NEAR(a.lat, b.lat, 1e-9);
        EXPECT_NEAR(a.lon, b.lon, 1e-9);
        EXPECT_EQ(a.name, b.name);
    };
    for (int i = 0; i < read.GetCount(); ++i) {
        SCOPED_TRACE(i);
        same(*read.GetPoint(i), *written.GetPoint(i));
        EXPECT_EQ(read.GetPoint(i)->kind, written.GetPoint(i)->kind);
        EXPECT_TRUE(read.GetPoint(i)->zone.IsEqual(written.GetPoint(i)->zone));
        EXPECT_EQ(read.GetPoint(i)->zone.FormatText(i, L"OZ"),
                  written.GetPoint(i)->zone.FormatText(i, L"OZ"));
    }
    same(read.takeoff, written.takeoff);
    same(read.landing, written.landing);
    EXPECT_TRUE(read.options.IsEqual(written.options));
    EXPECT_EQ(read.classText, written.classText);
}

TEST_F(TaskDeclaration, TextOfAFourPointTask) {
    const std::wstring text = task.WriteIgcDeclaration(&record, L"OZ", L"TSK", kWritten);
    const std::wstring expected = L"HPPLTPILOT:Jane Doe\r\n"
                                  L"HPGTYGLIDERTYPE:LS-8\r\n"
                                  L"HPGIDGLIDERID:D-1234\r\n"
                                  L"HPCCLCOMPETITIONCLASS:Standard\r\n"
                                  L"HPCIDCOMPETITIONID:JD\r\n"
                                  L"C050305090703050305000002\r\n"
                                  L"C4658450N00823967EBuochs airfield\r\n"
                                  L"C4700000N00800000EBuochs\r\n"
                                  L"C4730500N00845250EHof, Nord\r\n"
                                  L"C4650000N00910000EChur\r\n"
                                  L"C4700000N00800000EBuochs\r\n"
                                  L"C4701000N00801000EHome\r\n"
                                  // the default zones of the settings, in kilometres
                                  L"OZ=-1,Style=2,R1=3.000km,A1=45,R2=0.000km,A2=0,A12=44.9,"
                                  L"Maxa=0m\r\n"
                                  L"OZ=0,Style=1,R1=3.000km,A1=45,R2=0.000km,A2=0,A12=191.1,"
                                  L"Maxa=0m\r\n"
                                  L"OZ=1,Style=0,R1=20.000km,A1=180,R2=0.000km,A2=0,A12=270.0,"
                                  L"Maxa=0m,AAT=1,Lat=4650.000N,Lon=00910.000E\r\n"
                                  L"OZ=2,Style=3,R1=3.000km,A1=45,R2=0.000km,A2=0,A12=102.2,"
                                  L"Maxa=0m\r\n"
                                  L"TSK,TaskTime=5400s,WpDis=false";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(Lines(text).size(), 17u);
    // The log's prefixes change only the zone and options lines.
    std::wstring logText = expected;
    for (std::size_t at = logText.find(L"\r\nOZ="); at != std::wstring::npos;
         at = logText.find(L"\r\nOZ=", at + 2)) {
        logText.insert(at + 2, L"LZMM");
    }
    logText.insert(logText.rfind(L"TSK,"), L"LZMM");
    EXPECT_EQ(task.WriteIgcDeclaration(&record, L"LZMMOZ", L"LZMMTSK", kWritten), logText);
}

TEST_F(TaskDeclaration, HeaderNumbersAndTime) {
    // Two points: no turnpoint; midnight and the last second of a day.
    CTask two(L"Two");
    MakeTask(two, {kBase, Go(kBase, 50, 90)});
    const double midnight = DateFromYmd(1999, 12, 31);
    EXPECT_EQ(Lines(two.WriteIgcDeclaration(nullptr, L"OZ", L"TSK", midnight))[0],
              L"C311299000000311299000000");
    EXPECT_EQ(Lines(two.WriteIgcDeclaration(nullptr, L"OZ", L"TSK",
                                            midnight + TimeFromHms(23, 59, 59, 0)))[0],
              L"C311299235959311299000000");
    // Without a time it is now: a header of the same length.
    EXPECT_EQ(Lines(two.WriteIgcDeclaration(nullptr, L"OZ", L"TSK"))[0].size(), 25u);
}

TEST_F(TaskDeclaration, FewPointsWriteOnlyTheRecord) {
    CTask one(L"One");
    MakeTask(one, {kBase});
    EXPECT_EQ(one.WriteIgcDeclaration(&record, L"OZ", L"TSK", kWritten),
              L"HPPLTPILOT:Jane Doe\r\nHPGTYGLIDERTYPE:LS-8\r\nHPGIDGLIDERID:D-1234\r\n"
              L"HPCCLCOMPETITIONCLASS:Standard\r\nHPCIDCOMPETITIONID:JD\r\n");
    EXPECT_EQ(one.WriteIgcDeclaration(nullptr, L"OZ", L"TSK", kWritten), L"");
    // Empty values are left out.
    CDeclaration some;
    some.Clear();
    some.gid = L"HB-999";
    EXPECT_EQ(one.WriteIgcDeclaration(&some, L"OZ", L"TSK", kWritten), L"HPGIDGLIDERID:HB-999\r\n");
}

TEST_F(TaskDeclaration, ReadsBackWithBothPrefixPairs) {
    for (const Prefixes& prefixes : {kUpload, kLog}) {
        SCOPED_TRACE(testing::Message() << (prefixes.zone[0] == L'L' ? "log" : "upload"));
        const std::wstring text =
            task.WriteIgcDeclaration(&record, prefixes.zone, prefixes.options, kWritten);
        CTask read(L"Read");
        CDeclaration readRecord;
        readRecord.plt = L"someone else";
        read.ReadIgcDeclaration(text, &readRecord);
        ExpectSameTask(read, task);
        EXPECT_EQ(readRecord.plt, record.plt);
        EXPECT_EQ(readRecord.gty, record.gty);
        EXPECT_EQ(readRecord.gid, record.gid);
        EXPECT_EQ(readRecord.ccl, record.ccl);
        EXPECT_EQ(readRecord.cid, record.cid);
        EXPECT_EQ(readRecord.fxa, 100);
        // And the task read writes the same text again.
        EXPECT_EQ(read.WriteIgcDeclaration(&readRecord, prefixes.zone, prefixes.options, kWritten),
                  text);
        // Without a record only the task is read.
        CTask again(L"Again");
        again.ReadIgcDeclaration(text, nullptr);
        ExpectSameTask(again, task);
    }
}

TEST_F(TaskDeclaration, CRecordsSplitIntoTakeoffPointsAndLanding) {
    struct Case {
        const wchar_t* text;
        int points;
        const wchar_t* takeoff;
        const wchar_t* landing;
    };
    const Case cases[] = {
        {L"C050305090703050305000000\r\n", 0, L"", L""},
        {L"C050305090703050305000000\r\nC4700000N00800000ETakeoff", 0, L"Takeoff", L""},
        {L"C050305090703050305000000\r\nC4700000N00800000ETakeoff\r\nC4701000N00801000ELand", 0,
         L"Takeoff", L"Land"},
        {L"C050305090703050305000000\r\nC4700000N00800000ETakeoff\r\nc4710000N00810000EOne\r\n"
         L"C4701000N00801000ELand",
         1, L"Takeoff", L"Land"},
        // CR alone ends a line as well; blanks around a line do not count.
        {L"  C050305090703050305000000\rC4700000N00800000ETakeoff  \r\t\tC4710000N00810000EOne\r"
         L"C4720000N00820000ETwo\rC4701000N00801000ELand\r\n",
         2, L"Takeoff", L"Land"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        task.ReadIgcDeclaration(c.text, nullptr);
        EXPECT_EQ(task.GetCount(), c.points);
        EXPECT_EQ(task.takeoff.name, c.takeoff);
        EXPECT_EQ(task.landing.name, c.landing);
        EXPECT_TRUE(task.options.IsEqual(CTaskOptions{}));
    }
    task.ReadIgcDeclaration(cases[3].text, nullptr);
    EXPECT_NEAR(task.GetPoint(0)->lat, DegMin(47, 10.0), 1e-12);
    EXPECT_NEAR(task.GetPoint(0)->lon, DegMin(8, 10.0), 1e-12);
    EXPECT_EQ(task.GetPoint(0)->name, L"One");
}

TEST_F(TaskDeclaration, ZoneLinesApplyOnlyToPointsReadBeforeThem) {
    const std::wstring cRecords = L"C050305090703050305000001\r\n"
                                  L"C4700000N00800000ETakeoff\r\n"
                                  L"C4700000N00800000EA\r\n"
                                  L"C4730000N00830000EB\r\n"
                                  L"C4700000N00900000EC\r\n"
                                  L"C4700000N00800000ELand\r\n";
    const std::wstring zone = L"=,Style=0,R1=7.000km,A1=45,R2=0.000km,A2=0,A12=0.0,Maxa=0m";
    const auto zoneLine = [&](const wchar_t* prefix, const wchar_t* index) {
        std::wstring line = zone;
        line.insert(1, index);
        return prefix + line + L"\r\n";
    };
    struct Case {
        std::wstring text;
        int zoned; // the point that gets the 7 km zone, -1 none
    };
    const Case cases[] = {
        {cRecords + zoneLine(L"OZ", L"-1"), 0},          {cRecords + zoneLine(L"LZMMOZ", L"1"), 2},
        {cRecords + zoneLine(L"OZ", L"5"), -1},          {cRecords + zoneLine(L"OZ", L"-2"), -1},
        {cRecords + zoneLine(L"OZ", L"x"), -1},          // not a number: -2
        {cRecords + zoneLine(L"OZ", L"2147483647"), -1}, // far beyond the points
        {zoneLine(L"OZ", L"-1") + cRecords, -1},         // before its point
        {cRecords + L"XOZ= 0 ,Style=0,R1=7km,A1=45", 1}, // anywhere in the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()));
        task.ReadIgcDeclaration(c.text, nullptr);
        ASSERT_EQ(task.GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const CObsZone& z = task.GetPoint(i)->zone;
            EXPECT_EQ(i == c.zoned, !z.useDefaults && z.r1 == 7000.0) << i;
        }
    }
}

TEST_F(TaskDeclaration, TheFirstEmptyLineEndsTheText) {
    const std::wstring text = task.WriteIgcDeclaration(&record, L"OZ", L"TSK", kWritten);
    const std::size_t landing = text.find(L"EHome\r\n") + 7;
    // Everything after the empty line is not read: the zones and options stay unread, and a
    // C record there is not the landing.
    std::wstring cut = text.substr(0, landing) + L"  \r\n" + text.substr(landing) +
                       L"\r\nC4800000N00800000ELate\r\nHPPLTPILOT:Late";
    CTask read(L"Read");
    CDeclaration readRecord;
    read.ReadIgcDeclaration(cut, &readRecord);
    EXPECT_EQ(read.GetCount(), 4);
    EXPECT_EQ(read.landing.name, L"Home");
    EXPECT_TRUE(read.GetPoint(2)->zone.useDefaults);
    EXPECT_FALSE(read.GetPoint(2)->zone.aat);
    EXPECT_TRUE(read.options.IsEqual(CTaskOptions{}));
    EXPECT_EQ(readRecord.plt, L"Jane Doe");

    // An empty line first: nothing at all.
    read.ReadIgcDeclaration(L"\r\n" + text, &readRecord);
    EXPECT_EQ(read.GetCount(), 0);
    EXPECT_EQ(readRecord.plt, L"");
    read.ReadIgcDeclaration(L"", &readRecord);
    EXPECT_EQ(read.GetCount(), 0);
}

TEST_F(TaskDeclaration, NoFieldCanAddALine) {
    record.plt = L"Jane\r\nC4800000N00800000EInjected";
    record.cid = L"X\nLZMMTSK,TaskTime=1s";
    task.GetPoint(1)->name = L"Hof\r\nHPPLTPILOT:Mallory\x7F\x85";
    task.landing.name = L"Home\r\n\r\n";
    const std::wstring text = task.WriteIgcDeclaration(&record, L"LZMMOZ", L"LZMMTSK", kWritten);
    // The same 17 lines: 16 line ends and no other CR or LF.
    EXPECT_EQ(Lines(text).size(), 17u);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\r'), 16);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 16);
    for (wchar_t c : text) {
        EXPECT_TRUE(c == L'\r' || c == L'\n' || !codec::IsControlChar(c));
    }

    CTask read(L"Read");
    CDeclaration readRecord;
    read.ReadIgcDeclaration(text, &readRecord);
    EXPECT_EQ(read.GetCount(), 4);
    EXPECT_EQ(readRecord.plt, L"Jane  C4800000N00800000EInjected");
    EXPECT_EQ(readRecord.cid, L"X LZMMTSK,TaskTime=1s");
    EXPECT_EQ(read.GetPoint(1)->name, L"Hof  HPPLTPILOT:Mallory");
    EXPECT_EQ(read.landing.name, L"Home");
    EXPECT_EQ(read.options.taskTime, 5400);
}

} // namespace

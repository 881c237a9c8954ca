// The info strip and the one-time notices as the pilot meets them in the program started as its
// main starts it: "No GPS data!" from the reader thread when the receiver on the serial port
// (a pseudo-terminal) says nothing, an instrument on that port that is identified and then
// falls silent, and the notices of sending the program to the background and of a task whose
// finish altitude is zero, switched off with "Do not show this again" and kept off after a
// restart. Time is the fake clock where the program counts it.

#undef slots

#include "ui/info/InfoStrip.h"
#include "app/MainFrame.h"
#include "app/ProgramMessages.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "core/gui/AppLinks.h"
#include "core/types/Unknown.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/DialogDriving.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/FlightFeed.h"
#include "support/IgcNmea.h"
#include "support/ProgramRun.h"
#include "support/PtyPair.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "ui/info/DsaNotice.h"
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

class ProgramInfoStrip : public test::ProgramHomeTest {
protected:
    // The demo home; its profile changed by `change`.
    template <class Change> void MakeHome(Change&& change) {
        MakeDemoHome();
        CZelXmlConfig profile(L"InfoStripProfile");
        ASSERT_NE(profile.Open(W(ProfileFile())), 0);
        change(profile);
        ASSERT_NE(profile.Save(W(ProfileFile())), 0);
    }
    static fs::path ProfileFile() { return Documents() / "Default.xml"; }

    // The program as its main starts it; `whileRunning` runs inside its message loop and ends
    // it.
    template <class While>
    void RunProgram(While&& whileRunning, std::function<void()> afterLoop = {},
                    std::function<void(CZelmarApp&)> afterStart = {}) {
        test::ProgramRunCodes codes;
        const bool ok = test::RunProgramAsMain(std::forward<While>(whileRunning), codes,
                                               {.deadlineMs = 120000,
                                                .afterStart = std::move(afterStart),
                                                .afterLoop = std::move(afterLoop)});
        ASSERT_TRUE(ok) << codes.exit;
        EXPECT_EQ(codes.loop, 0);
        EXPECT_EQ(codes.exit, 0);
    }

    static std::wstring StripText() {
        const CInfoStrip* strip = GetInfoStrip();
        return strip != nullptr ? strip->Text() : std::wstring();
    }

    // The program as the pilot sees it with a notice over it: the frame, and the notice where
    // it stands on the screen.
    static QImage WithNotice(QWidget* frame, QWidget* notice) {
        if (frame == nullptr) {
            return test::Picture(notice);
        }
        QImage picture = test::Picture(frame);
        QPainter painter(&picture);
        painter.drawImage(notice->mapToGlobal(QPoint(0, 0)) - frame->mapToGlobal(QPoint(0, 0)),
                          test::Picture(notice));
        return picture;
    }

    static void Snapshot(CMainFrame& frame, const std::string& name) {
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(frame.Widget()), name));
    }
};

// The receiver gives fixes and then falls silent: after 5000 ms the reader thread tells the map
// window, and the strip says so at the map's top for the default time. Then an instrument on
// the same port makes itself known and falls silent again.
TEST_F(ProgramInfoStrip, NoGpsDataAndAnInstrumentConnectedAndLost) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const test::IgcTrack flight = test::ReadIgcTrack(test::Fixture("fltopt_triangle_250km.igc"));
    ASSERT_GT(flight.fixes.size(), 10U);
    MakeHome([&](CZelXmlConfig& profile) {
        ASSERT_TRUE(profile.WriteInt(L"System", L"Reader", 0));
        ASSERT_TRUE(profile.WriteInt(L"System", L"DefaultInfoTimeout", 0));
        ASSERT_TRUE(profile.WriteInt(L"Hardware", L"HwIndex", -1));
        ASSERT_TRUE(
            profile.WriteString(L"SerialReader", L"ComParams", W(pty.Slave() + ":9600,N,8,1")));
    });
    // The program's waits for the receiver pass in fake time; the clock goes before the
    // shut-down, whose waits for the threads must be real.
    std::optional<test::FakeClock> clock(std::in_place, 100000);
    std::wstring noData;
    int noDataTop = -1;
    bool noDataTimedOut = false;
    std::wstring connected;
    std::wstring lost;
    int volumeAfter = 0;
    // What the port hears, said again now and then (a port opened anew meanwhile loses what
    // was written while it was closed).
    const auto sayEvery = [&pty](int& polls, const std::string& bytes) {
        if (polls++ % 20 == 0) {
            EXPECT_TRUE(pty.Send(bytes));
        }
    };
    // Time passing on the program's clock now and then, until `done`.
    const auto passEvery = [&clock](int& polls, std::uint32_t ms) {
        if (polls++ % 40 == 0) {
            clock->Advance(ms);
        }
    };
    const std::string fix = test::NmeaBlock(flight, flight.fixes[1], &flight.fixes[0]);
    const std::string instrument = test::igcnmea::Checksummed("PBSER,B50-1234") +
                                   test::igcnmea::Checksummed("PBB50,100,1.5,3.0,200,12,1.25,1,20");

    std::function<void()> fixesCome, silence, strip, timedOut, deviceCame, deviceWent;
    std::string stage = "not started";
    CZelmarApp* program = nullptr;
    CMainFrame* mainFrame = nullptr;
    const auto next = [&](std::function<bool()> ready, std::function<void()> step) {
        test::When(std::move(ready), std::move(step), mainFrame->Widget(), 5);
    };
    // 1. Fixes come from the receiver.
    fixesCome = [&] {
        stage = "fixesCome";
        next(
            [&, polls = 0]() mutable {
                sayEvery(polls, fix);
                return !program->GetReaderThread()->IsNoData() && polls > 1;
            },
            silence);
    };
    // 2. It falls silent for 5000 ms: "No GPS data!" over the map.
    silence = [&] {
        stage = "silence";
        next(
            [&, polls = 0]() mutable {
                passEvery(polls, CReaderThread::kNoDataMs);
                return GetShownInfoId() == CMapWnd::kInfoNoData;
            },
            strip);
    };
    strip = [&] {
        noData = StripText();
        noDataTop = GetInfoStrip()->GetWindowRect().top;
        EXPECT_EQ(GetInfoStrip()->Parent(), mainFrame->MapWindow());
        EXPECT_EQ(GetInfoStrip()->Timeout(), CInfoStrip::kDefaultTimeoutMs);
        Snapshot(*mainFrame, "ProgramInfoStrip_NoGpsData");
        // Its time passes on the frame's tick (again, should a fix still on its way have
        // started another silence and another notice).
        next(
            [&, polls = 0]() mutable {
                passEvery(polls, CInfoStrip::kDefaultTimeoutMs);
                return GetShownInfoId() == 0;
            },
            timedOut);
    };
    // 3. A Borgelt B50 on the port: its serial, then its values.
    timedOut = [&] {
        stage = "timedOut";
        noDataTimedOut = true;
        next(
            [&, polls = 0]() mutable {
                sayEvery(polls, instrument);
                return GetShownInfoId() == CMapWnd::kInfoDevice &&
                       StripText().find(L"connected!") != std::wstring::npos;
            },
            deviceCame);
    };
    // 4. Nothing more from it for longer than a device is remembered: lost on the frame's
    // next tick.
    deviceCame = [&] {
        stage = "deviceCame";
        connected = StripText();
        Snapshot(*mainFrame, "ProgramInfoStrip_DeviceConnected");
        next(
            [&, polls = 0]() mutable {
                passEvery(polls, CGpsDevice::kHeardMs + 1);
                return StripText().find(L"disconnected!") != std::wstring::npos;
            },
            deviceWent);
    };
    deviceWent = [&] {
        lost = StripText();
        EXPECT_EQ(GetShownInfoId(), CMapWnd::kInfoDevice);
        if (const auto* settings = FindGlobal<CSettings>(L"Settings")) {
            volumeAfter = settings->instrumentValue;
        }
        Snapshot(*mainFrame, "ProgramInfoStrip_DeviceLost");
        clock.reset();
        test::ExitThroughTheQuestion(*mainFrame);
    };

    RunProgram(
        [&](CZelmarApp& app, CMainFrame& frame) {
            program = &app;
            mainFrame = &frame;
            fixesCome();
        },
        // A run that ended early still stops its threads in real time.
        [&] { clock.reset(); });
    clock.reset();

    EXPECT_EQ(noData, L"No GPS data!") << "last step: " << stage;
    EXPECT_EQ(noDataTop, 0) << "the strip sits at the map's top edge";
    EXPECT_TRUE(noDataTimedOut);
    EXPECT_EQ(connected, L"Borgelt B50 B50-1234\n connected!");
    EXPECT_EQ(lost, L"Borgelt B50 B50-1234\n disconnected!");
    EXPECT_EQ(volumeAfter, UnknownInt);
}

// The receiver says nothing from the moment the program starts. The reader thread tells the map
// window once per silence; the pilot is asked whether to choose another input (no), and once
// the start-up window has gone the strip says "No GPS data!" at the map's top for the default
// time. Whether the reader tells while start-up waits for a fix behind the start-up window, or
// already before that wait (a start whose last steps took longer than the reader's silence
// limit), must not matter.
struct SilentStart {
    const char* name;
    // The reader's silence limit passes between its start and the connect sequence.
    bool silentBeforeConnect;
};

void PrintTo(const SilentStart& start, std::ostream* out) {
    *out << start.name;
}

class ProgramSilentReceiver : public ProgramInfoStrip,
                              public ::testing::WithParamInterface<SilentStart> {};

TEST_P(ProgramSilentReceiver, NoGpsDataShowsOnceTheMapIsUp) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    MakeHome([&](CZelXmlConfig& profile) {
        ASSERT_TRUE(profile.WriteInt(L"System", L"Reader", 0));
        ASSERT_TRUE(profile.WriteInt(L"System", L"DefaultInfoTimeout", 0));
        ASSERT_TRUE(profile.WriteInt(L"Hardware", L"HwIndex", -1));
        ASSERT_TRUE(
            profile.WriteString(L"SerialReader", L"ComParams", W(pty.Slave() + ":9600,N,8,1")));
    });
    // "No data from GPS device. Do you want to select new input?"
    m_boxes.QueueAnswer(plat::IDNO);
    std::optional<test::FakeClock> clock(std::in_place, 100000);
    bool toldEarly = false;
    bool settled = false;
    int shownId = -1;
    std::wstring shownText;
    int shownTop = -1;
    bool timedOut = false;
    const auto asked = [this] {
        for (const auto& box : m_boxes.ShownBoxes()) {
            if (box.text.find(L"No data from GPS device") != std::wstring::npos) {
                return true;
            }
        }
        return false;
    };
    const auto noticesFor = [](const plat::Window* map) {
        return plat::MessageQueue::Instance().Count(map->Handle(), msg::kNotice, msg::kNotice);
    };
    // The threads run before the message loop starts: time passing here passes before the
    // connect sequence, and the reader's notice is queued ahead of it.
    const auto slowStart = [&](CZelmarApp& app) {
        if (!GetParam().silentBeforeConnect) {
            return;
        }
        // Again now and then: the silence counts from the port's opening on the reader's own
        // thread, which may come after the first step.
        toldEarly = test::Eventually([&, polls = 0]() mutable {
            if (polls++ % 20 == 0) {
                clock->Advance(CReaderThread::kNoDataMs);
            }
            return noticesFor(app.GetMapWnd()) > 0;
        });
    };

    RunProgram(
        [&](CZelmarApp& app, CMainFrame& frame) {
            // Until all that start-up left for the map window has reached it: the reader's
            // notice of the silence and the question after no fix came.
            test::When(
                [&] {
                    return app.GetReaderThread()->IsNoData() && asked() &&
                           noticesFor(frame.MapWindow()) == 0;
                },
                [&] {
                    settled = true;
                    shownId = GetShownInfoId();
                    shownText = StripText();
                    if (shownId != 0) {
                        shownTop = GetInfoStrip()->GetWindowRect().top;
                    }
                    Snapshot(frame, std::string("ProgramInfoStrip_NoGpsData_") + GetParam().name);
                    test::When(
                        [&, polls = 0]() mutable {
                            if (polls++ % 40 == 0) {
                                clock->Advance(CInfoStrip::kDefaultTimeoutMs);
                            }
                            return GetShownInfoId() == 0;
                        },
                        [&] {
                            timedOut = true;
                            clock.reset();
                            test::ExitThroughTheQuestion(frame);
                        },
                        frame.Widget(), 5);
                },
                frame.Widget(), 5);
        },
        [&] { clock.reset(); }, slowStart);
    clock.reset();

    if (GetParam().silentBeforeConnect) {
        EXPECT_TRUE(toldEarly) << "the reader told nothing before the connect sequence";
    }
    ASSERT_TRUE(settled);
    EXPECT_EQ(shownId, CMapWnd::kInfoNoData);
    EXPECT_EQ(shownText, L"No GPS data!");
    EXPECT_EQ(shownTop, 0) << "the strip sits at the map's top edge";
    EXPECT_TRUE(timedOut);
}

INSTANTIATE_TEST_SUITE_P(Starts, ProgramSilentReceiver,
                         ::testing::Values(SilentStart{"ToldWhileWaitingForAFix", false},
                                           SilentStart{"ToldBeforeTheConnectSequence", true}),
                         [](const ::testing::TestParamInfo<SilentStart>& info) {
                             return info.param.name;
                         });

// Minimised for the first time, the program says how it is closed; the pilot ticks "Do not
// show this again". A task that finishes at altitude zero is told twice until the box is
// ticked. After a restart neither shows again: the bits are in the saved profile.
TEST_F(ProgramInfoStrip, OneTimeNoticesStayOffAcrossARestart) {
    MakeHome([](CZelXmlConfig& profile) {
        // A notice nobody answers would close by itself; the test answers it.
        ASSERT_TRUE(profile.WriteInt(L"System", L"DialogTimeout", 0));
        ASSERT_TRUE(profile.WriteInt(L"System", L"DSAFlags", 0));
    });

    // Answers the notice once it shows: its text seen, the box ticked or not, closed.
    struct Answer {
        bool tick = false;
        std::wstring seen;
    };
    const auto answerNotice = [](Answer& answer, const std::string& snapshot,
                                 QWidget* frame = nullptr) {
        test::When([] { return QApplication::activeModalWidget() != nullptr; },
                   [&answer, snapshot, frame] {
                       QWidget* notice = QApplication::activeModalWidget();
                       EXPECT_EQ(test::TitleOf(notice), QStringLiteral("Zelmar Roroze"));
                       for (const QLabel* label : notice->findChildren<QLabel*>()) {
                           if (!label->text().isEmpty() && answer.seen.empty()) {
                               answer.seen = label->text().toStdWString();
                           }
                       }
                       auto* box = notice->findChild<QCheckBox*>();
                       ASSERT_NE(box, nullptr);
                       if (answer.tick) {
                           box->click();
                       }
                       if (!snapshot.empty()) {
                           EXPECT_TRUE(test::WriteSnapshot(WithNotice(frame, notice), snapshot));
                       }
                       EXPECT_TRUE(test::Click(notice, QStringLiteral("Close")));
                   });
    };
    // The finish-altitude notice as a task edit posts it: the edited task ends at altitude 0.
    const auto finishAtZero = [] {
        CTask* task = FindGlobal<CTask>(L"EditTask");
        ASSERT_NE(task, nullptr);
        {
            CTaskLock lock;
            if (task->GetCount() == 0) {
                task->AddPoint(false);
            }
            task->GetPoint(task->GetCount() - 1)->elev = 0.0;
        }
        EXPECT_TRUE(NotifyMapOfTaskChange());
    };

    Answer background{.tick = true, .seen = {}};
    Answer finishFirst{.tick = false, .seen = {}};
    Answer finishSecond{.tick = true, .seen = {}};
    std::int32_t flagsAtExit = -1;
    RunProgram([&](CZelmarApp&, CMainFrame& frame) {
        answerNotice(background, "ProgramNotice_Background", frame.Widget());
        frame.Widget()->setWindowState(Qt::WindowMinimized);
        test::When(
            [&] { return !background.seen.empty() && !QApplication::activeModalWidget(); },
            [&] {
                frame.Widget()->setWindowState(Qt::WindowNoState);
                frame.Widget()->activateWindow();
                answerNotice(finishFirst, "ProgramNotice_FinishAltitude", frame.Widget());
                finishAtZero();
                test::When(
                    [&] { return !finishFirst.seen.empty() && !QApplication::activeModalWidget(); },
                    [&] {
                        answerNotice(finishSecond, "");
                        finishAtZero();
                        test::When(
                            [&] {
                                return !finishSecond.seen.empty() &&
                                       !QApplication::activeModalWidget();
                            },
                            [&] {
                                if (const auto* s = FindGlobal<CSettings>(L"Settings")) {
                                    flagsAtExit = s->system.dsaFlags;
                                }
                                Snapshot(frame, "ProgramNotice_AfterNotices");
                                test::ExitThroughTheQuestion(frame);
                            },
                            frame.Widget(), 5);
                    },
                    frame.Widget(), 5);
            },
            frame.Widget(), 5);
    });
    EXPECT_EQ(background.seen,
              L"You are sending Zelmar Roroze to the background. To close it, choose Menu/Exit.");
    EXPECT_EQ(finishFirst.seen, L"Task finish altitude is set to zero!");
    EXPECT_EQ(finishSecond.seen, L"Task finish altitude is set to zero!");
    EXPECT_EQ(flagsAtExit, DsaNotice::kBitBackground | DsaNotice::kBitFinishAltitude);
    {
        CZelXmlConfig saved(L"SavedProfile");
        ASSERT_NE(saved.Open(W(ProfileFile())), 0);
        EXPECT_EQ(saved.GetInt(L"System", L"DSAFlags", -1), 3);
    }

    // Started again: minimised and the task edited, no notice comes.
    std::string shown = "not run";
    std::int32_t flagsLoaded = -1;
    RunProgram([&](CZelmarApp&, CMainFrame& frame) {
        if (const auto* s = FindGlobal<CSettings>(L"Settings")) {
            flagsLoaded = s->system.dsaFlags;
        }
        test::ModalWatch modals;
        frame.Widget()->setWindowState(Qt::WindowMinimized);
        QApplication::processEvents();
        plat::MessageQueue::Instance().Dispatch();
        frame.Widget()->setWindowState(Qt::WindowNoState);
        frame.Widget()->activateWindow();
        finishAtZero();
        plat::MessageQueue::Instance().Dispatch();
        QApplication::processEvents();
        shown = modals.Shown();
        modals.Stop();
        test::ExitThroughTheQuestion(frame);
    });
    EXPECT_EQ(flagsLoaded, 3);
    EXPECT_EQ(shown, "");
}

} // namespace

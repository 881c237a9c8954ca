#include "ui/serial/DlgTerminal.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/os/Screen.h"
#include "platform/os/SerialPort.h"
#include "support/DialogDriving.h"
#include "support/EnvVar.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/MemConfig.h"
#include "support/PtyPair.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kPortText = L"COM7:9600,N,8,1,--";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file size limit of this process, with SIGXFSZ ignored so that a write past it fails as a
// write would on a full disk.
class FullDisk {
public:
    FullDisk() : m_previous(std::signal(SIGXFSZ, SIG_IGN)) {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit none = m_old;
        none.rlim_cur = 0;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk() {
        if (m_ok) {
            (void)setrlimit(RLIMIT_FSIZE, &m_old);
        }
        std::signal(SIGXFSZ, m_previous);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_previous)(int);
    bool m_ok = false;
};

// The terminal on a pseudo-terminal that stands for the instrument: the port table maps COM7 to
// its device side, and the test speaks for the instrument on the other side. The settings,
// the registry store, the documents folder and the message boxes are the test's own; the tick
// counter is a fake one, so time stamps are known.
class DlgTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM7", m_pty.Slave()));
        m_settings.serialReader.comParams = kPortText;
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::SerialPort::ResetPortTable();
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the terminal; `steps` run inside it, which is cancelled afterwards unless they ended
    // it. The dialog's result.
    int Run(const std::function<void(CDlgTerminal&)>& steps) {
        CDlgTerminal dlg(nullptr);
        const int result = test::RunModal(dlg, [&] { steps(dlg); });
        m_portChanged = dlg.PortChanged();
        m_history = dlg.History();
        return result;
    }

    // Bytes from the instrument, read on the terminal's ticks until `shown` is in the view.
    static bool Feed(test::PtyPair& pty, CDlgTerminal& d, const std::string& bytes,
                     const std::wstring& shown) {
        if (!pty.Send(bytes)) {
            return false;
        }
        return test::Eventually([&] {
            d.PollPort();
            return d.ViewText().find(shown) != std::wstring::npos;
        });
    }
    // The user types a line and presses Enter, which is "Send".
    static void Type(CDlgTerminal& d, const std::wstring& line) {
        auto* combo = d.GetItem<QComboBox>(CDlgTerminal::kLineId);
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        combo->setEditText(QString::fromStdWString(line));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }
    static std::vector<std::wstring> ComboEntries(CDlgTerminal& d) {
        std::vector<std::wstring> entries;
        const plat::ComboBox combo = d.GetCombo(CDlgTerminal::kLineId);
        for (int i = 0; i < combo.GetCount(); ++i) {
            entries.push_back(combo.GetLBText(i));
        }
        return entries;
    }
    static void Click(CDlgTerminal& d, int id) {
        auto* button = d.GetItem<QAbstractButton>(id);
        ASSERT_NE(button, nullptr);
        button->click();
    }
    // Presses the soft key of the dialog on top of the terminal.
    static bool PressOnTop(const QString& key) {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr) {
            return false;
        }
        for (auto* button : window->findChildren<QPushButton*>()) {
            if (button->text().trimmed() == key) {
                button->click();
                return true;
            }
        }
        return false;
    }
    // Runs `inside` once a dialog opened over the terminal is active.
    static void OnTop(CDlgTerminal& d, std::function<void()> inside) {
        test::When(
            [&d] {
                QWidget* top = QApplication::activeModalWidget();
                return top != nullptr && top != d.Widget();
            },
            std::move(inside));
    }

    test::TempDir m_home;
    test::EnvVar m_data{"XDG_DATA_HOME", m_home.path().string()};
    test::PtyPair m_pty;
    test::FakeClock m_clock{1'234'567};
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    test::MemConfig m_registry{L"RegConfig"};
    ScopedGlobal m_useRegistry{m_registry};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
    bool m_portChanged = false;
    std::vector<std::wstring> m_history;
};

TEST_F(DlgTerminalTest, BytesFromTheInstrumentAppearAsLines) {
    Run([&](CDlgTerminal& d) {
        EXPECT_TRUE(d.IsPortOpen());
        EXPECT_TRUE(d.PortError().empty());
        EXPECT_TRUE(d.GetItem<QPushButton>(CDlgTerminal::kSendId)->isEnabled());
        // The title names the port as the terminal opened it, without the line flags.
        EXPECT_EQ(plat::GetShellTitle(), L"COM7:9600,N,8,1,--");
        EXPECT_EQ(d.GetTimeout(), 0);
        EXPECT_EQ(d.HelpKey(), L"terminal");

        // A line split over two reads stays one line; CR LF is one line end; 0xB0 is the
        // degree sign of the system code page.
        ASSERT_TRUE(Feed(m_pty, d, "$GPRMC,1", L"$GPRMC,1"));
        ASSERT_TRUE(Feed(m_pty, d, "23519,A\r\nT=21\xB0\r\n", L"T=21"));
        EXPECT_EQ(d.ViewText(), L"$GPRMC,123519,A\nT=21\u00B0\n");
    });
}

TEST_F(DlgTerminalTest, TypedLinesLeaveWithEscapesAndChecksum) {
    struct Case {
        const wchar_t* typed;
        std::string sent;
    };
    const Case cases[] = {
        // The NMEA checksum of what lies between '$' and '*', in upper-case hex.
        {L"$PFLX0,ALARM*", "$PFLX0,ALARM*4D\r\n"},
        // Escapes in either case give bytes; a line that ends in LF gets no second line end.
        {L"ABC HEX(0d)HEX(0A)", "ABC \r\n"},
        {L"HEX(1G)", "HEX(1G)\r\n"},
        {L"X HEX(", "X HEX(\r\n"},
        {L"HEX()", "HEX()\r\n"},
        {L"HEX(123)", "HEX(123)\r\n"},
        // A bad escape ends the escapes: later good ones are sent as typed.
        {L"hex(41)hex(4x)HEX(42)", "Ahex(4x)HEX(42)\r\n"},
        // One digit; a byte the code page would not give from its character; a NUL.
        {L"HEX(7)HEX(81)HEX(00)", std::string("\x07\x81\x00\r\n", 5)},
        // The checksum covers the bytes the escapes made.
        {L"$HEX(50)*", "$P*50\r\n"},
        {L"caf\u00E9", "caf\xE9\r\n"},
    };
    Run([&](CDlgTerminal& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
            EXPECT_EQ(CDlgTerminal::ExpandEscapes(c.typed), c.sent);
            Type(d, c.typed);
            EXPECT_EQ(m_pty.Receive(c.sent.size()), c.sent);
        }
        // An empty line sends nothing and is not kept.
        const std::size_t kept = d.History().size();
        Type(d, L"");
        EXPECT_EQ(m_pty.Receive(1, 50), "");
        EXPECT_EQ(d.History().size(), kept);
        EXPECT_EQ(d.ViewText(), L""); // no status line: every write went out whole
    });
}

TEST_F(DlgTerminalTest, TheHistoryKeepsTheTenNewestLinesAcrossOpenings) {
    Run([&](CDlgTerminal& d) {
        EXPECT_TRUE(ComboEntries(d).empty());
        for (int i = 1; i <= 11; ++i) {
            Type(d, L"line " + std::to_wstring(i));
        }
        std::vector<std::wstring> expected;
        for (int i = 11; i >= 2; --i) {
            expected.push_back(L"line " + std::to_wstring(i));
        }
        EXPECT_EQ(ComboEntries(d), expected); // the oldest went

        // Sent again, in another letter case: one entry, at the top, as typed now.
        Type(d, L"LINE 5");
        EXPECT_EQ(ComboEntries(d).front(), L"LINE 5");
        EXPECT_EQ(ComboEntries(d).size(), 10U);
        Click(d, CDlgTerminal::kStampId);
        test::SendOk(d);
    });
    ASSERT_EQ(m_history.size(), 10U);
    EXPECT_EQ(m_registry.GetString(L"TerminalHist", L"SendStr1", L""), L"LINE 5");
    EXPECT_EQ(m_registry.GetString(L"TerminalHist", L"SendStr10", L""), L"line 2");
    EXPECT_FALSE(m_registry.Has(L"TerminalHist", L"SendStr11"));
    EXPECT_TRUE(m_registry.GetBool(L"TerminalHist", L"Stamp", false));

    // Next time: the same list in the same order and the stamp check on. A gap in the stored
    // numbers is skipped, and the section is written again without it.
    ASSERT_TRUE(m_registry.DeleteValue(L"TerminalHist", L"SendStr2"));
    Run([&](CDlgTerminal& d) {
        EXPECT_EQ(d.GetCheck(CDlgTerminal::kStampId), 1);
        std::vector<std::wstring> expected(m_history.begin(), m_history.end());
        expected.erase(expected.begin() + 1);
        EXPECT_EQ(ComboEntries(d), expected);
    });
    EXPECT_EQ(m_registry.Keys(L"TerminalHist").size(), 10U); // nine lines and "Stamp"
    EXPECT_EQ(m_registry.GetString(L"TerminalHist", L"SendStr2", L""), L"line 10");
}

TEST_F(DlgTerminalTest, StampsStartEachReceivedLine) {
    Run([&](CDlgTerminal& d) {
        Click(d, CDlgTerminal::kStampId);
        // The stamp is the tick count modulo 10000, taken when a line begins.
        ASSERT_TRUE(Feed(m_pty, d, "abc", L"abc"));
        m_clock.Advance(1000);
        ASSERT_TRUE(Feed(m_pty, d, "def\r\n", L"def"));
        ASSERT_TRUE(Feed(m_pty, d, "ghi\r\njkl\r\n", L"jkl"));
        EXPECT_EQ(d.ViewText(), L"4567: abcdef\n5567: ghi\n5567: jkl\n");

        Click(d, CDlgTerminal::kStampId); // off again
        ASSERT_TRUE(Feed(m_pty, d, "mno\r\n", L"mno"));
        EXPECT_EQ(d.ViewText(), L"4567: abcdef\n5567: ghi\n5567: jkl\nmno\n");
    });
}

TEST_F(DlgTerminalTest, TheViewKeepsTheLastHundredLines) {
    Run([&](CDlgTerminal& d) {
        std::string lines;
        for (int i = 1; i <= 150; ++i) {
            lines += "line " + std::to_string(i) + "\r\n";
        }
        ASSERT_TRUE(Feed(m_pty, d, lines, L"line 150\n"));
        const std::wstring view = d.ViewText();
        EXPECT_TRUE(view.starts_with(L"line 51\n")) << testing::PrintToString(view.substr(0, 20));
        EXPECT_EQ(std::count(view.begin(), view.end(), L'\n'), 100);

        // A line still arriving counts as one.
        ASSERT_TRUE(Feed(m_pty, d, "part", L"part"));
        EXPECT_TRUE(d.ViewText().starts_with(L"line 52\n"));
    });
}

TEST_F(DlgTerminalTest, PauseHoldsTheDisplayUntilResumed) {
    Run([&](CDlgTerminal& d) {
        auto* pause = d.GetItem<QPushButton>(CDlgTerminal::kPauseId);
        EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
        Click(d, CDlgTerminal::kPauseId);
        EXPECT_TRUE(d.IsPaused());
        EXPECT_EQ(pause->text(), QStringLiteral("Resume"));
        ASSERT_TRUE(m_pty.Send("held\r\n"));
        for (int i = 0; i < 5; ++i) {
            d.PollPort();
        }
        EXPECT_EQ(d.ViewText(), L"");
        // What came meanwhile waits in the port, not lost.

        Click(d, CDlgTerminal::kPauseId);
        EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
        ASSERT_TRUE(test::Eventually([&] {
            d.PollPort();
            return d.ViewText() == L"held\n";
        }));
    });
}

TEST_F(DlgTerminalTest, APortThatCannotBeOpenedSaysWhy) {
    plat::SerialPort holder; // another program has the device
    ASSERT_TRUE(holder.Open(m_pty.Slave()));
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM8", "/nonexistent/ttyZEL0"));
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM9", "")); // a name with no device
    struct Case {
        const wchar_t* portText;
        std::wstring reason;
        const wchar_t* title;
    };
    const Case cases[] = {
        {L"COM8:4800,N,8,1", L"No such file or directory", L"COM8:4800,N,8,1,--"},
        {L"COM7:19200,E,7,2,DR", L"in use by another program", L"COM7:19200,E,7,2,--"},
        {L"COM9:4800", L"No serial device is set", L"COM9:4800,N,8,1,--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.portText)));
        m_settings.serialReader.comParams = c.portText;
        Run([&](CDlgTerminal& d) {
            EXPECT_FALSE(d.IsPortOpen());
            EXPECT_FALSE(d.PortError().empty());
            EXPECT_NE(d.PortError().find(c.reason), std::wstring::npos) << d.PortError().c_str();
            EXPECT_EQ(d.ViewText(), L"\nmZM:<" + d.PortError() + L">");
            EXPECT_FALSE(d.GetItem<QPushButton>(CDlgTerminal::kSendId)->isEnabled());
            EXPECT_EQ(plat::GetShellTitle(), c.title);
            // Nothing to send on, nothing to read from: no crash, no further lines.
            Type(d, L"$PFLX0,ALARM*");
            d.PollPort();
            EXPECT_EQ(d.ViewText(), L"\nmZM:<" + d.PortError() + L">");
        });
    }
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(DlgTerminalTest, APortChangeIsKeptByOkAndTakenBackByCancel) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        m_settings.serialReader.comParams = kPortText;
        const int result = Run([&](CDlgTerminal& d) {
            OnTop(d, [] {
                QWidget* top = QApplication::activeModalWidget();
                for (auto* combo : top->findChildren<QComboBox*>()) {
                    if (combo->currentText() == QStringLiteral("9600")) {
                        combo->setCurrentIndex(combo->findText(QStringLiteral("19200")));
                    }
                }
                EXPECT_TRUE(PressOnTop(QStringLiteral("OK")));
            });
            Click(d, CDlgTerminal::kPortSettingsId);
            // The port is open again with the new settings, and the title says so.
            EXPECT_TRUE(d.IsPortOpen());
            EXPECT_EQ(plat::GetShellTitle(), L"COM7:19200,N,8,1,--");
            EXPECT_TRUE(d.PortChanged());
            EXPECT_TRUE(m_settings.serialReader.comParams.starts_with(L"COM7:19200,"));
            ASSERT_TRUE(Feed(m_pty, d, "after\r\n", L"after"));
            if (ok) {
                test::SendOk(d);
            }
        });
        EXPECT_EQ(result, ok ? plat::IDOK : plat::IDCANCEL);
        EXPECT_EQ(m_portChanged, ok);
        if (ok) {
            EXPECT_TRUE(m_settings.serialReader.comParams.starts_with(L"COM7:19200,"));
        } else {
            EXPECT_EQ(m_settings.serialReader.comParams, kPortText);
        }
    }
}

TEST_F(DlgTerminalTest, SaveWritesTheViewThroughTheFileBrowser) {
    const fs::path documents = m_home / "mZelmar";
    Run([&](CDlgTerminal& d) {
        ASSERT_TRUE(Feed(m_pty, d, "$GPGGA,1\r\nT=21\xB0\r\n", L"T=21"));
        // The browser offers TERMLOG.TXT in the documents folder; its OK takes it.
        OnTop(d, [] { EXPECT_TRUE(PressOnTop(QStringLiteral("OK"))); });
        Click(d, CDlgTerminal::kSaveId);
        EXPECT_EQ(plat::GetShellTitle(), L"COM7:9600,N,8,1,--"); // the browser's title went
    });
    EXPECT_EQ(ReadBytes(documents / "TERMLOG.TXT"), "$GPGGA,1\nT=21\xB0\n");
    EXPECT_TRUE(m_boxes.ShownBoxes().empty());
}

TEST_F(DlgTerminalTest, AFailedSaveIsToldAndLeavesTheOldFile) {
    const fs::path old = m_home / "TERMLOG.TXT";
    { std::ofstream(old, std::ios::binary) << "earlier log"; }
    Run([&](CDlgTerminal& d) {
        ASSERT_TRUE(Feed(m_pty, d, std::string(8192, 'x') + "\r\n", L"xxx\n"));

        // A disk that fills up while the log is written.
        {
            FullDisk full;
            ASSERT_TRUE(full.Ok());
            EXPECT_FALSE(d.SaveLog(old.wstring()));
        }
        ASSERT_EQ(m_boxes.ShownBoxes().size(), 1U);
        EXPECT_EQ(m_boxes.ShownBoxes()[0].text,
                  L"Failed to save file \"" + old.wstring() + L"\" (45316)!");
        EXPECT_EQ(ReadBytes(old), "earlier log");

        // A folder that is not there: the file cannot be made.
        const fs::path nowhere = m_home / "missing" / "TERMLOG.TXT";
        EXPECT_FALSE(d.SaveLog(nowhere.wstring()));
        ASSERT_EQ(m_boxes.ShownBoxes().size(), 2U);
        EXPECT_EQ(m_boxes.ShownBoxes()[1].text,
                  L"Cannot create file \"" + nowhere.wstring() + L"\"");
        EXPECT_FALSE(fs::exists(m_home / "missing"));

        // With room again it is written, replacing the old one, with no temporary left.
        EXPECT_TRUE(d.SaveLog(old.wstring()));
        EXPECT_EQ(ReadBytes(old), std::string(8192, 'x') + "\n");
        for (const auto& entry : fs::directory_iterator(m_home.path())) {
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
        }
    });
}

TEST_F(DlgTerminalTest, Snapshots) {
    struct Size {
        int width;
        int height;
    };
    for (const Size s : {Size{240, 320}, Size{480, 640}}) {
        ASSERT_TRUE(plat::Screen::SetSize(s.width, s.height));
        bool written = false;
        Run([&](CDlgTerminal& d) {
            Click(d, CDlgTerminal::kStampId);
            ASSERT_TRUE(Feed(m_pty, d,
                             "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,*6A\r\n"
                             "$PGRMZ,1234,f,3*2B\r\n",
                             L"PGRMZ"));
            Type(d, L"$PFLX0,ALARM*");
            Click(d, CDlgTerminal::kStampId);
            const QImage picture = test::Picture(d.Widget());
            EXPECT_EQ(picture.width(), s.width);
            written = test::WriteSnapshot(picture, "DlgTerminal_" + std::to_string(s.width) + "x" +
                                                       std::to_string(s.height));
        });
        EXPECT_TRUE(written);
    }
}

} // namespace

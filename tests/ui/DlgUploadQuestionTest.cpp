// ctest-labels: threads
#include "ui/DlgUpload.h"

#include "live/drivers/UploadRequest.h"
#include "live/readers/NotifyPoster.h"
#include "navdata/task/Task.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "support/DialogDriving.h"
#include "support/UploadDialogFixture.h"
#include "ui/UploadQuestion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The question a plug-in asks while the upload dialog's thread writes the declaration: the
// dialog shows it in a Yes/No box and the pilot's answer goes back to the plug-in; a question
// the dialog cannot show, or one still open when the upload stops, gets No.

namespace {

using test::Count;
using test::When;

constexpr char kRecorder[] = "desc=Script Recorder\nparam=AUTO,9600bps\n"
                             "intf=AUTO,COMx\ndefintf=COM3:\ndefparam=9600bps\n";
// In the system code page (windows-1252): 0xE9 is e acute.
constexpr char kAsk[] = "decl.ask=Changing the configuration will erase 3 logs stored in "
                        "\xE9quipe recorder, Continue?\n";
constexpr wchar_t kShown[] = L"Changing the configuration will erase 3 logs stored in "
                             L"\u00E9quipe recorder, Continue?";
constexpr unsigned kQuestionBox = plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2;

class DlgUploadQuestionTest : public test::UploadDialogFixture {
protected:
    void SetUp() override {
        SetUpUpload(L"Script Recorder");
        m_settings.ports.Add(L"COM1:");
        SetTask({L"C4658450N00823950EBuochs", L"C4644700N00802633EBrienz",
                 L"C4658450N00823950EBuochs"});
        m_folder.Add("RecLink.so", std::string(kRecorder) + kAsk);
        m_list.Scan(m_folder.WidePath());
    }

    std::string Log() const { return m_folder.Log("RecLink.so"); }
};

class DlgUploadAnswerTest : public DlgUploadQuestionTest,
                            public ::testing::WithParamInterface<int> {};

TEST_P(DlgUploadAnswerTest, ThePilotsAnswerGoesBackToThePlugIn) {
    const bool yes = GetParam() == plat::IDYES;
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    boxes.QueueAnswer(GetParam());

    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    const std::wstring expected =
        yes ? L"Declaration uploaded." : L"Declaration not uploaded (-11)";
    std::wstring status;
    When([&] { return dlg.GetItemText(CDlgUpload::kStatus) == expected; },
         [&] {
             status = dlg.GetItemText(CDlgUpload::kStatus);
             dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
         });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(status, expected);

    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, kShown);
    EXPECT_EQ(boxes.ShownBoxes()[0].type, kQuestionBox);
    const std::string log = Log();
    EXPECT_EQ(Count(log, yes ? "DevWriteDecl answer 1\n" : "DevWriteDecl answer 0\n"), 1) << log;
    EXPECT_EQ(Count(log, "DevWriteDecl answer"), 1) << log;
    // The operation is over: the channel takes no more questions.
    EXPECT_FALSE(TheUploadQuestion().IsAccepting());
}

INSTANTIATE_TEST_SUITE_P(YesAndNo, DlgUploadAnswerTest, ::testing::Values(plat::IDYES, plat::IDNO));

// A box that stands for the pilot closing the upload dialog while the question is open, and
// only then answering Yes.
class CloseWhileAsked : public plat::MessageBoxService {
public:
    explicit CloseWhileAsked(CDlgUpload& dlg) : m_dlg(dlg) {}
    int Show(const std::wstring& text, const std::wstring&, unsigned) override {
        texts.push_back(text);
        m_dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
        return plat::IDYES;
    }
    std::vector<std::wstring> texts;

private:
    CDlgUpload& m_dlg;
};

TEST_F(DlgUploadQuestionTest, ClosingTheDialogWhileAskedAnswersNo) {
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    CloseWhileAsked boxes(dlg);
    plat::ScopedMessageBoxService useBoxes{boxes};
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], kShown);
    // The late Yes is dropped; the plug-in got No and wrote nothing.
    const std::string log = Log();
    EXPECT_EQ(Count(log, "DevWriteDecl answer 0\n"), 1) << log;
    EXPECT_EQ(Count(log, "DevWriteDecl answer 1"), 0) << log;
    EXPECT_TRUE(log.ends_with("DevClose\n")) << log;
}

// The dialog's end of the channel without a dialog: a poster that records what it is given.
class RecordingPoster : public CNotifyPoster {
public:
    bool IsWindowAlive(Window window) const override { return window == kDialog; }
    bool Post(Window window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) override {
        std::lock_guard lock(m_mx);
        if (window != kDialog || msg != CUploadQuestion::kMsgQuestion) {
            return false;
        }
        m_ids.push_back(static_cast<std::uint64_t>(wParam));
        m_posted.notify_all();
        return true;
    }
    void RemoveQueued(Window, std::uint32_t) override {}
    Window GetMapWindow() const override { return kNoWindow; }

    // The number of the n-th question posted, once it has been (at most a minute: a failing
    // test ends instead of hanging).
    std::uint64_t WaitForQuestion(std::size_t n) {
        std::unique_lock lock(m_mx);
        m_posted.wait_for(lock, std::chrono::minutes(1), [&] { return m_ids.size() > n; });
        return m_ids.size() > n ? m_ids[n] : 0;
    }
    std::size_t Posted() {
        std::lock_guard lock(m_mx);
        return m_ids.size();
    }

    static constexpr Window kDialog = 77;

private:
    std::mutex m_mx;
    std::condition_variable m_posted;
    std::vector<std::uint64_t> m_ids;
};

class UploadQuestionTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheUploadRequest().SetState(CUploadRequest::kWriteDecl);
        TheUploadRequest().SetDialog(m_poster, RecordingPoster::kDialog);
        m_question.SetPollMs(1);
        m_question.Accept();
    }
    void TearDown() override {
        m_question.Cancel();
        m_question.SetPollMs(50);
        TheUploadRequest().ClearDialog();
        TheUploadRequest().SetState(CUploadRequest::kIdle);
    }

    // Asks on a thread of its own, as the request thread does.
    void AskAside() {
        m_asker = std::thread([this] { m_answer = CUploadQuestion::Callback("Erase all logs?"); });
    }
    int Answered() {
        m_asker.join();
        return m_answer;
    }

    std::shared_ptr<RecordingPoster> m_poster = std::make_shared<RecordingPoster>();
    CUploadQuestion& m_question = TheUploadQuestion();
    std::thread m_asker;
    int m_answer = -1;
};

TEST_F(UploadQuestionTest, AnAnswerReachesOnlyTheQuestionItWasGivenTo) {
    AskAside();
    const std::uint64_t first = m_poster->WaitForQuestion(0);
    std::wstring text;
    ASSERT_TRUE(m_question.PendingText(first, text));
    EXPECT_EQ(text, L"Erase all logs?");
    m_question.Answer(first + 1, false); // no such question: dropped
    m_question.Answer(first, true);
    EXPECT_EQ(Answered(), 1);
    // Answered questions no longer wait; a second answer changes nothing.
    EXPECT_FALSE(m_question.PendingText(first, text));
    m_question.Answer(first, false);

    AskAside();
    const std::uint64_t second = m_poster->WaitForQuestion(1);
    EXPECT_NE(second, first);
    m_question.Answer(first, true); // the old number
    m_question.Answer(second, false);
    EXPECT_EQ(Answered(), 0);
}

TEST_F(UploadQuestionTest, AStopOfTheUploadOrACancelAnswersNo) {
    // The upload stopped by the request alone: the waiting thread notices by itself.
    AskAside();
    const std::uint64_t id = m_poster->WaitForQuestion(0);
    TheUploadRequest().SetState(CUploadRequest::kStop);
    EXPECT_EQ(Answered(), 0);
    m_question.Answer(id, true);
    std::wstring text;
    EXPECT_FALSE(m_question.PendingText(id, text));

    // Cancelled by the dialog.
    TheUploadRequest().SetState(CUploadRequest::kWriteDecl);
    AskAside();
    m_poster->WaitForQuestion(1);
    m_question.Cancel();
    EXPECT_EQ(Answered(), 0);
}

TEST_F(UploadQuestionTest, AQuestionNobodyCanShowGetsNoAtOnce) {
    // Not taking questions.
    m_question.Cancel();
    AskAside();
    EXPECT_EQ(Answered(), 0);
    // No dialog to show it.
    m_question.Accept();
    TheUploadRequest().ClearDialog();
    AskAside();
    EXPECT_EQ(Answered(), 0);
    // Asked on the user-interface thread, which cannot wait for itself; no text at all.
    TheUploadRequest().SetDialog(m_poster, RecordingPoster::kDialog);
    EXPECT_EQ(CUploadQuestion::Callback("Erase all logs?"), 0);
    EXPECT_EQ(CUploadQuestion::Callback(nullptr), 0);
    EXPECT_EQ(m_poster->Posted(), 0u);
}

} // namespace

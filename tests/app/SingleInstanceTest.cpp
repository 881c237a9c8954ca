#include "app/SingleInstance.h"

#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/os/Folders.h"
#include "support/ChildProcess.h"
#include "support/RegSandbox.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// One running program per user, with real processes: the test program started again in a role.
namespace {

constexpr char kRoleVariable[] = "ZEL_SINGLE_INSTANCE_ROLE";

// first: claims, tells the test on descriptor 3 that it listens, and waits (at most 20 s) to be
// asked to come to the front: 0 when asked. second: 0 when another process was there. crash:
// claims and dies by SIGKILL, leaving its socket file behind.
int RunRole(const std::string& role) {
    int argc = 1;
    char name[] = "single-instance";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    CSingleInstance instance(plat::ConfigFolder());
    bool raised = false;
    const CSingleInstance::Role claimed = instance.Claim([&] {
        raised = true;
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    if (role == "second") {
        return claimed == CSingleInstance::Role::Second ? 0 : 2;
    }
    if (claimed != CSingleInstance::Role::First) {
        return 3;
    }
    if (role == "crash") {
        ::raise(SIGKILL);
    }
    const char ready = 'r';
    if (::write(3, &ready, 1) != 1) {
        return 4;
    }
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    return raised ? 0 : 1;
}

const bool g_isChild = (test::RunRoleIfChild(kRoleVariable, RunRole), false);

// Starts a first process and returns once it listens.
pid_t StartFirst() {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    const pid_t first = test::SpawnRole(kRoleVariable, "first", fds[1]);
    ::close(fds[1]);
    char ready = 0;
    const bool listening = ::read(fds[0], &ready, 1) == 1 && ready == 'r';
    ::close(fds[0]);
    return listening ? first : -1;
}

TEST(SingleInstance, ASecondStartBringsTheFirstToTheFrontAndEnds) {
    test::RegSandbox sandbox;
    const pid_t first = StartFirst();
    ASSERT_GT(first, 0);
    const pid_t second = test::SpawnRole(kRoleVariable, "second");
    ASSERT_GT(second, 0);
    EXPECT_EQ(test::WaitChild(second), 0);
    EXPECT_EQ(test::WaitChild(first), 0) << "the first was asked to come to the front";
}

TEST(SingleInstance, ACrashedFirstLeavesNoStaleLock) {
    test::RegSandbox sandbox;
    const pid_t crashed = test::SpawnRole(kRoleVariable, "crash");
    ASSERT_GT(crashed, 0);
    EXPECT_EQ(test::WaitChild(crashed), 128 + SIGKILL);
    EXPECT_TRUE(std::filesystem::exists(plat::ConfigFolder() / "mZelmar.lock"));
    // The next start is the first again, and a start after it finds it.
    const pid_t first = StartFirst();
    ASSERT_GT(first, 0);
    const pid_t second = test::SpawnRole(kRoleVariable, "second");
    ASSERT_GT(second, 0);
    EXPECT_EQ(test::WaitChild(second), 0);
    EXPECT_EQ(test::WaitChild(first), 0);
}

TEST(SingleInstance, AFrozenFirstIsNotTakenForAnAnswer) {
    test::RegSandbox sandbox;
    const pid_t first = StartFirst();
    ASSERT_GT(first, 0);
    // Stopped as by SIGSTOP (a debugger, a hang): it holds the lock, and the kernel still
    // accepts connections to its socket, but nothing answers.
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status));
    {
        // The wait for the answer is the test's own: the first is stopped for as long as the
        // test likes, so a short one decides the same as the program's.
        CSingleInstance second(plat::ConfigFolder(), CSingleInstance::kConnectWaitMs, 100);
        EXPECT_EQ(second.Claim({}), CSingleInstance::Role::Unanswered);
    }
    ::kill(first, SIGKILL);
    EXPECT_EQ(test::WaitChild(first), 128 + SIGKILL);
}

TEST(SingleInstance, StartingBesideASilentFirstIsTheUsersChoiceWithNoAsTheDefault) {
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService install(boxes);
    // Enter (the default button) keeps the second from starting over the same files.
    EXPECT_FALSE(CSingleInstance::AskStartAnyway());
    boxes.QueueAnswer(plat::IDYES);
    EXPECT_TRUE(CSingleInstance::AskStartAnyway());
    ASSERT_EQ(boxes.ShownBoxes().size(), 2u);
    const auto& box = boxes.ShownBoxes()[0];
    EXPECT_EQ(box.type & 0x000F, plat::MB_YESNO);
    EXPECT_EQ(box.type & 0x0F00, plat::MB_DEFBUTTON2) << "No is the default";
    EXPECT_NE(box.text.find(L"does not answer"), std::wstring::npos);
    EXPECT_EQ(box.answer, plat::IDNO);
}

TEST(SingleInstance, OtherSettingsFoldersDoNotMeet) {
    test::RegSandbox one;
    CSingleInstance a(plat::ConfigFolder());
    EXPECT_EQ(a.Claim({}), CSingleInstance::Role::First);
    {
        test::RegSandbox two;
        CSingleInstance b(plat::ConfigFolder());
        EXPECT_NE(a.ServerName(), b.ServerName());
        EXPECT_EQ(b.Claim({}), CSingleInstance::Role::First);
    }
}

} // namespace

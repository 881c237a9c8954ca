#include "platform/gui/window/Window.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/WindowTable.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using plat::LParam;
using plat::LResult;
using plat::Message;
using plat::WParam;

// Records every message; paints a filled rectangle when asked to.
class TestWindow : public plat::Window {
public:
    std::vector<Message> log;
    std::function<void(std::uint32_t, WParam, LParam)> hook;
    Color paintColor = 0;
    bool paintSomething = false;
    int paints = 0;

    ~TestWindow() override { Destroy(); }

    std::vector<std::uint32_t> Msgs() const {
        std::vector<std::uint32_t> out;
        for (const Message& m : log) {
            out.push_back(m.msg);
        }
        return out;
    }
    int CountOf(std::uint32_t msg) const {
        int n = 0;
        for (const Message& m : log) {
            n += m.msg == msg ? 1 : 0;
        }
        return n;
    }
    const Message* Last(std::uint32_t msg) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->msg == msg) {
                return &*it;
            }
        }
        return nullptr;
    }

    LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override {
        log.push_back(Message{Handle(), msg, wParam, lParam});
        if (hook) {
            hook(msg, wParam, lParam);
        }
        if (msg == plat::WM_PAINT) {
            ++paints;
            plat::DC* dc = PaintDC(wParam);
            EXPECT_NE(dc, nullptr);
            EXPECT_NE(PaintRect(lParam), nullptr);
            if (dc != nullptr && paintSomething) {
                dc->FillRect(ScreenRect{2, 2, 12, 12}, paintColor);
            }
            return 0;
        }
        return Window::OnMessage(msg, wParam, lParam);
    }
};

template <typename Pred> bool PumpUntil(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(WindowTest, CreateSizeAndDestroyArriveAsMessages) {
    TestWindow w;
    EXPECT_FALSE(w.IsCreated());
    EXPECT_EQ(w.Handle(), plat::kNoWindow);
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 240, 320}, 7, false));
    EXPECT_TRUE(w.IsCreated());
    EXPECT_EQ(w.ChildId(), 7);
    EXPECT_EQ(plat::Window::FromHandle(w.Handle()), &w);

    const auto msgs = w.Msgs();
    ASSERT_GE(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], plat::WM_CREATE);
    EXPECT_EQ(msgs[1], plat::WM_SIZE);
    EXPECT_EQ(plat::LowWordSigned(w.log[1].lParam), 240);
    EXPECT_EQ(plat::HighWordSigned(w.log[1].lParam), 320);
    EXPECT_EQ(w.GetClientRect(), (ScreenRect{0, 0, 240, 320}));

    // A move that changes the size reports it once; a pure move does not.
    w.log.clear();
    w.Move(ScreenRect{10, 20, 130, 180});
    EXPECT_EQ(w.CountOf(plat::WM_SIZE), 1);
    EXPECT_EQ(w.GetWindowRect(), (ScreenRect{10, 20, 130, 180}));
    w.Move(ScreenRect{0, 0, 120, 160});
    EXPECT_EQ(w.CountOf(plat::WM_SIZE), 1);
    w.Show(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.CountOf(plat::WM_SIZE), 1);
    EXPECT_TRUE(w.IsVisible());

    const plat::WindowHandle h = w.Handle();
    w.log.clear();
    w.Destroy();
    EXPECT_EQ(w.CountOf(plat::WM_DESTROY), 1);
    EXPECT_FALSE(w.IsCreated());
    EXPECT_FALSE(plat::Window::IsWindow(h));
    EXPECT_EQ(w.Widget(), nullptr);
    w.Destroy(); // harmless twice
    EXPECT_EQ(w.CountOf(plat::WM_DESTROY), 1);
}

TEST(WindowTest, ParentsFindAndDestroyTheirChildren) {
    const std::size_t before = plat::WindowTable::Instance().Count();
    TestWindow parent;
    TestWindow c1;
    TestWindow c2;
    ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 100, 100}, 0, false));
    ASSERT_TRUE(c1.Create(&parent, ScreenRect{0, 0, 10, 10}, 1001));
    ASSERT_TRUE(c2.Create(&parent, ScreenRect{10, 0, 20, 10}, 1002));
    EXPECT_EQ(parent.GetChild(1001), &c1);
    EXPECT_EQ(parent.GetChild(1002), &c2);
    EXPECT_EQ(parent.GetChild(1003), nullptr);
    EXPECT_EQ(c1.Parent(), &parent);
    EXPECT_EQ(c1.Widget()->parentWidget(), parent.Widget());

    TestWindow orphan;
    TestWindow noParent;
    EXPECT_FALSE(orphan.Create(&noParent, ScreenRect{0, 0, 1, 1}));

    c2.Destroy();
    EXPECT_EQ(parent.Children().size(), 1u);
    EXPECT_EQ(parent.GetChild(1002), nullptr);

    const plat::WindowHandle childHandle = c1.Handle();
    parent.Destroy();
    EXPECT_FALSE(c1.IsCreated());
    EXPECT_FALSE(plat::Window::IsWindow(childHandle));
    EXPECT_EQ(c1.CountOf(plat::WM_DESTROY), 1);
    EXPECT_EQ(c1.Parent(), nullptr);
    EXPECT_EQ(plat::WindowTable::Instance().Count(), before);

    // The child object outlives its window and can make a new one.
    ASSERT_TRUE(c1.Create(nullptr, ScreenRect{0, 0, 5, 5}, 0, false));
    EXPECT_NE(c1.Handle(), childHandle);
}

TEST(WindowTest, HandlesOfDestroyedWindowsStayStaleWhenTheirSlotIsReused) {
    std::vector<plat::WindowHandle> seen;
    for (int i = 0; i < 50; ++i) {
        TestWindow w;
        ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 1, 1}, 0, false));
        for (const plat::WindowHandle old : seen) {
            ASSERT_NE(old, w.Handle());
            ASSERT_EQ(plat::Window::FromHandle(old), nullptr);
        }
        seen.push_back(w.Handle());
    }
}

TEST(WindowTest, AHandleStaysStaleWhenItsSlotHasUsedUpItsGenerations) {
    plat::WindowTable& table = plat::WindowTable::Instance();
    TestWindow longLived;
    TestWindow transient;
    const plat::WindowHandle keep = table.Add(&longLived);
    const plat::WindowHandle first = table.Add(&transient);
    table.Remove(first);
    // One window opened and closed again and again cycles through the free slots; the first
    // handle's slot comes round again until its generations are used up.
    // After its last generation the slot must not come round again: keep cycling for as long
    // again as it took to get there.
    // The slot may have served other windows of this process before: it has as many reuses
    // left as generations after the first handle's.
    const int reuses = 0xFFFF - static_cast<int>(first >> 16);
    int sameSlot = 0;
    long usedUpAt = -1;
    for (long i = 0; i < 20000000 && (usedUpAt < 0 || i < 2 * usedUpAt + 10); ++i) {
        const plat::WindowHandle h = table.Add(&transient);
        ASSERT_NE(h, plat::kNoWindow);
        ASSERT_NE(h, first) << "after " << sameSlot << " reuses of its slot";
        if ((h & 0xFFFF) == (first & 0xFFFF) && ++sameSlot == reuses) {
            usedUpAt = i;
        }
        table.Remove(h);
    }
    EXPECT_EQ(sameSlot, reuses);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_EQ(table.Find(keep), &longLived);
    table.Remove(keep);
}

TEST(WindowTest, PaintGoesThroughTheHandlerWithAFreshlyErasedDC) {
    TestWindow w;
    w.paintSomething = true;
    w.paintColor = 0x000000FF; // red
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 40, 30}, 0, true));
    const QImage shot = w.Widget()->grab().toImage();
    ASSERT_EQ(shot.width(), 40);
    EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu); // exclusive edge; erased white
    EXPECT_EQ(shot.pixel(30, 25) & 0xFFFFFF, 0xFFFFFFu);

    // An invalidated area comes back as WM_PAINT from the event loop.
    ASSERT_TRUE(PumpUntil([&] { return w.paints > 0; }));
    const int paints = w.paints;
    const ScreenRect area{0, 0, 5, 5};
    w.Invalidate(&area);
    ASSERT_TRUE(PumpUntil([&] { return w.paints > paints; }));
    w.Update();
}

TEST(WindowTest, MouseAndKeysBecomeMessages) {
    TestWindow w;
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 100, 100}, 0, true));
    QWidget* widget = w.Widget();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    const Message* down = w.Last(plat::WM_LBUTTONDOWN);
    const Message* up = w.Last(plat::WM_LBUTTONUP);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(plat::LowWordSigned(down->lParam), 30);
    EXPECT_EQ(plat::HighWordSigned(down->lParam), 40);
    EXPECT_EQ(down->wParam & plat::MK_LBUTTON, plat::MK_LBUTTON);

    w.log.clear();
    QTest::keyClick(widget, Qt::Key_Left);
    ASSERT_NE(w.Last(plat::WM_KEYDOWN), nullptr);
    EXPECT_EQ(w.Last(plat::WM_KEYDOWN)->wParam, plat::VK_LEFT);
    EXPECT_EQ(plat::LowWord(static_cast<std::uint64_t>(w.Last(plat::WM_KEYDOWN)->lParam)), 1u);
    ASSERT_NE(w.Last(plat::WM_KEYUP), nullptr);
    EXPECT_EQ(w.CountOf(plat::WM_CHAR), 0);

    w.log.clear();
    QTest::keyClick(widget, Qt::Key_A, Qt::NoModifier);
    ASSERT_NE(w.Last(plat::WM_KEYDOWN), nullptr);
    EXPECT_EQ(w.Last(plat::WM_KEYDOWN)->wParam, static_cast<WParam>('A'));
    ASSERT_NE(w.Last(plat::WM_CHAR), nullptr);
    EXPECT_EQ(w.Last(plat::WM_CHAR)->wParam, static_cast<WParam>('a'));
    EXPECT_EQ(w.Last(plat::WM_CHAR)->lParam & plat::kKeyWasDown, 0);

    // A held key's characters say that they repeat, as its key-down does.
    w.log.clear();
    QKeyEvent held(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QCoreApplication::sendEvent(widget, &held);
    ASSERT_NE(w.Last(plat::WM_CHAR), nullptr);
    EXPECT_NE(w.Last(plat::WM_CHAR)->lParam & plat::kKeyWasDown, 0);
}

TEST(WindowTest, AWindowMayDestroyItselfInsideItsOwnEventHandler) {
    TestWindow parent;
    TestWindow child;
    ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 100, 100}, 0, true));
    ASSERT_TRUE(child.Create(&parent, ScreenRect{0, 0, 50, 50}, 1));
    // A tap on the child destroys the parent (and so the child whose event is running).
    child.hook = [&](std::uint32_t msg, WParam, LParam) {
        if (msg == plat::WM_LBUTTONDOWN) {
            parent.Destroy();
        }
    };
    QTest::mousePress(child.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(parent.IsCreated());
    EXPECT_FALSE(child.IsCreated());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(WindowTest, CloseDestroysTheWindowByDefault) {
    TestWindow w;
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, true));
    w.Widget()->close();
    EXPECT_EQ(w.CountOf(plat::WM_CLOSE), 1);
    EXPECT_FALSE(w.IsCreated());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

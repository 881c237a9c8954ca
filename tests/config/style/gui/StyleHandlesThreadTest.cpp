// ctest-labels: threads
#include "config/style/BrushDesc.h"
#include "config/style/FillDesc.h"
#include "config/style/FontDesc.h"
#include "config/style/PenDesc.h"
#include "platform/gui/draw/DC.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The draw thread and the user-interface thread ask for the same descriptors' drawing
// objects at the same moment: each descriptor must make exactly one object, and both
// threads must get that one.
TEST(StyleHandlesThreads, TwoThreadsGetTheSameLazilyMadeHandles) {
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        FontValue value;
        value.logFont.height = -12 - round % 5;
        value.logFont.faceName = L"DejaVu Sans";
        value.color = 0x0000FF;
        const CFontDesc font(value);
        const CPenDesc pen(LogPenValue{0, 2, 2, 0x00FF00});
        const CBrushDesc brush(LogBrushValue{kBrushPattern, 0xFF0000, 3});

        std::latch start(2);
        std::shared_ptr<const plat::Font> fonts[2];
        std::shared_ptr<const plat::Pen> pens[2];
        std::shared_ptr<const plat::Brush> brushes[2];
        auto work = [&](int i) {
            start.arrive_and_wait();
            fonts[i] = font.GetHandle();
            pens[i] = pen.GetHandle();
            brushes[i] = brush.GetHandle();
        };
        std::thread other(work, 1);
        work(0);
        other.join();

        ASSERT_NE(fonts[0], nullptr);
        EXPECT_EQ(fonts[0], fonts[1]);
        ASSERT_NE(pens[0], nullptr);
        EXPECT_EQ(pens[0], pens[1]);
        ASSERT_NE(brushes[0], nullptr);
        EXPECT_EQ(brushes[0], brushes[1]);
    }
}

// Drawing on one thread while the other keeps changing the description: every selection
// pairs a font with the colour it was made with, and nothing races.
TEST(StyleHandlesThreads, SelectWhileTheDescriptionChanges) {
    FontValue value;
    value.logFont.height = -12;
    value.color = 0x000001;
    CFontDesc font(value);
    CFillDesc fill(0x000001, 1);

    std::atomic<bool> stop{false};
    std::latch start(2);
    std::thread drawer([&] {
        QImage image(8, 8, QImage::Format_RGB32);
        plat::DC dc(image);
        start.arrive_and_wait();
        int selections = 0;
        while (!stop.load() || selections < 100) {
            font.Select(&dc);
            fill.Select(&dc);
            const Color text = dc.GetTextColor();
            EXPECT_TRUE(text == 0x000001 || text == 0x000002) << text;
            ++selections;
        }
    });
    start.arrive_and_wait();
    for (int i = 0; i < 200; ++i) {
        font.SetColor(i % 2 == 0 ? 0x000002 : 0x000001);
        fill.SetColor(i % 2 == 0 ? 0x000002 : 0x000001);
        font.ReleaseHandle();
        fill.ReleaseHandles();
    }
    stop.store(true);
    drawer.join();
}

} // namespace

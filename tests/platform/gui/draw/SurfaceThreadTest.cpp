// ctest-labels: threads
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// What the draw thread does: shapes and text on its own surface.
QImage Render(int seed) {
    plat::Surface surface(240, 320, plat::Surface::Format::Rgb16);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 240, 320}, 0x00FFFFFF);
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 2, 0x000000FF});
    dc.SelectBrush(plat::Brush::Solid(0x0000FF00));
    for (int i = 0; i < 20; ++i) {
        dc.Ellipse(ScreenRect{i * 5, i * 7, i * 5 + 40, i * 7 + 30});
        dc.MoveTo(0, i * 15);
        dc.LineTo(239, 319 - i * 15);
    }
    // Polygons filled and outlined, in the copy and the mask modes, as airspaces are drawn.
    for (int i = 0; i < 10; ++i) {
        const ScreenPoint star[] = {{120, 10 + i * 20},
                                    {150, 100 + i * 20},
                                    {30, 40 + i * 20},
                                    {210, 40 + i * 20},
                                    {90, 100 + i * 20}};
        dc.SetDrawMode(i % 2 == 0 ? plat::DrawMode::Copy : plat::DrawMode::Mask);
        dc.Polygon(star, 5);
    }
    dc.SetDrawMode(plat::DrawMode::Copy);
    dc.SelectFont(plat::Font(plat::FontDesc{L"", -14, 700, false, false, false}));
    dc.SetBkMode(plat::BkMode::Transparent);
    for (int i = 0; i < 10; ++i) {
        ScreenRect r{5, 20 * i, 235, 20 * i + 20};
        dc.DrawText(L"Waypoint " + std::to_wstring(seed + i), r, plat::DT_SINGLELINE);
        dc.TextOut(i * 7, 200 + i * 11, L"Airspace " + std::to_wstring(seed + i));
    }
    return surface.Image().copy();
}

// Worker threads draw on surfaces, text included, while other threads do the same: the
// pictures are exactly those drawn on the user-interface thread.
TEST(SurfaceThreadTest, WorkerThreadsDrawTheSamePixelsAsTheUiThread) {
    const QImage reference = Render(100);
    constexpr int kThreads = 4;
    std::vector<QImage> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&results, t] {
            for (int round = 0; round < 3; ++round) {
                results[static_cast<std::size_t>(t)] = Render(100);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (const QImage& image : results) {
        EXPECT_EQ(image, reference);
    }
}

} // namespace

// ctest-labels: threads
// The moving map's whole road left running: the reader replaying a flight at 10 Hz through the
// flight computer, the target and draw threads and the map window painting on the Qt event
// loop, over a generated scene with terrain, airspaces, waypoints, a task and an hour of
// history. It runs for ZEL_SOAK_SECONDS seconds (3 unless set; the ThreadSanitizer run sets
// 30), checks that fixes, renders, updates and paints keep coming to the end, and that
// everything stops cleanly.

#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"
#include "support/MapPipeline.h"
#include "support/MapScene.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 640;

int SoakSeconds() {
    int seconds = 3;
    if (const char* text = std::getenv("ZEL_SOAK_SECONDS")) {
        const char* end = text + std::strlen(text);
        int value = 0;
        if (std::from_chars(text, end, value).ptr == end && value > 0) {
            seconds = std::min(value, 3600);
        }
    }
    return seconds;
}

// The map's screen for the test, the handheld's size again afterwards.
struct HandheldScreenAfterwards {
    ~HandheldScreenAfterwards() { plat::Screen::SetSize(240, 320); }
};

struct Progress {
    std::uint64_t published = 0;
    std::uint64_t painted = 0;
    std::uint64_t renders = 0;
    std::uint64_t updates = 0;
    std::uint64_t paints = 0;
};

Progress ProgressOf(test::MapPipeline& pipeline) {
    return Progress{pipeline.latencies.PublishedCount(), pipeline.latencies.PaintedCount(),
                    pipeline.draw.GetRenderCount(), pipeline.map.GetUpdateCount(),
                    pipeline.map.PaintCount()};
}

TEST(MapPipelineSoak, ReplayKeepsTheMapMovingUntilEverythingStops) {
    const int seconds = SoakSeconds();
    const HandheldScreenAfterwards restore;
    plat::Screen::SetSize(kWidth, kHeight);
    test::MapScene scene(test::MapSceneRecipe::Small());
    test::MapPipeline pipeline(scene, 10);
    ASSERT_TRUE(pipeline.Start(kWidth, kHeight));

    // The run in three parts; each must have moved every counter on. The draw thread renders
    // only when the aircraft leaves the margin of its last render, which a short run may not
    // see: each part begins with a redraw request, as a settings change makes one.
    const auto part = std::chrono::milliseconds(seconds * 1000 / 3);
    Progress last = ProgressOf(pipeline);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        pipeline.draw.RequestRedraw(-1);
        test::RunEventLoop(part);
        // A slow or busy machine may need longer than the part for a render under the
        // sanitizers: the part goes on until every counter moved, within a generous bound.
        const auto movedOn = [&] {
            const Progress p = ProgressOf(pipeline);
            return p.published > last.published && p.painted > last.painted &&
                   p.renders > last.renders && p.updates > last.updates && p.paints > last.paints;
        };
        for (int wait = 0; wait < 600 && !movedOn(); ++wait) {
            test::RunEventLoop(std::chrono::milliseconds(50));
        }
        const Progress now = ProgressOf(pipeline);
        EXPECT_GT(now.published, last.published);
        EXPECT_GT(now.painted, last.painted);
        EXPECT_GT(now.renders, last.renders);
        EXPECT_GT(now.updates, last.updates);
        EXPECT_GT(now.paints, last.paints);
        last = now;
    }
    // The replay goes on publishing (at 10 Hz on its own clock; a slow machine may need longer
    // than the run for a third of them, which is no failure); every update follows a fix
    // notice.
    const std::uint64_t wanted = static_cast<std::uint64_t>(seconds) * 3;
    for (int wait = 0; wait < 1200 && pipeline.latencies.PublishedCount() < wanted; ++wait) {
        test::RunEventLoop(std::chrono::milliseconds(50));
    }
    last = ProgressOf(pipeline);
    EXPECT_GE(last.published, wanted);
    EXPECT_LE(last.updates, last.published);
    // The map shows the replay: the aircraft is where the course was at the fix shown.
    const CPlaneData& shown = pipeline.map.ViewData();
    EXPECT_GT(shown.fixStatus, 2);
    const double second = (shown.time - test::MapScene::TimeAt(0)) * 86400.0;
    const test::CourseFix course = scene.Course(std::round(second));
    EXPECT_NEAR(shown.latitude, course.lat, 1e-6);
    EXPECT_NEAR(shown.longitude, course.lon, 1e-6);
    test::WriteSnapshot(pipeline.map.BackBuffer().Image(), "MapPipelineSoak_480x640");

    // A clean stop: every thread has ended, nothing more is published or queued for the
    // window, and the history the replay fed is whole.
    pipeline.Stop();
    EXPECT_FALSE(pipeline.reader->IsRunning());
    EXPECT_FALSE(pipeline.target.IsRunning());
    EXPECT_FALSE(pipeline.draw.IsRunning());
    const std::uint64_t published = pipeline.latencies.PublishedCount();
    test::RunEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(pipeline.latencies.PublishedCount(), published);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(), 0u);
    EXPECT_GT(scene.history.GetCount(), 0);
    EXPECT_LE(scene.history.GetCount(), scene.history.GetCapacity());
}

} // namespace

/*
 * Exercises the Today item across its C interface, as a home screen would use it. The fixture
 * loads the library, looks up its two functions, and passes a description and a host table to the
 * first; the item is then driven by messages through the wndProc returned in the description.
 * RecordingHost supplies the table's callbacks, which append the item's drawing requests to
 * vectors that the tests compare with expected geometry and text. The same description also
 * receives the height, so Init must come before Send, and Query before m_desc.height is read.
 */
#include "platform/os/Module.h"
#include "platform/os/Registry.h"
#include "shell/today/ProgramLauncher.h"
#include "shell/today/TodayItemAbi.h"
#include "support/EnvVar.h"
#include "support/Eventually.h"
#include "support/PluginFacts.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// The real mZMToday.so, loaded through the module loader and driven through its two exports
// with a host table that records what the item asks of it.

namespace {

namespace fs = std::filesystem;

const fs::path kLibrary = ZEL_TODAY_ITEM;

// Only the placement and size of a drawn image are kept; the pixels are ignored.
struct Image {
    int x, y, width, height;
};

struct Text {
    std::string text, face;
    int fontHeight, weight;
    uint32_t colour;
    ZelTodayRect rect;
};

// What a home screen would do with the calls, written down instead of drawn.
struct RecordingHost {
    // The answer drawWatermark gives. With true the item is expected to leave the background
    // alone, with false to fill it once.
    bool watermark = false;
    std::vector<uint32_t> colourIds;
    std::vector<ZelTodayRect> fills;
    std::vector<Image> images;
    std::vector<Text> texts;

    // The table stores this object's address, so the recorder must outlive the item's calls and
    // must not move. Assigning a fresh RecordingHost to the same object clears the record and
    // leaves the address valid.
    ZelTodayHost Table(int width, int height, int ppi) {
        ZelTodayHost host{};
        host.structSize = sizeof host;
        host.context = this;
        host.screenWidth = width;
        host.screenHeight = height;
        host.pixelsPerInch = ppi;
        // The callbacks are lambdas without captures, as they must convert to plain function
        // pointers; the recorder comes back through the context argument. The fixed colour can
        // later be recognised in the drawn text.
        host.getColour = [](void* c, uint32_t id) -> uint32_t {
            Self(c).colourIds.push_back(id);
            return 0x123456;
        };
        host.drawWatermark = [](void* c, const ZelTodayRect*) -> int32_t {
            return Self(c).watermark ? 1 : 0;
        };
        host.fillRect = [](void* c, const ZelTodayRect* r, uint32_t) {
            Self(c).fills.push_back(*r);
        };
        host.drawImage = [](void* c, int32_t x, int32_t y, const uint32_t*, int32_t w, int32_t h) {
            Self(c).images.push_back({x, y, w, h});
        };
        // A predictable font: half the font height per character and two pixels of extra height.
        // Thirteen characters at height 10 measure 65 by 12, which lets the tests compute exact
        // rectangles.
        host.measureText = [](void*, const char* text, int32_t length, const char*,
                              int32_t fontHeight, int32_t, int32_t* w, int32_t* h) {
            *w = length * fontHeight / 2;
            *h = fontHeight + 2;
            (void)text;
        };
        host.drawText = [](void* c, const char* text, int32_t length, const char* face,
                           int32_t fontHeight, int32_t weight, uint32_t colour,
                           const ZelTodayRect* r) {
            // The text is copied by its length and needs no terminator. The face is read as a
            // terminated string, so it must not be null; the default font arrives as an empty
            // string.
            Self(c).texts.push_back({std::string(text, static_cast<std::size_t>(length)), face,
                                     fontHeight, weight, colour, *r});
        };
        return host;
    }

    static RecordingHost& Self(void* context) { return *static_cast<RecordingHost*>(context); }
};

class TodayItemLibrary : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can call both function
    // pointers without checking them.
    void SetUp() override {
        const std::array<const char*, 2> exports = {"InitTodayItem", "TodayOptionsDlgProc"};
        ASSERT_TRUE(m_module.Load(kLibrary.parent_path(), kLibrary.filename(), exports))
            << m_module.ErrorText();
        m_init = m_module.Function<ZelInitTodayItemFn>("InitTodayItem");
        m_options = m_module.Function<ZelTodayOptionsDlgProcFn>("TodayOptionsDlgProc");
        ASSERT_NE(m_init, nullptr);
        ASSERT_NE(m_options, nullptr);
    }

    // Creates the item for a screen; the handle, with the message function in m_desc.
    void* Init(int width, int height, int ppi = 96) {
        // The table lives in the fixture, so it stays valid after Init returns, whether or not the
        // library keeps the pointer.
        m_table = m_host.Table(width, height, ppi);
        m_desc = ZelTodayItemDesc{};
        m_desc.structSize = sizeof m_desc;
        void* item = m_init(&m_desc, &m_table);
        // EXPECT is used because the ASSERT macros need a function returning void.
        EXPECT_NE(item, nullptr);
        EXPECT_NE(m_desc.wndProc, nullptr);
        return item;
    }

    intptr_t Send(void* item, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) {
        return m_desc.wndProc(item, msg, wParam, lParam);
    }

    intptr_t Query(void* item) {
        // The description travels as an address in lParam and the item writes its height there.
        // The result is 1 when a height was reported and 0 when nothing changed.
        return Send(item, ZEL_TODAY_WM_QUERYREFRESHCACHE, 0, reinterpret_cast<intptr_t>(&m_desc));
    }

    // Erase and paint as the host does for one strip of the given height.
    void Paint(void* item, int width, int height) {
        // Both messages carry the address of this local, which is valid only until Paint returns.
        const ZelTodayRect client{0, 0, width, height};
        EXPECT_EQ(Send(item, ZEL_TODAY_WM_ERASEBKGND, 0, reinterpret_cast<intptr_t>(&client)), 1);
        Send(item, ZEL_TODAY_WM_PAINT, 0, reinterpret_cast<intptr_t>(&client));
    }

    // Members are destroyed in reverse order, so the sandbox outlives the loaded library.
    test::RegSandbox m_sandbox;
    plat::Module m_module;
    ZelInitTodayItemFn m_init = nullptr;
    ZelTodayOptionsDlgProcFn m_options = nullptr;
    RecordingHost m_host;
    ZelTodayHost m_table{};
    ZelTodayItemDesc m_desc{};
};

TEST_F(TodayItemLibrary, ExportsOnlyItsTwoEntryPoints) {
    const test::ExportedNames names = test::DefinedExports(ZEL_NM, kLibrary.string());
    ASSERT_EQ(names.status, 0) << names.output;
    // Comparing whole sets makes an additional exported symbol fail the test as well as a missing
    // one.
    EXPECT_EQ(names.names, (std::set<std::string>{"InitTodayItem", "TodayOptionsDlgProc"}));
}

TEST_F(TodayItemLibrary, ItemAndIconGrowWithTheScreen) {
    struct Case {
        int width, height, itemHeight, icon;
    };
    // The base layout is 240 x 320 with a height of 20 and an icon of 16; 480 x 640 doubles both.
    // In landscape the short side is still 240, so 320 x 240 keeps the base sizes. The icon's top
    // is then (40 - 32) / 2 = 4 or (20 - 16) / 2 = 2.
    for (const Case c : {Case{480, 640, 40, 32}, Case{320, 240, 20, 16}, Case{240, 320, 20, 16}}) {
        // Drops the previous case's images, or the count of one below would fail from the second
        // case on.
        m_host = RecordingHost{};
        void* item = Init(c.width, c.height);
        ASSERT_EQ(Query(item), 1) << c.width << "x" << c.height;
        EXPECT_EQ(m_desc.height, c.itemHeight) << c.width << "x" << c.height;
        Paint(item, c.width, m_desc.height);
        ASSERT_EQ(m_host.images.size(), 1u);
        EXPECT_EQ(m_host.images[0].width, c.icon);
        EXPECT_EQ(m_host.images[0].height, c.icon);
        EXPECT_EQ(m_host.images[0].y, (c.itemHeight - c.icon) / 2) << "centred";
        Send(item, ZEL_TODAY_WM_DESTROY);
    }
}

TEST_F(TodayItemLibrary, TheSecondHeightQueryAnswersNoChange) {
    void* item = Init(480, 640);
    ASSERT_EQ(Query(item), 1);
    ASSERT_EQ(m_desc.height, 40);
    // A height the item would not report itself, so any write by the second query becomes visible.
    m_desc.height = 7;
    EXPECT_EQ(Query(item), 0);
    EXPECT_EQ(m_desc.height, 7) << "left alone";
    EXPECT_EQ(Send(item, ZEL_TODAY_WM_CLEARCACHE), 0);
    EXPECT_EQ(Query(item), 0) << "clearing the cache does not make the item report again";
}

TEST_F(TodayItemLibrary, DrawsTheNameInTheScreensTextColour) {
    struct Case {
        bool watermark;
        int left;         // of the text, at 480 x 640
        const char* face; // empty: the host's default font
        std::size_t fills;
    };
    for (const Case c : {Case{false, 60, "", 1}, Case{true, 56, "Tahoma", 0}}) {
        m_host = RecordingHost{};
        m_host.watermark = c.watermark;
        void* item = Init(480, 640, 96);
        ASSERT_EQ(Query(item), 1);
        Paint(item, 480, m_desc.height);
        EXPECT_EQ(m_host.fills.size(), c.fills);
        ASSERT_EQ(m_host.texts.size(), 1u);
        const Text& text = m_host.texts[0];
        EXPECT_EQ(text.text, "Zelmar Roroze");
        EXPECT_EQ(text.face, c.face);
        EXPECT_EQ(text.colour, 0x123456u);
        // 8 * 96 / 72 is 10.67, and the expected height is that value rounded down.
        EXPECT_EQ(text.fontHeight, 10) << "8 points at 96 pixels per inch";
        EXPECT_EQ(text.weight, 400);
        EXPECT_EQ(text.rect.left, c.left);
        // With an item height of 40 and a text height of 12 the top is 14.
        EXPECT_EQ(text.rect.top, (m_desc.height - (text.fontHeight + 2)) / 2) << "centred";
        EXPECT_EQ(text.rect.right - text.rect.left, 13 * text.fontHeight / 2) << "text's width";
        // Comparing the whole vector also proves that the colour was requested exactly once.
        EXPECT_EQ(m_host.colourIds, std::vector<uint32_t>{ZEL_TODAY_COLOR_TEXT});
    }
}

TEST_F(TodayItemLibrary, RefusesAMissingOrShortTable) {
    ZelTodayItemDesc desc{};
    desc.structSize = sizeof desc;
    ZelTodayHost host = m_host.Table(480, 640, 96);
    EXPECT_EQ(m_init(nullptr, &host), nullptr);
    EXPECT_EQ(m_init(&desc, nullptr), nullptr);
    // One byte short while every callback is still filled in, so the size alone causes the
    // refusal.
    host.structSize = sizeof host - 1;
    EXPECT_EQ(m_init(&desc, &host), nullptr);
}

TEST_F(TodayItemLibrary, AHostWithoutCallbacksGetsNoCalls) {
    // Value initialisation leaves the callbacks null and the resolution 0. The item must still be
    // created and must still answer the erase message with 1.
    ZelTodayHost bare{};
    bare.structSize = sizeof bare;
    bare.screenWidth = 240;
    bare.screenHeight = 320;
    ZelTodayItemDesc desc{};
    desc.structSize = sizeof desc;
    void* item = m_init(&desc, &bare);
    ASSERT_NE(item, nullptr);
    const ZelTodayRect client{0, 0, 240, 20};
    EXPECT_EQ(desc.wndProc(item, ZEL_TODAY_WM_ERASEBKGND, 0, reinterpret_cast<intptr_t>(&client)),
              1);
    desc.wndProc(item, ZEL_TODAY_WM_PAINT, 0, reinterpret_cast<intptr_t>(&client));
    // An lParam of 0 is a null rectangle, which the item must not dereference.
    desc.wndProc(item, ZEL_TODAY_WM_PAINT, 0, 0); // no rectangle
    int foreign = 0;
    // The description is valid and a new item's first query answers 1, so the 0 comes from the
    // unknown handle.
    EXPECT_EQ(desc.wndProc(&foreign, ZEL_TODAY_WM_QUERYREFRESHCACHE, 0,
                           reinterpret_cast<intptr_t>(&desc)),
              0)
        << "not a handle of this library";
}

TEST_F(TodayItemLibrary, NoCallbackAfterDestroy) {
    void* item = Init(240, 320);
    Send(item, ZEL_TODAY_WM_DESTROY);
    // Only the record is cleared; the table still points at this object, so a late callback would
    // show up in it. Paint also expects the erase message to be answered with 1 for the destroyed
    // handle.
    m_host = RecordingHost{};
    Paint(item, 240, 20);
    EXPECT_TRUE(m_host.texts.empty());
    EXPECT_TRUE(m_host.images.empty());
    EXPECT_TRUE(m_host.fills.empty());
}

TEST_F(TodayItemLibrary, OptionsPageEndsWithOkOrCancel) {
    int dialog = 0;
    EXPECT_EQ(m_options(&dialog, ZEL_TODAY_WM_INITDIALOG, 0, 0), 1);
    // Commands 1 and 2 are OK and Cancel, and the result repeats the command that ends the page.
    // Other commands and messages give 0.
    EXPECT_EQ(m_options(&dialog, ZEL_TODAY_WM_COMMAND, 1, 0), 1);
    EXPECT_EQ(m_options(&dialog, ZEL_TODAY_WM_COMMAND, 2, 0), 2);
    EXPECT_EQ(m_options(&dialog, ZEL_TODAY_WM_COMMAND, 1000, 0), 0);
    EXPECT_EQ(m_options(&dialog, ZEL_TODAY_WM_PAINT, 0, 0), 0);
}

TEST_F(TodayItemLibrary, ATapStartsTheRegisteredProgram) {
    test::TempDir dir;
    const fs::path marker = dir / "started.txt";
    // Must be set before the tap, because the started program inherits the environment of this
    // process.
    test::EnvVar markerVar{"ZEL_RECORD_START_FILE", marker.string()};
    const fs::path program = fs::path(ZEL_RECORD_START);
    plat::Registry& machine = plat::Registry::Root(plat::RegRoot::LocalMachine);
    // Folder and file name are registered separately, and the launcher joins them again. The
    // folder is written without a trailing separator.
    ASSERT_TRUE(machine.SetString(ProgramLauncher::kProgramKey, ProgramLauncher::kFolderValue,
                                  program.parent_path().wstring()));
    ASSERT_TRUE(machine.SetString(ProgramLauncher::kProgramKey, ProgramLauncher::kFileValue,
                                  program.filename().wstring()));
    // No height query precedes the tap, so launching must work without one.
    void* item = Init(240, 320);
    EXPECT_EQ(Send(item, ZEL_TODAY_WM_LBUTTONDOWN, 0, ZEL_TODAY_MAKE_POINT(5, 5)), 0);
    EXPECT_FALSE(fs::exists(marker)) << "only the lift starts it";
    EXPECT_EQ(Send(item, ZEL_TODAY_WM_LBUTTONUP, 0, ZEL_TODAY_MAKE_POINT(5, 5)), 0);
    // Fatal, since reading the marker makes sense only once the child has written it.
    ASSERT_TRUE(test::Eventually([&] { return fs::exists(marker); }));
    EXPECT_EQ(test::ReadFileBytes(marker), "1 " + program.string() + "\n");
    Send(item, ZEL_TODAY_WM_DESTROY);
}

} // namespace

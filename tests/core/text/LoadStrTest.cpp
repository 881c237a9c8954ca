// ctest-labels: threads
#include "core/text/LoadStr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct TableReset {
    ~TableReset() { ClearStringTable(); }
};

TEST(LoadStr, FallsBackToTheDefaultText) {
    TableReset reset;
    ClearStringTable();
    std::wstring text = L"old";
    EXPECT_FALSE(LoadStr(text, 45515, L"N"));
    EXPECT_EQ(text, L"N");
    // Without a default the text is left as it was.
    text = L"old";
    EXPECT_FALSE(LoadStr(text, 45515, nullptr));
    EXPECT_EQ(text, L"old");
    EXPECT_EQ(LoadStr(45515, nullptr), L"");
}

TEST(LoadStr, ReadsTheActiveTableAndSkipsEmptyEntries) {
    TableReset reset;
    SetStringTable({{45515, L"Nord"}, {45516, L""}});
    std::wstring text;
    EXPECT_TRUE(LoadStr(text, 45515, L"N"));
    EXPECT_EQ(text, L"Nord");
    // Missing from the active language, or empty there: the default and false.
    EXPECT_FALSE(LoadStr(text, 45516, L"NE"));
    EXPECT_EQ(text, L"NE");
    EXPECT_FALSE(LoadStr(text, 45517, L"E"));
    EXPECT_EQ(text, L"E");
    EXPECT_EQ(LoadStr(45515, L"N"), L"Nord");

    ClearStringTable();
    EXPECT_FALSE(LoadStr(text, 45515, L"N"));
    EXPECT_EQ(text, L"N");
}

// Worker threads read texts while the user-interface thread switches the language.
TEST(LoadStr, ReadersSeeOneWholeTableWhileTheLanguageSwitches) {
    TableReset reset;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::wstring a = LoadStr(1, L"one");
                if (a != L"one" && a != L"eins" && a != L"un") {
                    ++bad;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        SetStringTable({{1, i % 2 ? L"eins" : L"un"}, {2, std::wstring(100, L'x')}});
        if (i % 7 == 0) {
            ClearStringTable();
        }
    }
    stop = true;
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(bad.load(), 0);
}

} // namespace

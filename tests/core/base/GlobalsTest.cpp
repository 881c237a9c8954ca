#include "core/base/Globals.h"

#include <gtest/gtest.h>

namespace {

class Thing : public CZelBase {
public:
    explicit Thing(std::wstring name) : CZelBase(std::move(name)) {}
};

class Other : public CZelBase {
public:
    explicit Other(std::wstring name) : CZelBase(std::move(name)) {}
};

} // namespace

TEST(Globals, AreFoundByNameAndType) {
    Thing live(L"TestLive");
    Thing edit(L"TestEdit");
    EXPECT_EQ(FindGlobal<Thing>(L"TestLive"), nullptr);
    {
        ScopedGlobal a(live);
        ScopedGlobal b(edit);
        EXPECT_EQ(FindGlobal<Thing>(L"TestLive"), &live);
        EXPECT_EQ(FindGlobal<Thing>(L"TestEdit"), &edit);
        // The right name with the wrong class is not the object asked for.
        EXPECT_EQ(FindGlobal<Other>(L"TestLive"), nullptr);
    }
    EXPECT_EQ(FindGlobalObject(L"TestLive"), nullptr);
    EXPECT_EQ(FindGlobalObject(L"TestEdit"), nullptr);
}

TEST(Globals, AScopedObjectGivesBackTheOneItHid) {
    Thing first(L"TestShared");
    Thing second(L"TestShared");
    RegisterGlobal(first);
    {
        ScopedGlobal scoped(second);
        EXPECT_EQ(FindGlobal<Thing>(L"TestShared"), &second);
    }
    EXPECT_EQ(FindGlobal<Thing>(L"TestShared"), &first);
    // Only the registered object can take itself out.
    UnregisterGlobal(second);
    EXPECT_EQ(FindGlobal<Thing>(L"TestShared"), &first);
    UnregisterGlobal(first);
    EXPECT_EQ(FindGlobal<Thing>(L"TestShared"), nullptr);
}

#include "core/base/ZelOwningList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts the live objects, so that each test sees exactly which ones were deleted (the
// sanitizer run also reports any that leak).
int g_alive = 0;

struct Tracked : CZelBase {
    explicit Tracked(int v) : CZelBase(L"tracked"), value(v) { ++g_alive; }
    ~Tracked() override { --g_alive; }
    int value;
};

std::unique_ptr<Tracked> Make(int v) {
    return std::make_unique<Tracked>(v);
}

class ZelOwningList : public ::testing::Test {
protected:
    void SetUp() override { g_alive = 0; }
    void TearDown() override { EXPECT_EQ(g_alive, 0); }
};

TEST_F(ZelOwningList, DeletesItsElementsWhenItDies) {
    {
        CZelOwningList<Tracked> list(L"Owned");
        EXPECT_EQ(list.Add(Make(1)), 0);
        EXPECT_EQ(list.Add(Make(2)), 1);
        list.InsertAt(1, Make(3));
        EXPECT_EQ(list.Add(nullptr), 3);
        EXPECT_EQ(g_alive, 3);
        EXPECT_EQ(list.At(1)->value, 3);
        EXPECT_EQ(list.At(3), nullptr);
        EXPECT_EQ(list.GetName(), L"Owned");
    }
    EXPECT_EQ(g_alive, 0);
}

TEST_F(ZelOwningList, RemovingDeletes) {
    CZelOwningList<Tracked> list;
    for (int v = 0; v < 6; ++v) {
        list.Add(Make(v));
    }
    list.RemoveAt(1, 2); // 1 and 2
    EXPECT_EQ(g_alive, 4);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.At(1)->value, 3);

    EXPECT_TRUE(list.Remove(list.At(0)));
    EXPECT_EQ(g_alive, 3);
    Tracked outside(9);
    EXPECT_FALSE(list.Remove(&outside));
    EXPECT_EQ(g_alive, 4);

    list.RemoveAt(5); // outside the list: nothing happens
    list.RemoveAt(-1);
    EXPECT_EQ(list.GetCount(), 3);

    list.SetSize(1); // shrinking deletes the tail
    EXPECT_EQ(g_alive, 2);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.At(0)->value, 3);
    list.SetSize(3); // growing adds empty places
    EXPECT_EQ(list.At(2), nullptr);

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(g_alive, 1); // only the one outside the list
}

TEST_F(ZelOwningList, SetAtDeletesTheElementItReplaces) {
    CZelOwningList<Tracked> list;
    list.Add(Make(1));
    list.SetAt(0, Make(2));
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(list.At(0)->value, 2);
    // Outside the list the new element is deleted and the list stays as it was.
    list.SetAt(1, Make(3));
    list.SetAt(-1, Make(3));
    list.InsertAt(5, Make(4));
    list.InsertAt(-1, Make(4));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(list.At(0)->value, 2);
}

TEST_F(ZelOwningList, DetachTakesAnElementOutWithoutDeletingIt) {
    CZelOwningList<Tracked> list;
    list.Add(Make(1));
    list.Add(Make(2));
    list.Add(Make(3));
    std::unique_ptr<Tracked> second = list.Detach(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 2);
    EXPECT_EQ(g_alive, 3);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(second.get()), -1);

    Tracked* third = list.At(1);
    std::unique_ptr<Tracked> byPointer = list.Detach(third);
    EXPECT_EQ(byPointer.get(), third);
    EXPECT_EQ(list.Detach(third), nullptr); // no longer held
    EXPECT_EQ(list.Detach(7), nullptr);
    EXPECT_EQ(list.Detach(-1), nullptr);
    EXPECT_EQ(list.GetCount(), 1);

    // A detached element can come back.
    list.Add(std::move(second));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(g_alive, 3);
}

TEST_F(ZelOwningList, ChangesThroughThePlainListDeleteToo) {
    CZelOwningList<Tracked> list;
    list.Add(Make(1));
    list.Add(Make(2));
    list.Add(Make(3));
    CZelList& plain = list;
    EXPECT_TRUE(plain.Remove(list.At(0)));
    EXPECT_EQ(g_alive, 2);
    plain.SetAt(0, new Tracked(4)); // owned from here on
    EXPECT_EQ(g_alive, 2);
    EXPECT_EQ(list.At(0)->value, 4);
    plain.SetAt(0, list.At(0)); // put in its own place: kept
    EXPECT_EQ(g_alive, 2);
    EXPECT_EQ(list.At(0)->value, 4);
    plain.SetAt(2, new Tracked(8)); // outside the list: deleted
    EXPECT_EQ(g_alive, 2);
    plain.RemoveAt(1);
    EXPECT_EQ(g_alive, 1);
    plain.Add(new Tracked(5));
    plain.SetSize(0);
    EXPECT_EQ(g_alive, 0);
    plain.Add(new Tracked(6));
    plain.RemoveAll();
    EXPECT_EQ(g_alive, 0);
}

TEST_F(ZelOwningList, SortsByATypedCompare) {
    CZelOwningList<Tracked> list;
    for (int v : {3, 1, 2}) {
        list.Add(Make(v));
    }
    list.Sort([](const Tracked* a, const Tracked* b) { return a->value - b->value; });
    EXPECT_EQ(list.At(0)->value, 1);
    EXPECT_EQ(list.At(1)->value, 2);
    EXPECT_EQ(list.At(2)->value, 3);
    EXPECT_EQ(g_alive, 3);
}

// An element whose destructor looks at the list finds itself already gone.
struct LooksBack : CZelBase {
    LooksBack(const CZelOwningList<LooksBack>& list, std::vector<int>& seen)
        : m_list(list), m_seen(seen) {}
    ~LooksBack() override { m_seen.push_back(m_list.Find(this)); }
    const CZelOwningList<LooksBack>& m_list;
    std::vector<int>& m_seen;
};

TEST_F(ZelOwningList, ElementsLeaveTheListBeforeTheyAreDeleted) {
    std::vector<int> seen;
    {
        CZelOwningList<LooksBack> list;
        list.Add(std::make_unique<LooksBack>(list, seen));
        list.Add(std::make_unique<LooksBack>(list, seen));
        list.Add(std::make_unique<LooksBack>(list, seen));
        list.RemoveAt(0);
        ASSERT_EQ(seen.size(), 1u);
        list.RemoveAll();
    }
    EXPECT_EQ(seen, (std::vector<int>{-1, -1, -1}));
}

} // namespace

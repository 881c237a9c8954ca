#include "core/base/ZelList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Named : CZelBase {
    explicit Named(int v) : CZelBase(L"n"), value(v) {}
    int value;
};

TEST(ZelList, AddUniqueRefusesAPointerAlreadyHeld) {
    CZelList list(L"L");
    Named a(1), b(2);
    EXPECT_TRUE(list.AddUnique(&a));
    EXPECT_TRUE(list.AddUnique(&b));
    EXPECT_FALSE(list.AddUnique(&a));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(&b), 1);
    EXPECT_EQ(list.Find(nullptr), -1);
    EXPECT_EQ(list.GetName(), L"L");
}

TEST(ZelList, RemoveTakesOutOnlyTheFirstCopy) {
    CZelList list;
    Named a(1), b(2);
    EXPECT_FALSE(list.Remove(&a));
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    EXPECT_TRUE(list.Remove(&a));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0), &b);
    EXPECT_EQ(list.GetAt(1), &a);
}

int calls = 0;
int ByValue(const void* x, const void* y) {
    ++calls;
    auto* a = *static_cast<Named* const*>(x);
    auto* b = *static_cast<Named* const*>(y);
    return a->value - b->value;
}

TEST(ZelList, SortOrdersByTheCompareFunctionAndSkipsAnEmptyList) {
    CZelList list;
    calls = 0;
    list.Sort(ByValue);
    EXPECT_EQ(calls, 0);
    Named a(3), b(1), c(2);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.Sort(ByValue);
    EXPECT_EQ(static_cast<Named*>(list.GetAt(0))->value, 1);
    EXPECT_EQ(static_cast<Named*>(list.GetAt(1))->value, 2);
    EXPECT_EQ(static_cast<Named*>(list.GetAt(2))->value, 3);
}

TEST(ZelList, DestroyingTheListLeavesItsObjectsAlive) {
    auto obj = std::make_shared<Named>(7);
    std::weak_ptr<Named> weak = obj;
    {
        CZelList list;
        list.Add(obj.get());
    }
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(obj->value, 7);
}

TEST(ZelList, ClearGlobalListsEmptiesTheRegistries) {
    Named a(1);
    CSList().Add(&a);
    EventList().Add(&a);
    ThreadList().Add(&a);
    EXPECT_EQ(ClearGlobalLists(), 1);
    EXPECT_EQ(CSList().GetCount(), 0);
    EXPECT_EQ(EventList().GetCount(), 0);
    EXPECT_EQ(ThreadList().GetCount(), 0);
    EXPECT_EQ(CSList().GetName(), L"CSList");
}

} // namespace

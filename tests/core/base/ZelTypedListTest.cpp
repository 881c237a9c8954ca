#include "core/base/ZelTypedList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Item : CZelBase {
    Item(int v, int t = 0) : CZelBase(L"item"), value(v), tag(t) {}
    int value;
    int tag;
};

int ByValue(const Item* a, const Item* b) {
    return a->value - b->value;
}

TEST(ZelTypedList, GivesTheElementsTyped) {
    CZelTypedList<Item> list(L"Items");
    Item a(1), b(2);
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_TRUE(list.AddUnique(&b));
    EXPECT_FALSE(list.AddUnique(&a));
    Item* first = list.At(0);
    EXPECT_EQ(first, &a);
    EXPECT_EQ(list.GetAt(1)->value, 2);
    EXPECT_EQ(list.Find(&b), 1);
    EXPECT_EQ(list.GetName(), L"Items");

    Item c(3);
    list.InsertAt(1, &c);
    list.SetAt(0, &b);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.At(0), &b);
    EXPECT_EQ(list.At(1), &c);
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_EQ(list.At(0), &c);
    EXPECT_FALSE(list.Remove(&a));
}

TEST(ZelTypedList, OwnsNothing) {
    auto obj = std::make_shared<Item>(7);
    std::weak_ptr<Item> weak = obj;
    {
        CZelTypedList<Item> list;
        list.Add(obj.get());
        list.Add(obj.get());
        list.RemoveAt(0);
        list.SetSize(0);
        list.Add(obj.get());
    }
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(obj->value, 7);
}

TEST(ZelTypedList, SortsByATypedCompareAndKeepsEqualElementsInOrder) {
    CZelTypedList<Item> list;
    list.Sort(ByValue); // empty: nothing to do
    Item a(3, 0), b(1, 0), c(2, 0), d(1, 1), e(1, 2);
    for (Item* p : {&a, &b, &c, &d, &e}) {
        list.Add(p);
    }
    list.Sort(ByValue);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.At(0), &b);
    EXPECT_EQ(list.At(1), &d);
    EXPECT_EQ(list.At(2), &e);
    EXPECT_EQ(list.At(3), &c);
    EXPECT_EQ(list.At(4), &a);

    // Any callable of the same shape: descending.
    list.Sort([](const Item* x, const Item* y) { return y->value - x->value; });
    EXPECT_EQ(list.At(0), &a);
    EXPECT_EQ(list.At(1), &c);
    EXPECT_EQ(list.At(2), &b);
}

TEST(ZelTypedList, IsAListForCodeThatHandlesAnyList) {
    CZelTypedList<Item> list;
    Item a(1);
    CZelList& plain = list;
    plain.Add(&a);
    EXPECT_EQ(list.At(0), &a);
    EXPECT_EQ(plain.GetAt(0), &a);
}

} // namespace

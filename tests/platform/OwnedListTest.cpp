// The owning list of a scene object's children and components: the order of a vector through
// growth and erasure, with its first entry kept inside, and entries destroyed first to last.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/OwnedList.h"

namespace {

struct Item {
  Item(int v, std::vector<int>& log) : value(v), gone(log) {}
  ~Item() { gone.push_back(value); }
  int value;
  std::vector<int>& gone;
};

std::vector<int> Values(const engine::OwnedList<Item>& list) {
  std::vector<int> out;
  for (const auto& i : list) out.push_back(i->value);
  return out;
}

TEST(OwnedList, KeepsTheOrderOfAVectorThroughGrowthAndErasure) {
  struct Case {
    int count;
    std::vector<int> eraseAt;  // places, one after another
    std::vector<int> left;
    std::vector<int> erasedFirst;  // destroyed by the erasures, in order
  };
  const Case cases[] = {
      {0, {}, {}, {}},
      {1, {}, {0}, {}},
      {1, {0}, {}, {0}},
      {2, {0}, {1}, {0}},
      {2, {1, 0}, {}, {1, 0}},
      {5, {2, 0, 2}, {1, 3}, {2, 0, 4}},
      {9, {8, 0, 3}, {1, 2, 3, 5, 6, 7}, {8, 0, 4}},
  };
  for (const Case& c : cases) {
    std::vector<int> gone;
    {
      engine::OwnedList<Item> list;
      for (int i = 0; i < c.count; ++i) list.push_back(std::make_unique<Item>(i, gone));
      for (int at : c.eraseAt) list.erase(list.begin() + at);
      EXPECT_EQ(Values(list), c.left) << c.count;
      EXPECT_EQ(gone, c.erasedFirst) << c.count;
      EXPECT_EQ(list.size(), static_cast<size_t>(c.count) - c.eraseAt.size());
      gone.clear();
    }
    EXPECT_EQ(gone, c.left) << c.count;  // what was left goes first to last, as from a vector
  }
}

TEST(OwnedList, RefillsAfterBeingEmptiedAndCleared) {
  std::vector<int> gone;
  engine::OwnedList<Item> list;
  list.push_back(std::make_unique<Item>(1, gone));
  list.erase(list.begin());
  EXPECT_TRUE(list.empty());
  list.push_back(std::make_unique<Item>(2, gone));
  list.push_back(std::make_unique<Item>(3, gone));
  list.push_back(std::make_unique<Item>(4, gone));
  list.clear();
  EXPECT_EQ(gone, (std::vector<int>{1, 2, 3, 4}));
  list.push_back(std::make_unique<Item>(5, gone));
  EXPECT_EQ(Values(list), std::vector<int>{5});
  EXPECT_EQ(list.back()->value, 5);
}

}  // namespace

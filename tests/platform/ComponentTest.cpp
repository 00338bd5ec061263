// The lists the systems keep of the components they serve: adding, removing and dropping the dead
// must leave the live entries in the order of a list that is searched and erased on every change.
#include "platform/Component.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Served : engine::Component {};

std::vector<const Served*> Live(const engine::Registrations<Served>& list) {
  std::vector<const Served*> out;
  for (const auto& r : list)
    if (const Served* s = r.Get()) out.push_back(s);
  return out;
}

// Random adds (some of what is listed already), removals (some of what is not), deaths and
// compactions of a few components, each checked against the plain list.
TEST(RegistrationsTest, LiveEntriesKeepTheOrderOfASearchedAndErasedList) {
  std::vector<std::unique_ptr<Served>> items;
  for (int i = 0; i < 6; ++i) items.push_back(std::make_unique<Served>());
  engine::Registrations<Served> list;
  std::vector<const Served*> plain;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int round = 0; round < 2000; ++round) {
    std::uniform_int_distribution<size_t> any(0, items.size() - 1);
    Served* s = items[any(rng)].get();
    const int k = kind(rng);
    if (k < 4) {
      const bool listed = std::find(plain.begin(), plain.end(), s) != plain.end();
      EXPECT_EQ(list.Add(*s), !listed) << "round " << round;
      if (!listed) plain.push_back(s);
    } else if (k < 8) {
      list.Remove(*s);
      std::erase(plain, s);
    } else if (k == 8) {
      list.Compact();
      ASSERT_EQ(list.size(), plain.size()) << "round " << round;
      ASSERT_EQ(list.Listed(), plain.size()) << "round " << round;
    } else {  // it dies listed or not; one takes its place in the pool
      std::erase(plain, s);
      for (auto& owned : items)
        if (owned.get() == s) owned = std::make_unique<Served>();
    }
    ASSERT_EQ(Live(list), plain) << "round " << round;
  }
  list.Clear();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.Add(*items[0]));  // a cleared list lists again
}

}  // namespace

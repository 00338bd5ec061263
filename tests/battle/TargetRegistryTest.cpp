#include "battle/TargetRegistry.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string_view>

#include "TestSupport.h"
#include "battle/GameManager.h"
#include "combat/HealthSystem.h"
#include "platform/Scene.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Vec3;
using game::ClosestTargetPlain;
using game::TargetRegistry;

// Packed positions as the registry keeps them (NaN for a dead entry and for the padding).
struct Packed {
  std::vector<float> xs, ys, zs;
  size_t count;
  explicit Packed(const TargetRegistry& r) : count(r.size()) {
    const size_t padded = (count + game::kScanBlock - 1) / game::kScanBlock * game::kScanBlock;
    xs.assign(padded, std::nanf(""));
    ys = zs = xs;
    for (size_t i = 0; i < count; ++i)
      if (const GameObject* g = r[i].Get()) {
        xs[i] = g->Position().x;
        ys[i] = g->Position().y;
        zs[i] = g->Position().z;
      }
  }
  int32_t Closest(game::ScanPath path, Vec3 from, float range) const {
    return game::ClosestInPackedWith(path, xs.data(), ys.data(), zs.data(), count, from, range);
  }
};

class TargetRegistryTest : public EngineTest {
 protected:
  void SetUp() override { LoadJson(R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})"); }
  GameObject& Make(Vec3 at) {
    GameObject& g = Eng().ActiveScene().CreateObject("Unit");
    g.SetPosition(at);
    return g;
  }
  game::GameManager& Gm() { return Comp<game::GameManager>("GameManager"); }
};

TEST_F(TargetRegistryTest, DistanceIsUnsquaredOverAllAxesWithTheBoundaryIncluded) {
  // 0.6 to the side and 0.8 up is exactly 1 away; 0.8 and 0.8 is about 1.131.
  struct Case {
    Vec3 at;
    bool found;
  };
  const Case cases[] = {{{0.6f, 0.8f, 0}, true}, {{0.8f, 0.8f, 0}, false}, {{0, 0, -1}, true}, {{0, 1.0001f, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
    TargetRegistry r{&Make(c.at)};
    EXPECT_EQ(ClosestTargetPlain(r.Entries(), {0, 0, 0}, 1) == 0, c.found);
    EXPECT_EQ(r.ClosestIndex({0, 0, 0}, 1) == 0, c.found);
  }
}

TEST_F(TargetRegistryTest, EarlierEntryWinsTiesDestroyedEntriesAreSkippedAndTheDeadStillCount) {
  GameObject& far = Make({0, 0, 3});
  GameObject& left = Make({-2, 0, 0});
  GameObject& right = Make({2, 0, 0});
  GameObject& gone = Make({0, 0, 0.5f});
  auto& health = gone.AddComponent<game::HealthSystem>();
  health.isDead = true;  // dead but listed: still a candidate
  TargetRegistry& r = Gm().targetsForPlayer;
  r = {&far, &right, &left, &gone};
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), &gone);
  engine::Destroy(&gone);
  Eng().Step();
  ASSERT_EQ(r.size(), 4u);  // destroyed, and still listed until the manager's next purge
  ASSERT_FALSE(r[3]);
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), &right);  // right is listed before left
  r = {&far, &left, &right};
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), &left);
  EXPECT_EQ(r.Closest({0, 0, 0}, 1.5f), nullptr);
}

TEST_F(TargetRegistryTest, SharedScanFollowsMovesAndListChangesWithinOneFrame) {
  GameObject& a = Make({0, 0, 1});
  GameObject& b = Make({0, 0, 2});
  TargetRegistry& r = Gm().targetsForPlayer;
  r = {&a, &b};
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), &a);
  const uint64_t gathers = r.Gathers();
  EXPECT_EQ(r.Closest({0, 0, 2}, 5), &b);
  EXPECT_EQ(r.Gathers(), gathers);  // nothing changed: the packed positions are reused
  a.SetPosition({0, 0, 4});
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), &b);
  r.Remove(&b);
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), &a);
  GameObject& parent = Make({0, 0, 0});
  a.SetParent(&parent, false);  // a parent move carries the child
  parent.SetPosition({0, 0, -10});
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), nullptr);
}

// The packed positions are kept through changes that cannot move a listed object (its own turn,
// anything under it, unrelated objects, fresh clones) and gathered again after every change that
// can: a move of its own, the position, rotation or scale of an ancestor, a new parent.
TEST_F(TargetRegistryTest, SharedScanIsKeptOnlyThroughChangesThatCannotMoveAListedObject) {
  GameObject& root = Make({0, 0, 0});
  GameObject& mid = Make({0, 0, 0});
  mid.SetParent(&root, false);
  GameObject& unit = Make({0, 0, 3});
  unit.SetParent(&mid, false);
  GameObject& limb = Make({0, 0, 0});
  limb.SetParent(&unit, false);
  GameObject& other = Make({9, 0, 9});
  TargetRegistry& r = Gm().targetsForPlayer;
  r = {&unit};
  auto query = [&] { return r.Closest({0, 0, 3}, 1); };
  ASSERT_EQ(query(), &unit);
  auto kept = [&](const char* what, const std::function<void()>& change) {
    const uint64_t before = r.Gathers();
    change();
    EXPECT_EQ(query(), &unit) << what;
    EXPECT_EQ(r.Gathers(), before) << what << " should keep the packed positions";
  };
  kept("the unit's own turn", [&] { unit.SetLocalEulerAngles({0, 90, 0}); });
  kept("the unit's own scale", [&] { unit.SetLocalScale({2, 2, 2}); });
  kept("a move under the unit", [&] { limb.SetLocalPosition({1, 1, 1}); });
  kept("an unrelated move", [&] { other.SetPosition({8, 0, 8}); });
  kept("a clone", [&] { Eng().ActiveScene().Instantiate(unit); });
  // Each change below moves the unit out of reach, then the next check puts it back.
  struct Case {
    const char* what;
    std::function<void()> away, back;
  };
  const std::vector<Case> cases = {
      {"its own move", [&] { unit.SetLocalPosition({0, 0, 30}); }, [&] { unit.SetLocalPosition({0, 0, 3}); }},
      {"an ancestor's move", [&] { root.SetPosition({0, 0, 30}); }, [&] { root.SetPosition({0, 0, 0}); }},
      {"an ancestor's turn", [&] { mid.SetLocalEulerAngles({0, 180, 0}); }, [&] { mid.SetLocalEulerAngles({0, 0, 0}); }},
      {"an ancestor's scale", [&] { root.SetLocalScale({5, 5, 5}); }, [&] { root.SetLocalScale({1, 1, 1}); }},
      {"a new parent", [&] { unit.SetParent(&other, false); }, [&] { unit.SetParent(&mid, false); }},
  };
  for (const Case& c : cases) {
    c.away();
    EXPECT_EQ(query(), nullptr) << c.what;
    c.back();
    EXPECT_EQ(query(), &unit) << c.what << ", back";
  }
}

// Nothing moves and nobody dies in these changes, so only the list's own version can tell the
// packed positions that they are stale; each change leaves the same number of entries.
TEST_F(TargetRegistryTest, EveryWayOfChangingTheListIsSeenByTheNextQuery) {
  GameObject& a = Make({0, 0, 1});
  GameObject& b = Make({0, 0, 2});
  GameObject& c = Make({0, 0, 3});
  TargetRegistry& r = Gm().targetsForPlayer;
  struct Resolver final : engine::RefResolver {
    engine::Scene& scene;
    explicit Resolver(engine::Scene& s) : scene(s) {}
    GameObject* ResolvePath(std::string_view p) override { return scene.Find(p); }
    GameObject* ResolveTemplate(std::string_view) override { return nullptr; }
  } resolver(Eng().ActiveScene());
  a.name = "A";
  b.name = "B";
  c.name = "C";
  r = {&a};
  struct Case {
    const char* what;
    std::function<void()> change;
    GameObject* winner;
  };
  const std::vector<Case> cases = {
      {"assigned", [&] { r = {&b}; }, &b},
      {"removed and added", [&] { r.Remove(&b); r.Add(&c); }, &c},
      {"cleared and added", [&] { r.Clear(); r.Add(&a); }, &a},
      {"set by field name", [&] {
         engine::LoadContext ctx{&resolver};
         engine::TypeOf<game::GameManager>().FindField("targetsForPlayer")->set(Gm(), engine::Json::array({"B"}), ctx);
       }, &b},
      {"copied from another registry", [&] { r = TargetRegistry{&c}; }, &c},
      {"moved from another registry", [&] {
         TargetRegistry other{&a};
         r = std::move(other);
       }, &a},
  };
  for (const Case& k : cases) {
    ASSERT_NE(r.Closest({0, 0, 0}, 5), nullptr);  // positions gathered before the change
    const uint64_t version = r.Version();
    k.change();
    EXPECT_GT(r.Version(), version) << k.what;
    EXPECT_EQ(r.Closest({0, 0, 0}, 5), k.winner) << k.what;
  }
  // A cloned manager's registry is a list of its own: changing one leaves the other's answer alone.
  GameObject& copy = Eng().ActiveScene().Instantiate(Gm().Owner());
  TargetRegistry& theirs = copy.GetComponent<game::GameManager>()->targetsForPlayer;
  EXPECT_EQ(theirs.Closest({0, 0, 0}, 5), &a);
  r.Remove(&a);
  r.Add(&b);
  EXPECT_EQ(theirs.Closest({0, 0, 0}, 5), &a);
  EXPECT_EQ(r.Closest({0, 0, 0}, 5), &b);
}

TEST_F(TargetRegistryTest, ContainsAndRemoveMatchLiveObjectsOnlyAndKeepTheOrder) {
  GameObject& a = Make({0, 0, 1});
  GameObject& b = Make({0, 0, 2});
  GameObject& gone = Make({0, 0, 3});
  TargetRegistry r{&a, &gone, &b, &a};
  engine::Destroy(&gone);
  Eng().Step();
  EXPECT_TRUE(r.Contains(&a));
  EXPECT_FALSE(r.Contains(nullptr));
  EXPECT_FALSE(r.Remove(nullptr));
  EXPECT_TRUE(r.Remove(&a));  // the first entry only
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FALSE(r[0]);
  EXPECT_EQ(r[1].Get(), &b);
  EXPECT_EQ(r[2].Get(), &a);
  r.RemoveDestroyed();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Get(), &b);
  const uint64_t version = r.Version();
  r.RemoveDestroyed();  // nothing to take out: the packed positions stay good
  EXPECT_EQ(r.Version(), version);
}

TEST_F(TargetRegistryTest, PackedScanMatchesTheDefinitionOnRandomRegistries) {
  std::mt19937 rng(7);
  // Coarse grid coordinates make equal distances and distances exactly at the reach common.
  std::uniform_int_distribution<int> coord(-6, 6), size(0, 70), pick(0, 9);
  std::vector<engine::Ref<GameObject>> pool;
  for (int i = 0; i < 300; ++i)
    pool.emplace_back(&Make({static_cast<float>(coord(rng)) * 0.25f, static_cast<float>(coord(rng)) * 0.1f, static_cast<float>(coord(rng)) * 0.25f}));
  for (int i = 0; i < 30; ++i) engine::Destroy(pool[static_cast<size_t>(i * 10)].Get());
  Eng().Step();
  int ties = 0, boundary = 0, found = 0;
  std::uniform_int_distribution<size_t> any(0, pool.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::vector<TargetRegistry::Entry> entries;
    const int n = size(rng);
    for (int i = 0; i < n; ++i) entries.push_back(pool[any(rng)]);  // repeats and dead handles included
    const TargetRegistry r(entries);
    const Vec3 from{static_cast<float>(coord(rng)) * 0.25f, 0, static_cast<float>(coord(rng)) * 0.25f};
    float range = static_cast<float>(pick(rng));
    if (n > 0 && pick(rng) < 5)
      if (GameObject* g = r[static_cast<size_t>(pick(rng)) % r.size()].Get()) {
        const Vec3 d = g->Position() - from;
        range = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);  // exactly at the reach
        ++boundary;
      }
    const int32_t expected = ClosestTargetPlain(r.Entries(), from, range);
    ASSERT_EQ(r.ClosestIndex(from, range), expected) << "round " << round;
    const Packed packed(r);
    for (const game::ScanPath path : game::AvailableScanPaths())
      ASSERT_EQ(packed.Closest(path, from, range), expected) << "round " << round << ", " << game::ScanPathName(path);
    if (expected >= 0) {
      ++found;
      auto distance = [&](size_t i) {
        const Vec3 d = r[i]->Position() - from;
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      };
      const float best = distance(static_cast<size_t>(expected));
      for (size_t i = static_cast<size_t>(expected) + 1; i < r.size(); ++i)
        if (r[i] && r[i] != r[static_cast<size_t>(expected)] && distance(i) == best) ++ties;  // a later equal loses
    }
  }
  EXPECT_GT(found, 1000);
  EXPECT_GT(ties, 10);
  EXPECT_GT(boundary, 500);
}

// A crowd spread along the field: queries with a short reach are answered from the strips, and
// must give the definition's answer, ties, boundaries, dead entries and far-off points included.
TEST_F(TargetRegistryTest, StripsGiveTheDefinitionsAnswerOverALongField) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> across(-8, 8), along(-160, 160), size(150, 600), pick(0, 9);
  std::vector<engine::Ref<GameObject>> pool;
  for (int i = 0; i < 900; ++i)
    pool.emplace_back(&Make({static_cast<float>(across(rng)) * 0.5f, static_cast<float>(pick(rng) % 3) * 0.1f,
                             static_cast<float>(along(rng)) * 0.25f}));
  pool.emplace_back(&Make({0, 0, std::numeric_limits<float>::infinity()}));  // never within a finite reach
  pool.emplace_back(&Make({std::nanf(""), 0, 3}));
  for (int i = 0; i < 60; ++i) engine::Destroy(pool[static_cast<size_t>(i * 15)].Get());
  Eng().Step();
  std::uniform_int_distribution<size_t> any(0, pool.size() - 1);
  const float ranges[] = {0, 0.25f, 1, 2, 2.5f, 3.5f, 6, 9, 12};
  uint64_t fromStrips = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<TargetRegistry::Entry> entries;
    const int n = size(rng);
    for (int i = 0; i < n; ++i) entries.push_back(pool[any(rng)]);
    const TargetRegistry r(entries);
    // Points on the grid (equal distances ahead and behind, in different strips), off it, and
    // beyond both ends of the field.
    const float step = pick(rng) < 6 ? 0.25f : 0.3f;
    Vec3 from{static_cast<float>(across(rng)) * 0.5f, 0, static_cast<float>(along(rng)) * step};
    float range = ranges[static_cast<size_t>(pick(rng)) % std::size(ranges)];
    const int kind = pick(rng);
    if (kind < 5)
      if (GameObject* g = r[static_cast<size_t>(pick(rng)) % r.size()].Get(); g && std::isfinite(g->Position().x)) {
        // Straight ahead or behind it, the entry lies on the very edge of the band.
        if (kind < 2) from = g->Position() + Vec3(0, 0, static_cast<float>(pick(rng) - 4) * 1.5f);
        const Vec3 d = g->Position() - from;
        range = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);  // exactly at the reach
      }
    ASSERT_EQ(r.ClosestIndex(from, range), ClosestTargetPlain(r.Entries(), from, range)) << "round " << round;
    fromStrips += r.StripQueries();
  }
  EXPECT_GT(fromStrips, 500u);  // most queries of the sweep are answered from the strips
}

// The full pass, chosen for the whole process, answers every query from the whole list (no strip
// is built, every entry is scanned) with the strips' answers; switching either way takes effect at
// the next query of a registry whose positions were already gathered the other way. The queries
// logged for the benchmarks are the ones asked, with their answers and the list as they found it.
TEST_F(TargetRegistryTest, FullPassScansTheWholeListForTheStripsAnswers) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> across(-8, 8), along(-160, 160), reach(0, 12);
  std::vector<TargetRegistry::Entry> entries;
  for (int i = 0; i < 400; ++i)
    entries.emplace_back(&Make({static_cast<float>(across(rng)) * 0.5f, 0, static_cast<float>(along(rng)) * 0.25f}));
  engine::Destroy(entries[17].Get());
  Eng().Step();
  const TargetRegistry r(entries);
  game::TargetQueryLog log;
  r.LogQueries(&log);
  for (int round = 0; round < 200; ++round) {
    const Vec3 from{static_cast<float>(across(rng)) * 0.5f, 0, static_cast<float>(along(rng)) * 0.25f};
    const float range = static_cast<float>(reach(rng)) * 0.5f;
    const int32_t expected = ClosestTargetPlain(r.Entries(), from, range);
    const uint64_t stripQueries = r.StripQueries();
    ASSERT_EQ(r.ClosestIndex(from, range), expected) << "round " << round;
    EXPECT_EQ(r.StripQueries(), stripQueries + 1) << "round " << round << ": the strips answer by default";
    const game::TargetScanScope full(game::TargetScan::FullPass);
    EXPECT_EQ(game::CurrentTargetScan(), game::TargetScan::FullPass);
    const uint64_t scanned = r.ScannedEntries();
    ASSERT_EQ(r.ClosestIndex(from, range), expected) << "round " << round << ", full pass";
    EXPECT_EQ(r.ScannedEntries(), scanned + r.size());
    EXPECT_EQ(r.StripQueries(), stripQueries + 1);
  }
  EXPECT_EQ(game::CurrentTargetScan(), game::TargetScan::Strips);
  r.LogQueries(nullptr);
  EXPECT_EQ(r.Closest({0, 0, 0}, 1), r.Closest({0, 0, 0}, 1));
  ASSERT_EQ(log.queries.size(), 400u);
  EXPECT_EQ(log.lists.size(), 400u) << "each switch gathers the positions again";
  const Packed packed(r);
  for (const game::TargetQueryLog::Query& q : log.queries) {
    const game::TargetQueryLog::Positions& p = log.lists[q.positions];
    ASSERT_EQ(p.count, r.size());
    ASSERT_EQ(p.xs.size(), packed.xs.size());
    EXPECT_EQ(game::ClosestInPacked(p.xs.data(), p.ys.data(), p.zs.data(), p.count, q.from, q.range), q.answer);
    EXPECT_EQ(q.answer, packed.Closest(game::ChosenScanPath(), q.from, q.range));
  }
}

TEST_F(TargetRegistryTest, InfiniteReachFindsEvenAnOverflowingDistance) {
  const TargetRegistry r{engine::Ref<GameObject>(), &Make({3e19f, 0, 0}), &Make({-3e19f, 0, 0})};
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(ClosestTargetPlain(r.Entries(), {0, 0, 0}, inf), 1);
  EXPECT_EQ(r.ClosestIndex({0, 0, 0}, inf), 1);
  EXPECT_EQ(r.ClosestIndex({0, 0, 0}, std::nanf("")), -1);
  const Packed packed(r);
  for (const game::ScanPath path : game::AvailableScanPaths()) {
    SCOPED_TRACE(game::ScanPathName(path));
    EXPECT_EQ(packed.Closest(path, {0, 0, 0}, inf), 1);
    EXPECT_EQ(packed.Closest(path, {0, 0, 0}, std::nanf("")), -1);
    EXPECT_EQ(packed.Closest(path, {0, 0, 0}, -1), -1);
    EXPECT_EQ(packed.Closest(path, {3e19f, 0, 0}, 0), 1);  // a reach of 0 finds what stands on the spot
  }
}

}  // namespace

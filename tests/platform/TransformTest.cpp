// World transforms are cached and composed parent by parent from the root down; they must equal,
// to the bit, composing the whole chain on every read, also for chains deeper than the walk's
// buffer and after any mix of edits anywhere in a tree. The cached active-in-hierarchy flag must
// equal the walk up the parents likewise.
#include <cstring>
#include <random>

#include "TestSupport.h"

namespace {
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

struct World {
  Vec3 position, scale;
  Quat rotation;
};

World ParentByParent(const GameObject& g) {
  if (!g.Parent()) return {g.LocalPosition(), g.LocalScale(), g.LocalRotation()};
  const World p = ParentByParent(*g.Parent());
  return {p.position + p.rotation * (p.scale * g.LocalPosition()), p.scale * g.LocalScale(), p.rotation * g.LocalRotation()};
}

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(TransformTest, WorldValuesEqualParentByParentCompositionAtAnyDepth) {
  engine::Engine e;
  auto scene = std::make_unique<engine::Scene>("Chain");
  std::vector<GameObject*> chain;
  for (int i = 0; i < 45; ++i) {
    GameObject& g = scene->CreateObject("Link" + std::to_string(i), chain.empty() ? nullptr : chain.back());
    g.SetLocalPosition({0.3f * static_cast<float>(i % 5), 0.1f, -0.7f});
    g.SetLocalEulerAngles({7.0f * static_cast<float>(i % 3), 13.0f, -5.0f * static_cast<float>(i % 4)});
    g.SetLocalScale(Vec3(i % 2 ? 1.05f : 0.97f));
    chain.push_back(&g);
  }
  for (size_t depth : {0u, 1u, 2u, 31u, 32u, 33u, 44u}) {
    SCOPED_TRACE(depth);
    const GameObject& g = *chain[depth];
    const World w = ParentByParent(g);
    EXPECT_TRUE(SameBits(g.Position(), w.position));
    EXPECT_TRUE(SameBits(g.Rotation(), w.rotation));
    EXPECT_TRUE(SameBits(g.LossyScale(), w.scale));
  }
  e.SetScene(std::move(scene));
}

bool ActiveByWalk(const GameObject& g) {
  for (const GameObject* at = &g; at; at = at->Parent())
    if (!at->ActiveSelf()) return false;
  return !g.IsTemplate();
}

// Random edits of a forest (moves, turns, scales, world sets, new parents, activation) with reads
// in between, so stale cached values would be read back.
TEST(TransformTest, CachedWorldValuesAndActivationFollowEveryKindOfEdit) {
  engine::Engine e;
  auto owned = std::make_unique<engine::Scene>("Forest");
  engine::Scene& scene = *owned;
  e.SetScene(std::move(owned));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-2, 2), grow(0.5f, 1.5f);
  std::vector<GameObject*> all;
  for (int i = 0; i < 60; ++i) {
    std::uniform_int_distribution<size_t> pick(0, all.size());
    const size_t p = all.empty() ? 0 : pick(rng);
    GameObject& g = scene.CreateObject("N" + std::to_string(i), p < all.size() ? all[p] : nullptr);
    g.SetLocalPosition({value(rng), value(rng), value(rng)});
    all.push_back(&g);
  }
  std::uniform_int_distribution<size_t> any(0, all.size() - 1);
  std::uniform_int_distribution<int> kind(0, 8);
  for (int round = 0; round < 3000; ++round) {
    GameObject& g = *all[any(rng)];
    switch (kind(rng)) {
      case 0: g.SetLocalPosition({value(rng), value(rng), value(rng)}); break;
      case 1: g.SetLocalEulerAngles({value(rng) * 40, value(rng) * 40, value(rng) * 40}); break;
      case 2: g.SetLocalScale({grow(rng), grow(rng), grow(rng)}); break;
      case 3: g.SetPosition({value(rng), value(rng), value(rng)}); break;
      case 4: g.SetRotation(engine::FromEuler({value(rng) * 40, value(rng) * 40, 0})); break;
      case 5: g.SetParent(any(rng) % 4 == 0 ? nullptr : all[any(rng)], any(rng) % 2 == 0); break;
      case 6: g.SetActive(!g.ActiveSelf()); break;
      case 7: g.Rotate({0, value(rng) * 30, 0}); break;
      default: g.LookAt({value(rng), value(rng), value(rng)}); break;
    }
    for (int k = 0; k < 3; ++k) {
      const GameObject& r = *all[any(rng)];
      const World w = ParentByParent(r);
      ASSERT_TRUE(SameBits(r.Position(), w.position)) << "round " << round;
      ASSERT_TRUE(SameBits(r.Rotation(), w.rotation)) << "round " << round;
      ASSERT_TRUE(SameBits(r.LossyScale(), w.scale)) << "round " << round;
      ASSERT_EQ(r.ActiveInHierarchy(), ActiveByWalk(r)) << "round " << round;
    }
  }
}

}  // namespace

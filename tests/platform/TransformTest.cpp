// World transforms are composed from the root down in one walk; they must equal, to the bit,
// composing parent by parent, also for chains deeper than the walk's buffer.
#include <cstring>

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

}  // namespace

// The object registry under pooled storage: a destroyed object's block is handed to the next
// object of its size, and a reference to the old one must still read as none.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/Look.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace {

using engine::Object;
using engine::Ref;

struct Probe : Object {
  int value = 0;
};
struct Wide : Object {
  char bytes[2000] = {};  // beyond the pools' sizes: the heap's own
};

TEST(ObjectPool, AReusedBlockNeverRevivesAnOldReference) {
  auto first = std::make_unique<Probe>();
  first->value = 1;
  const Ref<Probe> old(first.get());
  const auto block = reinterpret_cast<std::uintptr_t>(first.get());  // an address, compared only
  first.reset();
  EXPECT_FALSE(old);

  auto second = std::make_unique<Probe>();
  second->value = 2;
  const Ref<Probe> now(second.get());
  if (Object::PooledBlocks(sizeof(Probe)) > 0) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.get()), block);  // last freed, first reused
  }
  EXPECT_FALSE(old);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_FALSE(old == now);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->value, 2);
}

TEST(ObjectPool, ManyObjectsOfEachSizeKeepTheirOwnBytes) {
  // Enough to take several runs of each size, mixed with objects too large for any pool.
  std::vector<std::unique_ptr<Probe>> probes;
  std::vector<std::unique_ptr<Wide>> wides;
  for (int i = 0; i < 20000; ++i) {
    probes.push_back(std::make_unique<Probe>());
    probes.back()->value = i;
    if (i % 1000 == 0) wides.push_back(std::make_unique<Wide>());
  }
  for (auto& w : wides) w->bytes[1999] = 7;
  std::vector<Ref<Probe>> refs;
  for (const auto& p : probes) refs.emplace_back(p.get());
  for (size_t i = 0; i < probes.size(); i += 2) probes[i].reset();
  for (size_t i = 0; i < probes.size(); i += 2) probes[i] = std::make_unique<Probe>();  // the freed blocks again
  for (size_t i = 0; i < refs.size(); ++i) {
    if (i % 2 == 0) {
      EXPECT_FALSE(refs[i]) << i;
    } else {
      ASSERT_TRUE(refs[i]) << i;
      EXPECT_EQ(refs[i]->value, static_cast<int>(i));
    }
  }
  for (auto& w : wides) EXPECT_EQ(w->bytes[1999], 7);
}

class ObjectPoolScene : public testing_support::EngineTest {};

TEST_F(ObjectPoolScene, ClonesMadeInTheBlocksOfDestroyedOnesStartClean) {
  engine::Scene& scene = LoadJson(R"({"objects": [], "templates": [
    {"name": "Unit", "children": [{"name": "Arm", "components": [{"type": "Look", "size": [1, 2, 3]}]}]}]})");
  const engine::GameObject& unit = *scene.Template("Unit");
  std::vector<Ref<engine::GameObject>> gone;
  std::vector<Ref<engine::Look>> goneLooks;
  for (int round = 0; round < 3; ++round) {
    std::vector<engine::GameObject*> clones;
    for (int i = 0; i < 200; ++i) clones.push_back(&scene.Instantiate(unit));
    for (engine::GameObject* c : clones) {
      engine::Look* look = c->Find("Arm")->GetComponent<engine::Look>();
      ASSERT_NE(look, nullptr);
      EXPECT_EQ(look->size, engine::Vec3(1, 2, 3));
      EXPECT_EQ(c->name, "Unit(Clone)");
      look->size = engine::Vec3(9, 9, 9);  // the next round's clones must not see it
    }
    for (const Ref<engine::GameObject>& g : gone) EXPECT_FALSE(g);
    for (const Ref<engine::Look>& l : goneLooks) EXPECT_FALSE(l);
    for (engine::GameObject* c : clones) {
      gone.emplace_back(c);
      goneLooks.emplace_back(c->Find("Arm")->GetComponent<engine::Look>());
      engine::Destroy(c);
    }
    Eng().Step();
  }
  for (const Ref<engine::GameObject>& g : gone) EXPECT_FALSE(g);
}

}  // namespace

namespace {

// A component knows its type by the registry's index: the type it was added as, whichever way.
TEST_F(ObjectPoolScene, ComponentsKnowTheTypeTheyWereAddedAs) {
  engine::Scene& scene = LoadJson(R"({"objects": [{"name": "A", "components": [{"type": "Look"}, {"type": "Animator"}]}]})");
  engine::GameObject& a = *scene.Find("A");
  const engine::TypeInfo& look = engine::TypeOf<engine::Look>();
  const engine::TypeInfo* animator = engine::TypeRegistry::Find("Animator");
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(&a.Components()[0]->Type(), &look);
  EXPECT_EQ(&a.Components()[1]->Type(), animator);
  EXPECT_EQ(a.GetComponent(*animator), a.Components()[1].get());
  EXPECT_EQ(&a.AddComponent(look).Type(), &look);
  EXPECT_EQ(&engine::TypeRegistry::At(look.index), &look);
  engine::Look loose;  // made outside any object
  EXPECT_THROW(static_cast<void>(loose.Type()), std::logic_error);
}

}  // namespace

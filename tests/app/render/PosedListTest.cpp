// Units drawn whole: an instance expanded on the CPU with the vertex shader's arithmetic puts
// every part where the per-part collection puts it, for every shipped unit in every pose; a unit
// that is not all looks in place is drawn part by part instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "app/render/PosedList.h"
#include "platform/Animation.h"
#include "platform/GameObject.h"
#include "platform/Look.h"
#include "platform/Scene.h"

namespace {

using app::render::DrawList;
using app::render::Mesh;
using app::render::SceneCache;

// Every animator of the unit shows `state` (a clip's name as the controllers name them) at `time`
// (a rider a little later);
// a part still at no size (troops grow in when put down) as it is once grown.
void Pose(engine::GameObject& g, const std::string& state, float time) {
  if (g.LocalScale() == engine::Vec3(0, 0, 0)) g.SetLocalScale({1, 1, 1});
  if (auto* a = g.GetComponent<engine::Animator>()) {
    a->currentStates = {state};
    a->stateTimes = {time};
    time += 0.29f;  // a rider's clock is its own
  }
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (engine::GameObject* c = g.Child(i)) Pose(*c, state, time);
}

engine::GameObject* FirstWithLook(engine::GameObject& g) {
  if (g.GetComponent<engine::Look>()) return &g;
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (engine::GameObject* c = g.Child(i))
      if (engine::GameObject* found = FirstWithLook(*c)) return found;
  return nullptr;
}

// The largest difference between two matrices' entries, relative to the larger of 1 and the entry.
float Apart(const glm::mat4& a, const glm::mat4& b) {
  float most = 0;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) most = std::max(most, std::fabs(a[c][r] - b[c][r]) / std::max(1.0f, std::fabs(b[c][r])));
  return most;
}

class PosedUnits : public testing_support::EngineTest {
 protected:
  // The shipped battle with nothing of its own drawn: only what a test puts in it.
  void Field() {
    engine::EngineDef def;
    def.assetsFolder = testing_support::ShippedAssets();
    MakeEngine(def);
    Eng().LoadScene("Battle");
    for (const auto& root : Eng().ActiveScene().Roots()) root->SetActive(false);
  }
  void Collect(DrawList& parts, DrawList& whole) {
    SceneCache off, on;
    on.SetPosed(true);
    const engine::Scene& s = Eng().ActiveScene();
    app::render::CollectScene(s, 1.7f, parts, off);
    // A shape new to the collector is drawn part by part until it reads the same twice.
    app::render::CollectScene(s, 1.7f, whole, on);
    EXPECT_TRUE(whole.posed.empty()) << "a new shape waits a frame";
    app::render::CollectScene(s, 1.7f, whole, on);
  }
};

TEST_F(PosedUnits, AnInstanceExpandsIntoThePartsOfEveryShippedUnitInEveryPose) {
  Field();
  const std::vector<std::pair<std::string, float>> poses{{"Idle", 0.4f}, {"Run", 0.13f}, {"Run", 0.71f}, {"Attack", 0.05f},
                                                         {"Attack", 0.62f}, {"Win", 0.37f}};
  int tested = 0;
  std::vector<engine::GameObject*> templates;
  for (const auto& t : Eng().ActiveScene().Templates())
    if (t->GetComponent<engine::Animator>()) templates.push_back(t.get());
  for (engine::GameObject* t : templates) {
    ++tested;
    engine::GameObject& unit = Eng().ActiveScene().Instantiate(*t, {3, 0, 7}, engine::FromEuler({0, 37, 0}));
    for (const auto& [state, time] : poses) {
      SCOPED_TRACE(t->name + " " + state + " at " + std::to_string(time));
      Pose(unit, state, time);
      DrawList parts, whole;
      Collect(parts, whole);
      // A horse and its rider (who turns on the saddle as it aims) are two units drawn whole.
      const size_t units = unit.Find("Rider") ? 2 : 1;
      ASSERT_EQ(whole.posed.size(), units) << "drawn whole";
      EXPECT_EQ(whole.SolidCount(), 0u) << "none of its parts one by one";
      const bool enemy = std::any_of(parts.seeThrough.begin(), parts.seeThrough.end(), [](const auto& v) { return !v.empty(); });
      EXPECT_EQ(whole.posedSeeThrough.size(), enemy ? units : 0u) << "an enemy shows through what hides it";
      ASSERT_TRUE(whole.kinds);
      std::vector<std::pair<Mesh, glm::mat4>> expanded;
      std::vector<engine::Color> colors;
      for (const auto& p : whole.posed) {
        const app::render::PosedKind& kind = whole.kinds->kinds.at(p.kind);
        app::render::ExpandPosed(kind, p, expanded);
        for (const auto& part : kind.parts) colors.push_back(part.color);
      }
      std::array<size_t, app::render::kMeshCount> next{};
      for (size_t i = 0; i < expanded.size(); ++i) {
        const auto mesh = static_cast<size_t>(expanded[i].first);
        const auto& list = parts.solids[mesh];
        size_t& k = next[mesh];
        ASSERT_LT(k, list.size()) << "more parts than the per-part collection has";
        EXPECT_LT(Apart(expanded[i].second, list[k].model), 2e-4f) << "part " << k << " of mesh " << mesh;
        EXPECT_EQ(colors[i], list[k].color) << "part " << k << " of mesh " << mesh;
        ++k;
      }
      for (size_t m = 0; m < app::render::kMeshCount; ++m) EXPECT_EQ(next[m], parts.solids[m].size()) << "mesh " << m;
      ASSERT_EQ(whole.shadows.size(), parts.shadows.size());
      for (size_t i = 0; i < parts.shadows.size(); ++i) EXPECT_LT(Apart(whole.shadows[i].model, parts.shadows[i].model), 2e-4f);
    }
    unit.SetActive(false);
  }
  EXPECT_GE(tested, 15) << "the shipped troops and enemies";
}

// What takes a unit off the fast path, and what only gives it a kind of its own.
TEST_F(PosedUnits, AUnitNotAllLooksInPlaceIsDrawnPartByPartAndAMovedPartHasAKindOfItsOwn) {
  struct Case {
    const char* what;
    void (*change)(engine::GameObject& part);
    bool whole;
  };
  const Case cases[] = {
      {"as it is", [](engine::GameObject&) {}, true},
      {"a part hidden", [](engine::GameObject& p) { p.SetActive(false); }, false},
      {"a look turned off", [](engine::GameObject& p) { p.GetComponent<engine::Look>()->SetEnabled(false); }, false},
      {"a part moved", [](engine::GameObject& p) { p.SetLocalPosition(p.LocalPosition() + engine::Vec3(0, 0.1f, 0)); }, true},
      {"a part squashed", [](engine::GameObject& p) { p.SetLocalScale({1, 0.5f, 1}); }, false},
  };
  Field();
  const engine::GameObject* soldier = nullptr;
  for (const auto& t : Eng().ActiveScene().Templates())
    if (t->name == "EnemySoldier") soldier = t.get();
  ASSERT_NE(soldier, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject& unit = Eng().ActiveScene().Instantiate(*soldier, {0, 0, 5}, engine::FromEuler({0, 200, 0}));
    engine::GameObject* part = FirstWithLook(unit);
    ASSERT_NE(part, nullptr);
    c.change(*part);
    DrawList parts, whole;
    Collect(parts, whole);
    EXPECT_EQ(whole.posed.size(), c.whole ? 1u : 0u);
    if (c.whole) {
      std::vector<std::pair<Mesh, glm::mat4>> expanded;
      app::render::ExpandPosed(whole.kinds->kinds.at(whole.posed[0].kind), whole.posed[0], expanded);
      EXPECT_EQ(expanded.size(), parts.SolidCount());
    } else {
      EXPECT_EQ(whole.SolidCount(), parts.SolidCount()) << "every part one by one";
      for (size_t m = 0; m < app::render::kMeshCount; ++m)
        for (size_t i = 0; i < parts.solids[m].size() && i < whole.solids[m].size(); ++i)
          EXPECT_EQ(whole.solids[m][i].model, parts.solids[m][i].model);
    }
    unit.SetActive(false);
  }
}

// Troops grow in when put down: a unit whose shape changes every frame makes no kind of each
// step (each kind holds a mesh: on the page, a kind a frame for every unit ran out of memory),
// and is drawn whole once it holds still.
TEST_F(PosedUnits, AUnitGrowingInMakesNoKindOfEachStep) {
  Field();
  const engine::GameObject* soldier = nullptr;
  for (const auto& t : Eng().ActiveScene().Templates())
    if (t->name == "EnemySoldier") soldier = t.get();
  ASSERT_NE(soldier, nullptr);
  engine::GameObject& unit = Eng().ActiveScene().Instantiate(*soldier, {0, 0, 5}, engine::Identity());
  engine::GameObject& model = *unit.Child(0);
  SceneCache cache;
  cache.SetPosed(true);
  DrawList list;
  for (int frame = 1; frame <= 40; ++frame) {
    model.SetLocalScale(engine::Vec3(std::min(1.0f, 0.05f * static_cast<float>(frame))));
    app::render::CollectScene(Eng().ActiveScene(), 0.02f * static_cast<float>(frame), list, cache);
    if (frame <= 20) {
      EXPECT_TRUE(list.posed.empty()) << "frame " << frame << ": drawn part by part while it grows";
    }
  }
  ASSERT_EQ(list.posed.size(), 1u) << "drawn whole once grown";
  EXPECT_EQ(list.kinds->kinds.size(), 1u) << "one kind: the grown one";
}

// A rider turns on the saddle as it aims: the horse's kind and the rider's stay the same, turn as
// it may (a kind a turn filled the collector's kinds in a big wave).
TEST_F(PosedUnits, ARiderTurningOnItsHorseMakesNoNewKind) {
  Field();
  const engine::GameObject* horseman = nullptr;
  for (const auto& t : Eng().ActiveScene().Templates())
    if (t->name == "EnemyHorseman") horseman = t.get();
  ASSERT_NE(horseman, nullptr);
  engine::GameObject& unit = Eng().ActiveScene().Instantiate(*horseman, {0, 0, 5}, engine::Identity());
  engine::GameObject* rider = unit.Find("Rider");
  ASSERT_NE(rider, nullptr);
  SceneCache cache;
  cache.SetPosed(true);
  DrawList list;
  for (int frame = 1; frame <= 12; ++frame) {
    if (frame > 2) rider->SetLocalRotation(engine::FromEuler({0, 15.0f * static_cast<float>(frame / 2), 0}));
    app::render::CollectScene(Eng().ActiveScene(), 0.02f * static_cast<float>(frame), list, cache);
    if (frame >= 2) {
      EXPECT_EQ(list.posed.size(), 2u) << "frame " << frame << ": the horse and its rider";
    }
  }
  ASSERT_TRUE(list.kinds);
  EXPECT_EQ(list.kinds->kinds.size(), 2u);
}

}  // namespace

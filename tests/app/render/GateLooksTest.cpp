// When the gate breaks only its door bursts: in every level of the shipped battle, demolishing the
// three pieces the breaking demolishes hides the door's solids and no other, so the wall and its
// towers stand round the opening while the rubble flies.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "platform/Fracture.h"

namespace {

class GateLooks : public testing_support::EngineTest {};

TEST_F(GateLooks, OnlyTheDoorBurstsTheWallStands) {
  engine::EngineDef def;
  def.assetsFolder = testing_support::ShippedAssets();
  MakeEngine(def);
  Eng().LoadScene("Battle");
  int levels = 0;
  // The roots as they stand before any breaking: the fragments of a broken gate join the roots.
  std::vector<engine::GameObject*> roots;
  for (const auto& root : Eng().ActiveScene().Roots()) roots.push_back(root.get());
  for (engine::GameObject* root : roots) {
    engine::GameObject* gate = root->Find("Gate");
    if (!gate) continue;
    ++levels;
    SCOPED_TRACE(root->name);
    app::render::DrawList standing, broken;
    app::render::CollectObject(*gate, 0, standing);
    const engine::GameObject* door = gate->Find("Piece2");
    ASSERT_NE(door, nullptr);
    app::render::DrawList doorOnly;
    app::render::CollectObject(*door, 0, doorOnly);
    ASSERT_GT(doorOnly.SolidCount(), 0u) << "the door is drawn";
    for (const char* piece : {"Piece1", "Piece2", "Piece3"}) {
      auto* body = gate->Find(piece)->GetComponent<engine::FracturableBody>();
      ASSERT_NE(body, nullptr) << piece;
      body->Demolish();
    }
    app::render::CollectObject(*gate, 0, broken);
    EXPECT_EQ(broken.SolidCount(), standing.SolidCount() - doorOnly.SolidCount()) << "the door alone is gone";
    EXPECT_GT(broken.SolidCount(), 20u) << "the wall, its battlements and towers stand";
  }
  EXPECT_EQ(levels, 20);
}

}  // namespace

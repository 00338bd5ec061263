/*
 * Demolishes a wall in a loaded scene, collects the pieces from the scene's root objects, then
 * steps the engine to see them spread out and come to rest.
 */
#include "platform/Fracture.h"

#include "TestSupport.h"

namespace {
using namespace testing_support;

class FractureTest : public EngineTest {};

TEST_F(FractureTest, DemolishingOnceMakesPiecesThatFlyApartAndSettle) {
  LoadJson(R"({"objects": [{"name": "Wall", "position": [0, 0, 5], "scale": [4, 2, 1],
                            "components": [{"type": "FracturableBody", "pieces": 6}]}]})");
  auto& body = Comp<engine::FracturableBody>("Wall");
  body.Demolish();
  body.Demolish();  // once only
  std::vector<engine::FracturePiece*> pieces;
  // Pieces are roots of the scene, not children of the wall, so only the roots are searched.
  for (const auto& r : Eng().ActiveScene().Roots())
    if (auto* p = r->GetComponent<engine::FracturePiece>()) pieces.push_back(p);
  ASSERT_EQ(pieces.size(), 6u);
  EXPECT_TRUE(body.demolished);
  Eng().RunFor(0.3);
  float spread = 0;
  for (auto* p : pieces) spread = std::max(spread, glm::length(p->Owner().Position() - engine::Vec3(0, 0, 5)));
  EXPECT_GT(spread, 1.0f);
  Eng().RunFor(10);
  for (auto* p : pieces) {
    EXPECT_TRUE(p->settled);
    // A settled piece rests on the ground at y = 0, its centre half its size up.
    EXPECT_NEAR(p->Owner().Position().y, p->size * 0.5f, 1e-4);
  }
}

}  // namespace

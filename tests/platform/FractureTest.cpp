#include "platform/Fracture.h"

#include "TestSupport.h"
#include "platform/Random.h"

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

// The pieces fly the same on every build: each piece draws its offset (z, y, x), its lift and
// outward push, and its spin (z, y, x) in that order, whatever order a compiler works out a
// call's arguments in (the desktop's and the browser's differ, and so a lost battle's replay
// once parted at the gate's shatter).
TEST_F(FractureTest, EachPieceDrawsItsNumbersInOneOrderOnEveryCompiler) {
  LoadJson(R"({"objects": [{"name": "Wall", "position": [0, 0, 5], "scale": [4, 2, 1],
                            "components": [{"type": "FracturableBody", "pieces": 1, "force": 6}]}]})");
  Eng().GetRandom().Seed(42);
  Comp<engine::FracturableBody>("Wall").Demolish();
  engine::Random r(42);
  const float oz = r.Range(-0.5f, 0.5f), oy = r.Range(0.0f, 1.0f), ox = r.Range(-0.5f, 0.5f);
  const float up = r.Range(0.5f, 1.2f);
  r.Range(0.5f, 1.0f);
  const float sz = r.Range(-360.0f, 360.0f), sy = r.Range(-360.0f, 360.0f), sx = r.Range(-360.0f, 360.0f);
  const engine::FracturePiece* piece = nullptr;
  for (const auto& o : Eng().ActiveScene().Roots())
    if (auto* p = o->GetComponent<engine::FracturePiece>()) piece = p;
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->Owner().Position(), engine::Vec3(0, 0, 5) + engine::Vec3(ox * 4, oy * 2, oz * 1));
  EXPECT_EQ(piece->velocity.y, 6 * up);
  EXPECT_EQ(piece->spin, engine::Vec3(sx, sy, sz));
}

}  // namespace

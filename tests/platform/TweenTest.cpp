#include "platform/Tween.h"

#include <cstring>
#include <memory>
#include <random>

#include "TestSupport.h"
#include "platform/Trig.h"

namespace {
using namespace testing_support;
using engine::GameObject;
using engine::Vec3;

class TweenTest : public EngineTest {
 protected:
  void SetUp() override { LoadJson(R"({"objects": [{"name": "Stone", "position": [0, 1, 0]}]})"); }
  engine::Tweens& Tw() { return Eng().GetTweens(); }
};

TEST_F(TweenTest, JumpIsOneHopAboveTheStraightPathEasedOverTheWholeJump) {
  GameObject& stone = Obj("Stone");
  bool landed = false;
  Tw().LocalJump(stone, {0, 0, 10}, 3, 2, engine::Ease::OutQuad, [&] { landed = true; });
  float highest = 0;
  double peakAt = 0;
  while (!landed && Eng().Time() < 3) {
    Eng().Step();
    const Vec3 p = stone.LocalPosition();
    const float e = p.z / 10;  // progress along the straight path
    EXPECT_NEAR(p.y, (1 - e) + 3 * 4 * e * (1 - e), 1e-4);
    if (p.y - (1 - e) > highest) {
      highest = p.y - (1 - e);
      peakAt = Eng().Time();
    }
  }
  EXPECT_TRUE(landed);
  EXPECT_NEAR(Eng().Time(), 2, 0.021);
  EXPECT_EQ(stone.LocalPosition(), Vec3(0, 0, 10));
  EXPECT_NEAR(highest, 3, 0.01);
  // Out-quadratic over the whole jump: the top (half the way) comes after 29% of the time.
  EXPECT_NEAR(peakAt, 2 * (1 - std::sqrt(0.5)), 0.03);
}

TEST_F(TweenTest, LookAtPitchesAndTweensDieWithTheirTarget) {
  GameObject& stone = Obj("Stone");
  Tw().LookAt(stone, {0, 11, 10}, 0.001f);
  Eng().Step();
  const Vec3 f = stone.Forward();
  EXPECT_NEAR(f.y, std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4);

  bool completed = false;
  Tw().LocalJump(stone, {5, 0, 0}, 1, 1, engine::Ease::OutQuad, [&] { completed = true; });
  Eng().Step();
  engine::Destroy(&stone);
  Eng().RunFor(2);
  EXPECT_FALSE(completed);
  EXPECT_EQ(Tw().ActiveCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
  GameObject& stone = Obj("Stone");
  std::vector<uint64_t> spawned;
  int finished = 0;
  engine::TweenDef def{&stone, nullptr, {}, {}};
  engine::TweenStep step;
  step.duration = 0.1f;
  step.apply = [&](float, float) {
    // Enough new tweens, each with a completion to keep, to move the lists while they are walked.
    for (int i = 0; i < 64; ++i) spawned.push_back(Tw().MoveY(stone, 2, 1, [&] { ++finished; }));
    Tw().Kill(spawned.front());
  };
  def.steps.push_back(step);
  Tw().Play(std::move(def));
  Eng().Step();
  EXPECT_FALSE(Tw().IsActive(spawned.front()));
  EXPECT_TRUE(Tw().IsActive(spawned.back()));
  Eng().RunFor(2);
  EXPECT_NEAR(stone.Position().y, 2, 1e-4);
  EXPECT_EQ(finished, static_cast<int>(spawned.size()) - 1);  // every one but the killed one, once
}

TEST_F(TweenTest, ATweenStartedAfterAnotherEndsCarriesNothingOfIt) {
  // The lists and the completion of an ended tween are kept for the next one: the next one must
  // play only its own steps and call only its own completion.
  GameObject& stone = Obj("Stone");
  int first = 0;
  const std::pair<float, float> longPulse[] = {{0.5f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.1f}};
  const std::pair<float, float> shortPulse[] = {{0.25f, 0.1f}};
  const float before = stone.LocalScale().x;
  const uint64_t killed = Tw().ScaleSteps(stone, longPulse, [&] { ++first; });
  Tw().Kill(killed);
  Tw().ScaleSteps(stone, shortPulse);
  Eng().RunFor(1);
  Tw().LocalJump(stone, stone.LocalPosition(), 1, 0.1f, engine::Ease::Linear);
  Eng().RunFor(1);
  EXPECT_EQ(first, 0);
  EXPECT_NEAR(stone.LocalScale().x, before + 0.25f, 1e-5);
  EXPECT_EQ(Tw().ActiveCount(), 0u);
}

}  // namespace

namespace {
TEST_F(TweenTest, OverlappingPulsesOnOneObjectLeaveItWhereItStarted) {
  LoadJson(R"({"objects": [{"name": "Button", "scale": [1.5, 2, 1]}]})");
  engine::GameObject& b = Obj("Button");
  auto& tweens = Eng().GetTweens();
  int done = 0;
  const std::pair<float, float> pulse[] = {{0.09f, 0.15f}, {-0.09f, 0.15f}};
  tweens.ScaleSteps(b, pulse, [&] { ++done; });
  Eng().RunFrames(4);  // the second press comes mid-pulse
  tweens.ScaleSteps(b, pulse, [&] { ++done; });
  Eng().RunFrames(3);
  EXPECT_GT(b.LocalScale().x, 1.5f + 0.09f);  // both pulses push at once
  Eng().RunFor(0.5);
  EXPECT_EQ(done, 2);
  EXPECT_NEAR(b.LocalScale().x, 1.5f, 1e-5);
  EXPECT_NEAR(b.LocalScale().y, 2.0f, 1e-5);
  EXPECT_NEAR(b.LocalScale().z, 1.0f, 1e-5);
}
}  // namespace

namespace {
// A turn played as a plain step tween, which is never skipped: what a LookAt turn of `target`
// towards `point` must come to, to the bit.
auto PlainTurn(engine::Tweens& tw, GameObject& target, Vec3 point, float duration) {
  auto from = std::make_shared<engine::Quat>();
  engine::Ref<GameObject> t(&target);
  engine::TweenStep s;
  s.duration = duration;
  s.begin = [t, from] { *from = t->Rotation(); };
  s.apply = [t, from, point](float e, float) {
    t->SetRotation(engine::Slerp(*from, engine::LookRotation(point - t->Position()), e));
  };
  return tw.Play(engine::TweenDef{t, nullptr, {std::move(s)}, {}});
}

// Turns that overwrite each other on one object skip the writes nobody reads. Whatever the mix
// (turns of parents and children, turns beginning in the same frame, other tweens between that
// kill turns or move objects to other parents), every rotation must be the same, to the bit, as
// when every turn writes: the same turns played as plain step tweens, which are never skipped.
TEST_F(TweenTest, SkippedTurnWritesLeaveEveryRotationAsIfAllRan) {
  const char* scene = R"({"objects": [
    {"name": "A", "position": [0, 0, 0], "children": [
      {"name": "B", "position": [1, 0, 0], "children": [{"name": "C", "position": [0, 1, 1]}]}]},
    {"name": "D", "position": [3, 0, 2], "children": [{"name": "E", "position": [0, 0, 1]}]},
    {"name": "F", "position": [-2, 1, 0]}]})";
  const char* names[] = {"A", "A/B", "A/B/C", "D", "D/E", "F"};
  auto run = [&](bool plain) {
    LoadJson(scene);
    std::vector<GameObject*> objs;
    for (const char* n : names) objs.push_back(&Obj(n));
    std::mt19937 rng(5);
    std::uniform_int_distribution<size_t> pick(0, objs.size() - 1);
    std::uniform_int_distribution<int> count(0, 6), roll(0, 9);
    std::uniform_real_distribution<float> coord(-4, 4);
    const float durations[] = {0, 0.02f, 0.05f, 0.2f};
    std::vector<uint64_t> ids;
    std::vector<engine::Quat> seen;
    for (int frame = 0; frame < 150; ++frame) {
      for (int k = count(rng); k > 0; --k) {
        GameObject& g = *objs[pick(rng)];
        const Vec3 point{coord(rng), coord(rng), coord(rng)};
        const float d = durations[static_cast<size_t>(roll(rng)) % 4];
        ids.push_back(plain ? PlainTurn(Tw(), g, point, d) : Tw().LookAt(g, point, d));
      }
      if (roll(rng) < 3) {
        // A tween among the turns that, every frame it runs, kills the newest turn (often the
        // last writer of its object, further on in the same pass) or moves an object elsewhere.
        GameObject& g = *objs[pick(rng)];
        GameObject* parent = roll(rng) < 5 ? objs[pick(rng)] : nullptr;
        const bool kill = roll(rng) < 5;
        engine::TweenStep s;
        s.duration = durations[static_cast<size_t>(roll(rng)) % 4] + 0.01f;
        s.apply = [&, parent, kill, gr = engine::Ref<GameObject>(&g)](float, float) {
          if (kill && !ids.empty()) Tw().Kill(ids.back());
          else if (!kill && gr) gr->SetParent(parent);
        };
        Tw().Play(engine::TweenDef{&g, nullptr, {std::move(s)}, {}});
      }
      Eng().Step();
      for (GameObject* g : objs) seen.push_back(g->LocalRotation());
    }
    return seen;
  };
  const std::vector<engine::Quat> plain = run(true), turns = run(false);
  ASSERT_EQ(plain.size(), turns.size());
  for (size_t i = 0; i < plain.size(); ++i)
    ASSERT_EQ(std::memcmp(&plain[i], &turns[i], sizeof(engine::Quat)), 0) << "frame " << i / 6 << ", object " << names[i % 6];
}
}  // namespace

namespace {
// Turns in orders the random mix above may miss, each played as turns and as plain step tweens:
// every rotation the same to the bit. A turn's parent is kept from plan to plan, and a run of
// turns of one parent's children clears that parent's line up once; a turn of an object on that
// line between them (the root itself here) must still count.
TEST_F(TweenTest, TurnsOfAParentBetweenTurnsOfItsChildLeaveTheSameRotations) {
  struct Turn {
    int frame;
    const char* object;
    Vec3 point;
  };
  struct Case {
    const char* what;
    std::vector<Turn> turns;
  };
  const Case cases[] = {
      {"the root's turn between two of its child's, the child's last one new",
       {{0, "A", {3, 1, 2}}, {0, "A/B", {-2, 0, 4}}, {0, "A", {1, 2, -3}}, {1, "A/B", {0, 3, 3}}}},
      {"two children of one parent, then the parent, then the first child again",
       {{0, "A/B", {1, 1, 1}}, {0, "A/G", {2, 0, -1}}, {0, "A", {-1, 2, 2}}, {1, "A/B", {4, 0, 1}}, {1, "A/G", {0, 1, 5}}}},
      {"a grandchild, its grandparent, its parent",
       {{0, "A/B/C", {2, 2, 2}}, {0, "A", {0, 0, 5}}, {0, "A/B", {5, 0, 0}}, {1, "A/B/C", {-3, 1, 0}}, {2, "A", {1, 1, -4}}}},
  };
  const char* names[] = {"A", "A/B", "A/B/C", "A/G"};
  for (const Case& c : cases) {
    auto run = [&](bool plain) {
      LoadJson(R"({"objects": [{"name": "A", "position": [0, 0, 0], "children": [
        {"name": "B", "position": [1, 0, 0], "children": [{"name": "C", "position": [0, 1, 1]}]},
        {"name": "G", "position": [-1, 0, 1]}]}]})");
      std::vector<engine::Quat> seen;
      for (int frame = 0; frame < 30; ++frame) {
        for (const Turn& t : c.turns)
          if (t.frame == frame) {
            if (plain) PlainTurn(Tw(), Obj(t.object), t.point, 0.2f);
            else Tw().LookAt(Obj(t.object), t.point, 0.2f);
          }
        Eng().Step();
        for (const char* n : names) seen.push_back(Obj(n).Rotation());
      }
      return seen;
    };
    const std::vector<engine::Quat> plain = run(true), turns = run(false);
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_EQ(std::memcmp(&plain[i], &turns[i], sizeof(engine::Quat)), 0) << c.what << ": frame " << i / 4 << ", " << names[i % 4];
  }
}
}  // namespace

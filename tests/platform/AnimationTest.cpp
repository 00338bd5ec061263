#include "platform/Animation.h"

#include <cmath>

#include "TestSupport.h"

namespace {
using namespace testing_support;

// Counts the clip events that reach its object.
class EventSink : public engine::Component {
 public:
  int32_t bumps = 0, shots = 0;
  static void Describe(engine::TypeBuilder<EventSink>& t) { t.Op("Bump", &EventSink::Bump).Op("Shot", &EventSink::Shot); }
  void Bump() { ++bumps; }
  void Shot() { ++shots; }
};

class AnimationTest : public EngineTest {
 protected:
  AnimationTest() { BATTLE_REGISTER_TYPE(EventSink); }
  void SetUp() override {
    LoadJson(R"({"objects": [{"name": "U", "components": [
      {"type": "Animator", "controller": "TestUnit", "layerWeights": [1, 0]}, {"type": "EventSink"}]}]})");
  }
  engine::Animator& Anim() { return Comp<engine::Animator>("U"); }
  EventSink& Sink() { return Comp<EventSink>("U"); }
};

TEST_F(AnimationTest, ParametersDriveStatesAndClipEventsFireOnTime) {
  Eng().Step();
  EXPECT_EQ(Anim().currentStates, (std::vector<std::string>{"Idle", "Shoot"}));
  Anim().SetBool("run", true);
  Eng().Step();
  EXPECT_EQ(Anim().currentStates[0], "Run");
  Anim().SetBool("attack", true);
  Eng().RunFor(0.38);
  EXPECT_EQ(Anim().currentStates[0], "Attack");
  EXPECT_EQ(Sink().bumps, 0);
  Eng().RunFor(0.04);  // passes 0.4 s into the clip
  EXPECT_EQ(Sink().bumps, 1);
  Eng().RunFor(1.0);  // a looping clip fires again each loop
  EXPECT_EQ(Sink().bumps, 2);
  EXPECT_EQ(Sink().shots, 0);  // layer 1 weighs nothing: its events stay silent
  Anim().SetLayerWeight(1, 1);
  Eng().RunFor(0.5);
  EXPECT_EQ(Sink().shots, 1);
  Anim().SetBool("win", true);
  Eng().Step();
  EXPECT_EQ(Anim().currentStates[0], "Win");
}

TEST_F(AnimationTest, DisablingAndEnablingRestartsTheStateMachine) {
  Anim().SetBool("attack", true);
  Eng().RunFor(0.3);
  EXPECT_EQ(Anim().currentStates[0], "Attack");
  Anim().SetBool("attack", false);
  Anim().SetEnabled(false);
  Eng().Step();
  Anim().SetEnabled(true);
  Eng().Step();
  EXPECT_EQ(Anim().currentStates[0], "Idle");
  EXPECT_NEAR(Anim().stateTimes[0], 0.02f, 1e-6);
  const int before = Anim().restarts;
  Anim().SetController({"TestUnit"});
  EXPECT_EQ(Anim().restarts, before + 1);
}

TEST_F(AnimationTest, BadControllerIsReportedOnceAndPlaysNothing) {
  Anim().SetController({"Broken"});
  Eng().RunFrames(3);
  int errors = 0;
  for (const auto& l : log_.Lines())
    if (l.kind == engine::LogKind::Error) {
      ++errors;
      EXPECT_NE(l.text.find("Broken.json"), std::string::npos);
      EXPECT_NE(l.text.find("layers[0].states[0].events[0].time"), std::string::npos) << l.text;
    }
  EXPECT_EQ(errors, 1);
  Anim().SetController({"Missing"});
  Eng().Step();
  EXPECT_NE(log_.Lines().back().text.find("cannot read"), std::string::npos);
}

// Controller files whose clips would spin the animation step: refused, naming the place.
TEST_F(AnimationTest, ClipsTooShortAndTooManyEventsAreRefused) {
  std::string manyEvents = R"({"layers": [{"states": [{"name": "A", "length": 1, "events": [)";
  for (int i = 0; i < 65; ++i) manyEvents += std::string(i ? "," : "") + R"({"time": 0.5, "op": "Bump"})";
  manyEvents += "]}]}]}";
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"layers": [{"states": [{"name": "A", "length": 1e-10}]}]})", "layers[0].states[0].length: expected a clip length in seconds from 0.001"},
      {R"({"layers": [{"states": [{"name": "A", "length": 0.0009}]}]})", "from 0.001 to 3600"},
      {manyEvents, "layers[0].states[0].events: at most 64 events per state"},
  };
  for (const Case& c : cases) {
    try {
      engine::ParseAnimController(c.text, "x.json", "X");
      ADD_FAILURE() << "accepted " << c.text.substr(0, 80);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(engine::ParseAnimController(R"({"layers": [{"states": [{"name": "A", "length": 0.001}]}]})", "x.json", "X"));
}

// What a scenario or a scene may write into the animator by name must leave it playing: lists
// that no longer fit the controller restart it, a time off the clip starts the clip over, and a
// huge frame passes in bounded work.
TEST_F(AnimationTest, FieldsSetByNameLeaveTheAnimatorUsable) {
  struct Case {
    const char* what;
    void (*spoil)(engine::Animator& a);
  };
  const Case cases[] = {
      {"no times", [](engine::Animator& a) { a.stateTimes.clear(); }},
      {"no states", [](engine::Animator& a) { a.currentStates.clear(); }},
      {"an unknown state", [](engine::Animator& a) { a.currentStates[0] = "Nope"; }},
      {"a time beyond the clip", [](engine::Animator& a) { a.stateTimes[0] = 1e30f; }},
      {"a time that is not a number", [](engine::Animator& a) { a.stateTimes[0] = std::nanf(""); }},
      {"a negative time", [](engine::Animator& a) { a.stateTimes[0] = -5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Eng().Step();
    c.spoil(Anim());
    Eng().Step();
    Eng().Step(1e6);  // a frame far longer than any clip
    ASSERT_EQ(Anim().stateTimes.size(), 2u);
    ASSERT_EQ(Anim().currentStates.size(), 2u);
    for (float t : Anim().stateTimes) EXPECT_TRUE(t >= 0 && t <= 10) << t;
    Anim().SetBool("attack", true);
    Eng().Step();
    EXPECT_EQ(Anim().currentStates[0], "Attack");
  }
}

// The animation pass remembers, per animator, the controller it found and the state each layer is
// in; what is written by name must still win over what it remembers.
TEST_F(AnimationTest, StatesAndControllersWrittenByNameWinOverWhatThePassRemembers) {
  Anim().SetBool("run", true);
  Eng().Step();
  ASSERT_EQ(Anim().currentStates[0], "Run");
  // Written by name into another state, just before its clip event: the event fires there.
  Anim().SetBool("run", false);
  Anim().currentStates[0] = "Attack";
  Anim().stateTimes[0] = 0.39f;
  Eng().Step();
  EXPECT_EQ(Anim().currentStates[0], "Attack");
  EXPECT_EQ(Sink().bumps, 1);
  // The controller's name written straight into the field (no restart asked for) is looked up.
  Anim().controller.name = "Missing";
  Eng().Step();
  EXPECT_NE(log_.Lines().back().text.find("Missing.json"), std::string::npos);
  Anim().controller.name = "TestUnit";
  Anim().SetBool("attack", false);
  Anim().SetBool("win", true);
  Eng().Step();
  EXPECT_EQ(Anim().currentStates[0], "Win");
}

// The conditions find their parameters' places once and read by place: a name added before
// theirs, or a list put in whole, moves them, and they must read their own parameter still.
TEST_F(AnimationTest, ConditionsReadTheirOwnParametersAfterTheNamesChange) {
  Anim().SetBool("run", true);
  Eng().Step();
  ASSERT_EQ(Anim().currentStates[0], "Run");
  Anim().SetBool("attack", false);  // sorts before "run", which moves one place on
  Eng().Step();
  EXPECT_EQ(Anim().currentStates[0], "Run");
  // In place of the last list's "attack" this one has a true "aaa"; "run" is false now.
  engine::BoolParameters other;
  other.Set("aaa", true);
  other.Set("run", false);
  Anim().parameters = other;
  Eng().Step();
  EXPECT_EQ(Anim().currentStates[0], "Idle");
}

}  // namespace

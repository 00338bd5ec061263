#include "battle/UnitBools.h"

#include <random>
#include <string>

#include "TestSupport.h"

namespace {
using namespace testing_support;
using game::UnitBool;
using game::UnitBools;

class UnitBoolsTest : public EngineTest {
 protected:
  void SetUp() override {
    LoadJson(R"({"objects": [
      {"name": "A", "components": [{"type": "Animator", "parameters": {"attack": false, "run": true}}]},
      {"name": "B", "components": [{"type": "Animator", "parameters": {"attack": false, "run": true}}]},
      {"name": "ByNameA", "components": [{"type": "Animator", "parameters": {"attack": false, "run": true}}]},
      {"name": "ByNameB", "components": [{"type": "Animator", "parameters": {"attack": false, "run": true}}]},
      {"name": "None"}]})");
  }
  engine::Animator& Anim(const char* path) { return Comp<engine::Animator>(path); }
};

// Set by place, the parameters are what setting by name makes of them, through every change of the
// names under the places found: a name added before them, the list emptied or replaced by another's,
// and one record used for two animators in turn (A and B share their layout only until one changes).
TEST_F(UnitBoolsTest, SettingByPlaceIsSettingByNameThroughEveryChangeOfTheNames) {
  UnitBools bools;
  engine::Animator* byPlace[] = {&Anim("A"), &Anim("B")};
  engine::Animator* byName[] = {&Anim("ByNameA"), &Anim("ByNameB")};
  std::mt19937 random(29);
  for (int step = 0; step < 3000; ++step) {
    const size_t at = static_cast<size_t>(step / 7) % 2;
    engine::Animator& a = *byPlace[at];
    engine::Animator& reference = *byName[at];
    const int op = static_cast<int>(random() % 20);
    if (op == 0) {  // a name before the others shifts every place
      const std::string extra = "a" + std::to_string(random() % 5);
      a.SetBool(extra, true);
      reference.SetBool(extra, true);
    } else if (op == 1) {
      a.parameters.clear();
      reference.parameters.clear();
    } else if (op == 2) {
      a.parameters = byPlace[1 - at]->parameters;
      reference.parameters = a.parameters;
    } else {
      const auto which = static_cast<UnitBool>(random() % UnitBools::kNames.size());
      const bool value = random() % 2 != 0;
      bools.Set(&a, which, value);
      reference.SetBool(UnitBools::kNames[static_cast<size_t>(which)], value);
    }
    ASSERT_EQ(a.parameters, reference.parameters) << "step " << step << ", op " << op;
  }
  bools.Set(nullptr, UnitBool::Run, true);  // no animator: nothing to set
}

TEST_F(UnitBoolsTest, TheAnimatorIsTheObjectsFirstAndFollowsTheObjectAsked) {
  UnitBools bools;
  EXPECT_EQ(bools.AnimatorOf(&Obj("A")), &Anim("A"));
  EXPECT_EQ(bools.AnimatorOf(&Obj("B")), &Anim("B"));
  EXPECT_EQ(bools.AnimatorOf(&Obj("None")), nullptr);
  EXPECT_EQ(bools.AnimatorOf(nullptr), nullptr);
  // One added later is found: a record that found none looks again.
  engine::GameObject& none = Obj("None");
  none.AddComponent<engine::Animator>();
  EXPECT_EQ(bools.AnimatorOf(&none), none.GetComponent<engine::Animator>());
}

}  // namespace

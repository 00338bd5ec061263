// The kinds' table held against the manager's fields as scene files and dumps name them: a row
// that reaches the wrong flag, button, bar or template selects, highlights, pays or places the
// wrong thing here. Each row is driven the way a player drives it, through its control.
#include "battle/TroopKinds.h"

#include <array>
#include <string>

#include "deploy/DeployFixture.h"
#include "feel/SoundFeel.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace game::testing {
namespace {

const std::string kPanel = "Canvas/ActionButtonsPanel/";

struct Expected {
  PlacedKind kind;
  const char* flag;                      // the one selection flag its control sets
  const char* button;                    // the manager's button it highlights
  const char* bar;                       // the manager's button whose bar pays and whose level picks
  std::array<const char*, 7> templates;  // the manager's template field placed at levels 1..7
  const char* sound;
};

// Walls take their templates from HurdlesManager, one per level; the row names none here.
const Expected kExpected[] = {
    {PlacedKind::Melee, "MelleAttackCharBool", "MeeleButton", "MeeleButton",
     {"MelleAttackChar", "MelleAttackChar", "MelleAttackChar_L2", "MelleAttackChar_L2", "MelleAttackChar_L3",
      "MelleAttackChar_L3", nullptr},
     "place_melee"},
    {PlacedKind::Ranged, "PanelForceCharBool", "ArrowsButton", "ArrowsButton",
     {"PanelForceChar", "PanelForceChar_L2", "PanelForceChar_L3", "PanelForceChar_L3", "PanelForceChar_L3",
      "PanelForceChar_L3", nullptr},
     "place_ranged"},
    {PlacedKind::Equipped, "EquippedForceCharBool", "ArrowsButton", "ArrowsButton",
     {"EquippedForceChar", "EquippedForceChar", "EquippedForceChar_L2", "EquippedForceChar_L2", "EquippedForceChar_L3",
      "EquippedForceChar_L3", nullptr},
     "place_equipped"},
    {PlacedKind::Hurdle, "HurdlesBool", "ObstacleButton", "ObstacleButton", {}, "place_hurdle"},
};

const Expected* ExpectedFor(PlacedKind kind) {
  for (const Expected& e : kExpected)
    if (e.kind == kind) return &e;
  return nullptr;
}

class TroopKinds : public DeployScene {
 protected:
  void SetUp() override {
    DeployScene::SetUp();
    Start();
    E().Step();
    for (const char* b : {"MeeleButton", "ArrowsButton", "ObstacleButton"}) Bar(b).speed = 0;  // no refill
  }
  /// A field of the manager by the name scene files give it.
  engine::Json Named(const char* field) {
    const engine::FieldInfo* f = engine::TypeOf<GameManager>().FindField(field);
    if (!f) throw std::runtime_error(std::string("no field ") + field);
    return f->get(Manager());
  }
  static std::string ButtonName(const engine::Json& ref) {
    const std::string path = ref.get<std::string>();
    return path.substr(path.rfind('/') + 1);
  }
};

TEST_F(TroopKinds, EveryRowHasItsExpectationAndStandsAtItsKind) {
  for (size_t i = 0; i < kTroopKinds.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(kTroopKinds[i].kind), i);
    EXPECT_NE(ExpectedFor(kTroopKinds[i].kind), nullptr) << "row " << i << " needs its case in this file";
  }
}

TEST_F(TroopKinds, ItsControlSetsExactlyItsFlagAndHighlightsItsButton) {
  for (const TroopKind& row : kTroopKinds) {
    const Expected* want = ExpectedFor(row.kind);
    ASSERT_NE(want, nullptr);
    SCOPED_TRACE(row.control);
    Tap(kPanel + row.control);
    for (const Expected& other : kExpected)
      EXPECT_EQ(Named(other.flag).get<bool>(), other.flag == std::string(want->flag)) << other.flag;
    EXPECT_TRUE(Manager().*row.selected);
    // Highlighted: its selected look shows and the pulse locks it.
    const std::string highlighted = ButtonName(Named(want->button));
    engine::GameObject& button = Obj(kPanel + highlighted);
    EXPECT_TRUE(engine::ComponentOf<engine::Image>(button.Child(1))->IsEnabled()) << highlighted;
    EXPECT_FALSE(button.GetComponent<engine::Button>()->IsEnabled()) << highlighted;
    EXPECT_EQ(ButtonName(Named(want->bar)), (Manager().*row.bar)->Owner().name);
    E().RunFor(0.4);  // the pulse ends before the next row
  }
}

TEST_F(TroopKinds, APlacementPaysFromItsBarClonesItsTemplateForEachLevelAndSoundsItsSound) {
  SoundFeel sound(E());
  sound.RecordStarts(true);
  float z = 0.5f;
  for (const TroopKind& row : kTroopKinds) {
    const Expected* want = ExpectedFor(row.kind);
    ASSERT_NE(want, nullptr);
    Tap(kPanel + row.control);
    RestoreButtonHealth& bar = Bar(ButtonName(Named(want->bar)));
    float x = -7.5f;  // a row of fresh spots per kind, on open ground
    z += 2.5f;
    for (int32_t level = 1; level <= 7; ++level) {
      SCOPED_TRACE(std::string(row.control) + " level " + std::to_string(level));
      for (const char* b : {"MeeleButton", "ArrowsButton", "ObstacleButton"}) Bar(b).value = 0;  // only its bar pays
      bar.CurrentLevel = level;
      bar.value = bar.Capacity;
      const size_t before = Placement().SpawnedGo.size();
      const size_t sounds = sound.StartedSounds().size();
      Down(ScreenOf({x, 0, z}));
      Up();
      E().RunFor(0.1);  // the mixer's rate limit never holds the next placement's sound back
      x += 2.5f;
      EXPECT_EQ(bar.value, 0.0f) << "paid, whether or not the level has a template";
      const bool wall = row.placing == Placing::Wall;
      const bool places = level <= 6;
      ASSERT_EQ(Placement().SpawnedGo.size(), before + (places ? 1 : 0));
      if (!places) continue;
      engine::GameObject* placed = Placement().SpawnedGo.back().Get();
      ASSERT_NE(placed, nullptr);
      const std::string expected = wall ? "Hurdle_L" + std::to_string(level)
                                        : Named(want->templates[static_cast<size_t>(level - 1)]).get<std::string>().substr(9);
      EXPECT_EQ(placed->name, expected + "(Clone)");
      EXPECT_EQ(Manager().targetsForEnemy.Contains(placed), !wall);
      ASSERT_GT(sound.StartedSounds().size(), sounds);
      EXPECT_EQ(sound.StartedSounds()[sounds].name, want->sound);
    }
    E().RunFor(0.4);
  }
}

}  // namespace
}  // namespace game::testing

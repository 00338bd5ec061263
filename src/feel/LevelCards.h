#pragma once
// The card the home screen opens on when the coming level brings a new kind of enemy: the unit
// drawn from its own model, its name and one line on what beats it. A level keeps its card until
// it is first won (its stars, "Progress.Stars." and the level's name, hold 1 or more) and the
// hints setting turns every card off. A level that brings two kinds shows their cards in turn.
//
// The cards are content, worked out from the armies (tools/make_battle.py); this only reads the
// level rotation's choice and the stored progress, and writes the card's own objects.
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/TypeInfo.h"
#include "platform/UI.h"

namespace engine {
class Preferences;
}

namespace game {

class UnitPicture;

/// One card: the level whose attempts open on it and the enemy kind it presents.
struct LevelCard {
  engine::Ref<engine::GameObject> level;  ///< a level's root (as the level rotation lists it)
  engine::Ref<engine::GameObject> unit;   ///< the kind's template, drawn on the card
  std::string name;                       ///< "Stone throwers"
  std::string tip;                        ///< what beats it, in two short lines
  std::string tip2;

  static constexpr auto Fields() {
    return std::make_tuple(engine::Member("level", &LevelCard::level), engine::Member("unit", &LevelCard::unit),
                           engine::Member("name", &LevelCard::name), engine::Member("tip", &LevelCard::tip),
                           engine::Member("tip2", &LevelCard::tip2));
  }
};

class LevelCards : public engine::Component {
 public:
  static constexpr const char* kStarsPrefix = "Progress.Stars.";

  engine::Ref<engine::GameObject> card;  ///< shown while the home screen has a card to show; its parent is that screen
  engine::Ref<UnitPicture> picture;
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Text> tipText;
  engine::Ref<engine::Text> tip2Text;
  std::vector<LevelCard> cards;
  float cycle = 4;  ///< seconds each card of a level with several stays up [> 0]

  static void Describe(engine::TypeBuilder<LevelCards>& t);
  void Start() override;
  void Update() override;

  /// The preferences key of a level's stars: "Progress.Stars." and the level's name.
  static std::string StarsKey(const engine::GameObject& level);
  /// The cards (indices into `cards`) that `level` opens on: none once it is won, and none
  /// without a unit to draw.
  static std::vector<size_t> CardsFor(const std::vector<LevelCard>& cards, const engine::GameObject* level,
                                      const engine::Preferences& prefs);
  /// The card among `count` up at `seconds` after the home screen came: each for `cycle` seconds in turn.
  static size_t CardAt(size_t count, double seconds, float cycle);

 private:
  void Show(size_t index);
  std::vector<size_t> open_;  // the coming level's cards, found on the first frame
  size_t shown_ = static_cast<size_t>(-1);
  double start_ = 0;
};

}  // namespace game

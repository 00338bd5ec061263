#pragma once
// The kinds the action buttons choose between, one row each: the selection flag and the button
// of the manager that a selection sets and highlights, the button whose energy bar pays for a
// placement and whose unit level picks the template, the templates by level, the sound of a
// placement and what the automatic player does with the kind. The selection handlers, touch
// placement, the placement sound and the automatic player all read their kinds from here.
//
// The manager keeps its own named fields (scene files, clones and the state dump know them by
// name); a row reaches them through pointers to members, so they are read and written through it.
// The rows stand in the order of PlacedKind, which is the order placement runs its sections in.
#include <array>
#include <cstddef>
#include <cstdint>

#include "battle/GameManager.h"
#include "flow/FeelEvents.h"

namespace game {

/// How a placement of the kind makes its object.
enum class Placing : int32_t {
  Troop,  ///< clones the kind's template for the bar's level and lists it for the enemies
  Wall,   ///< clones the hurdle of the level from HurdlesManager and lines it up in the press's chain
};

/// What the automatic player does with a kind; it plays the first row of each role.
enum class BotRole : int32_t {
  None,       ///< never chosen
  Front,      ///< placed where it meets the army
  Back,       ///< placed near the gate, where it reaches the leaders
  BackSpare,  ///< takes every third of the back line's turns, from the same bar
  Wall,       ///< laid across the army's path when it comes close and the bar is full
};

using TemplateField = engine::Ref<engine::GameObject> GameManager::*;
using ButtonField = engine::Ref<engine::Button> GameManager::*;

struct TroopKind {
  PlacedKind kind;                         ///< its name in the placement event; also its row's index
  const char* control = nullptr;           ///< name of the scene object the player presses to choose it
  bool GameManager::*selected = nullptr;   ///< its selection flag
  ButtonField button = nullptr;            ///< highlighted and pulsed by its selection
  ButtonField bar = nullptr;               ///< carries the energy bar that pays for it and the unit level
  Placing placing = Placing::Troop;
  std::array<TemplateField, 3> templates{};  ///< template levels 1 to 3 (walls: none, see HurdlesManager)
  std::array<uint8_t, 6> templateOfLevel{};  ///< unit level 1 to 6 -> index into templates
  const char* sound = nullptr;               ///< the bank's sound for a placement
  BotRole botRole = BotRole::None;
};

// Melee and equipped troops change template every second unit level; the ranged kind has one
// per level up to 3 and keeps its strongest from there on.
inline constexpr std::array<uint8_t, 6> kEverySecondLevel{0, 0, 1, 1, 2, 2};
inline constexpr std::array<uint8_t, 6> kOnePerLevelToThree{0, 1, 2, 2, 2, 2};

inline constexpr auto kTroopKinds = std::to_array<TroopKind>({
    {.kind = PlacedKind::Melee,
     .control = "MeeleButton",
     .selected = &GameManager::MelleAttackCharBool,
     .button = &GameManager::MeeleButton,
     .bar = &GameManager::MeeleButton,
     .placing = Placing::Troop,
     .templates = {&GameManager::MelleAttackChar, &GameManager::MelleAttackChar_L2, &GameManager::MelleAttackChar_L3},
     .templateOfLevel = kEverySecondLevel,
     .sound = "place_melee",
     .botRole = BotRole::Front},
    {.kind = PlacedKind::Ranged,
     .control = "ArrowsButton",
     .selected = &GameManager::PanelForceCharBool,
     .button = &GameManager::ArrowsButton,
     .bar = &GameManager::ArrowsButton,
     .placing = Placing::Troop,
     .templates = {&GameManager::PanelForceChar, &GameManager::PanelForceChar_L2, &GameManager::PanelForceChar_L3},
     .templateOfLevel = kOnePerLevelToThree,
     .sound = "place_ranged",
     .botRole = BotRole::Back},
    // No button of its own: its control highlights the ranged button and spends from its bar.
    {.kind = PlacedKind::Equipped,
     .control = "EquippedButton",
     .selected = &GameManager::EquippedForceCharBool,
     .button = &GameManager::ArrowsButton,
     .bar = &GameManager::ArrowsButton,
     .placing = Placing::Troop,
     .templates = {&GameManager::EquippedForceChar, &GameManager::EquippedForceChar_L2,
                   &GameManager::EquippedForceChar_L3},
     .templateOfLevel = kEverySecondLevel,
     .sound = "place_equipped",
     .botRole = BotRole::BackSpare},
    {.kind = PlacedKind::Hurdle,
     .control = "ObstacleButton",
     .selected = &GameManager::HurdlesBool,
     .button = &GameManager::ObstacleButton,
     .bar = &GameManager::ObstacleButton,
     .placing = Placing::Wall,
     .sound = "place_hurdle",
     .botRole = BotRole::Wall},
});

namespace detail {
constexpr bool RowsAreWhole() {
  for (size_t i = 0; i < kTroopKinds.size(); ++i) {
    const TroopKind& k = kTroopKinds[i];
    if (static_cast<size_t>(k.kind) != i || !k.control || !k.selected || !k.button || !k.bar || !k.sound) return false;
    if (k.placing != Placing::Troop) continue;
    for (uint8_t t : k.templateOfLevel)
      if (t >= k.templates.size() || !k.templates[t]) return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::RowsAreWhole(), "every row stands at its PlacedKind's index, names all its fields, and a troop "
                                      "row's levels pick templates it has");

/// The row of a kind; nullptr for a value that names no row.
inline const TroopKind* TroopKindOf(PlacedKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < kTroopKinds.size() ? &kTroopKinds[i] : nullptr;
}

/// The template a troop kind places at a unit level; nullptr outside 1 to 6, for walls (their
/// templates are HurdlesManager's) and where the manager has none.
inline engine::GameObject* TemplateAt(const GameManager& manager, const TroopKind& kind, int32_t level) {
  if (kind.placing != Placing::Troop || level < 1 || level > static_cast<int32_t>(kind.templateOfLevel.size()))
    return nullptr;
  const size_t t = kind.templateOfLevel[static_cast<size_t>(level - 1)];
  return t < kind.templates.size() && kind.templates[t] ? (manager.*kind.templates[t]).Get() : nullptr;
}

/// Whether any kind is selected (nothing is before the first selection of a scene).
inline bool AnyKindSelected(const GameManager& manager) {
  for (const TroopKind& k : kTroopKinds)
    if (manager.*k.selected) return true;
  return false;
}

/// The first row the automatic player plays in a role; nullptr when none has it.
inline const TroopKind* KindForBotRole(BotRole role) {
  for (const TroopKind& k : kTroopKinds)
    if (k.botRole == role) return &k;
  return nullptr;
}

}  // namespace game

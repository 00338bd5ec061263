#pragma once
// What the battle does, told to whoever makes it pleasant to watch and hear (sounds, hit flashes,
// floating numbers, vibration). The game's components raise these beside their own work and
// never read anything back: a raise changes no state, draws no random number and takes no time
// of the game, so a battle with every listener gone is the same battle, step for step.
//
// Each event carries plain values and checked references; a listener reads them during the raise
// and keeps nothing but copies (the references may name an object that dies later this frame).
// The slots are process-wide and never cleared by the game: a listener subscribes once and
// unsubscribes when it goes (its subscriptions are skipped from then on anyway).
//
// Every game folder raises them, so they live with the lowest one (the flow); the listeners in
// feel/ sit above the whole game and may read any of it.
#include <cstdint>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Slot.h"
#include "platform/UI.h"

namespace game {

enum class GameState : int32_t;

/// Which side a combatant fought for.
enum class FeelSide : int32_t {
  Troop = 0,   ///< a player troop (listed for the enemies)
  Enemy = 1,   ///< an enemy unit (listed for the troops)
  Hurdle = 2,  ///< a placed wall
  Other = 3,   ///< anything else with hit points
};

enum class ProjectileKind : int32_t { Arrow = 0, Stone = 1, Bomb = 2, Bullet = 3 };

enum class PlacedKind : int32_t { Melee = 0, Ranged = 1, Equipped = 2, Hurdle = 3 };

/// A hit on a living combatant, killing or not.
struct HitEvent {
  engine::Ref<engine::GameObject> victim;
  int32_t amount = 0;        ///< the hit amount as given to DamageHealth
  engine::Vec3 position{};   ///< world position of the victim
  FeelSide side = FeelSide::Other;
  bool killing = false;      ///< this hit took the last hit points
};

/// A combatant fell: by its killing hit, or struck down with the troops at the lost gate.
struct DeathEvent {
  engine::Ref<engine::GameObject> who;
  FeelSide side = FeelSide::Other;
  int32_t cash = 0;          ///< what the death paid into the wallet (0: it paid nothing)
  engine::Vec3 position{};
};

struct ProjectileLaunchEvent {
  ProjectileKind kind = ProjectileKind::Arrow;
  engine::Vec3 position{};   ///< where it left the fire point
  engine::Ref<engine::GameObject> projectile;
};

/// A projectile ended: on a unit it touched, or on the ground at the end of its flight.
struct ProjectileLandEvent {
  ProjectileKind kind = ProjectileKind::Arrow;
  engine::Vec3 position{};
  engine::Ref<engine::GameObject> hit;  ///< the unit it touched; none when it came down on the ground
};

struct PlacementEvent {
  PlacedKind kind = PlacedKind::Melee;
  engine::Vec3 position{};
  engine::Ref<engine::GameObject> placed;
};

/// A press on an upgrade entry: bought, or refused for want of cash.
struct PurchaseEvent {
  bool ok = false;
  engine::Ref<engine::GameObject> entry;
};

struct GateShatterEvent {
  engine::Vec3 position{};
};

/// The first enemy entered the alert zone before the gate.
struct ApproachAlertEvent {
  engine::Vec3 position{};
};

struct StateChangeEvent {
  GameState state;
};

/// A Horde wave is announced: its number and how many enemies it brings.
struct WaveEvent {
  int32_t wave = 0;
  int32_t enemies = 0;
};

struct FeelEvents {
  static inline engine::Slot<const HitEvent&> hit;
  static inline engine::Slot<const DeathEvent&> death;
  static inline engine::Slot<const ProjectileLaunchEvent&> projectileLaunch;
  static inline engine::Slot<const ProjectileLandEvent&> projectileLand;
  static inline engine::Slot<const PlacementEvent&> placement;
  static inline engine::Slot<const PurchaseEvent&> purchase;
  static inline engine::Slot<const GateShatterEvent&> gateShatter;
  static inline engine::Slot<const ApproachAlertEvent&> approachAlert;
  static inline engine::Slot<const StateChangeEvent&> stateChange;
  static inline engine::Slot<const WaveEvent&> wave;
  /// Every press of a UI button that went through (the engine's own slot, named here with the rest).
  static inline engine::Slot<const engine::ButtonPressEvent&>& buttonPress = engine::Button::pressed;
};

/// Subscribes a listener's handler, or unsubscribes it: one list of a listener's handlers serves
/// its start and its end.
template <class S, class C, class M>
void Wire(bool on, S& slot, C& listener, M handler) {
  if (on) slot.Subscribe(listener, handler);
  else slot.Unsubscribe(listener, handler);
}

/// The side a combatant's hit points say it is on.
template <class Health>
FeelSide SideOf(const Health& h) {
  if (h.isHurdle) return FeelSide::Hurdle;
  if (h.isEnemyForce) return FeelSide::Troop;
  if (h.isPlayerForce) return FeelSide::Enemy;
  return FeelSide::Other;
}

}  // namespace game

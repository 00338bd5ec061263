#pragma once
// The view that follows the fight. The scene's camera stays where the level put it (its fields
// are battle state, in every digest); this rig only sets the camera's view offset, which the
// renderer draws from and a touch is read through, so a finger always lands on the point drawn
// under it. Each frame it finds the fight (the units hit lately, else the front between the
// leading enemy and the troop nearest it), picks the view that holds the fight in the middle of
// the screen with its units standing tall and the gate still above the action row, and eases
// towards it no faster than a player can follow. It looks down as steeply as those goals allow
// (more steeply than the scene's camera once the fight comes near the gate, so the troops do not
// hide their own targets); a fight far out in the field is seen more from the side, which is what
// lets its units stand tall with the gate in view. A short shake marks the gate's shatter and a
// boss's blows, unless "Settings.ScreenShake" is off or "Settings.ReduceMotion" on.
//
// Everything it does follows from the battle's state and the fixed frame time: a replay or a
// shot sees the very same view. It runs where the engine's setting "view" is "follow", which
// every front end with a screen sets (and a recording keeps with its settings); the headless
// runner leaves it off, so a battle nobody watches is played through the scene's own camera.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/FrameHook.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {

/// The camera's lens and the screen's shape, as the framing needs them.
struct Lens {
  float fieldOfView = 60;  ///< vertical, degrees
  float aspect = 9.0f / 16.0f;  ///< width over height of the viewport
};

/// Where the view should stand to frame the fight: a world position for the given rotation.
struct Framing {
  engine::Vec3 position{0, 0, 0};  ///< where the view stands
  engine::Vec3 aim{0, 0, 0};       ///< the point in the middle of the view
  float distance = 0;              ///< from the view to its aim
  float zoom = 1;                  ///< times the camera's field of view
  float pitch = 0;                 ///< degrees more steeply down than the rotation it was given
  float fightFromTop = 0.5f;  ///< the middle of a unit at the fight on screen from the top, as a fraction
  float unitTall = 0;         ///< a unit's drawn height at the fight, as a fraction of the screen's
  float gateFromTop = 0;      ///< the middle of the gate's drawn box from the top, as a fraction
  bool met = false;           ///< every goal below holds
};

/// The goals of the framing, as fractions of the screen's height from the top.
struct FramingGoals {
  float fightTop = 0.39f;    ///< the fight between these two
  float fightBottom = 0.6f;
  float gateBottom = 0.80f;  ///< the middle of the gate's drawn box above this (the rig: over the action row)
  float unitTall = 0.095f;   ///< the box below at the fight at least this tall (9 % for every unit drawn)
  float farthest = 64;       ///< metres from the view to the fight at most (the haze starts at 60)
  float steepest = 4;        ///< degrees more steeply down than the scene's camera, at most
  float flattest = -8;       ///< and at least (a flatter view lets the nearer troops cover their targets)
};

/// The box the framing holds to the goal's height around the point a unit stands on, in metres: a
/// man with his weapon, a little short of the boxes the units are drawn in (a horse and its rider
/// stand about as tall, and longer), so that every unit drawn stands at least as tall.
inline constexpr engine::Vec3 kUnitBox{0.9f, 2.55f, 1.0f};

/// The gate as drawn: the corners of the box around everything it shows, in world space.
using GateBox = std::array<engine::Vec3, 8>;
/// The box around the looks of `gate` and everything below it; none when nothing is drawn there.
std::optional<GateBox> DrawnBox(const engine::GameObject& gate);

/// The view, for a view turned `rotation` and then down by a pitch between the goals' flattest and
/// steepest, that frames `fight` (a point on the ground) and keeps the `gate` in view: of those
/// that meet the goals the steepest, with the widest lens and the fight nearest the middle, else
/// the one that misses them least (its units as tall as the gate allows). Pure: the same inputs
/// give the same view.
Framing FrameFight(engine::Quat rotation, const Lens& lens, engine::Vec3 fight, const std::optional<GateBox>& gate,
                   const FramingGoals& goals = {});

class ViewRig final : public engine::FrameHook {
 public:
  /// The gate's middle stays this far above the action row (of the screen's height: 42 px of 960).
  static constexpr float kRowClearance = 0.044f;
  static constexpr float kMaxTurnSpeed = 20;        ///< degrees per second
  static constexpr double kFramingSeconds = 0.1;    ///< how often the framing is searched for again
  static constexpr float kMaxTurnAcceleration = 40; ///< degrees per second, per second
  /// The aim's travel, in heights of the view (at the aim) per second: a third of the screen.
  static constexpr float kMaxPan = 0.35f;
  static constexpr float kMaxPanAcceleration = 0.7f;
  static constexpr float kMaxScaleRate = 0.35f;  ///< of the view's size (natural log) per second
  static constexpr float kMaxZoomSpeed = 0.25f;  ///< of the field of view, per second
  static constexpr double kEngagedSeconds = 1.5;  ///< a unit hit this recently is in the fight
  static constexpr float kFightEasing = 0.5f;      ///< seconds: how soon the framed place follows the fight's
  static constexpr float kGateShake = 0.35f;      ///< metres at the start of the gate's shake
  static constexpr double kGateShakeSeconds = 0.5;
  static constexpr float kBossShake = 0.12f;      ///< metres for a boss's blow
  static constexpr double kBossShakeSeconds = 0.22;
  static constexpr float kBossReach = 5;          ///< metres from a boss at which a hit is its blow

  explicit ViewRig(engine::Engine& engine);
  ~ViewRig() override;
  ViewRig(const ViewRig&) = delete;
  ViewRig& operator=(const ViewRig&) = delete;

  /// Whether the engine asks for a following view (its setting "view" is "follow").
  bool On() const;
  /// The fight the view follows now, when there is one.
  std::optional<engine::Vec3> Fight() const { return fight_; }
  /// The eased view now, without the shake: its aim, its height at the aim (metres), the
  /// degrees it looks down beyond the scene's camera and the lens's zoom.
  engine::Vec3 Aim() const { return aim_; }
  float Size() const { return std::exp(logSize_); }
  float Pitch() const { return pitch_; }
  float Zoom() const { return zoom_; }
  /// The shake's displacement this frame (metres; zero when still or when shaking is off).
  float ShakeNow() const { return shakeNow_; }

  void Late(float dt) override;
  void SceneUnloaded() override;

 private:
  struct Listener;
  struct Engaged {
    engine::Ref<engine::GameObject> unit;
    double at = 0;
  };
  void Reset();
  void TakeEvents(double now);
  void FindFight(double now, std::optional<engine::Vec3> gate);
  void Shake(float amplitude, double seconds, double now);

  engine::Engine& engine_;
  std::unique_ptr<Listener> listener_;
  std::unordered_map<uint32_t, Engaged> engaged_;  // by object slot index
  engine::ObjectId camera_;  // the camera the offset was set on
  std::optional<engine::Vec3> fight_;
  std::optional<engine::Vec3> framed_;  // the place the view frames: the fight's, eased
  // The framing searched for last and when it is due again: the search runs ten times a second,
  // the easing every frame.
  std::optional<Framing> framing_;
  double nextFraming_ = 0;
  engine::Ref<engine::GameObject> gate_;  // the level's goal, found once per scene
  std::optional<GateBox> gateBox_;         // and the box its gate is drawn in
  std::optional<float> rowTop_;            // the action row's top from the top of the screen, last seen
  bool moving_ = false;  // the view has left the scene camera's own since the camera woke
  engine::Vec3 aim_{0, 0, 0};
  engine::Vec3 aimSpeed_{0, 0, 0};
  float logSize_ = 0;
  float logSizeSpeed_ = 0;
  float pitch_ = 0;
  float pitchSpeed_ = 0;
  float zoom_ = 1;
  float zoomSpeed_ = 0;
  double shakeStart_ = -1e9;
  double shakeSeconds_ = 0;
  float shakeAmplitude_ = 0;
  float shakeNow_ = 0;
};

}  // namespace game

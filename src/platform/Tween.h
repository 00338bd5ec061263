#pragma once
// Value animation: a tween changes something of a target object over a duration with an easing
// curve, and may run a completion callback. Steps can be chained into a sequence. A tween ends
// with its target: once the target object is destroyed the tween stops without completing.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace engine {

class GameObject;
class Component;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad };
/// The default easing of every tween unless one is asked for.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
float Evaluate(Ease ease, float t);

/// One step: `begin` captures start values when the step starts, `apply` receives the eased
/// progress in [0, 1] (or, for jumps, the raw progress through `applyRaw`).
struct TweenStep {
  float duration = 0;  ///< seconds of game time. [>= 0]
  Ease ease = kDefaultEase;
  std::function<void()> begin;
  std::function<void(float eased, float raw)> apply;
};

struct TweenDef {
  Ref<GameObject> target;        ///< the tween dies with it
  Ref<Component> owner;          ///< when set, the tween also dies with this component
  std::vector<TweenStep> steps;  ///< played one after another
  std::function<void()> onComplete;
};

class Tweens {
 public:
  uint64_t Play(TweenDef def);
  void Kill(uint64_t id);
  void KillTarget(const GameObject& target);
  /// Advances every tween by dt seconds; completions run in the order the tweens were started.
  void Advance(float dt);
  size_t ActiveCount() const { return tweens_.size() + started_.size(); }
  bool IsActive(uint64_t id) const;

  // The tweens the game uses, started at once.
  /// Turns `target` to look at a world point over `duration` (no axis locked, world up).
  uint64_t LookAt(GameObject& target, Vec3 point, float duration, std::function<void()> onComplete = {});
  /// A sequence of uniform relative scale changes (+0.09 then -0.09 ...), each over its duration.
  /// The changes add up: overlapping sequences on one object combine instead of fighting.
  uint64_t ScaleSteps(GameObject& target, std::vector<std::pair<float, float>> deltaAndDuration,
                      std::function<void()> onComplete = {}, Component* owner = nullptr);
  /// Local scale to an absolute value.
  uint64_t ScaleTo(GameObject& target, Vec3 scale, float duration, std::function<void()> onComplete = {});
  /// Moves the world height to `y`.
  uint64_t MoveY(GameObject& target, float y, float duration, std::function<void()> onComplete = {});
  /// Jumps the local position to `end`: one hop rising `height` above the straight path, easing
  /// applied over the whole jump.
  uint64_t LocalJump(GameObject& target, Vec3 end, float height, float duration, Ease ease,
                     std::function<void()> onComplete = {});

 private:
  // A turn to look at a point is built in and kept inline (a crowd of sensors starts one per
  // unit and frame: no allocation, no callbacks). Every other tween is a list of steps.
  struct LookAtState {
    Quat from = Identity();  // the world rotation when the turn began
    Vec3 point{0, 0, 0};
    float duration = 0;
  };
  struct Running {
    uint64_t id = 0;
    TweenDef def;
    bool isLookAt = false;
    LookAtState look;
    size_t step = 0;
    float elapsed = 0;
    bool begun = false;
    bool killed = false;
    bool finished = false;   // set by Advance, removed at the end of the same pass
    bool overwritten = false;  // this pass: a later turn of the same object writes over this one's write unread
  };
  uint64_t Start(Running running);
  bool Gone(const Running& r) const;
  /// Plans [begin, end) of this pass, a stretch of turns only: which writes are overwritten unread.
  void PlanTurns(size_t begin, size_t end);
  void AdvanceTurn(Running& r, float dt);
  /// Runs the steps due in dt; true when the tween turned out dead (killed, or its target or owner gone).
  bool AdvanceSteps(Running& r, float dt);
  // While Advance walks tweens_, callbacks may start or kill tweens: new ones wait in started_
  // and killed ones are only marked, so the walk never sees the list move under it.
  template <class Match>
  void KillWhere(const Match& match);
  std::vector<Running> tweens_;
  std::vector<Running> started_;
  std::vector<std::function<void()>> completions_;
  std::vector<uint32_t> writtenMark_;  // by object slot: == planMark_ while a later turn overwrites it unread
  uint32_t planMark_ = 0;
  bool advancing_ = false;
  uint64_t nextId_ = 1;
};

}  // namespace engine

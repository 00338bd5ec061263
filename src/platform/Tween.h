#pragma once
// Value animation: a tween changes something of a target object over a duration with an easing
// curve, and may run a completion callback. Steps can be chained into a sequence. A tween ends
// with its target: once the target object is destroyed the tween stops without completing.
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace engine {

class GameObject;
class Component;

enum class Ease : uint8_t { Linear, InQuad, OutQuad, InOutQuad };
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
  uint64_t ScaleSteps(GameObject& target, std::span<const std::pair<float, float>> deltaAndDuration,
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
  // The game's own tweens (turns to look at a point, pulses, scaling, lifting, jumps) are built in
  // and kept inline: a crowd of sensors starts a turn per unit and frame, and none of them
  // allocates or calls through a function object. A general tween (Play) is a list of steps.
  enum class Kind : uint8_t { Steps, Turn, Pulse, ScaleTo, MoveY, Jump };
  static constexpr uint32_t kNoExtra = ~0u;
  // A running tween in 72 bytes: a crowd's turns are walked by the pass several times a frame.
  // What only some kinds have is in their slot in extras_ (a general tween's steps, a pulse's
  // changes, an owner, a completion).
  struct Running {
    uint64_t id = 0;
    Ref<GameObject> target;  // the tween dies with it
    ObjectId parent;         // a turn's: its target's parent as last found (`parentKnown`); none for a root
    Vec3 to{0, 0, 0};        // the scale to reach, the jump's end, the point to look at
    float elapsed = 0;
    float duration = 0;         // a built-in kind's one step
    uint32_t extra = kNoExtra;  // its slot in extras_, when it has steps, a pulse's changes, an owner or a completion
    // A turn's world rotation when it began (x, y, z, w as the quaternion keeps them); for the
    // other kinds what a step took when it began (the scale, the local position, the height in
    // x) and in w the height a lift reaches, a jump's hop, or a pulse's change done so far.
    glm::vec4 held{0, 0, 0, 0};
    uint32_t step = 0;
    Kind kind = Kind::Steps;
    Ease ease = kDefaultEase;  // a built-in kind's one step
    bool begun : 1 = false;
    bool killed : 1 = false;
    bool finished : 1 = false;     // set by Advance, removed at the end of the same pass
    bool overwritten : 1 = false;  // this pass: a later turn of the same object writes over this one's write unread
    bool hasOwner : 1 = false;     // the tween also dies with the owner kept in its extra
    bool parentKnown : 1 = false;  // `parent` was found since the last change of any object's parent
    Quat FromRotation() const { return Quat(held.w, held.x, held.y, held.z); }
    void SetFromRotation(Quat q) { held = glm::vec4(q.x, q.y, q.z, q.w); }
    Vec3 From() const { return Vec3(held); }
    void SetFrom(Vec3 v) { held = glm::vec4(v, held.w); }
    float Amount() const { return held.w; }
    void SetAmount(float a) { held.w = a; }
  };
  // What only some tweens have, in slots that are reused: a slot's lists keep their room.
  struct Extra {
    std::vector<TweenStep> steps;                 // a general tween's
    std::vector<std::pair<float, float>> pulse;  // a pulse's changes and durations
    Ref<Component> owner;                         // when set, the tween also dies with this component
    std::function<void()> onComplete;
  };
  uint64_t Start(Running running);
  void FindOthers();
  static Running Builtin(GameObject& target, Kind kind, float duration);
  uint64_t StartBuiltin(Running running, std::function<void()> onComplete);
  uint32_t TakeExtra();
  void Release(Running& r);  // gives back its slot: the tween is gone from the lists
  bool Gone(const Running& r) const;
  uint32_t StepCount(const Running& r) const;
  /// Plans [begin, end) of this pass, a stretch of turns only: which writes are overwritten unread.
  void PlanTurns(size_t begin, size_t end);
  void AdvanceTurn(Running& r, float dt);
  /// Runs the steps due in dt; true when the tween turned out dead (killed, or its target or owner gone).
  bool AdvanceSteps(Running& r, float dt);
  void BeginStep(Running& r);
  void ApplyStep(Running& r, float eased, float raw);
  // While Advance walks tweens_, callbacks may start or kill tweens: new ones wait in started_
  // and killed ones are only marked, so the walk never sees the list move under it.
  template <class Match>
  void KillWhere(const Match& match);
  std::vector<Running> tweens_;
  std::vector<Running> started_;
  std::deque<Extra> extras_;  // a deque: a step's callback may take a slot while its own is in use
  std::vector<uint32_t> freeExtras_;
  std::vector<std::function<void()>> completions_, running_;
  std::vector<uint32_t> writtenMark_;  // by object slot: == planMark_ while a later turn overwrites it unread
  uint32_t planMark_ = 0;
  // Where in tweens_ the tweens other than turns stand, in order: the stretches of turns lie
  // between them. Kept by every change of tweens_.
  std::vector<uint32_t> others_;
  uint64_t parentsEpoch_ = 0;  // GameObject::ParentEpoch() when the turns' parents were last trusted
  bool advancing_ = false;
  uint64_t nextId_ = 1;
};

}  // namespace engine

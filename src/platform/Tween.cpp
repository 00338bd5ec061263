#include "platform/Tween.h"
#include "platform/Trig.h"

#include <algorithm>

#include "platform/GameObject.h"

namespace engine {

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
  }
  return t;
}

uint64_t Tweens::Start(Running running) {
  running.id = nextId_++;
  const uint64_t id = running.id;
  if (advancing_) {
    started_.push_back(std::move(running));
  } else {
    if (running.kind != Kind::Turn) others_.push_back(static_cast<uint32_t>(tweens_.size()));
    tweens_.push_back(std::move(running));
  }
  return id;
}

void Tweens::FindOthers() {
  others_.clear();
  for (size_t i = 0; i < tweens_.size(); ++i)
    if (tweens_[i].kind != Kind::Turn) others_.push_back(static_cast<uint32_t>(i));
}

uint32_t Tweens::TakeExtra() {
  if (!freeExtras_.empty()) {
    const uint32_t slot = freeExtras_.back();
    freeExtras_.pop_back();
    return slot;
  }
  extras_.emplace_back();
  return static_cast<uint32_t>(extras_.size() - 1);
}

void Tweens::Release(Running& r) {
  if (r.extra == kNoExtra) return;
  Extra& x = extras_[r.extra];
  x.steps.clear();
  x.pulse.clear();
  x.owner = nullptr;
  x.onComplete = nullptr;
  freeExtras_.push_back(r.extra);
  r.extra = kNoExtra;
}

uint64_t Tweens::Play(TweenDef def) {
  Running r;
  r.target = std::move(def.target);
  r.extra = TakeExtra();
  r.hasOwner = def.owner.IsSet();
  extras_[r.extra].owner = std::move(def.owner);
  extras_[r.extra].steps = std::move(def.steps);
  extras_[r.extra].onComplete = std::move(def.onComplete);
  return Start(std::move(r));
}

template <class Match>
void Tweens::KillWhere(const Match& match) {
  auto remove = [&](std::vector<Running>& list) {
    std::erase_if(list, [&](Running& r) {
      if (!match(r)) return false;
      Release(r);
      return true;
    });
  };
  remove(started_);
  if (!advancing_) {
    remove(tweens_);
    FindOthers();
    return;
  }
  // During Advance the list is being walked: mark now, remove at the end of the pass.
  for (Running& r : tweens_)
    if (match(r)) r.killed = true;
}

void Tweens::Kill(uint64_t id) {
  KillWhere([&](const Running& r) { return r.id == id; });
}

void Tweens::KillTarget(const GameObject& target) {
  KillWhere([&](const Running& r) { return r.target.Id() == target.Id(); });
}

bool Tweens::IsActive(uint64_t id) const {
  auto match = [&](const Running& r) { return r.id == id && !r.killed; };
  return std::any_of(tweens_.begin(), tweens_.end(), match) || std::any_of(started_.begin(), started_.end(), match);
}

bool Tweens::Gone(const Running& r) const {
  return r.killed || !r.target || (r.hasOwner && !extras_[r.extra].owner);
}

// Many sensors turn the same unit: each starts a turn every frame it has a target, and the turns
// of the last 0.2 s all run, one after another, each writing the unit's rotation over the one
// before. Only the last write of such a run is ever read, unless something reads the rotation in
// between: a turn beginning on the same object (it starts from the current rotation) or any turn
// of an object below it (its world position and rotation depend on it). A stretch of turns has no
// callbacks, so nothing else runs in between; any other tween may read anything and ends the
// stretch. Walking the stretch backwards finds the writes that are overwritten unread. A stretch is
// planned when the pass reaches it, after every tween before it ran, and nothing in it can kill a
// turn or move an object, so the plan holds until its end.
void Tweens::PlanTurns(size_t begin, size_t end) {
  ++planMark_;
  if (planMark_ == 0) {  // wrapped: old marks could look current
    std::fill(writtenMark_.begin(), writtenMark_.end(), 0u);
    planMark_ = 1;
  }
  auto mark = [&](uint32_t slot) -> uint32_t& {
    if (slot >= writtenMark_.size()) writtenMark_.resize(static_cast<size_t>(slot) * 2 + 16, 0u);
    return writtenMark_[slot];
  };
  // Each turn keeps its target's parent, so the plan need not load the target: an object's parent
  // changes only when it is put under another (ParentEpoch moves on; then every turn finds its
  // target's parent again), and while the target lives so does its parent.
  if (GameObject::ParentEpoch() != parentsEpoch_) {
    parentsEpoch_ = GameObject::ParentEpoch();
    for (Running& r : tweens_) r.parentKnown = false;
  }
  // The targets lie all over memory: start loading their slots and marks a few turns ahead
  // (hints only; nothing is read early).
  constexpr size_t kSlotAhead = 16;
  // The ancestors' marks are cleared once for a run of turns of one parent's children: in
  // between, only those children's own marks change, and none of them is that parent or above it.
  ObjectId cleared{};  // the parent whose line up was cleared last (none: no such run)
  for (size_t i = end; i-- > begin;) {
    if (i >= begin + kSlotAhead) {
      const ObjectId next = tweens_[i - kSlotAhead].target.Id();
      Object::PrefetchSlot(next);
      if (next.index < writtenMark_.size()) __builtin_prefetch(&writtenMark_[next.index]);
    }
    Running& r = tweens_[i];
    r.overwritten = false;
    if (Gone(r)) continue;
    const uint32_t slot = r.target.Id().index;  // the live target's own
    uint32_t& m = mark(slot);
    r.overwritten = m == planMark_;
    // A turn that begins now reads the rotation first; one already running only writes it.
    m = r.begun ? planMark_ : 0u;
    const GameObject* parent = nullptr;
    if (r.parentKnown) {
      if (!r.parent) {  // a root: its own mark may lie on the line cleared last
        cleared = ObjectId{};
        continue;
      }
      if (r.parent == cleared) continue;
      parent = static_cast<const GameObject*>(Object::Resolve(r.parent));
    }
    if (!parent) {
      parent = r.target.Get()->Parent();
      r.parent = parent ? parent->Id() : ObjectId{};
      r.parentKnown = true;
      if (!parent) {
        cleared = ObjectId{};
        continue;
      }
    }
    for (const GameObject* a = parent; a; a = a->Parent()) mark(a->Id().index) = 0u;
    cleared = r.parent;
  }
}

void Tweens::AdvanceTurn(Running& r, float dt) {
  GameObject& g = *r.target.Get();
  if (!r.begun) {
    r.begun = true;
    r.SetFromRotation(g.Rotation());
  }
  const float need = r.duration - r.elapsed;
  float e = 1.0f;
  if (dt < need) {
    r.elapsed += dt;
    const float raw = r.duration > 0 ? r.elapsed / r.duration : 1.0f;
    e = Evaluate(kDefaultEase, raw);
  } else {
    r.step = 1;
  }
  if (!r.overwritten) {
    const Quat to = LookRotation(r.to - g.Position());
    g.SetRotation(Slerp(r.FromRotation(), to, e));
  }
}

uint32_t Tweens::StepCount(const Running& r) const {
  switch (r.kind) {
    case Kind::Steps: return static_cast<uint32_t>(extras_[r.extra].steps.size());
    case Kind::Pulse: return static_cast<uint32_t>(extras_[r.extra].pulse.size());
    default: return 1;
  }
}

// A general tween's steps are its own callbacks; a built-in kind's target is there (the step
// runner checked it, and nothing ran since).
void Tweens::BeginStep(Running& r) {
  if (r.kind == Kind::Steps) {
    if (TweenStep& s = extras_[r.extra].steps[r.step]; s.begin) s.begin();
    return;
  }
  GameObject& g = *r.target.Get();
  switch (r.kind) {
    case Kind::Pulse: r.SetAmount(0); break;
    case Kind::ScaleTo: r.SetFrom(g.LocalScale()); break;
    case Kind::MoveY: r.held.x = g.Position().y; break;
    case Kind::Jump: r.SetFrom(g.LocalPosition()); break;
    case Kind::Steps:
    case Kind::Turn: break;
  }
}

void Tweens::ApplyStep(Running& r, float e, float raw) {
  if (r.kind == Kind::Steps) {
    if (TweenStep& s = extras_[r.extra].steps[r.step]; s.apply) s.apply(e, raw);
    return;
  }
  GameObject& g = *r.target.Get();
  switch (r.kind) {
    case Kind::Pulse: {
      // Additive: each frame adds its share of the change, so two pulses that overlap on one
      // object both run and still leave it exactly where it started.
      const float delta = extras_[r.extra].pulse[r.step].first;
      g.SetLocalScale(g.LocalScale() + Vec3(delta * (e - r.Amount())));
      r.SetAmount(e);
      break;
    }
    case Kind::ScaleTo: g.SetLocalScale(glm::mix(r.From(), r.to, e)); break;
    case Kind::MoveY: {
      Vec3 p = g.Position();
      p.y = r.held.x + (r.Amount() - r.held.x) * e;
      g.SetPosition(p);
      break;
    }
    case Kind::Jump: {
      // The straight path follows the eased progress; the hop is a parabola over the same progress.
      Vec3 p = glm::mix(r.From(), r.to, e);
      p.y += r.Amount() * 4.0f * e * (1.0f - e);
      g.SetLocalPosition(p);
      break;
    }
    case Kind::Steps:
    case Kind::Turn: break;
  }
}

bool Tweens::AdvanceSteps(Running& r, float dt) {
  float left = dt;
  while (true) {
    if (Gone(r)) return true;  // also after a step whose callback killed it or its owner
    if (r.step >= StepCount(r)) return false;
    float duration = r.duration;
    Ease ease = r.ease;
    if (r.kind == Kind::Steps) {
      const TweenStep& s = extras_[r.extra].steps[r.step];
      duration = s.duration;
      ease = s.ease;
    } else if (r.kind == Kind::Pulse) {
      duration = extras_[r.extra].pulse[r.step].second;
    }
    if (!r.begun) {
      r.begun = true;
      BeginStep(r);
    }
    const float need = duration - r.elapsed;
    if (left < need) {
      r.elapsed += left;
      const float raw = duration > 0 ? r.elapsed / duration : 1.0f;
      ApplyStep(r, Evaluate(ease, raw), raw);
      return false;
    }
    left -= std::max(need, 0.0f);
    ApplyStep(r, 1.0f, 1.0f);
    ++r.step;
    r.elapsed = 0;
    r.begun = false;
  }
}

void Tweens::Advance(float dt) {
  // Tweens started during this pass (by a completion) begin next frame.
  const size_t count = tweens_.size();
  advancing_ = true;
  completions_.clear();
  size_t planned = 0;  // tweens_[i, planned) are turns already planned
  size_t other = 0;    // others_[other] is the first other tween at or after i
  for (size_t i = 0; i < count; ++i) {
    if (i >= planned) {
      while (other < others_.size() && others_[other] < i) ++other;
      const size_t end = other < others_.size() ? std::min<size_t>(others_[other], count) : count;
      if (end > i) {  // a stretch of turns up to the next other tween
        PlanTurns(i, end);
        planned = end;
      } else {
        planned = i + 1;
      }
    }
    // The turns of the planned stretch that will write start loading their targets ahead.
    constexpr size_t kTurnSlotAhead = 16, kTurnObjectAhead = 8;
    if (i + kTurnSlotAhead < planned && tweens_[i + kTurnSlotAhead].kind == Kind::Turn &&
        !tweens_[i + kTurnSlotAhead].overwritten)
      Object::PrefetchSlot(tweens_[i + kTurnSlotAhead].target.Id());
    if (i + kTurnObjectAhead < planned && tweens_[i + kTurnObjectAhead].kind == Kind::Turn &&
        !tweens_[i + kTurnObjectAhead].overwritten)
      if (const GameObject* next = tweens_[i + kTurnObjectAhead].target.Get()) next->PrefetchTransform();
    // Callbacks of steps may start tweens (they wait in started_) or kill them (only marked):
    // tweens_ never moves during the pass.
    Running& r = tweens_[i];
    bool dead;
    if (r.kind == Kind::Turn) {
      dead = Gone(r);
      if (!dead) AdvanceTurn(r, dt);
    } else {
      dead = AdvanceSteps(r, dt);
    }
    if (dead || r.step >= StepCount(r)) {
      r.finished = true;
      if (!dead && r.extra != kNoExtra && extras_[r.extra].onComplete)
        completions_.push_back(std::move(extras_[r.extra].onComplete));
    }
  }
  // Marked rather than listed: one pass however many finish (a crowd of sensors ends hundreds of
  // turns every frame).
  size_t kept = 0;
  others_.clear();
  for (size_t i = 0; i < tweens_.size(); ++i) {
    Running& r = tweens_[i];
    if (r.finished) {
      Release(r);
      continue;
    }
    if (r.kind != Kind::Turn) others_.push_back(static_cast<uint32_t>(kept));
    if (kept != i) tweens_[kept] = std::move(r);
    ++kept;
  }
  tweens_.resize(kept);
  for (Running& r : started_) {
    if (r.kind != Kind::Turn) others_.push_back(static_cast<uint32_t>(tweens_.size()));
    tweens_.push_back(std::move(r));
  }
  started_.clear();
  advancing_ = false;
  // The completions run from a list of their own: one may start tweens (and so finish a pass's
  // list of completions in a later frame). Both lists keep their room.
  running_.swap(completions_);
  for (auto& c : running_) c();
  running_.clear();
}

Tweens::Running Tweens::Builtin(GameObject& target, Kind kind, float duration) {
  Running r;
  r.target = Ref<GameObject>(&target);
  r.kind = kind;
  r.duration = duration;
  return r;
}

uint64_t Tweens::StartBuiltin(Running r, std::function<void()> onComplete) {
  if (onComplete) {
    if (r.extra == kNoExtra) r.extra = TakeExtra();
    extras_[r.extra].onComplete = std::move(onComplete);
  }
  return Start(std::move(r));
}

uint64_t Tweens::LookAt(GameObject& target, Vec3 point, float duration, std::function<void()> onComplete) {
  Running r = Builtin(target, Kind::Turn, duration);
  r.to = point;
  return StartBuiltin(std::move(r), std::move(onComplete));
}

uint64_t Tweens::ScaleSteps(GameObject& target, std::span<const std::pair<float, float>> deltaAndDuration,
                            std::function<void()> onComplete, Component* owner) {
  Running r = Builtin(target, Kind::Pulse, 0);
  r.extra = TakeExtra();
  r.hasOwner = owner != nullptr;
  extras_[r.extra].owner = Ref<Component>(owner);
  extras_[r.extra].pulse.assign(deltaAndDuration.begin(), deltaAndDuration.end());
  return StartBuiltin(std::move(r), std::move(onComplete));
}

uint64_t Tweens::ScaleTo(GameObject& target, Vec3 scale, float duration, std::function<void()> onComplete) {
  Running r = Builtin(target, Kind::ScaleTo, duration);
  r.to = scale;
  return StartBuiltin(std::move(r), std::move(onComplete));
}

uint64_t Tweens::MoveY(GameObject& target, float y, float duration, std::function<void()> onComplete) {
  Running r = Builtin(target, Kind::MoveY, duration);
  r.SetAmount(y);
  return StartBuiltin(std::move(r), std::move(onComplete));
}

uint64_t Tweens::LocalJump(GameObject& target, Vec3 end, float height, float duration, Ease ease,
                           std::function<void()> onComplete) {
  Running r = Builtin(target, Kind::Jump, duration);
  r.to = end;
  r.SetAmount(height);
  r.ease = ease;
  return StartBuiltin(std::move(r), std::move(onComplete));
}

}  // namespace engine

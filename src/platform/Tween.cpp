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
  (advancing_ ? started_ : tweens_).push_back(std::move(running));
  return id;
}

uint64_t Tweens::Play(TweenDef def) {
  Running r;
  r.def = std::move(def);
  return Start(std::move(r));
}

template <class Match>
void Tweens::KillWhere(const Match& match) {
  std::erase_if(started_, match);
  if (!advancing_) {
    std::erase_if(tweens_, match);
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
  KillWhere([&](const Running& r) { return r.def.target.Id() == target.Id(); });
}

bool Tweens::IsActive(uint64_t id) const {
  auto match = [&](const Running& r) { return r.id == id && !r.killed; };
  return std::any_of(tweens_.begin(), tweens_.end(), match) || std::any_of(started_.begin(), started_.end(), match);
}

bool Tweens::Gone(const Running& r) const {
  return r.killed || !r.def.target || (r.def.owner.IsSet() && !r.def.owner);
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
  for (size_t i = end; i-- > begin;) {
    Running& r = tweens_[i];
    r.overwritten = false;
    if (Gone(r)) continue;
    const GameObject* g = r.def.target.Get();
    const uint32_t slot = g->Id().index;
    uint32_t& m = mark(slot);
    r.overwritten = m == planMark_;
    // A turn that begins now reads the rotation first; one already running only writes it.
    m = r.begun ? planMark_ : 0u;
    for (const GameObject* a = g->Parent(); a; a = a->Parent()) mark(a->Id().index) = 0u;
  }
}

void Tweens::AdvanceTurn(Running& r, float dt) {
  GameObject& g = *r.def.target.Get();
  if (!r.begun) {
    r.begun = true;
    r.look.from = g.Rotation();
  }
  const float need = r.look.duration - r.elapsed;
  float e = 1.0f;
  if (dt < need) {
    r.elapsed += dt;
    const float raw = r.look.duration > 0 ? r.elapsed / r.look.duration : 1.0f;
    e = Evaluate(kDefaultEase, raw);
  } else {
    r.step = 1;
  }
  if (!r.overwritten) {
    const Quat to = LookRotation(r.look.point - g.Position());
    g.SetRotation(Slerp(r.look.from, to, e));
  }
}

bool Tweens::AdvanceSteps(Running& r, float dt) {
  float left = dt;
  while (true) {
    if (Gone(r)) return true;  // also after a step whose callback killed it or its owner
    if (r.step >= r.def.steps.size()) return false;
    TweenStep& s = r.def.steps[r.step];
    if (!r.begun) {
      r.begun = true;
      if (s.begin) s.begin();
    }
    const float need = s.duration - r.elapsed;
    if (left < need) {
      r.elapsed += left;
      const float raw = s.duration > 0 ? r.elapsed / s.duration : 1.0f;
      if (s.apply) s.apply(Evaluate(s.ease, raw), raw);
      return false;
    }
    left -= std::max(need, 0.0f);
    if (s.apply) s.apply(1.0f, 1.0f);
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
  for (size_t i = 0; i < count; ++i) {
    if (i >= planned) {
      if (tweens_[i].isLookAt) {
        size_t end = i;
        while (end < count && tweens_[end].isLookAt) ++end;
        PlanTurns(i, end);
        planned = end;
      } else {
        planned = i + 1;
      }
    }
    // Callbacks of steps may start tweens (they wait in started_) or kill them (only marked):
    // tweens_ never moves during the pass.
    Running& r = tweens_[i];
    bool dead;
    if (r.isLookAt) {
      dead = Gone(r);
      if (!dead) AdvanceTurn(r, dt);
    } else {
      dead = AdvanceSteps(r, dt);
    }
    if (dead || r.step >= (r.isLookAt ? 1 : r.def.steps.size())) {
      r.finished = true;
      if (!dead && r.def.onComplete) completions_.push_back(std::move(r.def.onComplete));
    }
  }
  // Marked rather than listed: one pass however many finish (a crowd of sensors ends hundreds of
  // turns every frame).
  std::erase_if(tweens_, [](const Running& r) { return r.finished; });
  for (Running& r : started_) tweens_.push_back(std::move(r));
  started_.clear();
  advancing_ = false;
  std::vector<std::function<void()>> completions;
  completions.swap(completions_);
  for (auto& c : completions) c();
}

uint64_t Tweens::LookAt(GameObject& target, Vec3 point, float duration, std::function<void()> onComplete) {
  Running r;
  r.def = TweenDef{Ref<GameObject>(&target), nullptr, {}, std::move(onComplete)};
  r.isLookAt = true;
  r.look.point = point;
  r.look.duration = duration;
  return Start(std::move(r));
}

uint64_t Tweens::ScaleSteps(GameObject& target, std::vector<std::pair<float, float>> deltaAndDuration,
                            std::function<void()> onComplete, Component* owner) {
  Ref<GameObject> t(&target);
  TweenDef def{t, owner, {}, std::move(onComplete)};
  for (const auto& stepDef : deltaAndDuration) {
    const float delta = stepDef.first, duration = stepDef.second;
    // Additive: each frame adds its share of the change, so two pulses that overlap on one
    // object both run and still leave it exactly where it started.
    auto done = std::make_shared<float>(0.0f);
    TweenStep s;
    s.duration = duration;
    s.begin = [done] { *done = 0; };
    s.apply = [t, done, delta](float e, float) {
      t->SetLocalScale(t->LocalScale() + Vec3(delta * (e - *done)));
      *done = e;
    };
    def.steps.push_back(std::move(s));
  }
  return Play(std::move(def));
}

uint64_t Tweens::ScaleTo(GameObject& target, Vec3 scale, float duration, std::function<void()> onComplete) {
  Ref<GameObject> t(&target);
  auto from = std::make_shared<Vec3>();
  TweenStep s;
  s.duration = duration;
  s.begin = [t, from] { *from = t->LocalScale(); };
  s.apply = [t, from, scale](float e, float) { t->SetLocalScale(glm::mix(*from, scale, e)); };
  return Play(TweenDef{t, nullptr, {std::move(s)}, std::move(onComplete)});
}

uint64_t Tweens::MoveY(GameObject& target, float y, float duration, std::function<void()> onComplete) {
  Ref<GameObject> t(&target);
  auto from = std::make_shared<float>();
  TweenStep s;
  s.duration = duration;
  s.begin = [t, from] { *from = t->Position().y; };
  s.apply = [t, from, y](float e, float) {
    Vec3 p = t->Position();
    p.y = *from + (y - *from) * e;
    t->SetPosition(p);
  };
  return Play(TweenDef{t, nullptr, {std::move(s)}, std::move(onComplete)});
}

uint64_t Tweens::LocalJump(GameObject& target, Vec3 end, float height, float duration, Ease ease,
                           std::function<void()> onComplete) {
  Ref<GameObject> t(&target);
  auto from = std::make_shared<Vec3>();
  TweenStep s;
  s.duration = duration;
  s.ease = ease;
  s.begin = [t, from] { *from = t->LocalPosition(); };
  s.apply = [t, from, end, height](float e, float) {
    // The straight path follows the eased progress; the hop is a parabola over the same progress.
    Vec3 p = glm::mix(*from, end, e);
    p.y += height * 4.0f * e * (1.0f - e);
    t->SetLocalPosition(p);
  };
  return Play(TweenDef{t, nullptr, {std::move(s)}, std::move(onComplete)});
}

}  // namespace engine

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

uint64_t Tweens::Play(TweenDef def) {
  const uint64_t id = nextId_++;
  (advancing_ ? started_ : tweens_).push_back(Running{id, std::move(def)});
  return id;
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

void Tweens::Advance(float dt) {
  // Tweens started during this pass (by a completion) begin next frame.
  const size_t count = tweens_.size();
  advancing_ = true;
  std::vector<std::function<void()>> completions;
  for (size_t i = 0; i < count; ++i) {
    Running* r = &tweens_[i];
    float left = dt;
    bool dead = false;
    while (true) {
      if (r->killed || !r->def.target || (r->def.owner.IsSet() && !r->def.owner)) {
        dead = true;
        break;
      }
      if (r->step >= r->def.steps.size()) break;
      TweenStep& s = r->def.steps[r->step];
      if (!r->begun) {
        r->begun = true;
        if (s.begin) s.begin();
      }
      const float need = s.duration - r->elapsed;
      if (left < need) {
        r->elapsed += left;
        const float raw = s.duration > 0 ? r->elapsed / s.duration : 1.0f;
        if (s.apply) s.apply(Evaluate(s.ease, raw), raw);
        break;
      }
      left -= std::max(need, 0.0f);
      if (s.apply) s.apply(1.0f, 1.0f);
      ++r->step;
      r->elapsed = 0;
      r->begun = false;
    }
    if (dead || r->step >= r->def.steps.size()) {
      r->finished = true;
      if (!dead && r->def.onComplete) completions.push_back(std::move(r->def.onComplete));
    }
  }
  // Marked rather than listed: one pass however many finish (a crowd of sensors ends hundreds of
  // turns every frame).
  std::erase_if(tweens_, [](const Running& r) { return r.finished; });
  for (Running& r : started_) tweens_.push_back(std::move(r));
  started_.clear();
  advancing_ = false;
  for (auto& c : completions) c();
}

uint64_t Tweens::LookAt(GameObject& target, Vec3 point, float duration, std::function<void()> onComplete) {
  auto from = std::make_shared<Quat>();
  Ref<GameObject> t(&target);
  TweenStep s;
  s.duration = duration;
  s.begin = [t, from] { *from = t->Rotation(); };
  // One look-up of the target per frame: a crowd of sensors keeps thousands of turns running.
  s.apply = [t, from, point](float e, float) {
    GameObject* g = t.Get();
    if (!g) return;
    const Quat to = LookRotation(point - g->Position());
    g->SetRotation(Slerp(*from, to, e));
  };
  return Play(TweenDef{t, nullptr, {std::move(s)}, std::move(onComplete)});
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

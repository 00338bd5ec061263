#include "feel/ViewRig.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "battle/GameManager.h"
#include "combat/BreakableDamage.h"
#include "feel/Settings.h"
#include "flow/FeelEvents.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Look.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Trig.h"

namespace game {
namespace {

using engine::Quat;
using engine::Vec3;

struct Projector {
  Quat inverse;
  float tanHalf;
  float aspect;
  // The screen point of `p` seen from `eye`: x in [-1, 1] across, y from the top in [0, 1];
  // false behind (or nearly in) the view's plane.
  bool Project(Vec3 eye, Vec3 p, float& x, float& fromTop) const {
    const Vec3 local = inverse * (p - eye);
    if (local.z < 0.5f) return false;
    x = local.x / (local.z * tanHalf * aspect);
    fromTop = 0.5f - 0.5f * local.y / (local.z * tanHalf);
    return true;
  }
};

// The screen rectangle of a box's corners seen from `eye` (x across in [-1, 1], y from the top);
// none when a corner is behind the view.
struct ScreenSpan {
  float left = 0, right = 0, top = 0, bottom = 0;
  float Row() const { return (top + bottom) * 0.5f; }
  float Across() const { return (left + right) * 0.5f; }
};
std::optional<ScreenSpan> SpanOf(const Projector& view, Vec3 eye, const std::array<Vec3, 8>& corners) {
  ScreenSpan s{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
               std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  for (const Vec3& c : corners) {
    float x = 0, y = 0;
    if (!view.Project(eye, c, x, y)) return std::nullopt;
    s.left = std::min(s.left, x), s.right = std::max(s.right, x);
    s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y);
  }
  return s;
}

std::array<Vec3, 8> Corners(Vec3 low, Vec3 high) {
  std::array<Vec3, 8> out;
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = Vec3((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z);
  return out;
}

float Over(float value, float limit) { return std::max(0.0f, value - limit); }

// The smallest x in [low, high] for which `holds` is true, where it holds from some x on (high
// when it never does).
template <class F>
float FirstHolding(float low, float high, F holds) {
  if (holds(low)) return low;
  if (!holds(high)) return high;
  for (int i = 0; i < 14; ++i) {
    const float mid = (low + high) * 0.5f;
    (holds(mid) ? high : low) = mid;
  }
  return high;
}

// Moves `value` towards `target` with a speed eased in proportion to the distance, and speed and
// its change both limited: the view never jumps, nor starts or stops with a jolt.
template <class T>
void Ease(T& value, T& speed, T target, float gain, float maxSpeed, float maxAcceleration, float dt) {
  T wanted = (target - value) * gain;
  if constexpr (std::is_same_v<T, float>) {
    wanted = std::clamp(wanted, -maxSpeed, maxSpeed);
    speed += std::clamp(wanted - speed, -maxAcceleration * dt, maxAcceleration * dt);
  } else {
    const float len = glm::length(wanted);
    if (len > maxSpeed) wanted *= maxSpeed / len;
    T change = wanted - speed;
    const float c = glm::length(change);
    if (c > maxAcceleration * dt) change *= maxAcceleration * dt / c;
    speed += change;
  }
  value += speed * dt;
}

// What the player sees of the goal: the breakable wall beside it (the nearest of the level's),
// else the goal itself.
const engine::GameObject& GateOf(const engine::GameObject& goal) {
  const engine::GameObject* level = goal.Parent();
  const engine::GameObject* nearest = &goal;
  float nearestDistance = std::numeric_limits<float>::max();
  for (size_t i = 0; level && i < level->ChildCount(); ++i)
    if (const engine::GameObject* g = level->Child(i); g && g->GetComponent<BreakableDamage>())
      if (const float d = glm::length(g->Position() - goal.Position()); d < nearestDistance)
        nearestDistance = d, nearest = g;
  return *nearest;
}

bool IsBoss(const engine::GameObject& g) { return g.name.find("Boss") != std::string::npos; }

}  // namespace

std::optional<GateBox> DrawnBox(const engine::GameObject& gate) {
  Vec3 low{std::numeric_limits<float>::max()}, high{-std::numeric_limits<float>::max()};
  bool any = false;
  for (const engine::Look* look : gate.GetComponentsInChildren<engine::Look>()) {
    if (!look->IsEnabled()) continue;
    // As the renderer places a look: the owner's pose and scale, then the look's offset and size.
    const engine::GameObject& g = look->Owner();
    const glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.0f), g.Position()) * glm::mat4_cast(g.Rotation()),
                                       g.LossyScale());
    for (const Vec3& corner : Corners(look->offset - look->size * 0.5f, look->offset + look->size * 0.5f)) {
      const Vec3 w{world * glm::vec4(corner, 1.0f)};
      low = glm::min(low, w), high = glm::max(high, w);
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return Corners(low, high);
}

Framing FrameFight(Quat rotation, const Lens& lens, Vec3 fight, const std::optional<GateBox>& gate,
                   const FramingGoals& goals) {
  const std::array<Vec3, 8> unit = Corners(fight - Vec3(kUnitBox.x, 0, kUnitBox.z) * 0.5f,
                                           fight + Vec3(kUnitBox.x * 0.5f, kUnitBox.y, kUnitBox.z * 0.5f));
  const Vec3 centre = fight + Vec3(0, kUnitBox.y * 0.5f, 0);
  Vec3 gateCentre = centre;
  if (gate) {
    gateCentre = Vec3(0, 0, 0);
    for (const Vec3& c : *gate) gateCentre += c / 8.0f;
  }
  const float middle = (goals.fightTop + goals.fightBottom) * 0.5f;
  constexpr int kPitches = 5, kZooms = 9, kRows = 3;
  Framing best;
  float bestScore = std::numeric_limits<float>::max();
  for (int p = 0; p < kPitches; ++p) {
    // From the steepest view to the flattest; from the widest lens to the longest; from the fight in
    // the middle of the band up to its top. For each the closest place that keeps the gate in view,
    // backed off again where the units would stand taller than they need.
    const float pitch = goals.steepest + (goals.flattest - goals.steepest) * static_cast<float>(p) / (kPitches - 1);
    const Quat turned = rotation * engine::FromEuler({pitch, 0, 0});
    const Vec3 forward = turned * Vec3(0, 0, 1), up = turned * Vec3(0, 1, 0), right = turned * Vec3(1, 0, 0);
    // The middle of the view across: between the fight and the gate, nearer the gate, which stands
    // nearer the view and so moves farther across the screen for a metre aside.
    const float across = glm::dot(gateCentre - centre, right) * 0.6f;
    for (int z = 0; z < kZooms; ++z) {
      const float zoom = 1.0f - 0.08f * static_cast<float>(z);
      const float fov = std::clamp(lens.fieldOfView * zoom, 1.0f, 170.0f);
      const Projector view{glm::inverse(turned), engine::Tan(glm::radians(fov) * 0.5f), std::max(lens.aspect, 0.1f)};
      for (int r = 0; r < kRows; ++r) {
        // (The unit's box stands a little above the point it is framed by: a hair inside the top.)
        const float row = middle + (goals.fightTop + 0.005f - middle) * static_cast<float>(r) / (kRows - 1);
        const float rise = (1.0f - 2.0f * row) * view.tanHalf;  // the fight's height over the axis, per metre of depth
        const auto eyeAt = [&](float d) { return centre + right * across - up * (rise * d) - forward * d; };
        const float nearest = 12.0f;
        const float farthest = goals.farthest / std::sqrt(1.0f + rise * rise);
        if (farthest <= nearest) continue;
        const auto gateClear = [&](float d) {
          if (!gate) return true;
          const auto g = SpanOf(view, eyeAt(d), *gate);
          return g && g->Row() <= goals.gateBottom;
        };
        const auto tallAt = [&](float d) {
          const auto u = SpanOf(view, eyeAt(d), unit);
          return u ? u->bottom - u->top : 0.0f;
        };
        float d = FirstHolding(nearest, farthest, gateClear);
        // Backed off until the units are just as tall as the goal (a hair over it).
        const float enough = goals.unitTall * 1.005f;
        if (tallAt(d) > enough) d = FirstHolding(d, farthest, [&](float far) { return tallAt(far) <= enough; });
        const Vec3 eye = eyeAt(d);
        const auto u = SpanOf(view, eye, unit);
        if (!u) continue;
        float miss = Over(u->Row(), goals.fightBottom) + Over(goals.fightTop, u->Row()) +
                     Over(std::fabs(u->Across()), 0.75f);
        float gateRow = u->Row();
        if (gate) {
          const auto g = SpanOf(view, eye, *gate);
          if (!g) continue;
          gateRow = g->Row();
          miss += Over(gateRow, goals.gateBottom) + Over(0.05f, gateRow) + Over(std::fabs(g->Across()), 0.9f);
        }
        const float tall = u->bottom - u->top;
        const float score = miss * 1000.0f + Over(goals.unitTall, tall) * 100.0f + static_cast<float>(p) * 0.02f +
                            static_cast<float>(r) * 0.005f + static_cast<float>(z) * 0.001f;
        if (score >= bestScore) continue;
        bestScore = score;
        best = Framing{eye, eye + forward * d, d, zoom, pitch, u->Row(), tall, gateRow,
                       miss <= 0 && tall >= goals.unitTall};
      }
    }
  }
  return best;
}

// The subscriber of the feel events: it only copies what it hears; the rig reads it each frame.
struct ViewRig::Listener : engine::Object {
  std::vector<HitEvent> hits;
  int32_t shatters = 0;
  static constexpr size_t kMaxHeld = 4096;
  void OnHit(const HitEvent& e) {
    if (hits.size() < kMaxHeld) hits.push_back(e);
  }
  void OnGateShatter(const GateShatterEvent&) { ++shatters; }
};

ViewRig::ViewRig(engine::Engine& engine) : engine_(engine), listener_(std::make_unique<Listener>()) {
  FeelEvents::hit.Subscribe(*listener_, &Listener::OnHit);
  FeelEvents::gateShatter.Subscribe(*listener_, &Listener::OnGateShatter);
  engine_.AddFrameHook(this);
}

ViewRig::~ViewRig() {
  engine_.RemoveFrameHook(this);
  FeelEvents::hit.Unsubscribe(*listener_, &Listener::OnHit);
  FeelEvents::gateShatter.Unsubscribe(*listener_, &Listener::OnGateShatter);
}

bool ViewRig::On() const { return engine_.Setting("view") == "follow"; }

void ViewRig::Reset() {
  engaged_.clear();
  fight_.reset();
  framed_.reset();
  framing_.reset();
  nextFraming_ = 0;
  gate_ = {};
  gateBox_.reset();
  rowTop_.reset();
  moving_ = false;
  aimSpeed_ = Vec3(0, 0, 0);
  logSizeSpeed_ = pitchSpeed_ = zoomSpeed_ = 0;
  pitch_ = 0;
  zoom_ = 1;
  shakeStart_ = -1e9;
  shakeSeconds_ = 0;
  shakeAmplitude_ = shakeNow_ = 0;
  listener_->hits.clear();
  listener_->shatters = 0;
}

void ViewRig::SceneUnloaded() {
  Reset();
  camera_ = {};
}

void ViewRig::Shake(float amplitude, double seconds, double now) {
  // A stronger shake takes over; a weaker one does not cut a strong one short.
  const double left = std::max(0.0, shakeSeconds_ - (now - shakeStart_));
  const float remaining = shakeSeconds_ > 0 ? shakeAmplitude_ * static_cast<float>(left / shakeSeconds_) : 0.0f;
  if (amplitude < remaining) return;
  shakeStart_ = now;
  shakeSeconds_ = seconds;
  shakeAmplitude_ = amplitude;
}

void ViewRig::TakeEvents(double now) {
  Listener& l = *listener_;
  const GameManager* gm = GameManager::instance.Get();
  for (const HitEvent& e : l.hits) {
    if (e.side == FeelSide::Troop || e.side == FeelSide::Enemy)
      if (const engine::GameObject* victim = e.victim.Get()) engaged_[victim->Id().index] = Engaged{e.victim, now};
    if (e.side == FeelSide::Enemy || !gm) continue;
    // A blow on a troop, a wall or the gate with a boss standing over it is the boss's.
    for (const auto& ref : gm->targetsForPlayer)
      if (const engine::GameObject* g = ref.Get(); g && IsBoss(*g)) {
        const Vec3 d = g->Position() - e.position;
        if (d.x * d.x + d.z * d.z <= kBossReach * kBossReach) Shake(kBossShake, kBossShakeSeconds, now);
      }
  }
  if (l.shatters > 0) Shake(kGateShake, kGateShakeSeconds, now);
  l.hits.clear();
  l.shatters = 0;
}

void ViewRig::FindFight(double now, std::optional<Vec3> gate) {
  std::erase_if(engaged_, [&](const auto& entry) {
    const engine::GameObject* g = entry.second.unit.Get();
    return !g || !g->ActiveInHierarchy() || g->Id().index != entry.first || now - entry.second.at > kEngagedSeconds;
  });
  if (!engaged_.empty()) {
    // Summed in the order of their places, so the middle is the same to the bit however the
    // units were numbered (a scene with more objects numbers them otherwise).
    std::vector<Vec3> at;
    at.reserve(engaged_.size());
    for (const auto& [index, e] : engaged_) at.push_back(e.unit->Position());
    std::sort(at.begin(), at.end(), [](const Vec3& a, const Vec3& b) {
      if (a.x != b.x) return a.x < b.x;
      if (a.z != b.z) return a.z < b.z;
      return a.y < b.y;
    });
    Vec3 sum{0, 0, 0};
    for (const Vec3& p : at) sum += p;
    fight_ = sum / static_cast<float>(at.size());
    return;
  }
  // Before the clash (or in a lull): the front, between the enemy nearest the gate and the troop
  // nearest that enemy (or the gate itself while no troop stands).
  const GameManager* gm = GameManager::instance.Get();
  fight_.reset();
  if (!gm) return;
  const Vec3 goal = gate.value_or(Vec3(0, 0, 0));
  const engine::GameObject* lead = nullptr;
  float leadDistance = std::numeric_limits<float>::max();
  for (const auto& ref : gm->targetsForPlayer)
    if (const engine::GameObject* g = ref.Get(); g && g->ActiveInHierarchy()) {
      const float d = glm::length(g->Position() - goal);
      if (d < leadDistance) leadDistance = d, lead = g;
    }
  if (!lead) return;
  const Vec3 enemy = lead->Position();
  Vec3 other = goal;
  float otherDistance = std::numeric_limits<float>::max();
  for (const auto& ref : gm->targetsForEnemy)
    if (const engine::GameObject* g = ref.Get(); g && g->ActiveInHierarchy()) {
      const float d = glm::length(g->Position() - enemy);
      if (d < otherDistance) otherDistance = d, other = g->Position();
    }
  fight_ = (enemy + other) * 0.5f;
}

void ViewRig::Late(float dt) {
  if (!On()) return;
  engine::Camera* camera = engine::Camera::main.Get();
  if (!camera || !engine_.HasScene()) return;
  if (camera->Id() != camera_) {
    Reset();
    camera_ = camera->Id();
    camera->viewOffset = {};
  }
  const double now = engine_.Time();
  TakeEvents(now);
  const GameManager* gm = GameManager::instance.Get();
  std::optional<Vec3> gate;
  if (const engine::GameObject* g = gate_.Get(); !g || !g->ActiveInHierarchy() || g->IsDestroyPending()) {
    gate_ = engine_.ActiveScene().FindWithTag("Finish");
    gateBox_.reset();
    if (const engine::GameObject* goal = gate_.Get()) gateBox_ = DrawnBox(GateOf(*goal));
  }
  if (const engine::GameObject* goal = gate_.Get()) gate = goal->Position() + Vec3(0, 0, 1);
  // The battle is on once its army is listed; before it (the home screen) the scene's view stands.
  const bool battle = gm && (!gm->targetsForPlayer.empty() || !engaged_.empty());
  if (battle) FindFight(now, gate);
  else fight_.reset();
  if (!fight_) framing_.reset();  // a new fight is framed at once
  // The view frames the fight's place eased over a moment: as units come into the fight and leave
  // it its middle steps about by metres, and the view (its pitch above all) should not.
  if (!fight_) framed_.reset();
  else if (!framed_) framed_ = fight_;
  else *framed_ += (*fight_ - *framed_) * (1.0f - engine::Exp(-std::max(dt, 0.0f) / kFightEasing));

  const Quat base = camera->Owner().Rotation();
  const Vec3 basePosition = camera->Owner().Position();
  const float fov = std::clamp(camera->fieldOfView, 1.0f, 170.0f);
  const float tanHalf = engine::Tan(glm::radians(fov) * 0.5f);
  // The scene camera's own view as the rig describes a view: an aim straight ahead of it.
  constexpr float kRestDistance = 25;
  const Vec3 restAim = basePosition + base * Vec3(0, 0, kRestDistance);
  if (!moving_) {
    if (!fight_) return;  // the scene camera's view, untouched
    moving_ = true;
    aim_ = restAim;
    logSize_ = engine::Ln(kRestDistance * tanHalf);
  }
  Vec3 wantAim = restAim;
  float wantLogSize = engine::Ln(kRestDistance * tanHalf);
  float wantPitch = 0;
  float wantZoom = 1;
  if (fight_) {
    const engine::Vec2 screen = engine::Screen::Size();
    const Lens lens{fov, (camera->viewportSize.x * screen.x) / std::max(camera->viewportSize.y * screen.y, 1.0f)};
    if (!framing_ || now >= nextFraming_) {
      // The gate stays clear of the action row wherever the screen's layout puts it.
      if (const engine::GameObject* row = gm ? gm->ActionButtonsPanel.Get() : nullptr; row && row->ActiveInHierarchy())
        if (const auto r = engine::ScreenRectOf(*row); r && !r->IsEmpty() && screen.y > 0)
          rowTop_ = 1.0f - r->max.y / screen.y;
      FramingGoals goals;
      if (rowTop_) goals.gateBottom = std::clamp(*rowTop_ - kRowClearance, 0.6f, 0.95f);
      framing_ = FrameFight(base, lens, *framed_, gateBox_, goals);
      nextFraming_ = now + kFramingSeconds;
    }
    // (A search that found no view at all, none in front of the fight, leaves the scene's own.)
    if (const Framing& framing = *framing_; framing.distance > 0) {
      wantAim = framing.aim;
      wantZoom = framing.zoom;
      wantPitch = framing.pitch;
      wantLogSize = engine::Ln(framing.distance * engine::Tan(glm::radians(fov * framing.zoom) * 0.5f));
    }
  }
  const float step = std::max(dt, 0.0f);
  const float size = engine::Exp(logSize_);
  Ease(aim_, aimSpeed_, wantAim, 2.0f, kMaxPan * 2.0f * size, kMaxPanAcceleration * 2.0f * size, step);
  Ease(logSize_, logSizeSpeed_, wantLogSize, 2.0f, kMaxScaleRate, kMaxScaleRate * 2.0f, step);
  Ease(pitch_, pitchSpeed_, wantPitch, 3.0f, kMaxTurnSpeed, kMaxTurnAcceleration, step);
  Ease(zoom_, zoomSpeed_, wantZoom, 2.0f, kMaxZoomSpeed, kMaxZoomSpeed * 2.0f, step);
  zoom_ = std::clamp(zoom_, 0.05f, 1.0f);

  const Quat turn = engine::FromEuler({pitch_, 0, 0});
  const Quat drawn = base * turn;
  const float distance = engine::Exp(logSize_) / engine::Tan(glm::radians(fov * zoom_) * 0.5f);
  const Vec3 eye = aim_ - drawn * Vec3(0, 0, distance);
  Vec3 shake{0, 0, 0};
  shakeNow_ = 0;
  const double age = now - shakeStart_;
  if (age >= 0 && age < shakeSeconds_ && ReadSetting(engine_.Prefs(), settings::kScreenShake) != 0 &&
      ReadSetting(engine_.Prefs(), settings::kReduceMotion) == 0) {
    const float fade = 1.0f - static_cast<float>(age / shakeSeconds_);
    const float a = shakeAmplitude_ * fade * fade;
    const float t = static_cast<float>(age);
    shake = drawn * Vec3(a * engine::Sin(t * 2.0f * 3.14159265f * 21.0f), 0.8f * a * engine::Sin(t * 2.0f * 3.14159265f * 27.0f + 1.3f), 0);
    shakeNow_ = glm::length(shake);
  }
  camera->viewOffset.shift = eye + shake - basePosition;
  camera->viewOffset.turn = turn;
  camera->viewOffset.zoom = zoom_;
}

}  // namespace game

// The shipped horses hold together: through every clip of the horse's and its rider's controllers,
// sampled finely over the poses' periods, every part's box touches the box of the part it hangs
// from (the neck the barrel, the head the neck, each leg and the saddle the barrel, the rider's
// torso the saddle, its helmet its head, its head and kit its torso, which holds the arms), and
// the looks of each part hold together. Boxes are the looks' solids as the renderer places them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>

#include "TestSupport.h"
#include "app/ShippedSession.h"
#include "app/render/DrawList.h"
#include "platform/Animation.h"
#include "platform/Look.h"

namespace {

using app::render::PoseState;

constexpr float kTouch = 0.02f;  ///< boxes this close (world units) meet
constexpr float kFine = 1.0f / 240.0f;
constexpr float kWalk = 3.0f;    ///< seconds walked per clip: longer than every pose's period

struct Box {
  std::array<glm::vec3, 8> corners;
};

// The solid of `look` on `g` in `pose`, as the renderer places it: object, offset, pose, size.
Box BoxOf(const engine::GameObject& g, const engine::Look& look, const PoseState& pose) {
  const glm::mat4 m = glm::translate(app::render::WorldMatrix(g), look.offset) *
                      app::render::PoseTransform(look.pose, pose, look.phase, look.size) * glm::scale(glm::mat4(1.0f), look.size);
  Box b;
  for (int i = 0; i < 8; ++i)
    b.corners[static_cast<size_t>(i)] = glm::vec3(m * glm::vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1));
  return b;
}

// The three edge directions of a box (its corners are a parallelepiped).
std::array<glm::vec3, 3> Edges(const Box& b) {
  return {b.corners[1] - b.corners[0], b.corners[2] - b.corners[0], b.corners[4] - b.corners[0]};
}

// Separating axes: no axis of the two boxes' faces or edge pairs with a gap wider than kTouch.
bool Touch(const Box& a, const Box& b) {
  const auto ea = Edges(a), eb = Edges(b);
  std::vector<glm::vec3> axes;
  for (const auto* e : {&ea, &eb})
    for (int i = 0; i < 3; ++i) axes.push_back(glm::cross((*e)[static_cast<size_t>(i)], (*e)[static_cast<size_t>((i + 1) % 3)]));
  for (const auto& u : ea)
    for (const auto& v : eb) axes.push_back(glm::cross(u, v));
  for (glm::vec3 axis : axes) {
    const float len = glm::length(axis);
    if (len < 1e-6f) continue;
    axis /= len;
    float amin = 1e9f, amax = -1e9f, bmin = 1e9f, bmax = -1e9f;
    for (const auto& c : a.corners) amin = std::min(amin, glm::dot(c, axis)), amax = std::max(amax, glm::dot(c, axis));
    for (const auto& c : b.corners) bmin = std::min(bmin, glm::dot(c, axis)), bmax = std::max(bmax, glm::dot(c, axis));
    if (bmin - amax > kTouch || amin - bmax > kTouch) return false;
  }
  return true;
}

std::vector<const engine::Look*> LooksOf(const engine::GameObject& g) {
  std::vector<const engine::Look*> out;
  for (const auto& c : g.Components())
    if (const auto* look = dynamic_cast<const engine::Look*>(c.get())) out.push_back(look);
  return out;
}

// Some look of `a` touches some look of `b`, each in its own object's pose.
bool PartsTouch(const engine::GameObject& a, const PoseState& pa, const engine::GameObject& b, const PoseState& pb) {
  for (const auto* la : LooksOf(a))
    for (const auto* lb : LooksOf(b))
      if (Touch(BoxOf(a, *la, pa), BoxOf(b, *lb, pb))) return true;
  return false;
}

// The poses one controller plays: every base-layer clip, sampled every `step` seconds.
struct Sample {
  std::string clip;
  PoseState pose;
};
std::vector<Sample> PosesOf(engine::Animator& animator, const engine::AnimControllerDef& def, float step) {
  std::vector<Sample> out;
  for (const auto& state : def.layers.at(0).states)
    for (float t = 0; t <= std::max(kWalk, state.length); t += step) {
      animator.currentStates = {state.name};
      animator.stateTimes = {t};
      out.push_back({state.name, app::render::PoseOf(&animator, t)});
    }
  return out;
}

struct Break {
  std::string part, parent, clip;
  float time;
};
std::string Describe(const std::vector<Break>& breaks) {
  std::ostringstream s;
  for (size_t i = 0; i < std::min<size_t>(breaks.size(), 6); ++i)
    s << "\n  " << breaks[i].part << " leaves " << breaks[i].parent << " in " << breaks[i].clip << " at " << breaks[i].time << " s";
  if (breaks.size() > 6) s << "\n  ... " << breaks.size() - 6 << " more";
  return s.str();
}

// The looks of a part hold together, and the part meets its parent.
void Walk(const engine::GameObject& part, const engine::GameObject& parent, const std::vector<Sample>& poses,
          std::vector<Break>& breaks) {
  const auto looks = LooksOf(part);
  if (looks.empty()) return;  // an empty part (a shield drawn on the arm) has nothing to hold
  for (const Sample& s : poses) {
    // The looks of the part in one piece: every look reached from the first through touching ones.
    std::vector<bool> reached(looks.size(), false);
    std::vector<size_t> open{0};
    reached[0] = !looks.empty();
    while (!open.empty()) {
      const size_t i = open.back();
      open.pop_back();
      for (size_t j = 0; j < looks.size(); ++j)
        if (!reached[j] && Touch(BoxOf(part, *looks[i], s.pose), BoxOf(part, *looks[j], s.pose))) {
          reached[j] = true;
          open.push_back(j);
        }
    }
    if (std::find(reached.begin(), reached.end(), false) != reached.end())
      breaks.push_back({part.name + "'s looks", part.name, s.clip, s.pose.time});
    if (&part != &parent && !PartsTouch(part, s.pose, parent, s.pose)) breaks.push_back({part.name, parent.name, s.clip, s.pose.time});
  }
}

// What a rider's part hangs from: a helmet from the head, the rest (its kit in its hands) from the
// torso, whose looks hold the arms and the legs.
std::string RiderParent(const std::string& part) { return part == "Helmet" ? "Head" : "Torso"; }

class HorseModels : public testing_support::EngineTest {
 protected:
  void ShippedEngine() {
    engine::EngineDef def;
    def.assetsFolder = testing_support::ShippedAssets();
    MakeEngine(def);
  }
  const engine::AnimControllerDef& Controller(const engine::Animator& a) {
    const engine::AnimControllerDef* def = Eng().GetAnimation().Controller(a.controller.name);
    if (!def) throw std::runtime_error("no controller " + a.controller.name);
    return *def;
  }
  engine::GameObject& Part(engine::GameObject& root, const std::string& path) {
    engine::GameObject* g = root.Find(path);
    if (!g) throw std::runtime_error(root.name + " has no part " + path);
    return *g;
  }

  /// What comes apart on one mounted unit: the horse through its clips, the rider through its
  /// clips, and the rider on the saddle through every pair of the two.
  std::vector<Break> Breaks(engine::GameObject& unit) {
    std::vector<Break> breaks;
    auto& horseAnim = *unit.GetComponent<engine::Animator>();
    engine::GameObject& model = *unit.Child(0);
    const auto horse = PosesOf(horseAnim, Controller(horseAnim), kFine);
    engine::GameObject& barrel = Part(model, "Barrel");
    for (size_t i = 0; i < model.ChildCount(); ++i) {
      engine::GameObject& p = *model.Child(i);
      const std::string parent = p.name == "HeadH" ? "Neck" : "Barrel";
      Walk(p, &p == &barrel ? p : Part(model, parent), horse, breaks);
    }
    engine::GameObject* rider = unit.Find("Rider");
    if (!rider) return breaks;
    auto& riderAnim = *rider->GetComponent<engine::Animator>();
    const auto riding = PosesOf(riderAnim, Controller(riderAnim), kFine);
    engine::GameObject& torso = Part(*rider, "Torso");
    for (size_t i = 0; i < rider->ChildCount(); ++i) {
      engine::GameObject& p = *rider->Child(i);
      Walk(p, Part(*rider, RiderParent(p.name)), riding, breaks);
    }
    // The saddle moves by the horse's clock, the rider by its own: every pair, a little coarser.
    const auto horseCoarse = PosesOf(horseAnim, Controller(horseAnim), 0.05f);
    engine::GameObject& saddle = Part(model, "Saddle");
    for (const Sample& h : horseCoarse)
      for (const Sample& r : riding)
        if (!PartsTouch(torso, r.pose, saddle, h.pose)) {
          breaks.push_back({"Rider", "Saddle", r.clip + " on " + h.clip, r.pose.time});
          break;
        }
    return breaks;
  }
};

TEST_F(HorseModels, EveryShippedHorseAndRiderHoldTogetherThroughEveryClip) {
  ShippedEngine();
  Eng().LoadScene("Battle");
  int horses = 0;
  for (const auto& t : Eng().ActiveScene().Templates()) {
    engine::GameObject* model = t->Child(0);
    if (!model || !model->Find("Barrel")) continue;
    ++horses;
    const auto breaks = Breaks(*t);
    EXPECT_TRUE(breaks.empty()) << t->name << " comes apart:" << Describe(breaks);
    EXPECT_NE(t->Find("Rider"), nullptr) << t->name << " has no rider";
  }
  EXPECT_EQ(horses, 6) << "three mounted troops, two mounted enemies and the mounted boss";
}

// The walk catches what the first horses did: a barrel that bobs and cheers as a body while its
// legs stay on the ground (they met standing, not when it jumped), and a head hung off the neck.
TEST_F(HorseModels, AWalkFindsABodyThatLeavesItsLegsAndAHeadThatFloats) {
  ShippedEngine();
  LoadJson(R"({"objects": [{"name": "Horse", "components": [{"type": "Animator", "controller": "Horse"}],
    "children": [{"name": "Model", "children": [
      {"name": "Barrel", "components": [{"type": "Look", "shape": "Box", "size": [0.7, 0.7, 1.6], "offset": [0, 1.05, 0],
                                         "pose": "Body"}]},
      {"name": "Neck", "components": [{"type": "Look", "shape": "Box", "size": [0.3, 0.8, 0.3], "offset": [0, 1.6, 0.8]}]},
      {"name": "HeadH", "components": [{"type": "Look", "shape": "Box", "size": [0.3, 0.3, 0.6], "offset": [0, 2.3, 1.5]}]},
      {"name": "LegFL", "components": [{"type": "Look", "shape": "Box", "size": [0.16, 0.71, 0.16], "offset": [0.2, 0.355, 0.5],
                                        "pose": "Leg"}]}]}]}]})");
  Eng().Step();
  const auto breaks = Breaks(Obj("Horse"));
  const auto has = [&](const std::string& part, const std::string& clip) {
    return std::any_of(breaks.begin(), breaks.end(), [&](const Break& b) { return b.part == part && b.clip == clip; });
  };
  EXPECT_TRUE(has("LegFL", "Win")) << Describe(breaks);
  EXPECT_FALSE(has("LegFL", "Idle")) << "standing, the leg meets the barrel" << Describe(breaks);
  EXPECT_TRUE(has("HeadH", "Idle")) << Describe(breaks);
  EXPECT_FALSE(has("Neck", "Idle")) << Describe(breaks);
}

}  // namespace

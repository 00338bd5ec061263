/*
 * Checks and plays the scripted input steps of a scenario. Each Check function tests the shape of
 * the JSON and throws a FieldError, and its Run partner reads the same JSON without testing it
 * again, so the check has to come first. The Run functions feed the engine's input source and
 * present frames so that the game sees each change. Whether the finger is down lives in that input
 * source, which lets a pointer down, its holds and its up be separate steps.
 */
#include "app/InputSteps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace app {
namespace {

void Require(bool ok, const std::string& problem) {
  if (!ok) throw engine::FieldError(problem);
}

// Numbers a float holds (a double beyond it would not convert to one).
bool IsNumberList(const Json& j, size_t n) {
  // The order matters: the type and size tests guard the element reads, and is_number guards get.
  // The 1e30 limit is well inside a float's range of about 3.4e38.
  return j.is_array() && j.size() == n && std::all_of(j.begin(), j.end(), [](const Json& e) {
           return e.is_number() && std::isfinite(e.get<double>()) && std::fabs(e.get<double>()) <= 1e30;
         });
}


// ---- press ----------------------------------------------------------------------------------

}  // namespace

void CheckPress(const Json& v) { Require(v.is_string() && !v.get<std::string>().empty(), "\"press\" takes the name or path of an object with a button"); }

// Taps the centre of the object's rectangle through the input source instead of calling the
// button, so a press fails wherever a real finger could not reach it. It needs the finger up at
// the start and leaves it up at the end.
void RunPress(StepContext& ctx) {
  engine::GameObject& g = ctx.Object(ctx.step.args.get<std::string>());
  auto* button = g.GetComponent<engine::Button>();
  // The checks here rely on Fail not returning, since the code after them uses the pointers they
  // test.
  if (!button) ctx.Fail("\"" + g.Path() + "\" carries no Button");
  if (ctx.engine.GetInputSource().IsPointerDown()) ctx.Fail("the finger is already down (end the hold with a pointer up first)");
  const auto rect = engine::ScreenRectOf(g);
  if (!g.ActiveInHierarchy() || !rect || rect->IsEmpty())
    ctx.Fail("\"" + g.Path() + "\" has no visible rectangle on screen (inactive, outside a canvas or of zero size)");
  const engine::Vec2 at = rect->Center();
  const auto hits = engine::RaycastAllUI(ctx.engine.ActiveScene(), at);
  // The topmost hit may be a label or image inside the button, so the search climbs its parents. A
  // hit whose nearest button is another one counts as a cover.
  engine::Button* taker = hits.empty() ? nullptr : hits.front()->GetComponentInParent<engine::Button>();
  if (taker != button) {
    const std::string top = hits.empty() ? "nothing (the button has no image or label to touch)" : "\"" + hits.front()->Path() + "\"";
    ctx.Fail("the centre of \"" + g.Path() + "\" is covered: the topmost UI element there is " + top);
  }
  engine::InputSource& input = ctx.engine.GetInputSource();
  input.PointerDown(at);
  // A frame between down and up lets the game see the touch begin before it ends.
  ctx.engine.PresentFrame();
  input.PointerUp(at);
  ctx.engine.PresentFrame();
}

// ---- pointer --------------------------------------------------------------------------------

void CheckPointer(const Json& v) {
  // The step's own object: {"pointer": "down", "world": [x, y, z]} (a lone {"pointer": "up"} too).
  Require(v.is_object(), "expected {\"pointer\": \"down\"|\"hold\"|\"up\", \"world\": [x, y, z] or \"screen\": [x, y]}");
  // Unknown keys are refused so that a misspelt one is reported instead of ignored.
  for (auto it = v.begin(); it != v.end(); ++it)
    Require(it.key() == "pointer" || it.key() == "world" || it.key() == "screen" || it.key() == "seconds",
            "unknown key \"" + it.key() + "\" (expected pointer, world, screen, seconds)");
  Require(v.contains("pointer") && v["pointer"].is_string(), "\"pointer\" must be \"down\", \"hold\" or \"up\"");
  const std::string phase = v["pointer"].get<std::string>();
  Require(phase == "down" || phase == "hold" || phase == "up", "\"pointer\" must be \"down\", \"hold\" or \"up\", got \"" + phase + "\"");
  Require(!(v.contains("world") && v.contains("screen")), "give either \"world\" or \"screen\", not both");
  if (v.contains("world")) Require(IsNumberList(v["world"], 3), "\"world\" must be [x, y, z], each at most 1e30 across");
  if (v.contains("screen")) Require(IsNumberList(v["screen"], 2), "\"screen\" must be [x, y] in pixels, each at most 1e30 across");
  if (phase == "down") Require(v.contains("world") || v.contains("screen"), "a pointer down needs \"world\" or \"screen\"");
  if (v.contains("seconds")) {
    Require(phase == "hold", "\"seconds\" belongs to a hold");
    // The upper bound also limits how many frames a single hold can play.
    Require(v["seconds"].is_number() && v["seconds"].get<double>() >= 0 && v["seconds"].get<double>() <= 1e5,
            "\"seconds\" must be a number of seconds from 0 up");
  }
}

namespace {
// Turns the step's point into screen pixels. With neither "screen" nor "world" it gives the
// current pointer position, so a bare up releases in place and a bare hold stays still.
engine::Vec2 ScreenPointOf(StepContext& ctx, const Json& v) {
  if (v.contains("screen")) return {v["screen"][0].get<float>(), v["screen"][1].get<float>()};
  if (v.contains("world")) {
    engine::Camera* camera = engine::Camera::main.Get();
    if (!camera) ctx.Fail("a world point needs a main camera, and the scene has none");
    const engine::Vec3 world{v["world"][0].get<float>(), v["world"][1].get<float>(), v["world"][2].get<float>()};
    const engine::Vec3 s = camera->WorldToScreenPoint(world);
    // Written as a negation so that a NaN depth fails as well as zero or a negative one.
    if (!(s.z > 0)) ctx.Fail("the world point is behind the main camera");
    return {s.x, s.y};
  }
  return ctx.engine.GetInputSource().PointerPosition();
}

}  // namespace

void RunPointer(StepContext& ctx) {
  const Json& v = ctx.step.args;
  const std::string phase = v["pointer"].get<std::string>();
  engine::InputSource& input = ctx.engine.GetInputSource();
  const engine::Vec2 target = ScreenPointOf(ctx, v);
  if (phase == "down") {
    if (input.IsPointerDown()) ctx.Fail("the finger is already down");
    input.PointerDown(target);
    ctx.engine.PresentFrame();
  } else if (phase == "up") {
    if (!input.IsPointerDown()) ctx.Fail("the finger is not down (start with a pointer down)");
    input.PointerUp(target);
    ctx.engine.PresentFrame();
  } else {
    if (!input.IsPointerDown()) ctx.Fail("a hold needs the finger down (start with a pointer down)");
    const double seconds = v.contains("seconds") ? v["seconds"].get<double>() : 0;
    // A hold lasts whole frames and at least one: with a step of 0.02, 0.5 seconds gives 25
    // frames, and a missing or zero "seconds" gives 1.
    const auto frames = std::max<int64_t>(1, std::llround(seconds / ctx.engine.Def().fixedDeltaTime));
    const engine::Vec2 from = input.PointerPosition();
    for (int64_t i = 1; i <= frames; ++i) {
      // Moves in equal parts from where the finger was: over 4 frames it covers 0.25, 0.5 and 0.75
      // of the way, then arrives. Starting at i = 1 means the first frame already moves.
      const float t = static_cast<float>(i) / static_cast<float>(frames);
      input.PointerMove(i == frames ? target : from + (target - from) * t);  // the last frame lands on the point itself
      ctx.engine.PresentFrame();
    }
  }
}

// ---- key ------------------------------------------------------------------------------------

namespace {
// "L", "a", "Space", "Escape": letters and digits are their lower-case character codes.
int32_t KeyCodeOf(const std::string& name) {
  // The cast keeps a negative char from reaching isalnum and tolower, where it would be undefined.
  // Both "L" and "l" give 108.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return std::tolower(static_cast<unsigned char>(name[0]));
  if (name == "Space") return static_cast<int32_t>(engine::KeyCode::Space);
  if (name == "Escape") return static_cast<int32_t>(engine::KeyCode::Escape);
  // No accepted name gives a negative code, so CheckKey can use -1 as the mark of an unknown name.
  return -1;
}

}  // namespace

void CheckKey(const Json& v) {
  Require(v.is_string() && KeyCodeOf(v.get<std::string>()) >= 0, "\"key\" must be a letter, a digit, \"Space\" or \"Escape\"");
}

void RunKey(StepContext& ctx) {
  ctx.engine.GetInputSource().KeyDown(KeyCodeOf(ctx.step.args.get<std::string>()));
  ctx.engine.PresentFrame();
}

}  // namespace app

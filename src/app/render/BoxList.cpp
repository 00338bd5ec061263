/*
 * Turns one frame of a scene into screen rectangles measured from the top left. CollectBoxes walks
 * the scene's roots twice, once for units, whose model parts are projected through the main
 * camera, and once for controls under enabled canvases. Given a loaded font, it also gathers the
 * frame's UI commands in drawing order, translates them and measures the ink of their glyphs.
 * Engine rectangles and projected points have y running up, so each path flips y once before
 * storing a box. Callers get plain values that can be written as JSON or tested with Overlap.
 */
#include "app/render/BoxList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/render/DrawList.h"
#include "app/render/FeelList.h"
#include "app/render/Font.h"
#include "app/render/TextFit.h"
#include "app/render/Translate.h"
#include "app/render/UiList.h"
#include "combat/EnemyAi.h"
#include "combat/PlayerForce.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace app::render {
namespace {

// The screen rectangle of everything drawn for one unit, through the camera; none when it is
// wholly behind the camera.
std::optional<PixelRect> UnitRect(const engine::GameObject& g, const engine::Camera& camera, engine::Vec2 screen,
                                  float now, DrawList& scratch) {
  // CollectObject clears the list before filling it, so one `scratch` can serve unit after unit
  // without mixing their parts. Only `solids` is measured: blob shadows, particles and ground
  // boxes do not widen the rectangle.
  CollectObject(g, now, scratch);
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  for (const auto& list : scratch.solids)
    for (const Instance& it : list)
      for (int corner = 0; corner < 8; ++corner) {
        // Unit meshes lie within -0.5 to 0.5 on each axis, and the three bits of `corner` choose
        // the signs. Corner 5 (binary 101), for example, is (+0.5, -0.5, +0.5). Projecting the
        // box's corners bounds the mesh without reading its vertices, so a round part may come out
        // slightly large.
        const glm::vec4 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f, 1);
        const engine::Vec3 p = camera.WorldToScreenPoint(engine::Vec3(it.model * local));
        // A point behind the camera has no meaningful screen position and would stretch the
        // rectangle wildly. A unit partly behind is measured by its remaining corners alone.
        if (p.z <= 0) continue;
        any = true;
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
  if (!any) return std::nullopt;
  // Screen points have their origin at the bottom left; boxes at the top left.
  return PixelRect{x0, screen.y - y1, x1 - x0, y1 - y0};
}

void FindUnits(const engine::GameObject& g, const engine::Camera* camera, engine::Vec2 screen, float now,
               DrawList& scratch, std::vector<ScreenBox>& out) {
  // A canvas ends the branch because what is under it is UI, which FindCanvases handles.
  if (!g.ActiveSelf() || g.GetComponent<engine::Canvas>()) return;
  const bool troop = g.GetComponent<game::PlayerForce>() != nullptr;
  const bool enemy = g.GetComponent<game::EnemyAi>() != nullptr;
  if (troop || enemy) {
    // An object with both components counts as an enemy. Without a camera, or with the unit wholly
    // behind it, nothing is added, yet the walk still stops at this object.
    if (camera)
      if (const auto r = UnitRect(g, *camera, screen, now, scratch)) out.push_back({g.name, enemy ? "enemy" : "player", *r});
    return;  // a rider is part of its horse's unit
  }
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* child = g.Child(i)) FindUnits(*child, camera, screen, now, scratch, out);
}

// Looks at every depth but skips inactive branches, so a panel whose buttons are all switched off
// may count as a control itself.
bool HasButtonBelow(const engine::GameObject& g) {
  for (size_t i = 0; i < g.ChildCount(); ++i) {
    const engine::GameObject* child = g.Child(i);
    if (!child || !child->ActiveSelf()) continue;
    if (child->GetComponent<engine::Button>() || HasButtonBelow(*child)) return true;
  }
  return false;
}

// Works in the engine's bottom-left coordinates, before any flip. Touching the screen's edges
// exactly is enough to count as covering it.
bool CoversScreen(const engine::ScreenRect& r, engine::Vec2 screen) {
  return r.min.x <= 0 && r.min.y <= 0 && r.max.x >= screen.x && r.max.y >= screen.y;
}

// A control is a button, or a picture or label that stands on its own: not part of a button, not
// a panel that holds buttons and not a backdrop over the whole screen. What is inside a control
// belongs to it.
void FindControls(const engine::GameObject& g, engine::Vec2 screen, std::vector<ScreenBox>& out) {
  if (!g.ActiveSelf()) return;
  const bool button = g.GetComponent<engine::Button>() != nullptr;
  const auto* image = g.GetComponent<engine::Image>();
  const auto* text = g.GetComponent<engine::Text>();
  // An image or label counts as drawn only when enabled and not practically transparent; a label
  // also needs some text. Buttons skip this test, since one with no picture of its own can still
  // be pressed.
  const bool drawn = (image && image->IsEnabled() && image->color.a > 0.001f) ||
                     (text && text->IsEnabled() && !text->text.empty() && text->color.a > 0.001f);
  if (button || (drawn && !HasButtonBelow(g))) {
    const std::optional<engine::ScreenRect> r = engine::ScreenRectOf(g);
    if (r && !r->IsEmpty() && (button || !CoversScreen(*r, screen))) {
      // The box's top is the screen height less the rectangle's upper edge: on a screen 1920 high,
      // a control from y 100 to 300 gets y 1620 and height 200.
      out.push_back({g.name, "", {r->min.x, screen.y - r->max.y, r->Size().x, r->Size().y}, button});
      return;
    }
    if (r) return;  // squeezed to nothing (a hidden panel): neither it nor its contents show
  }
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* child = g.Child(i)) FindControls(*child, screen, out);
}

void FindCanvases(const engine::GameObject& g, engine::Vec2 screen, std::vector<ScreenBox>& out) {
  if (!g.ActiveSelf()) return;
  if (const auto* c = g.GetComponent<engine::Canvas>()) {
    // A disabled canvas hides its whole branch, so the walk must not go on to its children.
    if (!c->IsEnabled()) return;
    for (size_t i = 0; i < g.ChildCount(); ++i)
      if (const engine::GameObject* child = g.Child(i)) FindControls(*child, screen, out);
    return;
  }
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* child = g.Child(i)) FindCanvases(*child, screen, out);
}

// Whether a backdrop drawn after command `index` (a panel or a dimmed screen over it: a plain
// rectangle at least half opaque) lies over all of this ink.
bool CoveredAfter(const std::vector<UiCommand>& ui, size_t index, const PixelRect& ink, engine::Vec2 screen) {
  // Later commands are drawn on top, so only those after `index` can cover the text. One rectangle
  // has to contain the ink by itself; two that cover it only between them do not count.
  for (size_t j = index + 1; j < ui.size(); ++j) {
    const UiCommand& c = ui[j];
    if (c.kind != UiCommand::Kind::Rect || c.icon != Icon::None || c.color.a < 0.5f) continue;
    const float top = screen.y - c.rect.max.y;
    if (c.rect.min.x <= ink.x && c.rect.max.x >= ink.x + ink.w && top <= ink.y && top + c.rect.Size().y >= ink.y + ink.h)
      return true;
  }
  return false;
}

// Keeps the JSON short and steady against float noise: 12.34 becomes 12.3.
float Tenth(float v) { return std::round(v * 10.0f) / 10.0f; }

nlohmann::json RectJson(const PixelRect& r) { return nlohmann::json::array({Tenth(r.x), Tenth(r.y), Tenth(r.w), Tenth(r.h)}); }

PixelRect FromBottomLeft(const engine::ScreenRect& r, engine::Vec2 screen) {
  return {r.min.x, screen.y - r.max.y, r.Size().x, r.Size().y};
}

}  // namespace

// The `units` and `ui` arrays are present even when empty, but `texts` appears only when there are
// some. Likewise `button`, `lines` and `covered` are written only when they differ from the
// default, so a reader must take a missing key as false, or as 1 for `lines`.
nlohmann::json ScreenBoxes::ToJson() const {
  nlohmann::json j{{"width", screen.x}, {"height", screen.y}, {"units", nlohmann::json::array()},
                   {"ui", nlohmann::json::array()}};
  for (const ScreenBox& b : units) j["units"].push_back({{"name", b.name}, {"side", b.side}, {"rect", RectJson(b.rect)}});
  for (const ScreenBox& b : ui) {
    nlohmann::json one{{"name", b.name}, {"rect", RectJson(b.rect)}};
    if (b.button) one["button"] = true;
    j["ui"].push_back(std::move(one));
  }
  if (!texts.empty()) {
    j["texts"] = nlohmann::json::array();
    for (const TextBox& t : texts) {
      nlohmann::json one{{"name", t.name}, {"text", t.text}, {"english", t.english}, {"rect", RectJson(t.rect)},
                         {"box", RectJson(t.box)}, {"cap", Tenth(t.capHeight)}};
      if (t.lines > 1) one["lines"] = t.lines;
      if (t.covered) one["covered"] = true;
      j["texts"].push_back(std::move(one));
    }
  }
  return j;
}

// Needs the whole command list in drawing order, not just the texts, because CoveredAfter looks
// for backdrops among the later commands. An unloaded font leaves `out` as it was.
void AddTexts(const std::vector<UiCommand>& ui, const Font& font, engine::Vec2 screen, std::vector<TextBox>& out) {
  if (!font.Loaded()) return;
  std::vector<GlyphQuad> glyphs;
  for (size_t index = 0; index < ui.size(); ++index) {
    const UiCommand& c = ui[index];
    if (c.kind != UiCommand::Kind::Text || c.text.empty() || c.color.a <= 0) continue;
    // The same placement decides wrapping and shrinking, so everything below must use `at.height`
    // rather than the requested `c.pixelSize`.
    const TextPlacement at = PlaceText(font, c.text, c.pixelSize, c.rect, c.fit);
    // The ink of every line, from the top left: glyph y runs down from the baseline, as the
    // boxes' y runs down from the top.
    glyphs.clear();
    for (int32_t i = 0; i < at.count; ++i) {
      const PlacedLine& l = at.lines[static_cast<size_t>(i)];
      // Layout appends, so the quads of a wrapped text's lines gather in `glyphs` and give one
      // rectangle around them all. The baseline is flipped here, which leaves the ink already in
      // top-left coordinates.
      font.Layout(at.Line(c.text, i), at.height, l.x, screen.y - l.baseline, glyphs);
    }
    if (glyphs.empty()) continue;  // only spaces
    float x0 = glyphs.front().x0, x1 = x0, y0 = glyphs.front().y0, y1 = y0;
    for (const GlyphQuad& q : glyphs) {
      x0 = std::min(x0, q.x0), x1 = std::max(x1, q.x1);
      y0 = std::min(y0, q.y0), y1 = std::max(y1, q.y1);
    }
    const PixelRect ink{x0, y0, x1 - x0, y1 - y0};
    // A command without a source gets an empty name, and one without separate English text was not
    // translated, so its own text stands in.
    out.push_back({c.source ? c.source->Path() : std::string(), c.text, c.english.empty() ? c.text : c.english, ink,
                   FromBottomLeft(c.rect, screen), font.CapHeight(at.height), at.count,
                   CoveredAfter(ui, index, ink, screen)});
  }
}

ScreenBoxes CollectBoxes(const engine::Scene& scene, engine::Vec2 screen, float now, const Font* font,
                         const game::Feedback* feedback, const Strings* strings, float textScale) {
  ScreenBoxes boxes;
  boxes.screen = screen;
  const engine::Camera* cam = engine::Camera::main.Get();
  // A camera that is disabled or on an inactive object counts as none: `units` stays empty and the
  // feedback's numbers over the battle are left out, while controls and labels are still
  // collected.
  if (cam && (!cam->IsEnabled() || !cam->Owner().ActiveInHierarchy())) cam = nullptr;
  DrawList scratch;
  for (const auto& root : scene.Roots()) FindUnits(*root, cam, screen, now, scratch, boxes.units);
  for (const auto& root : scene.Roots()) FindCanvases(*root, screen, boxes.ui);
  if (font && font->Loaded()) {
    std::vector<UiCommand> ui;
    if (feedback && cam) {
      // What the feedback draws over the battle, as the renderer collects it for this camera.
      const CameraView v = ViewOf(*cam, screen);
      // The smaller ratio to a 1080 by 1920 layout wins, so the scaled layout fits both ways: 540
      // by 960 gives 0.5, and 1080 by 2400 gives 1.
      const float uiScale = std::min(screen.x / 1080.0f, screen.y / 1920.0f);
      DrawList world;
      // CollectFeel also fills a draw list, which is dropped here; only its UI commands matter for
      // the texts.
      CollectFeel(*feedback, v.projection * v.view, v.viewportSize, uiScale, CashTarget(scene, screen), now, ui, world,
                  Palette::Standard, false, textScale);
    }
    std::vector<UiCommand> hud = CollectUi(scene, screen, strings, textScale);
    // The order of these steps carries meaning: battle feedback, then the scene's UI, then the end
    // numbers. A panel of the scene can thus mark battle numbers as covered, but not the end
    // numbers appended after it.
    ui.insert(ui.end(), std::make_move_iterator(hud.begin()), std::make_move_iterator(hud.end()));
    if (feedback) CollectEndNumbers(*feedback, scene, screen, now, ui, textScale);
    // Must come before AddTexts, since a translation of another length may wrap or shrink
    // differently.
    TranslateTexts(ui, strings);
    AddTexts(ui, *font, screen, boxes.texts);
  }
  return boxes;
}

// Unlike FindUnits, this takes an object of any sort and needs no troop or enemy component. An
// inactive object draws nothing and so gives no rectangle.
std::optional<PixelRect> ObjectBox(const engine::GameObject& object, engine::Vec2 screen, float now) {
  const engine::Camera* cam = engine::Camera::main.Get();
  if (!cam || !cam->IsEnabled() || !cam->Owner().ActiveInHierarchy()) return std::nullopt;
  DrawList scratch;
  return UnitRect(object, *cam, screen, now, scratch);
}

// Each side gives up `slack`, so at 0.5 an overlap along an edge must exceed one pixel. With one
// box spanning x 0 to 10, a wide neighbour starting at 9 does not overlap it (9.5 < 9.5 fails),
// but one starting at 8.5 does, if they also meet in y.
bool Overlap(const PixelRect& a, const PixelRect& b, float slack) {
  return a.x + slack < b.x + b.w - slack && b.x + slack < a.x + a.w - slack && a.y + slack < b.y + b.h - slack &&
         b.y + slack < a.y + a.h - slack;
}

}  // namespace app::render

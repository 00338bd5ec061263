/*
 * Turns what the battle feedback recorded (hurt units, timed bursts, the final tally) into screen
 * commands and world particles for one frame. Nothing is kept between calls: positions, sizes and
 * fades are worked out again from a burst's birth time, its seed and `now`, so an effect moves
 * smoothly without stored state. CollectFeel appends health bars, then cash numbers and puffs, and
 * lays out the damage numbers last; CashTarget finds a point on screen for the cash to fly to, and
 * CollectEndNumbers fills the free space of an end panel with the tally. Screen positions are
 * pixels with y growing upwards.
 */
#include "app/render/FeelList.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "battle/GameManager.h"
#include "feel/Feedback.h"
#include "flow/UIManager.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace app::render {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// Screen pixels (origin bottom left) of a world point; false behind the camera.
bool ToScreen(const glm::mat4& vp, Vec3 world, Vec2 screen, Vec2& out) {
  const glm::vec4 c = vp * glm::vec4(world, 1.0f);
  // At or behind the eye the divide below would blow up or mirror the point onto the screen, so
  // `out` is left untouched and the caller has to check the result.
  if (c.w <= 1e-4f) return false;
  // Maps -1..1 to pixels: x/w of 0.5 on a screen 1000 wide gives (0.25 + 0.5) * 1000 = 750.
  out = {(c.x / c.w * 0.5f + 0.5f) * screen.x, (c.y / c.w * 0.5f + 0.5f) * screen.y};
  return true;
}

// A hash rather than a generator: the same seed and index give the same value in 0..1 (both ends
// included) on every frame, which keeps a piece on its path. The unsigned arithmetic may wrap, and
// the 24 bits kept fit a float exactly.
float Rand(uint32_t seed, uint32_t i) {
  uint32_t x = seed * 747796405u + i * 2891336453u;
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  return static_cast<float>(x & 0xffffff) / static_cast<float>(0xffffff);
}

void Rect(std::vector<UiCommand>& ui, Vec2 min, Vec2 max, Color c, float radius) {
  UiCommand cmd;
  cmd.rect = {min, max};
  cmd.color = c;
  cmd.radius = radius;
  ui.push_back(std::move(cmd));
}

// `unit`: the HUD's scale, for the least capitals a text keeps.
void Text(std::vector<UiCommand>& ui, Vec2 center, float height, const std::string& text, Color c, float unit,
          float textScale) {
  UiCommand cmd;
  cmd.kind = UiCommand::Kind::Text;
  // The width is an estimate from the byte count, not a measurement: "+10" at height 50 gets 50 *
  // 0.6 * 3 + 50 = 140 pixels. CollectDamageNumbers tests overlaps with this box, so changing it
  // also changes how those numbers stack.
  const float w = height * 0.6f * static_cast<float>(text.size()) + height;
  cmd.rect = {center - Vec2(w * 0.5f, height * 0.6f), center + Vec2(w * 0.5f, height * 0.6f)};
  cmd.color = c;
  cmd.text = text;
  cmd.pixelSize = height;
  cmd.fit = {kLeastCapReference * unit, textScale};
  ui.push_back(std::move(cmd));
}

// Small cubes thrown out of a point and falling back: smoke, dust or stone.
void Puff(DrawList& world, Vec3 at, float t, uint32_t seed, int count, float spread, float size, Color color,
          float rise) {
  // Quick at first, then slowing: at t = 0.5 a piece has already covered 0.75 of its way. It
  // expects t in 0..1, which the callers clamp.
  const float travel = 1.0f - (1.0f - t) * (1.0f - t);
  for (int i = 0; i < count; ++i) {
    // Each piece takes three indices in a row (direction, reach, rise), so the three vary
    // independently and do not depend on `count`.
    const float yaw = Rand(seed, static_cast<uint32_t>(i) * 3) * 6.2831853f;
    const float reach = spread * (0.4f + 0.6f * Rand(seed, static_cast<uint32_t>(i) * 3 + 1)) * travel;
    const float up = rise * (0.3f + 0.7f * Rand(seed, static_cast<uint32_t>(i) * 3 + 2));
    Vec3 p = at + Vec3(std::cos(yaw) * reach, up * travel - 2.5f * rise * t * t * 0.3f, std::sin(yaw) * reach);
    // By t = 1 the fall takes 0.75 of `rise` away while a piece gained 0.3 to 1.0 of it, so many
    // would end below their start; they stop just above the height they were thrown from.
    p.y = std::max(p.y, at.y + 0.05f);
    const float s = size * (1.0f - 0.6f * t);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, yaw + t * 3.0f, Vec3(0.3f, 1, 0.2f));
    Color c = color;
    c.a *= 1.0f - t;
    world.particles.push_back({glm::scale(m, Vec3(s)), c});
  }
}

}  // namespace

namespace {

// Searches depth first in child order and returns the first match, or null. `g` itself is not
// tested, and an inactive child is skipped with everything under it. `test` is a plain function
// pointer, so a lambda passed here cannot capture.
const engine::GameObject* FirstWith(const engine::GameObject& g, bool (*test)(const engine::GameObject&)) {
  for (size_t i = 0; i < g.ChildCount(); ++i) {
    const engine::GameObject* c = g.Child(i);
    if (!c || !c->ActiveSelf()) continue;
    if (test(*c)) return c;
    if (const engine::GameObject* below = FirstWith(*c, test)) return below;
  }
  return nullptr;
}

// The lowest bottom edge of what the panel draws above `floor` (labels and pictures, not buttons
// or what is inside them), or `fallback` when nothing is there.
float LowestAbove(const engine::GameObject& g, float floor, float fallback) {
  float lowest = fallback;
  for (size_t i = 0; i < g.ChildCount(); ++i) {
    const engine::GameObject* c = g.Child(i);
    // Skipping a button here also skips its whole subtree, since the recursion is further down.
    if (!c || !c->ActiveSelf() || c->GetComponent<engine::Button>()) continue;
    const auto* image = c->GetComponent<engine::Image>();
    const auto* text = c->GetComponent<engine::Text>();
    const bool drawn = (image && image->IsEnabled() && image->color.a > 0.001f) ||
                       (text && text->IsEnabled() && !text->text.empty());
    if (drawn)
      if (const auto r = engine::ScreenRectOf(*c); r && !r->IsEmpty() && r->min.y >= floor) lowest = std::min(lowest, r->min.y);
    // The lowest edge so far goes down as the fallback, so a subtree with nothing to offer returns
    // it unchanged and the result can never rise above the first `fallback`.
    lowest = std::min(lowest, LowestAbove(*c, floor, lowest));
  }
  return lowest;
}

std::string Clock(double seconds) {
  // Rounds to the nearest second, with negatives as zero: 75.6 becomes 76 and reads "1:16".
  // Minutes run on past an hour, so 3600 reads "60:00".
  const int s = static_cast<int>(std::max(0.0, seconds) + 0.5);
  const std::string sec = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (sec.size() < 2 ? "0" : "") + sec;
}

}  // namespace

// Appends a dark plate with four rows of numbers to `ui`, or nothing when no end panel is active,
// the shop is open, the panel has no area or the free gap is too small.
void CollectEndNumbers(const game::Feedback& feedback, const engine::Scene& scene, Vec2 screen, float now,
                       std::vector<UiCommand>& ui, float textScale) {
  (void)scene;
  const game::UIManager* manager = game::UIManager::instance.Get();
  if (!manager) return;
  const engine::GameObject* panel = nullptr;
  // There is no break, so if both panels were active the fail panel would win.
  for (const auto* ref : {&manager->competePanel, &manager->levelFailPanel})
    if (const engine::GameObject* p = ref->Get(); p && p->ActiveInHierarchy()) panel = p;
  if (!panel) return;
  // The shop opened from the end screen stands above it, numbers and all.
  if (const game::GameManager* gm = game::GameManager::instance.Get())
    if (const engine::GameObject* shop = gm->UpgradePanel.Get(); shop && shop->ActiveInHierarchy()) return;
  // A button's caption is a text too, so texts on a button or directly under one are passed over;
  // otherwise a caption could be taken for the title.
  const engine::GameObject* title = FirstWith(*panel, [](const engine::GameObject& g) {
    return g.GetComponent<engine::Text>() != nullptr && g.GetComponent<engine::Button>() == nullptr &&
           (g.Parent() == nullptr || g.Parent()->GetComponent<engine::Button>() == nullptr);
  });
  const engine::GameObject* button = FirstWith(*panel, [](const engine::GameObject& g) {
    return g.GetComponent<engine::Button>() != nullptr;
  });
  const auto buttonRect = button ? engine::ScreenRectOf(*button) : std::nullopt;
  const auto panelRect = engine::ScreenRectOf(*panel);
  if (!panelRect || panelRect->IsEmpty()) return;
  const auto titleRect = title ? engine::ScreenRectOf(*title) : std::nullopt;
  // The gap between the title, or what stands under it (the stars of a win, the tip of a loss),
  // and the button (origin bottom left: the title is above).
  const float bottom = buttonRect ? buttonRect->max.y : panelRect->min.y + panelRect->Size().y * 0.3f;
  // Without a title, a height of 0.7 of the panel's top edge stands in for the title's lower edge.
  const float underTitle = titleRect ? titleRect->min.y : panelRect->max.y * 0.7f;
  const float top = LowestAbove(*panel, bottom, underTitle);
  const float gap = top - bottom;
  if (gap < 40) return;
  // A gap that something under the title narrowed is filled closer to its edges.
  const float fill = top < underTitle - 1 ? 0.9f : 0.72f;
  const game::Tally& t = feedback.GetTally();
  const std::string lines[] = {"Enemies defeated  " + std::to_string(t.enemiesKilled),
                               "Troops lost  " + std::to_string(t.troopsLost),
                               "Cash earned  +" + std::to_string(t.CashCounted(now)),
                               "Time  " + Clock(t.Seconds(now))};
  const float scale = UiUnit(scene, screen);
  // The plate is 4.5 lines high (twice `half` below), so this is the largest line that keeps it
  // within its share of the gap: a gap of 450 at 0.72 gives 72, and a plate of 324.
  const float most = gap * fill / 4.5f, authored = 84.0f * std::max(scale, 0.3f);
  const float line = std::min(most, authored * textScale);
  // The letters can still grow when the line cannot. With `most` 72, scale 1 and text scale 1.5,
  // the line stays 72 and 72 * 0.62 * 1.5 asks for about 67, which the cap of 0.84 of a line below
  // cuts to about 60.
  const float wanted = std::min(most, authored) * 0.62f * textScale;
  const float width = std::min(panelRect->Size().x * 0.8f, line * 11.0f);
  const float cx = panelRect->Center().x;
  const float cy = (top + bottom) * 0.5f;
  const float half = line * 2.0f + line * 0.25f;
  Rect(ui, {cx - width * 0.5f, cy - half}, {cx + width * 0.5f, cy + half}, {0.02f, 0.03f, 0.06f, 0.78f}, line * 0.4f);
  for (int i = 0; i < 4; ++i) {
    UiCommand cmd;
    cmd.kind = UiCommand::Kind::Text;
    // Row centres are one line apart, from 0.625 of a line under the plate's top to 3.625; the
    // boxes are 0.9 of a line high, so neighbours do not touch.
    const float y = cy + half - line * (static_cast<float>(i) + 0.625f);
    cmd.rect = {{cx - width * 0.47f, y - line * 0.45f}, {cx + width * 0.47f, y + line * 0.45f}};
    // Index 2 is the cash row, so this has to follow the order of `lines`.
    cmd.color = i == 2 ? Color{1, 0.86f, 0.3f, 1} : Color{1, 1, 1, 1};
    cmd.text = lines[i];
    // At a larger text size a line fills more of its band where the room cannot grow any more.
    cmd.pixelSize = std::min(wanted, line * 0.84f);
    cmd.fit = {kLeastCapReference * scale, textScale};
    ui.push_back(std::move(cmd));
  }
}

// The centre of the cash label while it is active and has an area, else a point near the top right
// corner, so callers get a usable target even without a game manager.
Vec2 CashTarget(const engine::Scene& scene, Vec2 screen) {
  (void)scene;
  const game::GameManager* gm = game::GameManager::instance.Get();
  const engine::Text* text = gm ? gm->PlayerCash.Get() : nullptr;
  const engine::GameObject* label = text ? &text->Owner() : nullptr;
  if (label && label->ActiveInHierarchy())
    if (const auto r = engine::ScreenRectOf(*label); r && !r->IsEmpty()) return r->Center();
  return {screen.x * 0.85f, screen.y * 0.95f};
}

namespace {

// Boxes that merely share an edge count as apart.
bool Apart(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  return a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
}

// The damage numbers: one per unit and quarter second (the feedback sums them), larger for a
// kill, each jumping up from its unit and fading. Older numbers keep their place; a younger one
// that would cover one moves up until it clears every number placed before it.
void CollectDamageNumbers(const game::Feedback& feedback, const glm::mat4& vp, Vec2 screen, float k, float now,
                          const SideColours& sides, float textScale, std::vector<UiCommand>& ui) {
  std::vector<engine::ScreenRect> placed;
  for (const game::Burst& b : feedback.Bursts()) {
    if (b.kind != game::Burst::Kind::Damage) continue;
    const float age = static_cast<float>(now - b.born);
    if (age < 0) continue;
    const float t = std::clamp(age / static_cast<float>(game::Feedback::kDamageSeconds), 0.0f, 1.0f);
    Vec2 at;
    if (!ToScreen(vp, b.world + Vec3(0, 2.6f, 0), screen, at)) continue;
    // The sideways shift, up to 20 pixels either way at scale 1, comes from the seed and so holds
    // still while the number climbs from 30 to 120 pixels, fast at first.
    at += Vec2((Rand(b.seed, 7) - 0.5f) * 40.0f * k, (30.0f + 90.0f * (1.0f - (1.0f - t) * (1.0f - t))) * k);
    const float height = (36.0f + 10.0f * (1.0f - t)) * k * (b.killing ? 1.45f : 1.0f) * textScale;
    const std::string text = "-" + std::to_string(b.amount);
    // Text builds the command and its box, which is then taken back off the list so that it can be
    // moved and coloured before it is added for good.
    Text(ui, at, height, text, {}, k, textScale);
    UiCommand cmd = std::move(ui.back());
    ui.pop_back();
    // A lift can push the box into a number already checked, so the pass repeats until one finds
    // no overlap. The box only moves up, so each placed number can lift it once at most, and one
    // pass more than there are numbers is enough. A box with its bottom at 100 over one whose top
    // is at 130 is lifted by 31.
    for (size_t tries = 0; tries <= placed.size(); ++tries) {
      bool clear = true;
      for (const engine::ScreenRect& p : placed)
        if (!Apart(cmd.rect, p)) {
          const float lift = p.max.y - cmd.rect.min.y + 1.0f;  // just above that one
          cmd.rect.min.y += lift;
          cmd.rect.max.y += lift;
          clear = false;
        }
      if (clear) break;
    }
    // Stored after the lifting, so later numbers avoid where this one really stands.
    placed.push_back(cmd.rect);
    Color c = b.enemy ? sides.enemyHurt : sides.troopHurt;
    if (b.killing) c = {std::min(1.0f, c.r * 1.15f + 0.1f), std::min(1.0f, c.g * 1.15f + 0.1f), std::min(1.0f, c.b * 1.15f + 0.1f), c.a};
    // Fades late: halfway through its life a number still has 0.75 of its opacity.
    c.a = 1.0f - t * t;
    cmd.color = c;
    ui.push_back(std::move(cmd));
  }
}

}  // namespace

// Appends to `ui` and `world` without clearing either. With reduced motion there are no hit
// flashes, cash numbers or damage numbers, and the puffs are thinned; health bars stay.
void CollectFeel(const game::Feedback& feedback, const glm::mat4& vp, Vec2 screen, float uiScale, Vec2 cashTarget,
                 float now, std::vector<UiCommand>& ui, DrawList& world, Palette palette, bool reduceMotion,
                 float textScale) {
  const float k = std::max(uiScale, 0.2f);
  const SideColours& sides = SideColoursOf(palette);
  // Health bars over every hurt unit, in its side's colour, on a dark track.
  for (const auto& [index, m] : feedback.Units()) {
    const float f = m.HealthFraction();
    if (f >= 1.0f) continue;
    const engine::GameObject* g = m.object.Get();
    if (!g || !g->ActiveInHierarchy()) continue;
    // A unit with a child named "Rider" stands taller, so its bar goes higher.
    const float top = g->Find("Rider") ? 4.3f : 2.9f;
    Vec2 at;
    if (!ToScreen(vp, m.position + Vec3(0, top, 0), screen, at)) continue;
    const Vec2 half(44.0f * k, 7.0f * k);
    const float pad = std::max(1.5f, 2.5f * k);
    Rect(ui, at - half - Vec2(pad), at + half + Vec2(pad), {0.05f, 0.06f, 0.09f, 0.85f}, half.y + pad);
    Color fill = m.enemy ? sides.enemyBar : sides.troopBar;
    if (!reduceMotion && feedback.Flash(g->Id(), now) > 0) fill = {1, 1, 1, 1};
    // The left edge stays put and the right one follows the health: at scale 1 a quarter of health
    // fills 22 of the 88 pixels.
    Rect(ui, at - half, {at.x - half.x + 2 * half.x * f, at.y + half.y}, fill, half.y);
  }
  for (const game::Burst& b : feedback.Bursts()) {
    const float age = static_cast<float>(now - b.born);
    if (age < 0) continue;
    switch (b.kind) {
      case game::Burst::Kind::Damage: break;  // laid out together below
      case game::Burst::Kind::Cash: {
        if (reduceMotion) break;  // the cash label itself counts it
        // "+10" rises from the fallen unit, then flies to the cash label.
        const float t = std::clamp(age / static_cast<float>(game::Feedback::kCashSeconds), 0.0f, 1.0f);
        Vec2 from;
        // With the fallen unit behind the camera there is no start point on screen, so the number
        // stays around the label instead of flying in.
        if (!ToScreen(vp, b.world + Vec3(0, 2.0f, 0), screen, from)) from = cashTarget;
        // Smoothstep, slow at both ends: at t = 0.25 the number has gone only about 0.16 of the
        // way, which leaves time to read it near the unit.
        const float ease = t * t * (3 - 2 * t);
        const Vec2 at = glm::mix(from + Vec2(0, 40.0f * k), cashTarget, ease);
        Text(ui, at, (52.0f - 16.0f * t) * k * textScale, "+" + std::to_string(b.amount),
             {1.0f, 0.86f, 0.2f, 1.0f - 0.5f * t * t}, k, textScale);
        break;
      }
      case game::Burst::Kind::Death: {
        const float t = std::clamp(age / static_cast<float>(game::Feedback::kPuffSeconds), 0.0f, 1.0f);
        // Reduced motion cuts 14 pieces to (14 + 3) / 4 = 4. They are the first four of the full
        // puff, on the same paths, because Puff draws its randomness by index.
        Puff(world, b.world + Vec3(0, 0.6f, 0), t, b.seed, ThinnedParticles(14, reduceMotion), 1.6f, 0.45f, {0.92f, 0.92f, 0.9f, 0.9f}, 1.8f);
        break;
      }
      case game::Burst::Kind::Dust: {
        const float t = std::clamp(age / static_cast<float>(game::Feedback::kDustSeconds), 0.0f, 1.0f);
        Puff(world, b.world, t, b.seed, ThinnedParticles(12, reduceMotion), 1.5f, 0.32f, {0.78f, 0.68f, 0.5f, 0.85f}, 0.5f);
        break;
      }
      case game::Burst::Kind::Shatter: {
        const float t = std::clamp(age / static_cast<float>(game::Feedback::kShatterSeconds), 0.0f, 1.0f);
        Puff(world, b.world + Vec3(0, 1.5f, 0), t, b.seed, ThinnedParticles(40, reduceMotion), 7.0f, 0.7f, {0.55f, 0.48f, 0.4f, 1.0f}, 4.0f);
        // The second, paler cloud takes the next seed, otherwise its pieces would fly in the same
        // directions as the first cloud's.
        Puff(world, b.world + Vec3(0, 0.5f, 0), t, b.seed + 1, ThinnedParticles(24, reduceMotion), 5.0f, 0.9f, {0.85f, 0.82f, 0.78f, 0.7f}, 2.0f);
        break;
      }
    }
  }
  // Done after the loop because placing a number needs the boxes of those placed before it.
  if (!reduceMotion) CollectDamageNumbers(feedback, vp, screen, k, now, sides, textScale, ui);
}

}  // namespace app::render

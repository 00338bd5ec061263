#include "app/render/UiList.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/render/Translate.h"
#include "feel/UnitPicture.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Particles.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace app::render {
namespace {

using engine::Color;
using engine::ScreenRect;

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A button that cannot be pressed is drawn washed out, so the player sees it is unavailable.
Color Disabled(Color c) {
  // Brightness weighted by channel, then squeezed into 0.15 to 0.85 so neither black nor white
  // stays pure: white becomes 0.85, full red (grey 0.3) becomes 0.36.
  const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return {grey * 0.7f + 0.15f, grey * 0.7f + 0.15f, grey * 0.7f + 0.15f, c.a * 0.75f};
}

// The nearest enabled slider among the ancestors, or null. The search starts at the parent, so an
// image on the slider's own object is drawn as an ordinary image, and it ends at the canvas.
const engine::Slider* SliderAbove(const engine::GameObject& g) {
  for (const engine::GameObject* p = g.Parent(); p; p = p->Parent()) {
    if (p->GetComponent<engine::Canvas>()) return nullptr;
    if (const auto* s = p->GetComponent<engine::Slider>(); s && s->IsEnabled()) return s;
  }
  return nullptr;
}

// Text grows with the heights its element is scaled by (a panel popping up scales its labels too).
float HeightScale(const engine::GameObject& g) {
  float s = 1;
  // Multiplies the heights from the element up to, but not including, the canvas, whose scaling
  // comes in through `factor`. The absolute value keeps a flipped element's text size positive.
  for (const engine::GameObject* at = &g; at && !at->GetComponent<engine::Canvas>(); at = at->Parent())
    s *= std::fabs(at->LocalScale().y);
  return s;
}

struct UiCollector {
  engine::Vec2 screen;
  float factor = 1;
  std::vector<UiCommand>& out;
  const Strings* strings = nullptr;
  float textScale = 1;

  void Rect(ScreenRect r, Color c, float radius, Icon icon = Icon::None) {
    UiCommand cmd;
    cmd.rect = r;
    cmd.color = c;
    cmd.radius = radius;
    cmd.icon = icon;
    out.push_back(std::move(cmd));
  }

  void AddImage(const engine::GameObject& g, const engine::Image& image, ScreenRect r) {
    Color color = image.color;
    const auto* button = g.GetComponent<engine::Button>();
    if (button && (!button->interactable || !button->IsEnabled())) color = Disabled(color);
    if (color.a <= 0.001f) return;
    const engine::Vec2 size = r.Size();
    float radius = std::min(std::min(size.x, size.y) * 0.22f, 36.0f * factor);
    if (const engine::Slider* slider = SliderAbove(g)) {
      // The fill of a bar: the part of its rectangle up to the slider's value, as a pill.
      const float span = slider->maxValue - slider->minValue;
      const float f = span > 0 ? std::clamp((slider->value - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
      if (f <= 0) return;
      r.max.x = r.min.x + size.x * f;
      Rect(r, color, std::min(size.y * 0.5f, r.Size().x * 0.5f));
      return;
    }
    const Icon icon = IconOfSprite(image.sprite);
    if (icon != Icon::None) {
      Rect(r, color, 0, icon);
      return;
    }
    if (button) {
      // A raised button: a darker lip below, the face, and a soft highlight on its upper half.
      ScreenRect lip = r;
      lip.min.y -= size.y * 0.07f;
      lip.max.y -= size.y * 0.07f;
      Rect(lip, Shade(color, 0.6f), radius);
      Rect(r, color, radius);
      ScreenRect shine = r;
      shine.min.y = r.min.y + size.y * 0.55f;
      shine.min.x += size.x * 0.06f;
      shine.max.x -= size.x * 0.06f;
      shine.max.y -= size.y * 0.08f;
      if (image.sprite.find("panel") != std::string::npos) {
        // An entry of a list (a shop's) carries its title along its top: its highlight is a thin
        // strip above the title's capitals, so it never runs through them.
        shine.min.y = r.min.y + size.y * 0.885f;
        shine.max.y = r.max.y - size.y * 0.04f;
      }
      Rect(shine, {1, 1, 1, 0.18f * color.a}, std::min(radius, shine.Size().y * 0.5f));
      return;
    }
    Rect(r, color, radius);
  }

  // A burst on the screen (a purchase, a reward): small squares flying out of the element's centre.
  void AddUiParticles(const engine::GameObject& g, const engine::ParticleSystem& p, ScreenRect r) {
    if (!p.isPlaying || p.count <= 0) return;
    // Progress from 0 to 1; the lower bound on the duration avoids dividing by zero.
    const float t = std::clamp(p.time / std::max(p.duration, 1e-3f), 0.0f, 1.0f);
    // Fast at first, then slowing: half-way through the time the squares are already at 75% of
    // their reach.
    const float reach = std::max(r.Size().x, r.Size().y) * 0.5f * (1.0f - (1.0f - t) * (1.0f - t));
    const float side = std::max(4.0f, 18.0f * factor * (1.0f - 0.5f * t));
    const int32_t count = std::min<int32_t>(p.count, 64);
    for (int32_t i = 0; i < count; ++i) {
      // Each step turns about 137.5 degrees, which spreads the squares without visible spokes, and
      // the object's index shifts the pattern between elements. Nothing here is random, so a
      // square keeps its direction from frame to frame.
      const float a = (static_cast<float>(i) + 0.37f * static_cast<float>(g.Id().index % 7)) * 2.39996f;
      // Varies the distance between 60% and 100% of the reach, so the squares don't form a clean
      // ring.
      const float k = 0.6f + 0.4f * std::fabs(std::sin(static_cast<float>(i) * 12.9898f));
      const engine::Vec2 c = r.Center() + engine::Vec2(std::cos(a), std::sin(a)) * reach * k;
      Color col = p.color;
      col.a *= 1.0f - t;
      Rect({c - engine::Vec2(side * 0.5f), c + engine::Vec2(side * 0.5f)}, col, side * 0.3f);
    }
  }

  // A unit drawn over its element's own picture (its backdrop), under whatever comes after it.
  void AddPicture(const game::UnitPicture& picture, ScreenRect r) {
    const engine::GameObject* unit = picture.unit.Get();
    if (!unit) return;
    UiCommand cmd;
    cmd.kind = UiCommand::Kind::Model;
    cmd.rect = r;
    cmd.color = {1, 1, 1, 1};
    cmd.model = unit;
    cmd.yaw = picture.yaw;
    cmd.pitch = picture.pitch;
    out.push_back(std::move(cmd));
  }

  void AddSliderTrack(const engine::GameObject& g, ScreenRect r) {
    (void)g;
    Rect(r, {0.05f, 0.07f, 0.12f, 0.65f}, std::min(r.Size().y * 0.5f, r.Size().x * 0.5f));
  }

  void Visit(const engine::GameObject& g) {
    if (!g.ActiveSelf()) return;
    const std::optional<ScreenRect> rect = engine::ScreenRectOf(g);
    if (rect && !rect->IsEmpty()) {
      if (const auto* slider = g.GetComponent<engine::Slider>(); slider && slider->IsEnabled() && !g.GetComponent<engine::Image>())
        AddSliderTrack(g, *rect);
      for (const auto& c : g.Components()) {
        if (!c->IsEnabled()) continue;
        if (const auto* image = dynamic_cast<const engine::Image*>(c.get())) AddImage(g, *image, *rect);
        if (const auto* ps = dynamic_cast<const engine::ParticleSystem*>(c.get())) AddUiParticles(g, *ps, *rect);
        if (const auto* picture = engine::GameObject::As<game::UnitPicture>(c.get())) AddPicture(*picture, *rect);
      }
      for (const auto& c : g.Components()) {
        if (!c->IsEnabled()) continue;
        if (const auto* text = dynamic_cast<const engine::Text*>(c.get()); text && !text->text.empty() && text->color.a > 0) {
          UiCommand cmd;
          cmd.kind = UiCommand::Kind::Text;
          cmd.rect = *rect;
          cmd.color = text->color;
          cmd.text = text->text;
          if (strings) {
            // Drawn in the player's language; the scene's text stays as written.
            cmd.english = text->text;
            cmd.text = strings->Translate(text->text);
          }
          cmd.pixelSize = std::max(text->fontSize, 1.0f) * factor * HeightScale(g) * textScale;
          cmd.fit = {kLeastCapReference * factor, textScale};
          cmd.source = &g;
          out.push_back(std::move(cmd));
        }
      }
    }
    for (size_t i = 0; i < g.ChildCount(); ++i)
      if (const engine::GameObject* child = g.Child(i)) Visit(*child);
  }
};

// Collects canvases in hierarchy order. A disabled canvas doesn't end the search, so an enabled
// one beneath it is still found.
void FindCanvases(const engine::GameObject& g, std::vector<const engine::GameObject*>& out) {
  if (!g.ActiveSelf()) return;
  if (const auto* c = g.GetComponent<engine::Canvas>(); c && c->IsEnabled()) {
    out.push_back(&g);
    return;  // a canvas inside a canvas is laid out by the outer one
  }
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* child = g.Child(i)) FindCanvases(*child, out);
}

}  // namespace

Icon IconOfSprite(const std::string& sprite) {
  std::string s = sprite;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  const auto has = [&](const char* w) { return s.find(w) != std::string::npos; };
  if (s.empty()) return Icon::None;
  if (has("coin") || has("cash")) return Icon::Coin;
  if (has("sword") || has("melee") || has("meele")) return Icon::Sword;
  if (has("bow") || has("arrow") || has("archer")) return Icon::Bow;
  if (has("gun")) return Icon::Gun;
  if (has("shield") || has("wall") || has("hurdle")) return Icon::Shield;
  if (has("horse") || has("rider")) return Icon::Horse;
  if (has("alert")) return Icon::Alert;
  if (has("hand") || has("tap")) return Icon::Hand;
  if (has("lock")) return Icon::Lock;
  if (has("star")) return has("outline") || has("empty") ? Icon::StarOutline : Icon::Star;
  if (has("circle") || has("round")) return Icon::Circle;
  return Icon::None;
}

float UiUnit(const engine::Scene& scene, engine::Vec2 screen) {
  engine::Vec2 reference = engine::Canvas::kPortraitReference;
  for (const auto& root : scene.Roots())
    if (const auto* canvas = root->ActiveSelf() ? root->GetComponent<engine::Canvas>() : nullptr; canvas && canvas->IsEnabled()) {
      reference = glm::max(canvas->referenceResolution, engine::Vec2(1, 1));
      break;
    }
  return std::min(screen.x / reference.x, screen.y / reference.y);
}

namespace {

// The UI of these canvases (found in hierarchy order), drawn by sorting order.
std::vector<UiCommand> CollectCanvases(std::vector<const engine::GameObject*>& canvases, engine::Vec2 screen,
                                       const Strings* strings, float textScale) {
  std::stable_sort(canvases.begin(), canvases.end(), [](const engine::GameObject* a, const engine::GameObject* b) {
    return a->GetComponent<engine::Canvas>()->sortingOrder < b->GetComponent<engine::Canvas>()->sortingOrder;
  });
  std::vector<UiCommand> out;
  for (const engine::GameObject* canvas : canvases) {
    UiCollector c{screen, canvas->GetComponent<engine::Canvas>()->ScaleFactor(screen), out, strings, textScale};
    for (size_t i = 0; i < canvas->ChildCount(); ++i)
      if (const engine::GameObject* child = canvas->Child(i)) c.Visit(*child);
  }
  return out;
}

// Every object under `g` (and `g`) that carries a canvas, shown or not, in hierarchy order.
void FindHolders(const engine::GameObject& g, std::vector<engine::ObjectId>& out) {
  if (g.GetComponent<engine::Canvas>()) out.push_back(g.Id());
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* child = g.Child(i)) FindHolders(*child, out);
}

// Whether the walk from the roots reaches this canvas and draws it: it and every object above it
// are shown, its canvas is on and no canvas above it is (that one lays it out).
bool Drawn(const engine::GameObject& g) {
  if (!g.ActiveSelf()) return false;
  if (const auto* c = g.GetComponent<engine::Canvas>(); !c || !c->IsEnabled()) return false;
  for (const engine::GameObject* p = g.Parent(); p; p = p->Parent()) {
    if (!p->ActiveSelf()) return false;
    if (const auto* c = p->GetComponent<engine::Canvas>(); c && c->IsEnabled()) return false;
  }
  return true;
}

}  // namespace

std::vector<UiCommand> CollectUi(const engine::Scene& scene, engine::Vec2 screen, const Strings* strings,
                                 float textScale) {
  std::vector<const engine::GameObject*> canvases;
  for (const auto& root : scene.Roots()) FindCanvases(*root, canvases);
  return CollectCanvases(canvases, screen, strings, textScale);
}

std::vector<UiCommand> CollectUi(const engine::Scene& scene, engine::Vec2 screen, UiCache& cache, const Strings* strings,
                                 float textScale) {
  // Which objects carry a canvas, and in what order, changes only when a canvas is made or
  // destroyed or an object moves to another parent (a new object goes last among its siblings).
  const uint64_t canvasEpoch = engine::Canvas::Epoch(), parentEpoch = engine::GameObject::ParentEpoch();
  if (cache.searches_ == 0 || cache.scene_ != &scene || cache.canvasEpoch_ != canvasEpoch ||
      cache.parentEpoch_ != parentEpoch) {
    cache.scene_ = &scene;
    cache.canvasEpoch_ = canvasEpoch;
    cache.parentEpoch_ = parentEpoch;
    cache.holders_.clear();
    for (const auto& root : scene.Roots()) FindHolders(*root, cache.holders_);
    ++cache.searches_;
  }
  std::vector<const engine::GameObject*> canvases;
  for (const engine::ObjectId id : cache.holders_)
    if (const auto* g = dynamic_cast<const engine::GameObject*>(engine::Object::Resolve(id)); g && Drawn(*g))
      canvases.push_back(g);
  return CollectCanvases(canvases, screen, strings, textScale);
}

}  // namespace app::render

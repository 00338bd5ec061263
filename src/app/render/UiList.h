#pragma once
// The scene's screen-space UI as a list of drawing commands in screen pixels (origin bottom
// left): rounded panels, buttons, bar fills, icons and text, in drawing order (canvases by
// sorting order, then hierarchy order, parents under their children). Plain data, no graphics
// API, so layout is testable headless.
#include <cstdint>
#include <string>
#include <vector>

#include "app/render/TextFit.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/RectTransform.h"

namespace engine {
class GameObject;
class Scene;
}

namespace app::render {

/// Pictures drawn from shapes; sprite names map to one by keywords (see IconOfSprite).
enum class Icon : int32_t { None = 0, Circle, Coin, Sword, Bow, Gun, Shield, Horse, Alert, Hand, Lock, Star, StarOutline };
/// The icon a sprite name asks for: "coin", "sword", "bow"/"arrow", "gun", "shield"/"wall"/"hurdle",
/// "horse", "alert", "hand"/"tap", "lock", "star" (with "outline" or "empty": only its outline),
/// "circle"/"round" (case-insensitive).
Icon IconOfSprite(const std::string& sprite);

struct UiCommand {
  /// Model: a unit drawn from its own looks inside `rect` (a game::UnitPicture).
  enum class Kind : int32_t { Rect, Text, Model } kind = Kind::Rect;
  engine::ScreenRect rect;
  engine::Color color;
  float radius = 0;  ///< corner radius, pixels
  Icon icon = Icon::None;
  std::string text;
  /// Text: the English it was written in, when `text` is drawn in another language (else empty).
  std::string english;
  float pixelSize = 0;  ///< text height, pixels
  FitRules fit;         ///< Text: how far it may give way to fit its rectangle
  /// Model: what is drawn, read while this frame's commands are drawn, and the view's turn and
  /// tilt in degrees.
  const engine::GameObject* model = nullptr;
  float yaw = 0, pitch = 0;
  /// Text: the scene's element it belongs to (none for what the feedback adds).
  const engine::GameObject* source = nullptr;
};

/// Screen pixels per layout pixel when the whole layout fits this screen: the first active
/// top-level canvas's reference screen (the portrait default without one). Sizes that grow with
/// the HUD (feedback numbers, glows, the end screen's lines) scale by it.
float UiUnit(const engine::Scene& scene, engine::Vec2 screen);

class Strings;

/// Collects the UI of every active canvas of the scene for a screen of this size, its texts drawn
/// in the language of `strings` (as written without one) and `textScale` times their authored size
/// (the player's text size, TextScaleFor), never shrinking below the capitals the HUD allows.
std::vector<UiCommand> CollectUi(const engine::Scene& scene, engine::Vec2 screen, const Strings* strings = nullptr,
                                 float textScale = 1);

/// What collecting the UI keeps from one frame to the next: every object of the scene that carries
/// a canvas, in hierarchy order, shown or not. The scene is searched again only when a canvas was
/// made or destroyed or an object was put under another parent; otherwise each frame only these
/// objects and their parents are read (shown, canvas on, no canvas above). The commands are the
/// same as CollectUi's without it. Only a speed-up: a copy starts empty.
class UiCache {
 public:
  UiCache() = default;
  UiCache(const UiCache&) {}
  UiCache& operator=(const UiCache&) {
    scene_ = nullptr;
    holders_.clear();
    return *this;
  }
  ~UiCache() = default;

  /// Times the whole scene was searched for canvases (the first frame searches it); for tests
  /// and benchmarks.
  size_t Searches() const { return searches_; }

 private:
  friend std::vector<UiCommand> CollectUi(const engine::Scene&, engine::Vec2, UiCache&, const Strings*, float);
  const engine::Scene* scene_ = nullptr;
  uint64_t canvasEpoch_ = 0, parentEpoch_ = 0;
  std::vector<engine::ObjectId> holders_;
  size_t searches_ = 0;
};
/// CollectUi with the canvases `cache` kept from the frame before (see UiCache).
std::vector<UiCommand> CollectUi(const engine::Scene& scene, engine::Vec2 screen, UiCache& cache,
                                 const Strings* strings = nullptr, float textScale = 1);

}  // namespace app::render

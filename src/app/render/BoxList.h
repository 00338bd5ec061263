#pragma once
// Where things are on the screen, for tests and tools that hold a picture to its goals: the
// rectangle of every drawn unit (its whole model), of every visible UI control and of every line
// of text with the height of its capitals, in pixels from the top left, as `battle shot --boxes`
// writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
namespace game {
class Feedback;
}

namespace app::render {
class Font;
class Strings;
struct UiCommand;
}  // namespace app::render

namespace app::render {

/// Pixels from the top left of the screen.
struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
  float CenterY() const { return y + h * 0.5f; }
};

struct ScreenBox {
  std::string name;
  std::string side;  ///< units: "player" or "enemy"; empty for UI controls
  PixelRect rect;
  bool button = false;  ///< UI: a control a finger presses (else a picture or label)
};

/// A line of text as it is drawn: the ink of its glyphs, the box it is laid out in (its element's
/// rectangle) and the height of its capitals, after the line shrank to fit.
struct TextBox {
  std::string name;  ///< the element's path in the scene; empty for what the feedback draws
  std::string text;
  std::string english;  ///< the text as written, whatever language `text` is drawn in
  PixelRect rect;
  PixelRect box;
  float capHeight = 0;
  int32_t lines = 1;  ///< 2 when it wrapped onto a second line
  bool covered = false;  ///< under a backdrop drawn after it (a panel or a dimmed screen over it)
};

struct ScreenBoxes {
  engine::Vec2 screen{0, 0};
  std::vector<ScreenBox> units;
  std::vector<ScreenBox> ui;
  std::vector<TextBox> texts;
  nlohmann::json ToJson() const;
};

/// Units are the objects with a troop or an enemy record, seen through the main camera (none
/// without one); UI controls are the visible buttons and the labels that stand on their own.
/// With a loaded `font`, the texts too: the scene's labels, and with `feedback` what it draws
/// (numbers over the battle and on the end screen), drawn in the language of `strings` (as
/// written without one), all at the player's text size `textScale` (TextScaleFor).
ScreenBoxes CollectBoxes(const engine::Scene& scene, engine::Vec2 screen, float now, const Font* font = nullptr,
                         const game::Feedback* feedback = nullptr, const Strings* strings = nullptr,
                         float textScale = 1);

/// The text commands among `ui` as drawn with `font`, appended to `out`.
void AddTexts(const std::vector<UiCommand>& ui, const Font& font, engine::Vec2 screen, std::vector<TextBox>& out);

/// The rectangle of everything drawn for one object and what is under it, through the main
/// camera; none without a camera or when it is wholly behind it.
std::optional<PixelRect> ObjectBox(const engine::GameObject& object, engine::Vec2 screen, float now);

/// True when two rectangles share more than a sliver (`slack` pixels on each side are forgiven).
bool Overlap(const PixelRect& a, const PixelRect& b, float slack = 0.5f);

}  // namespace app::render

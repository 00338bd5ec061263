#pragma once
// Where a text goes in its box, and how far it may give way to fit: the one placement the GL
// renderer draws and the box list reports, so what a test measures is what the player sees.
//
// A text is centred in its box both ways on one line, shrunk to 96 % of the box's width when it
// is wider. Two rules keep it readable:
// - the floor: a line never shrinks so far that its capitals stand lower than the least the HUD
//   allows (`leastCap`); when one line cannot stay above it, the text wraps onto two lines if the
//   box is tall enough, else it stays at the floor (and runs out of its box: the content must give
//   it room);
// - drawn larger than authored (the player's text size above 100 %), a text keeps a margin of 5 %
//   of its box's width on either side (so that neighbouring labels do not run together) and to its
//   box's height, never drawn smaller than it is at 100 %, and wraps onto two lines when that
//   draws it clearly larger than one line would.
// At the default text size, a text that fits above the floor is placed exactly as one shrunk line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/RectTransform.h"

namespace engine {
class Preferences;
}

namespace app::render {

class Font;

/// The least height of a text's capitals in layout pixels of the 1080x1920 reference screen: 11 px
/// on a 540x960 phone, as much larger or smaller as the UI is on other screens.
inline constexpr float kLeastCapReference = 22.0f;

/// The player's text size as a factor of the authored sizes: 1, 1.25 or 1.5 ("Settings.TextSize";
/// a damaged or hand-edited value reads as 1).
float TextScaleFor(const engine::Preferences& prefs);

struct FitRules {
  float leastCap = 0;   ///< pixels; 0: no floor
  float scale = 1;      ///< the player's text size the pixel size was grown by (1 at 100 %)
  bool Grown() const { return scale > 1; }
};

/// One line of a placed text: the bytes [begin, begin + size) of the text, its pen's start and its
/// baseline (screen pixels, origin bottom left).
struct PlacedLine {
  size_t begin = 0, size = 0;
  float x = 0, baseline = 0, width = 0;
};

struct TextPlacement {
  float height = 0;  ///< the lines' pixel height once fitted
  int32_t count = 0;  ///< lines used: 1, or 2 when the text wrapped (0 for an empty text)
  std::array<PlacedLine, 2> lines{};
  /// The bytes of line `i` (< count) of `text`, the text it was placed from.
  std::string_view Line(std::string_view text, int32_t i) const;
};

TextPlacement PlaceText(const Font& font, std::string_view text, float pixelSize, const engine::ScreenRect& box,
                        const FitRules& rules = {});

}  // namespace app::render

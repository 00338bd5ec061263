#pragma once
// A TrueType font baked once into a single-channel glyph atlas (printable ASCII), with the
// metrics to lay out a line of text at any pixel height.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RectTransform.h"

namespace app::render {

struct GlyphQuad {
  float x0, y0, x1, y1;  ///< pixels relative to the pen, y down from the baseline
  float s0, t0, s1, t1;  ///< atlas coordinates
};

class Font {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kBakeHeight = 72;  ///< pixel height the atlas is baked at

  /// Reads and bakes the font file; false (and a message in `error`) when it cannot.
  bool Load(const std::string& path, std::string& error);
  bool Loaded() const { return !atlas_.empty(); }
  const std::vector<uint8_t>& Atlas() const { return atlas_; }

  /// Width in pixels of a line at this height.
  float Measure(std::string_view text, float height) const;
  /// The quads of a line whose baseline starts at (x, y), y growing downwards; appended to `out`.
  void Layout(std::string_view text, float height, float x, float y, std::vector<GlyphQuad>& out) const;
  float Ascent(float height) const { return ascent_ * height / kBakeHeight; }
  float Descent(float height) const { return descent_ * height / kBakeHeight; }
  /// How tall a capital letter (the font's H) stands on the baseline in a line of this height.
  float CapHeight(float height) const { return cap_ * height / kBakeHeight; }

 private:
  struct Baked {
    uint16_t x0, y0, x1, y1;
    float xoff, yoff, xadvance;
  };
  std::array<Baked, 96> chars_{};
  std::vector<uint8_t> atlas_;
  float ascent_ = 0, descent_ = 0, cap_ = 0;
};

/// The first of the usual places of the bundled DejaVu font that exists ("" when none does).
std::string FindFont();

}  // namespace app::render

#pragma once
// TrueType fonts baked once into a single-channel glyph atlas, with the metrics to lay out a
// line of UTF-8 text at any pixel height. Printable ASCII always comes from the first font, baked
// exactly as it always was; every further code point asked for comes from the first font in the
// list that has a glyph for it (Latin, Greek and Cyrillic from the first, kana and CJK from a later one).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RectTransform.h"

namespace app::render {

struct GlyphQuad {
  float x0, y0, x1, y1;  ///< pixels relative to the pen, y down from the baseline
  float s0, t0, s1, t1;  ///< atlas coordinates
};

/// Drawn for a byte sequence that is not UTF-8 and for a code point no font had.
inline constexpr char32_t kReplacementChar = 0xFFFD;

/// The next code point of `text` from `at`, which it moves past it: a byte that does not start a
/// well-formed sequence (or one cut short by the end) gives kReplacementChar and moves one byte.
char32_t NextCodePoint(std::string_view text, size_t& at);

/// One font file, and the face within it when it is a collection (.ttc).
struct FontFile {
  std::string path;
  int face = 0;
};

/// What a Font bakes: its files in the order a glyph is looked for, and the code points beyond
/// printable ASCII to bake (those no file has are left out, and Missing reports them).
struct FontSources {
  std::vector<FontFile> files;
  std::vector<char32_t> codePoints;
  std::vector<std::string> problems;  ///< language files that could not be read, each with its reason
};

class Font {
 public:
  static constexpr int kAtlasSize = 1024;   ///< the atlas of printable ASCII alone (it grows for more)
  static constexpr int kMostAtlas = 2048;   ///< the widest and tallest the atlas may grow (every GL ES 3 has it)
  static constexpr float kBakeHeight = 72;  ///< pixel height the atlas is baked at

  /// Reads and bakes one font file, printable ASCII only; false (and a message in `error`) when it cannot.
  bool Load(const std::string& path, std::string& error);
  /// Reads the files and bakes printable ASCII from the first and the code points asked for from
  /// whichever has them. False (and a message) when the first cannot be read; a later file that
  /// cannot is left out, and its code points are missing.
  bool Load(const FontSources& sources, std::string& error);
  bool Loaded() const { return !atlas_.empty(); }
  const std::vector<uint8_t>& Atlas() const { return atlas_; }
  int AtlasWidth() const { return atlasWidth_; }
  int AtlasHeight() const { return atlasHeight_; }

  /// Width in pixels of a line at this height.
  float Measure(std::string_view text, float height) const;
  /// The quads of a line whose baseline starts at (x, y), y growing downwards; appended to `out`.
  void Layout(std::string_view text, float height, float x, float y, std::vector<GlyphQuad>& out) const;
  float Ascent(float height) const { return ascent_ * height / kBakeHeight; }
  float Descent(float height) const { return descent_ * height / kBakeHeight; }
  /// How tall a capital letter (the font's H) stands on the baseline in a line of this height.
  float CapHeight(float height) const { return cap_ * height / kBakeHeight; }
  /// The code points of `text` that have no glyph here, each once, in the order they first appear
  /// (kReplacementChar stands for bytes that are not UTF-8).
  std::vector<char32_t> Missing(std::string_view text) const;
  bool Has(char32_t c) const { return Find(c) != nullptr; }

 private:
  struct Baked {
    char32_t code;
    uint16_t x0, y0, x1, y1;  ///< the glyph's texels in the atlas
    float xoff, yoff;         ///< where its quad starts from the pen, at the bake height
    float w, h;               ///< its quad's size at the bake height (a glyph baked smaller is drawn larger)
    float xadvance;
  };
  const Baked* Find(char32_t c) const;
  const Baked& Glyph(char32_t c) const;

  std::vector<Baked> glyphs_;  ///< sorted by code point
  std::vector<uint8_t> atlas_;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  float ascent_ = 0, descent_ = 0, cap_ = 0;
};

/// The first of the usual places of the bundled DejaVu font that exists ("" when none does).
std::string FindFont();

/// The game's text fonts: the Latin font of FindFont, then a CJK font (the build's cut copies
/// first, the system's whole fonts after them), and the code points of every string of the
/// language files in `<assets>/lang`, with a few signs the game draws beside them.
FontSources FindFonts(const std::filesystem::path& assets);

/// The code points of every name and string of the language files in `folder` (`<code>.json`),
/// sorted, each once; a file that cannot be read is named with its reason in `problems`.
std::vector<char32_t> LanguageCodePoints(const std::filesystem::path& folder, std::vector<std::string>& problems);

}  // namespace app::render

/*
 * Bakes glyphs from TrueType files into one greyscale atlas and turns UTF-8 text into textured
 * quads cut from it. FindFonts gathers the font files and the code points the language files use,
 * Font::Load bakes them, and Measure and Layout then walk a string with NextCodePoint and look up
 * its glyphs. Load works on local data and replaces the font's members at its very end, so a
 * failed load leaves an earlier font as it was. The glyph table's order is shared knowledge:
 * printable ASCII fills its first 96 places, and the rest is found by binary search.
 */
#include "app/render/Font.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/JsonInput.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace app::render {

// `at` must be inside `text`, since the first byte is read unchecked. The payload bits of the lead
// byte are followed by six from each continuation byte: C3 A9 starts as 0x03 and becomes (0x03 <<
// 6) | 0x29 = 0xE9.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // The length a lead byte announces, and the smallest value of that length (shorter forms are refused).
  size_t length = 0;
  char32_t least = 0, c = 0;
  // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 upwards
  // because they lie beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, least = 0x80, c = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, least = 0x800, c = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, least = 0x10000, c = lead & 0x07u;
  // A length of 0 here means a stray continuation byte or an impossible lead. The subtraction
  // cannot wrap, as `at` is still below the size.
  if (length == 0 || text.size() - at < length) {
    ++at;
    return kReplacementChar;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    // Moving one byte, not the announced length, lets the byte that broke the sequence be read
    // afresh: C3 followed by 'A' gives the replacement character and then 'A'.
    if ((next & 0xC0u) != 0x80u) {
      ++at;
      return kReplacementChar;
    }
    c = (c << 6) | (next & 0x3Fu);
  }
  // Well-shaped sequences can still hold refused values: E0 80 80 decodes to 0, below 0x800; ED A0
  // 80 to the surrogate 0xD800; F4 90 80 80 to 0x110000.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kReplacementChar;
  }
  at += length;
  return c;
}

namespace {

// A file that cannot be opened and an empty one both give an empty vector, which Open reports as
// unreadable.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One read font file with stb_truetype's view of the face in use.
struct OpenFont {
  // `info` keeps a pointer into these bytes, so they must stay in place and unchanged for as long
  // as it is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

// Opens a file's face; "" when it can, else why not.
std::string Open(const FontFile& file, OpenFont& font) {
  font.data = ReadFile(file.path);
  if (font.data.empty()) return "cannot read the font " + file.path;
  const int faces = stbtt_GetNumberOfFonts(font.data.data());
  // A count of 0 means stb_truetype did not recognise the file; that case passes on to the offset
  // lookup below, which gives the better message.
  if (file.face < 0 || (faces > 0 && file.face >= faces))
    return "the font " + file.path + " has no face " + std::to_string(file.face);
  const int offset = stbtt_GetFontOffsetForIndex(font.data.data(), file.face);
  if (offset < 0 || !stbtt_InitFont(&font.info, font.data.data(), offset)) return "not a TrueType font: " + file.path;
  return {};
}

// Packs glyphs on shelves, left to right, a row at a time, with a texel between them (as
// stb_truetype's own baking does), below the rows already used.
struct Shelves {
  int width = 0, height = 0;
  int x = 1, y = 1, bottom = 1;
  // Gives the top left texel for a w by h glyph, or false when it cannot fit. In a 1024 wide atlas
  // with x at 1000, a glyph 30 wide would reach 1031, so it starts a new row at `bottom`, which
  // lies below the tallest glyph placed so far.
  bool Place(int w, int h, int& atX, int& atY) {
    if (x + w + 1 >= width) y = bottom, x = 1;
    if (y + h + 1 >= height || w + 2 >= width) return false;
    atX = x, atY = y;
    x += w + 1;
    bottom = std::max(bottom, y + h + 1);
    return true;
  }
};

}  // namespace

bool Font::Load(const std::string& path, std::string& error) { return Load(FontSources{{{path, 0}}, {}, {}}, error); }

bool Font::Load(const FontSources& sources, std::string& error) {
  if (sources.files.empty()) {
    error = "no font to read";
    return false;
  }
  // Held by pointer because `first` and each Wanted::info refer into these objects while the
  // vector still grows.
  std::vector<std::unique_ptr<OpenFont>> fonts;
  fonts.push_back(std::make_unique<OpenFont>());
  if (const std::string problem = Open(sources.files.front(), *fonts.front()); !problem.empty()) {
    error = problem;
    return false;
  }
  const stbtt_fontinfo& first = fonts.front()->info;
  const FontFile& firstFile = sources.files.front();

  // Printable ASCII, exactly as the atlas of ASCII alone always held it.
  std::vector<uint8_t> ascii(static_cast<size_t>(kAtlasSize) * kAtlasSize);
  std::array<stbtt_bakedchar, 96> baked{};
  // A positive result is the first unused row, where the other glyphs may start; zero or less
  // means that not all 96 characters fitted.
  const int asciiBottom = stbtt_BakeFontBitmap(fonts.front()->data.data(),
                                               stbtt_GetFontOffsetForIndex(fonts.front()->data.data(), firstFile.face),
                                               kBakeHeight, ascii.data(), kAtlasSize, kAtlasSize, 32, 96, baked.data());
  if (asciiBottom <= 0) {
    error = "the font does not fit its atlas: " + firstFile.path;
    return false;
  }
  std::vector<Baked> glyphs;
  // Code 32 + i lands at index i, which Glyph relies on to reach ASCII without a search.
  for (size_t i = 0; i < baked.size(); ++i) {
    const stbtt_bakedchar& b = baked[i];
    glyphs.push_back({static_cast<char32_t>(32 + i), b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff,
                      static_cast<float>(b.x1 - b.x0), static_cast<float>(b.y1 - b.y0), b.xadvance});
  }

  // The rest, each from the first file that has it, on an em as wide as the first font's.
  const float scale = stbtt_ScaleForPixelHeight(&first, kBakeHeight);
  // Pixels per em of the first font at the bake height. With 2048 units per em and 2400 from
  // ascent to descent, scale is 72 / 2400 = 0.03 and the em 61.44 pixels; a later font of 1000
  // units per em is then scaled by 0.06144, so both look equally large side by side.
  const float emPixels = scale / stbtt_ScaleForMappingEmToPixels(&first, 1);
  for (size_t i = 1; i < sources.files.size(); ++i) {
    auto font = std::make_unique<OpenFont>();
    if (const std::string problem = Open(sources.files[i], *font); problem.empty()) fonts.push_back(std::move(font));
  }
  struct Wanted {
    char32_t code;
    const stbtt_fontinfo* info;
    int glyph;
    float scale;
  };
  std::vector<Wanted> wanted;
  std::vector<char32_t> codes = sources.codePoints;
  // Added whatever the caller asked for, as Glyph falls back to it. Sorting and removing
  // duplicates keeps a code point from being packed twice.
  codes.push_back(kReplacementChar);
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  for (char32_t c : codes) {
    if (c < 128 || c > 0x10FFFF) continue;
    for (size_t f = 0; f < fonts.size(); ++f) {
      const stbtt_fontinfo& info = fonts[f]->info;
      // Glyph 0 is a font's own "missing" box, so it counts as not found and the next file is
      // tried.
      if (const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(c)); g > 0) {
        wanted.push_back({c, &info, g, f == 0 ? scale : stbtt_ScaleForMappingEmToPixels(&info, emPixels)});
        break;
      }
    }
  }

  // The atlas grows (as wide as it may first, then taller) to hold them at the bake height; when
  // even the largest cannot, they are baked smaller, and drawn as large as ever.
  int width = kAtlasSize, height = kAtlasSize;
  float shrink = 1;
  std::vector<std::array<int, 2>> at(wanted.size());
  // Every round packs all glyphs again from the row below ASCII. The sizes tried are 1024x1024,
  // 2048x1024 and 2048x2048, then shrink falls by 0.85 a round to about 0.197 (ten steps) before
  // giving up.
  for (;;) {
    Shelves shelves{width, height, 1, asciiBottom, asciiBottom};
    bool fits = true;
    for (size_t i = 0; i < wanted.size() && fits; ++i) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      const float s = wanted[i].scale * shrink;
      stbtt_GetGlyphBitmapBox(wanted[i].info, wanted[i].glyph, s, s, &x0, &y0, &x1, &y1);
      fits = shelves.Place(x1 - x0, y1 - y0, at[i][0], at[i][1]);
    }
    if (fits) break;
    if (width < kMostAtlas) width *= 2;
    else if (height < kMostAtlas) height *= 2;
    else if (shrink > 0.2f) shrink *= 0.85f;
    else {
      error = "the fonts do not fit their atlas: " + std::to_string(wanted.size()) + " glyphs beyond ASCII";
      return false;
    }
  }
  std::vector<uint8_t> atlas(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Copied row by row because the atlas may now be wider. ASCII stays in the top left corner, so
  // its texel positions remain right.
  for (int row = 0; row < kAtlasSize; ++row)
    std::copy_n(ascii.begin() + static_cast<ptrdiff_t>(row) * kAtlasSize, kAtlasSize,
                atlas.begin() + static_cast<ptrdiff_t>(row) * width);
  for (size_t i = 0; i < wanted.size(); ++i) {
    const Wanted& w = wanted[i];
    const float s = w.scale * shrink;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box must be computed with the same scale as in the packing loop, or the bitmap would not
    // match the place reserved for it.
    stbtt_GetGlyphBitmapBox(w.info, w.glyph, s, s, &x0, &y0, &x1, &y1);
    const int x = at[i][0], y = at[i][1];
    stbtt_MakeGlyphBitmap(w.info, atlas.data() + static_cast<ptrdiff_t>(y) * width + x, x1 - x0, y1 - y0, width, s, s,
                          w.glyph);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(w.info, w.glyph, &advance, &bearing);
    // Offsets and size are divided by shrink to return to the bake height: 34 texels baked at 0.85
    // are drawn 40 pixels wide. The advance comes in font units and takes the unshrunk scale, so
    // spacing does not depend on how the atlas was packed.
    glyphs.push_back({w.code, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(x + x1 - x0),
                      static_cast<uint16_t>(y + y1 - y0), static_cast<float>(x0) / shrink,
                      static_cast<float>(y0) / shrink, static_cast<float>(x1 - x0) / shrink,
                      static_cast<float>(y1 - y0) / shrink, static_cast<float>(advance) * w.scale});
  }
  // Find needs this order. The added codes are all 128 or more, so ASCII keeps its first 96
  // places.
  std::sort(glyphs.begin(), glyphs.end(), [](const Baked& a, const Baked& b) { return a.code < b.code; });

  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&first, &ascent, &descent, &gap);
  ascent_ = static_cast<float>(ascent) * scale;
  // Fonts give the descent as a negative number below the baseline; it is stored as a positive
  // distance.
  descent_ = static_cast<float>(-descent) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The top edge of the H's box is the capital height; without a box, 0.8 of the ascent stands in.
  cap_ = stbtt_GetCodepointBox(&first, 'H', &x0, &y0, &x1, &y1) ? static_cast<float>(y1) * scale : ascent_ * 0.8f;
  glyphs_ = std::move(glyphs);
  atlas_ = std::move(atlas);
  atlasWidth_ = width;
  atlasHeight_ = height;
  return true;
}

// The pointer refers into glyphs_, so it holds until the next successful Load.
const Font::Baked* Font::Find(char32_t c) const {
  const auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), c, [](const Baked& b, char32_t v) { return b.code < v; });
  return it != glyphs_.end() && it->code == c ? &*it : nullptr;
}

// A code point with no glyph is drawn as the replacement character, or as '?' when even that is
// missing, so text never reads outside the atlas. (ASCII's control characters draw as '?', as they always did.)
const Font::Baked& Font::Glyph(char32_t c) const {
  // Needs a loaded font: Measure and Layout return early on an empty table before they get here.
  if (c >= 32 && c < 128) return glyphs_[c - 32];
  if (c >= 128)
    if (const Baked* b = Find(c)) return *b;
  if (c >= 128)
    if (const Baked* b = Find(kReplacementChar)) return *b;
  return glyphs_['?' - 32];
}

// Adds up the same advances by which Layout moves the pen, with no kerning, so the two agree on a
// line's width. At height 36 the sum is halved.
float Font::Measure(std::string_view text, float height) const {
  if (glyphs_.empty()) return 0;
  float w = 0;
  for (size_t at = 0; at < text.size();) w += Glyph(NextCodePoint(text, at)).xadvance;
  return w * height / kBakeHeight;
}

void Font::Layout(std::string_view text, float height, float x, float y, std::vector<GlyphQuad>& out) const {
  if (glyphs_.empty()) return;
  const float k = height / kBakeHeight;
  const float invW = 1.0f / static_cast<float>(atlasWidth_);
  const float invH = 1.0f / static_cast<float>(atlasHeight_);
  for (size_t at = 0; at < text.size();) {
    const Baked& b = Glyph(NextCodePoint(text, at));
    GlyphQuad q;
    q.x0 = x + b.xoff * k;
    q.y0 = y + b.yoff * k;
    q.x1 = q.x0 + b.w * k;
    q.y1 = q.y0 + b.h * k;
    q.s0 = static_cast<float>(b.x0) * invW;
    q.t0 = static_cast<float>(b.y0) * invH;
    q.s1 = static_cast<float>(b.x1) * invW;
    q.t1 = static_cast<float>(b.y1) * invH;
    // A space has no texels: it adds no quad but still moves the pen, so `out` may gain fewer
    // quads than the text has characters.
    if (b.x1 > b.x0) out.push_back(q);
    x += b.xadvance * k;
  }
}

std::vector<char32_t> Font::Missing(std::string_view text) const {
  std::vector<char32_t> missing;
  for (size_t at = 0; at < text.size();) {
    const size_t from = at;
    const char32_t c = NextCodePoint(text, at);
    // A replacement character truly written in the text (EF BF BD) is told apart from one that
    // stands for broken bytes, which is reported even when the font can draw it.
    const bool bad = c == kReplacementChar && text.substr(from, at - from) != "\xEF\xBF\xBD";
    const bool drawn = c >= 32 && c != 127 && (c < 128 || Find(c));
    if ((bad || !drawn) && std::find(missing.begin(), missing.end(), c) == missing.end()) missing.push_back(c);
  }
  return missing;
}

namespace {

bool Exists(const std::string& path) {
  // The error_code form makes a path that cannot be examined count as absent instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The build's cut copies of the fonts (the native build's folder, then the page's), before the system's.
std::vector<std::string> CutFolders() {
  std::vector<std::string> folders;
#ifdef BATTLE_FONT_FOLDER
  folders.push_back(BATTLE_FONT_FOLDER);
#endif
  folders.push_back("/fonts");
  return folders;
}

}  // namespace

std::string FindFont() {
  for (const std::string& folder : CutFolders())
    if (Exists(folder + "/DejaVuSans-Bold.ttf")) return folder + "/DejaVuSans-Bold.ttf";
  for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    if (Exists(p)) return p;
  return {};
}

// The order matters: Load takes ASCII, the line metrics and the em size from the first file.
// Without a Latin font the CJK one takes that place, and with neither the list is empty and Load
// fails.
FontSources FindFonts(const std::filesystem::path& assets) {
  FontSources sources;
  if (const std::string latin = FindFont(); !latin.empty()) sources.files.push_back({latin, 0});
  // Kana and CJK: Noto Sans CJK's bold Simplified Chinese face, or another Debian font that has them.
  std::vector<FontFile> cjk;
  for (const std::string& folder : CutFolders()) cjk.push_back({folder + "/NotoSansCJK-Bold.otf", 0});
  cjk.push_back({"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2});
  cjk.push_back({"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0});
  cjk.push_back({"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0});
  for (const FontFile& f : cjk)
    if (Exists(f.path)) {
      sources.files.push_back(f);
      break;
    }
  sources.codePoints = LanguageCodePoints(assets / "lang", sources.problems);
  // Signs the game may draw beside the strings: the ellipsis, the times sign, the spaces that
  // keep a number with its unit, and the replacement character.
  for (char32_t c : {U'\u2026', U'\u00D7', U'\u00A0', U'\u202F', kReplacementChar}) sources.codePoints.push_back(c);
  return sources;
}

namespace {
constexpr size_t kMostLanguageBytes = 4u << 20;  // a language's strings are some kilobytes
}  // namespace

std::vector<char32_t> LanguageCodePoints(const std::filesystem::path& folder, std::vector<std::string>& problems) {
  std::vector<char32_t> codes;
  std::error_code ec;
  // A missing folder is no problem to report; it simply adds no code points.
  if (!std::filesystem::is_directory(folder, ec)) return codes;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory order is unspecified, so sorting keeps the problems in the same order on each run.
  std::sort(files.begin(), files.end());
  const auto add = [&codes](std::string_view text) {
    for (size_t at = 0; at < text.size();) codes.push_back(NextCodePoint(text, at));
  };
  for (const auto& file : files) {
    engine::Json doc;
    // Caught per file, so one broken language does not cost the others their glyphs.
    try {
      doc = engine::ParseJson(engine::ReadFileAtMost(file, kMostLanguageBytes, "the language file"));
    } catch (const std::exception& e) {  // JsonSyntaxError, FileReadError
      problems.push_back(file.string() + ": " + e.what());
      continue;
    }
    if (!doc.is_object()) {
      problems.push_back(file.string() + ": not a JSON object");
      continue;
    }
    const auto strings = doc.find("strings");
    if (strings == doc.end() || !strings->is_object()) {
      problems.push_back(file.string() + ": no \"strings\" object");
      continue;
    }
    if (const auto name = doc.find("name"); name != doc.end() && name->is_string()) add(name->get_ref<const std::string&>());
    // Both the English key and its translation count. A translation may be an object of plural
    // forms, such as {"one": "...", "other": "..."}, whose values are added but not the form
    // names; other types are skipped.
    for (const auto& [english, text] : strings->items()) {
      add(english);
      if (text.is_string()) add(text.get_ref<const std::string&>());
      else if (text.is_object())
        for (const auto& [form, plural] : text.items())
          if (plural.is_string()) add(plural.get_ref<const std::string&>());
    }
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

}  // namespace app::render

#include "app/render/Font.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace app::render {

bool Font::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the font " + path;
    return false;
  }
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    error = "not a TrueType font: " + path;
    return false;
  }
  std::vector<uint8_t> atlas(static_cast<size_t>(kAtlasSize) * kAtlasSize);
  std::array<stbtt_bakedchar, 96> baked{};
  if (stbtt_BakeFontBitmap(data.data(), 0, kBakeHeight, atlas.data(), kAtlasSize, kAtlasSize, 32, 96, baked.data()) <= 0) {
    error = "the font does not fit its atlas: " + path;
    return false;
  }
  for (size_t i = 0; i < baked.size(); ++i)
    chars_[i] = {baked[i].x0, baked[i].y0, baked[i].x1, baked[i].y1, baked[i].xoff, baked[i].yoff, baked[i].xadvance};
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakeHeight);
  ascent_ = static_cast<float>(ascent) * scale;
  descent_ = static_cast<float>(-descent) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cap_ = stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1) ? static_cast<float>(y1) * scale : ascent_ * 0.8f;
  atlas_ = std::move(atlas);
  return true;
}

namespace {
// Characters outside the atlas are drawn as '?', so a stray byte never reads past it.
size_t Slot(unsigned char c) { return c >= 32 && c < 128 ? c - 32u : '?' - 32u; }
}  // namespace

float Font::Measure(std::string_view text, float height) const {
  float w = 0;
  for (unsigned char c : text) w += chars_[Slot(c)].xadvance;
  return w * height / kBakeHeight;
}

void Font::Layout(std::string_view text, float height, float x, float y, std::vector<GlyphQuad>& out) const {
  const float k = height / kBakeHeight;
  const float inv = 1.0f / static_cast<float>(kAtlasSize);
  for (unsigned char c : text) {
    const Baked& b = chars_[Slot(c)];
    GlyphQuad q;
    q.x0 = x + b.xoff * k;
    q.y0 = y + b.yoff * k;
    q.x1 = q.x0 + static_cast<float>(b.x1 - b.x0) * k;
    q.y1 = q.y0 + static_cast<float>(b.y1 - b.y0) * k;
    q.s0 = static_cast<float>(b.x0) * inv;
    q.t0 = static_cast<float>(b.y0) * inv;
    q.s1 = static_cast<float>(b.x1) * inv;
    q.t1 = static_cast<float>(b.y1) * inv;
    if (b.x1 > b.x0) out.push_back(q);
    x += b.xadvance * k;
  }
}

std::string FindFont() {
  for (const char* p : {"/fonts/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p;
  }
  return {};
}

}  // namespace app::render

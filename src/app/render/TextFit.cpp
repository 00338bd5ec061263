#include "app/render/TextFit.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "app/render/Font.h"
#include "feel/Settings.h"

namespace app::render {

float TextScaleFor(const engine::Preferences& prefs) {
  return static_cast<float>(game::ReadSetting(prefs, game::settings::kTextSize)) / 100.0f;
}

std::string_view TextPlacement::Line(std::string_view text, int32_t i) const {
  if (i < 0 || i >= count || i >= static_cast<int32_t>(lines.size())) return {};
  const PlacedLine& l = lines[static_cast<size_t>(i)];
  if (l.begin > text.size()) return {};
  return text.substr(l.begin, std::min(l.size, text.size() - l.begin));
}

namespace {

struct Split {
  size_t leftEnd = 0, rightBegin = 0;
  float widest = std::numeric_limits<float>::max();  ///< the wider half's width at height 1
};

// The code point whose UTF-8 bytes start at `at` (0 for a byte that starts none: a broken
// sequence is no place to break).
char32_t CodePointAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const unsigned lead = byte(at);
  size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  return cp;
}

// Scripts written without spaces (Chinese, Japanese) break between any two of their characters...
bool Wide(char32_t cp) { return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF); }
// ...except before the marks that close a phrase, which never start a line.
bool Closes(char32_t cp) {
  for (const char32_t c : {U'\u3001', U'\u3002', U'\u300D', U'\u300F', U'\u3011', U'\u30FC', U'\uFF01', U'\uFF09',
                           U'\uFF0C', U'\uFF0E', U'\uFF1A', U'\uFF1B', U'\uFF1F'})
    if (cp == c) return true;
  return false;
}

// The break that leaves the wider of the two lines narrowest: at a run of spaces (dropped), or
// between two characters of a script written without spaces; none (widest at its maximum) for a
// single word.
Split BestSplit(const Font& font, std::string_view text) {
  Split best;
  const auto consider = [&](size_t leftEnd, size_t rightBegin) {
    if (leftEnd == 0 || rightBegin >= text.size()) return;
    const float widest = std::max(font.Measure(text.substr(0, leftEnd), 1), font.Measure(text.substr(rightBegin), 1));
    if (widest < best.widest) best = {leftEnd, rightBegin, widest};
  };
  char32_t previous = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
    const char32_t cp = CodePointAt(text, at);
    if (cp == U' ') {
      size_t leftEnd = at, rightBegin = at;
      while (rightBegin < text.size() && text[rightBegin] == ' ') ++rightBegin;
      while (leftEnd > 0 && text[leftEnd - 1] == ' ') --leftEnd;
      consider(leftEnd, rightBegin);
      at = rightBegin - 1;
      previous = U' ';
      continue;
    }
    if (Wide(previous) && Wide(cp) && !Closes(cp)) consider(at, at);
    previous = cp;
  }
  return best;
}

// The largest height at which one line of `text`, placed on the usual baseline, keeps its ink
// (accents above the capitals too) inside a box `tall` high; measured at `at` pixels.
float InkTallest(const Font& font, std::string_view text, float at, float tall) {
  std::vector<GlyphQuad> glyphs;
  font.Layout(text, at, 0, 0, glyphs);
  // Glyph y runs down from the baseline; the baseline stands this far below the box's centre.
  const float below = (font.Ascent(at) - font.Descent(at)) * 0.5f;
  float up = 0, down = 0;
  for (const GlyphQuad& q : glyphs) up = std::max(up, -q.y0 - below), down = std::max(down, q.y1 + below);
  const float reach = std::max(up, down);
  return reach > 0 ? at * tall * 0.5f / reach : std::numeric_limits<float>::max();
}

}  // namespace

TextPlacement PlaceText(const Font& font, std::string_view text, float pixelSize, const engine::ScreenRect& box,
                        const FitRules& rules) {
  TextPlacement p;
  if (text.empty()) return p;
  const bool grown = rules.Grown();
  const float tall = box.Size().y;
  // One line, shrunk to the box's width (and, drawn larger than authored, to its height).
  float one = pixelSize;
  float room = box.Size().x * 0.96f;
  const float width = font.Measure(text, one);
  if (width > room && room > 1) one *= room / width;  // long labels shrink to fit their box
  if (grown) {
    // Never smaller than the authored size draws (and shrinks) in the same box.
    const float authored = std::min(one, pixelSize / rules.scale);
    room = box.Size().x * 0.90f;
    if (width > room && room > 1) one = std::min(one, pixelSize * room / width);
    if (tall > 1) one = std::min({one, tall, InkTallest(font, text, pixelSize, tall)});
    one = std::max(one, authored);
  }
  const float capPerPixel = font.CapHeight(1);
  const float floor = rules.leastCap > 0 && capPerPixel > 0 ? rules.leastCap / capPerPixel : 0;
  // Two lines, when one would fall below the floor or the text is drawn larger than authored.
  float two = 0;
  Split split;
  if ((one < floor || grown) && room > 1 && tall > 1) {
    split = BestSplit(font, text);
    if (split.widest > 0 && split.widest < std::numeric_limits<float>::max())
      two = std::min({pixelSize, room / split.widest, tall * 0.5f});
  }
  // Below the floor, two lines only where they stand above it (else the one line stays at the floor).
  const bool wrap = two > one && ((one < floor && two >= floor) || (grown && two >= one * 1.15f));
  p.height = std::max(wrap ? two : one, std::min(floor, pixelSize));
  const engine::Vec2 centre = box.Center();
  if (!wrap) {
    p.count = 1;
    PlacedLine& l = p.lines[0];
    l.begin = 0;
    l.size = text.size();
    l.width = font.Measure(text, p.height);
    l.x = centre.x - l.width * 0.5f;
    l.baseline = centre.y - (font.Ascent(p.height) - font.Descent(p.height)) * 0.5f;
    return p;
  }
  // Two bands a line tall, one above the other, meeting at the box's centre.
  p.count = 2;
  p.lines[0] = {0, split.leftEnd, 0, centre.y + font.Descent(p.height), 0};
  p.lines[1] = {split.rightBegin, text.size() - split.rightBegin, 0, centre.y - font.Ascent(p.height), 0};
  for (int32_t i = 0; i < p.count; ++i) {
    PlacedLine& l = p.lines[static_cast<size_t>(i)];
    l.width = font.Measure(p.Line(text, i), p.height);
    l.x = centre.x - l.width * 0.5f;
  }
  return p;
}

}  // namespace app::render

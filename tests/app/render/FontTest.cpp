// The text font: UTF-8 read safely, every language's glyphs baked from the fonts in fallback
// order, the missing ones reported, and English laid out to the very quads and texels it always was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestSupport.h"
#include "app/ShippedSession.h"
#include "app/render/Font.h"

namespace {

using app::render::Font;
using app::render::FontSources;
using app::render::GlyphQuad;
using app::render::kReplacementChar;

// The loop has no step of its own: NextCodePoint takes `at` by reference and moves it past what it
// read, so the loop ends only because every call consumes at least one byte, a bad one included.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  for (size_t at = 0; at < text.size();) out += app::render::NextCodePoint(text, at);
  return out;
}

// Code points are compared as text so that a failure prints readable numbers. An empty list gives
// an empty string, which is how the tests below say that no glyph is missing.
std::string Hex(const std::u32string& codes) {
  std::ostringstream s;
  for (char32_t c : codes) s << " U+" << std::hex << std::uppercase << static_cast<uint32_t>(c);
  return s.str();
}
std::string Hex(const std::vector<char32_t>& codes) { return Hex(std::u32string(codes.begin(), codes.end())); }

// The rule is one replacement for each bad byte, not for each bad sequence. C0 AF would decode to
// 2F, a slash, in too many bytes, ED A0 80 to the surrogate D800, and F4 90 80 80 to 110000, one
// past the last code point 10FFFF; they give two, three and four replacements.
TEST(Utf8, DecodesWellFormedTextAndReplacesEachBadByte) {
  const std::u32string r(1, kReplacementChar);
  // Some literals are split, as in "\xE6" "A", because a hex escape swallows every hex digit after
  // it and would take the A as part of the number.
  const struct {
    const char* what;
    std::string bytes;
    std::u32string codes;
  } cases[] = {
      {"ASCII", "Go!", U"Go!"},
      {"two bytes", "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
      {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", U"\u65E5\u672C"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"the replacement character itself", "\xEF\xBF\xBD", r},
      {"a lone continuation byte", "a\x80z", U"a" + r + U"z"},
      {"a byte that starts nothing", "\xFF\xFE", r + r},
      {"a sequence cut short by the end", "ok\xE6\x97", U"ok" + r + r},
      {"a sequence broken by ASCII", "\xE6" "A", r + U"A"},
      {"an overlong slash", "\xC0\xAF", r + r},
      {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"a surrogate half", "\xED\xA0\x80", r + r + r},
      {"past the last code point", "\xF4\x90\x80\x80", r + r + r + r},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(Decode(c.bytes)), Hex(c.codes)) << c.what;
}

TEST(Utf8, NeverReadsPastTheEndOfItsView) {
  // The whole character lies in memory, but the view ends after its second byte.
  const char bytes[] = "\xE6\x97\xA5";
  // The length 2 is passed by hand. A decoder that looked at the third byte would find a complete
  // character and return U+65E5 instead of two replacements.
  EXPECT_EQ(Hex(Decode(std::string_view(bytes, 2))), Hex(std::u32string(2, kReplacementChar)));
}

// A digest of what a line draws: every quad (its atlas corners in texels) and every texel under it.
struct Drawn {
  size_t quads = 0;
  // The starting value of a 64-bit FNV-1a hash; Draw folds the bytes in one by one, so their order
  // counts as well as their values.
  uint64_t digest = 14695981039346656037ull;
  float width = 0;
};
Drawn Draw(const Font& font, std::string_view text) {
  // The height and the position given to Layout below are part of what the expected digests
  // record: change one of them and every digest in ExpectEnglishAsEver changes too.
  constexpr float kHeight = 31.5f;
  std::vector<GlyphQuad> quads;
  font.Layout(text, kHeight, 12.25f, 400.f, quads);
  Drawn d;
  // Feeds the four bytes of v in from the lowest up, by shifts, so the digest doesn't depend on
  // the machine's byte order.
  const auto mix = [&d](uint32_t v) {
    for (int i = 0; i < 4; ++i) d.digest = (d.digest ^ ((v >> (8 * i)) & 0xffu)) * 1099511628211ull;
  };
  // Texture coordinates are fractions of the atlas, so they shift when it grows. Multiplied by its
  // size they are texels again: 0.25 of 1024 and 0.125 of 2048 are both 256, and the digest stays
  // the same as long as the glyph keeps its place.
  const float w = static_cast<float>(font.AtlasWidth()), h = static_cast<float>(font.AtlasHeight());
  for (const GlyphQuad& q : quads) {
    for (float f : {q.x0, q.y0, q.x1, q.y1, q.s0 * w, q.t0 * h, q.s1 * w, q.t1 * h}) {
      uint32_t bits = 0;
      // The exact bits are hashed, so a difference in the last place of one float already changes
      // the digest.
      std::memcpy(&bits, &f, sizeof bits);
      mix(bits);
    }
    // Walks the quad's texels row by row, with the right and bottom edges left out. The atlas is
    // one array of rows, hence y * width + x, and at() throws if the index runs past its end.
    for (int y = static_cast<int>(q.t0 * h); y < static_cast<int>(q.t1 * h); ++y)
      for (int x = static_cast<int>(q.s0 * w); x < static_cast<int>(q.s1 * w); ++x)
        mix(font.Atlas().at(static_cast<size_t>(y) * font.AtlasWidth() + static_cast<size_t>(x)));
  }
  d.quads = quads.size();
  // The width comes from Measure, not from the quads, and is kept out of the digest so that a
  // change in measuring alone shows up as such.
  d.width = font.Measure(text, kHeight);
  return d;
}

// What these shipped lines drew with DejaVu Sans Bold's 96 ASCII glyphs in a 1024x1024 atlas,
// before the atlas held any other language.
void ExpectEnglishAsEver(const Font& font, const std::string& which) {
  // A space draws no quad: "TAP TO PLAY" has 11 characters, 2 of them spaces, and so 9 quads.
  const struct {
    const char* text;
    size_t quads;
    uint64_t digest;
    float width;
  } lines[] = {
      {"TAP TO PLAY", 9, 0x8431ab7dbf9faddeull, 197.152466f},
      {"Level 1", 6, 0x3998566ca1d15b66ull, 109.11367f},
      {"$0", 2, 0x616055b48597f7d5ull, 37.657299f},
      {"VICTORY!", 8, 0x920cc41b3f84a63bull, 145.106125f},
      {"Hold a finger on the field to deploy", 29, 0x08ec026c37d84211ull, 536.055054f},
      {"VOLUME: 80", 9, 0x691534c6ad383433ull, 186.476303f},
      {"bow's bar", 8, 0xcad8ad369e48a0baull, 147.748734f},
  };
  for (const auto& line : lines) {
    const Drawn d = Draw(font, line.text);
    EXPECT_EQ(d.quads, line.quads) << which << ": " << line.text;
    EXPECT_EQ(d.digest, line.digest) << which << ": " << line.text;
    // Widths are compared exactly, with no tolerance, since even a tiny change in the advances
    // counts as a change of layout.
    EXPECT_EQ(d.width, line.width) << which << ": " << line.text;
  }
}

void Write(const std::filesystem::path& file, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // anything reads it. Binary mode keeps the bytes as given on every platform.
  std::ofstream(file, std::ios::binary) << text;
}

// A few strings of four languages, as the language files hold them.
void WriteLanguages(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // Holds both shapes a translation can have: a plain string, and an object with one string for
  // each plural form.
  Write(folder / "ru.json", R"({"name": "Русский", "strings": {"TAP TO PLAY": "НАЖМИТЕ, ЧТОБЫ ИГРАТЬ",
    "{0} enemies": {"one": "{0} враг", "few": "{0} врага", "many": "{0} врагов", "other": "{0} врага"}}})");
  Write(folder / "ja.json", R"({"name": "日本語", "strings": {"TAP TO PLAY": "タップしてプレイ", "VICTORY!": "勝利！"}})");
  Write(folder / "zh-Hans.json", R"({"name": "简体中文", "strings": {"TAP TO PLAY": "点击开始", "SETTINGS": "设置"}})");
  Write(folder / "fr.json", R"({"name": "Français", "strings": {"SETTINGS": "PARAMÈTRES", "Level {0}": "Niveau {0} – « héros »"}})");
}

constexpr const char* kSystemLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kSystemCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

// The system's whole fonts (the build's cut ones hold only the shipped strings' glyphs), baked
// for the fixture's languages.
class FixtureFont : public testing::Test {
 protected:
  // Runs once for the whole suite, so the large fonts are baked once and the tests share the
  // result, which they only read.
  static void SetUpTestSuite() {
    // Leaving early keeps font_ null, and SetUp then skips each test instead of failing it.
    if (!std::filesystem::exists(kSystemLatin) || !std::filesystem::exists(kSystemCjk)) return;
    testing_support::TempDir dir;
    WriteLanguages(dir.Path() / "lang");
    FontSources sources{{{kSystemLatin, 0}, {kSystemCjk, 2}}, {}, {}};
    // The code points must be gathered here, while the temporary folder still exists; it goes away
    // when this function returns.
    sources.codePoints = app::render::LanguageCodePoints(dir.Path() / "lang", sources.problems);
    font_ = std::make_unique<Font>();
    std::string error;
    // font_ stays set after a failed load, so the tests still run against it and aren't skipped as
    // if the fonts were not installed.
    if (!font_->Load(sources, error)) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() { font_.reset(); }
  void SetUp() override {
    if (!font_) GTEST_SKIP() << "needs " << kSystemLatin << " and " << kSystemCjk << " (scripts/setup.sh)";
  }
  static std::unique_ptr<Font> font_;
};
std::unique_ptr<Font> FixtureFont::font_;

TEST_F(FixtureFont, DrawsEveryLanguageOfItsFilesWithGlyphsOnTheBaseline) {
  const Font& f = *font_;
  const float h = 40;
  const struct {
    const char* what;
    const char* text;
  } lines[] = {
      {"Russian", "НАЖМИТЕ, ЧТОБЫ ИГРАТЬ: 3 врага"},
      {"Japanese", "タップしてプレイ 勝利！"},
      {"Chinese", "点击开始 设置"},
      {"French", "PARAMÈTRES – « héros »"},
      {"language names", "Русский 日本語 简体中文 Français"},
  };
  for (const auto& line : lines) {
    EXPECT_EQ(Hex(f.Missing(line.text)), "") << line.what;
    std::vector<GlyphQuad> quads;
    f.Layout(line.text, h, 0, 0, quads);
    ASSERT_FALSE(quads.empty()) << line.what;
    float pen = 0;
    for (const GlyphQuad& q : quads) {
      // The pen is the left edge of the previous quad, not its advance. A glyph may start up to a
      // fifth of the height, 8 px here, left of that edge, which leaves room for overhang and
      // kerning.
      EXPECT_GE(q.x0, pen - h * 0.2f) << line.what << ": glyphs run left to right";
      pen = q.x0;
      // Each glyph stands on the baseline, as tall as a line of this height allows.
      EXPECT_GE(q.y0, -f.Ascent(h) - 1) << line.what;
      // Layout was given y = 0 as the baseline and y grows downwards, so the ascent is negative
      // here and the descent positive. The extra pixel allows for rounding.
      EXPECT_LE(q.y1, f.Descent(h) + 1) << line.what;
      // Strictly less, so a quad without area fails, as one drawn for a space would.
      EXPECT_LT(q.s0, q.s1);
      EXPECT_LT(q.t0, q.t1);
      EXPECT_GE(q.s0, 0);
      EXPECT_GE(q.t0, 0);
      EXPECT_LE(q.s1, 1);
      EXPECT_LE(q.t1, 1);
    }
  }
  // A kanji is about as tall as a capital and about an em wide, not a thumbnail or a poster.
  std::vector<GlyphQuad> kanji, capital;
  // This kanji is in the Japanese file's "VICTORY!" string, so it was baked; one that no file uses
  // would draw the replacement glyph.
  f.Layout("\u52DD", h, 0, 0, kanji);
  f.Layout("M", h, 0, 0, capital);
  ASSERT_EQ(kanji.size(), 1u);
  ASSERT_EQ(capital.size(), 1u);
  // With a cap height of 30 px this accepts a kanji from 19.5 to 40.5 px tall.
  EXPECT_NEAR(kanji[0].y1 - kanji[0].y0, f.CapHeight(h), f.CapHeight(h) * 0.35f);
  EXPECT_NEAR(f.Measure("\u52DD", h), f.Measure("M", h), f.Measure("M", h) * 0.3f);
}

TEST_F(FixtureFont, ReportsEachCodePointItHasNoGlyphForOnceInOrder) {
  // The Korean row repeats its first syllable to show that it is reported once, at its first
  // place. The last two rows differ though both decode to U+FFFD: bad bytes are reported, while
  // the well-formed character isn't, so Missing can't judge by the decoded value alone.
  const struct {
    const char* what;
    std::string text;
    std::u32string missing;
  } cases[] = {
      {"drawn text", "TAP 勝利 НАЖМИТЕ", U""},
      {"a kanji no file uses", "勝敗", U"\u6557"},
      {"Korean, which no file has", "한국 한", U"\uD55C\uAD6D"},
      {"control characters", "a\tb\x7F", U"\t\x7F"},
      {"bytes that are not UTF-8", "a\xFF" "b\xC0", std::u32string(1, kReplacementChar)},
      {"the replacement character, which the font has", "\xEF\xBF\xBD", U""},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(font_->Missing(c.text)), Hex(c.missing)) << c.what;
}

TEST_F(FixtureFont, DrawsAReplacementGlyphForWhatItLacksAndStaysInItsAtlas) {
  const Font& f = *font_;
  std::vector<GlyphQuad> replacement, bad, korean;
  f.Layout("\xEF\xBF\xBD", 30, 0, 0, replacement);
  f.Layout("\xE6\x97", 30, 0, 0, bad);  // a character cut short: two bad bytes
  f.Layout("\uD55C", 30, 0, 0, korean);
  ASSERT_EQ(replacement.size(), 1u);
  ASSERT_EQ(bad.size(), 2u);
  ASSERT_EQ(korean.size(), 1u);
  // Equal corners in the atlas show that the very same baked glyph is drawn, both for bad bytes
  // and for a valid character without a glyph.
  for (const GlyphQuad& q : {bad[0], bad[1], korean[0]}) {
    EXPECT_EQ(q.s0, replacement[0].s0);
    EXPECT_EQ(q.t1, replacement[0].t1);
  }
  // Measure must count a replacement for each bad byte just as Layout does, or centred text with
  // bad bytes would be off.
  EXPECT_EQ(f.Measure("\xE6\x97", 30), 2 * f.Measure("\xEF\xBF\xBD", 30));
}

TEST_F(FixtureFont, KeepsEnglishExactlyAsItWasBesideOtherScripts) {
  ExpectEnglishAsEver(*font_, "with Russian, Japanese, Chinese and French");
}

TEST(Font, BakesSmallerWhenTheAtlasCannotGrowEnoughAndDrawsAsLargeAsEver) {
  if (!std::filesystem::exists(kSystemLatin) || !std::filesystem::exists(kSystemCjk)) GTEST_SKIP() << "no CJK font";
  FontSources few{{{kSystemLatin, 0}, {kSystemCjk, 2}}, {U'\u4E00', U'\u9F8D'}, {}};
  FontSources many = few;
  // Adds U+4E00 to U+55CF. U+4E00 is then listed twice, which Load has to accept, and U+9F8D lies
  // outside the range and comes from `few`.
  for (char32_t c = 0x4E00; c < 0x4E00 + 2000; ++c) many.codePoints.push_back(c);
  Font small, large;
  std::string error;
  ASSERT_TRUE(small.Load(few, error)) << error;
  ASSERT_TRUE(large.Load(many, error)) << error;
  EXPECT_GT(large.AtlasWidth(), Font::kAtlasSize) << "so many glyphs should have grown the atlas";
  EXPECT_LE(large.AtlasWidth(), Font::kMostAtlas);
  EXPECT_LE(large.AtlasHeight(), Font::kMostAtlas);
  EXPECT_EQ(Hex(large.Missing("\u4E00\u4E01\u4E02\u5510\u9F8D")), "");
  for (const char* text : {"\u4E00", "\u9F8D"}) {
    std::vector<GlyphQuad> a, b;
    small.Layout(text, 60, 0, 0, a);
    large.Layout(text, 60, 0, 0, b);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Fewer texels stretched to the same height move the edges a little, hence the 2.5 px of
    // tolerance; the advance checked below must not change at all.
    EXPECT_NEAR(b[0].x1 - b[0].x0, a[0].x1 - a[0].x0, 2.5f) << "a glyph baked smaller is drawn as wide";
    EXPECT_NEAR(b[0].y0, a[0].y0, 2.5f) << "and as high";
    EXPECT_EQ(large.Measure(text, 60), small.Measure(text, 60));
  }
  // The digests cover texels and their places, so when room runs out the ASCII glyphs must keep
  // both their size and their spot; only others may be baked smaller.
  ExpectEnglishAsEver(large, "with 2000 kanji");
}

TEST(Font, RefusesWhatItCannotReadNamingTheFile) {
  testing_support::TempDir dir;
  // This file exists and can be opened, so it reaches the check of its contents, unlike the absent
  // one.
  Write(dir.Path() / "text.ttf", "not a font at all");
  const struct {
    FontSources sources;
    std::string error;
  } cases[] = {
      {{}, "no font to read"},
      {{{{(dir.Path() / "absent.ttf").string(), 0}}, {}, {}}, "cannot read the font " + (dir.Path() / "absent.ttf").string()},
      {{{{(dir.Path() / "text.ttf").string(), 0}}, {}, {}}, "not a TrueType font: " + (dir.Path() / "text.ttf").string()},
      {{{{kSystemLatin, 3}}, {}, {}}, std::string("the font ") + kSystemLatin + " has no face 3"},
  };
  for (const auto& c : cases) {
    Font font;
    std::string error;
    EXPECT_FALSE(font.Load(c.sources, error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(font.Loaded());
    // An unloaded font must still answer, with a width of 0.
    EXPECT_EQ(font.Measure("abc", 20), 0);
  }
}

TEST(LanguageCodePoints, ReadsNamesStringsAndPluralFormsAndNamesBrokenFiles) {
  testing_support::TempDir dir;
  const auto lang = dir.Path() / "lang";
  std::filesystem::create_directories(lang);
  Write(lang / "ru.json", R"({"name": "Ру", "strings": {"Go": {"one": "д", "few": "ж"}, "Hi": "щ"}})");
  Write(lang / "broken.json", R"({"name": "x", "strings": )");
  Write(lang / "flat.json", R"({"name": "Ω"})");
  Write(lang / "notes.txt", "ignored: 日");
  std::vector<std::string> problems;
  const std::vector<char32_t> codes = app::render::LanguageCodePoints(lang, problems);
  // The English keys count too (G, o, H, i), but the names of plural forms don't: there is no n,
  // e, f or w. Neither the x of broken.json nor the omega of flat.json appears, so a file with a
  // problem adds nothing, not even its name. The result is in ascending order.
  EXPECT_EQ(Hex(codes), Hex(std::u32string(U"GHio\u0420\u0434\u0436\u0443\u0449")));
  ASSERT_EQ(problems.size(), 2u);
  // rfind with position 0 tests for a prefix. The column is left open, as it depends on where the
  // JSON parser gives up.
  EXPECT_EQ(problems[0].rfind((lang / "broken.json").string() + ": line 1, column ", 0), 0u) << problems[0];
  EXPECT_NE(problems[0].find("not valid JSON"), std::string::npos) << problems[0];
  EXPECT_EQ(problems[1], (lang / "flat.json").string() + ": no \"strings\" object");
}

// The game's own fonts (the build's cut copies where they are) with the shipped language files.
class GameFont : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const FontSources sources = app::render::FindFonts(testing_support::ShippedAssets());
    if (sources.files.empty()) return;
    font_ = std::make_unique<Font>();
    std::string error;
    if (!font_->Load(sources, error)) ADD_FAILURE() << error;
    // A language file that can't be read fails the suite here, even if the font itself loads.
    for (const std::string& problem : sources.problems) ADD_FAILURE() << problem;
  }
  static void TearDownTestSuite() { font_.reset(); }
  void SetUp() override {
    if (!font_) GTEST_SKIP() << "no font found (scripts/setup.sh installs fonts-dejavu-core)";
  }
  static std::unique_ptr<Font> font_;
};
std::unique_ptr<Font> GameFont::font_;

TEST_F(GameFont, DrawsEveryStringOfEveryLanguageWithNoGlyphMissing) {
  const auto folder = testing_support::ShippedAssets() / "lang";
  std::vector<std::filesystem::path> files;
  // Iterating over a folder that doesn't exist would throw, so it is checked first and the test is
  // skipped instead.
  if (std::filesystem::is_directory(folder))
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
  if (files.empty()) GTEST_SKIP() << "no language files in " << folder;
  std::vector<GlyphQuad> quads;
  for (const auto& file : files) {
    std::ifstream in(file);
    const nlohmann::json doc = nlohmann::json::parse(in);
    const auto check = [&](const std::string& where, const std::string& text) {
      EXPECT_EQ(Hex(font_->Missing(text)), "") << file.filename().string() << ", " << where << ": " << text;
      // Emptied for each text, so that no quad of an earlier string is checked under this one's
      // name.
      quads.clear();
      font_->Layout(text, 30, 0, 0, quads);
      for (const GlyphQuad& q : quads) EXPECT_TRUE(q.s1 <= 1 && q.t1 <= 1) << file.filename().string() << ": " << text;
    };
    check("its name", doc.value("name", ""));
    // The English key only labels a failure; it is the translation that is checked. A missing
    // "strings" object, or a plural form that isn't a string, throws and fails the test.
    for (const auto& [english, text] : doc.at("strings").items()) {
      if (text.is_string()) check(english, text.get<std::string>());
      else
        for (const auto& [form, plural] : text.items()) check(english + " (" + form + ")", plural.get<std::string>());
    }
  }
}

// Holds whichever font files the game finds to the same table as the system's whole fonts, so
// cutting a font down must leave its English glyphs and advances untouched.
TEST_F(GameFont, LaysEnglishOutToTheSameQuadsAsEver) { ExpectEnglishAsEver(*font_, "the game's font"); }

}  // namespace

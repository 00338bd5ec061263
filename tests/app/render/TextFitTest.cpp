// Text that fits, at every text size: where PlaceText puts a line in its box (shrunk, kept above
// the floor, wrapped), and every screen a player meets drawn at 540x960 and 1280x720 at 100, 125
// and 150 % in every shipped language, held to the boxes `battle shot --boxes` writes: no text
// wider than its box or out of it, none under the least capitals, none over another, and a larger
// text size drawing no text smaller.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/ShippedSession.h"
#include "app/render/BoxList.h"
#include "app/render/Font.h"
#include "app/render/ScreenMoments.h"
#include "app/render/TextFit.h"
#include "feel/Settings.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace {

using app::render::FitRules;
using app::render::PixelRect;
using app::render::PlaceText;
using app::render::TextPlacement;
using screen_moments::Describe;
using screen_moments::Moment;
using screen_moments::Moments;
using screen_moments::Screen;
using screen_moments::SizeName;

const int32_t kTextSizes[] = {100, 125, 150};

// The languages the game ships: one string table each in assets/lang, English alone without them.
std::vector<std::string> Languages() {
  std::vector<std::string> codes;
  const std::filesystem::path folder = testing_support::ShippedAssets() / "lang";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") codes.push_back(entry.path().stem().string());
  if (std::find(codes.begin(), codes.end(), "en") == codes.end()) codes.push_back("en");
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Draws the screen's texts in this language from the next frame on, as the settings row chooses it.
void ChooseLanguage(engine::Preferences& prefs, const std::string& code) {
  const std::optional<int32_t> index = game::LanguageIndex(code);
  ASSERT_TRUE(index) << "assets/lang/" << code << ".json is shipped, but it is none of the languages the settings "
                     << "row offers (" << game::LanguageCodes() << ")";
  prefs.SetInt(game::settings::kLanguageKey, *index);
}

// The ink of a placement's glyphs, from the bottom left as the box is.
struct Ink {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Ink InkOf(const app::render::Font& font, std::string_view text, const TextPlacement& at) {
  Ink ink;
  std::vector<app::render::GlyphQuad> glyphs;
  for (int32_t i = 0; i < at.count; ++i) {
    glyphs.clear();
    const app::render::PlacedLine& l = at.lines[static_cast<size_t>(i)];
    font.Layout(at.Line(text, i), at.height, l.x, 0, glyphs);
    for (const auto& q : glyphs) {
      ink.x0 = std::min(ink.x0, q.x0), ink.x1 = std::max(ink.x1, q.x1);
      ink.y0 = std::min(ink.y0, l.baseline - q.y1), ink.y1 = std::max(ink.y1, l.baseline - q.y0);
    }
  }
  return ink;
}

class TextFit : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    font_ = std::make_unique<app::render::Font>();
    // The game's fonts, with the glyphs of every language it ships.
    if (!font_->Load(app::render::FindFonts(testing_support::ShippedAssets()), error)) font_.reset();
  }
  static void TearDownTestSuite() { font_.reset(); }
  static std::unique_ptr<app::render::Font> font_;
};
std::unique_ptr<app::render::Font> TextFit::font_;

TEST(TextScale, IsOneOfTheThreeSizesOrTheDefault) {
  testing_support::TempDir dir;
  const struct {
    int32_t stored;  // 0: nothing stored
    float scale;
  } cases[] = {{0, 1}, {100, 1}, {125, 1.25f}, {150, 1.5f}, {110, 1}, {175, 1}, {-5, 1}};
  for (const auto& c : cases) {
    engine::Preferences prefs(dir.path);
    if (c.stored) prefs.SetInt(game::settings::kTextSize.key, c.stored);
    else prefs.DeleteKey(game::settings::kTextSize.key);
    EXPECT_FLOAT_EQ(app::render::TextScaleFor(prefs), c.scale) << c.stored;
  }
}

TEST_F(TextFit, ALinePlacesByTheRulesOfItsBox) {
  if (!font_) GTEST_SKIP() << "no font to measure with";
  const float least = 12;  // capitals, pixels
  const struct Case {
    const char* what;
    const char* text;
    float size;
    float w, h;  // the box, centred on (500, 500)
    float scale;
    int32_t lines;
    bool inBox;
  } cases[] = {
      {"fits as authored", "PLAY", 40, 400, 80, 1, 1, true},
      {"shrinks on one line above the floor, tall box or not", "A LONG LABEL HERE", 40, 260, 300, 1, 1, true},
      {"wraps where one line would fall below the floor", "A LONG LABEL HERE AND MORE", 40, 260, 300, 1, 2, true},
      {"stays at the floor where the box is too low for two lines", "A LONG LABEL HERE AND MORE", 40, 260, 30, 1, 1,
       false},
      {"stays on one line at the floor where two lines would fall below it too", "A LONG LABEL HERE AND MORE", 40, 120,
       300, 1, 1, false},
      {"a single word never wraps", "UNBREAKABLEWORDSTAYSWHOLE", 40, 260, 300, 1, 1, false},
      {"grown, keeps to the box's height", "OK", 120, 400, 60, 1.5f, 1, true},
      {"grown, wraps where two lines draw it clearly larger", "Choose a troop below, then hold a finger", 66, 500, 160,
       1.5f, 2, true},
      {"grown, stays on one line where two would not be larger", "COLOUR-BLIND COLOURS: OFF", 63, 740, 90, 1.5f, 1, true},
      // Written without spaces: a break between two characters, never before a closing mark.
      {"grown Japanese wraps between characters", "\u3042\u3044\u3046\u3048\u304A\u3002\u304B\u304D\u304F\u3051\u3053", 60,
       260, 300, 1.5f, 2, true},
      {"grown Chinese wraps between characters", "\u9009\u62E9\u4E00\u4E2A\u5175\u79CD\u7136\u540E\u6309\u4F4F\u6218\u573A",
       60, 260, 300, 1.5f, 2, true},
  };
  for (const Case& c : cases) {
    const engine::ScreenRect box{{500 - c.w / 2, 500 - c.h / 2}, {500 + c.w / 2, 500 + c.h / 2}};
    const TextPlacement at = PlaceText(*font_, c.text, c.size, box, {least, c.scale});
    EXPECT_EQ(at.count, c.lines) << c.what;
    EXPECT_GE(font_->CapHeight(at.height), least - 0.01f) << c.what;
    EXPECT_LE(at.height, c.size) << c.what << ": a text never grows to fit";
    const Ink ink = InkOf(*font_, c.text, at);
    const bool inside = ink.x0 >= box.min.x - 0.5f && ink.x1 <= box.max.x + 0.5f && ink.y0 >= box.min.y - 0.5f &&
                        ink.y1 <= box.max.y + 0.5f;
    EXPECT_EQ(inside, c.inBox) << c.what << ": ink " << ink.x0 << ".." << ink.x1 << " x " << ink.y0 << ".." << ink.y1;
    // The lines stand centred, one above the other, and between them hold every word (or every
    // character of a script without spaces, the second line starting on a whole one).
    const bool spaced = std::string_view(c.text).find(' ') != std::string_view::npos;
    std::string words;
    for (int32_t i = 0; i < at.count; ++i) {
      const app::render::PlacedLine& l = at.lines[static_cast<size_t>(i)];
      EXPECT_NEAR(l.x + l.width / 2, 500, 0.01f) << c.what;
      if (i > 0) {
        EXPECT_LT(l.baseline, at.lines[static_cast<size_t>(i - 1)].baseline) << c.what;
        const std::string_view second = at.Line(c.text, i);
        ASSERT_FALSE(second.empty()) << c.what;
        EXPECT_NE(static_cast<unsigned char>(second[0]) & 0xC0, 0x80u) << c.what << ": broken inside a character";
        EXPECT_NE(second.substr(0, 3), "\u3002") << c.what << ": a line starts with a closing mark";
      }
      words += (i && spaced ? " " : "") + std::string(at.Line(c.text, i));
    }
    EXPECT_EQ(words, c.text) << c.what;
  }
}

TEST_F(TextFit, AGrownLineKeepsClearOfItsNeighboursAndIsNeverSmallerThanAtTheDefaultSize) {
  if (!font_) GTEST_SKIP() << "no font to measure with";
  // The action row's caption beside its cost, the star total, a settings row, a title.
  const struct {
    const char* text;
    float size, w, h;
  } cases[] = {{"Level 3", 36, 136, 44}, {"0 / 60", 50, 184, 80}, {"COLOUR-BLIND COLOURS: OFF", 42, 740, 90},
               {"VICTORY", 130, 900, 160}};
  for (const auto& c : cases)
    for (const float scale : {1.25f, 1.5f}) {
      const engine::ScreenRect box{{0, 0}, {c.w, c.h}};
      const TextPlacement authored = PlaceText(*font_, c.text, c.size, box, {0, 1});
      const TextPlacement grown = PlaceText(*font_, c.text, c.size * scale, box, {0, scale});
      EXPECT_GE(grown.height, authored.height) << c.text << " at " << scale;
      if (grown.height > authored.height + 0.01f) {
        for (int32_t i = 0; i < grown.count; ++i)
          EXPECT_LE(grown.lines[static_cast<size_t>(i)].width, c.w * 0.9f + 0.01f) << c.text << " at " << scale;
      }
    }
  // A line asked for past the lines placed, or of a shorter text, is empty or cut, never read past.
  const TextPlacement at = PlaceText(*font_, "TWO WORDS", 40, {{0, 0}, {100, 300}}, {15, 1});
  ASSERT_EQ(at.count, 2);
  EXPECT_TRUE(at.Line("TWO WORDS", 2).empty());
  EXPECT_TRUE(at.Line("TWO WORDS", -1).empty());
  EXPECT_TRUE(at.Line("TW", at.count - 1).empty());
}

// Every screen, size, language and text size: each reached once, then drawn at each text size.
TEST_F(TextFit, EveryTextFitsItsBoxAndNoneCoversAnotherOnEveryScreenAtEveryTextSize) {
  if (!font_) GTEST_SKIP() << "no font to measure with";
  const std::vector<std::string> languages = Languages();
  for (const engine::Vec2 screen : {engine::Vec2{540, 960}, {1280, 720}}) {
    const float least = app::render::kLeastCapReference * std::min(screen.x / 1080.0f, screen.y / 1920.0f);
    for (const Moment& m : Moments()) {
      engine::LogCapture quiet;
      Screen s(screen, m.bot, m.level, m.scene);
      ASSERT_TRUE(m.reach(s)) << SizeName(screen) << ", " << m.name << " is not reached";
      engine::Preferences& prefs = s.session->Engine().Prefs();
      for (const std::string& language : languages) {
        ChooseLanguage(prefs, language);
        // A text's capitals at 100 %, by its name and text (the feedback's numbers by their order).
        std::map<std::string, float> authored;
        for (const int32_t size : kTextSizes) {
          prefs.SetInt(game::settings::kTextSize.key, size);
          const std::string where = SizeName(screen) + ", " + m.name + ", " + language + ", " + std::to_string(size) + " %";
          const auto boxes = s.Boxes(*font_);
          ASSERT_GE(boxes.texts.size(), 3u) << where;
          std::map<std::string, int32_t> seen;
          // Some text grows by the whole text size in English; in the other languages, where longer
          // words already fill more boxes at 100 %, by at least half as much.
          const float factor = static_cast<float>(size) / 100.0f;
          const float wanted = language == "en" ? factor : 1 + (factor - 1) / 2;
          bool fullyGrown = false;
          bool feedback = false, feedbackGrown = false;  // the feedback's numbers grow too
          for (size_t i = 0; i < boxes.texts.size(); ++i) {
            const auto& t = boxes.texts[i];
            const std::string what = where + ": \"" + t.text + "\" (" + t.name + ") drawn at " + Describe(t.rect) +
                                     " in " + Describe(t.box);
            EXPECT_LE(t.rect.w, t.box.w + 0.5f) << what << " is wider than its box";
            EXPECT_TRUE(t.rect.x >= t.box.x - 0.5f && t.rect.y >= t.box.y - 0.5f &&
                        t.rect.x + t.rect.w <= t.box.x + t.box.w + 0.5f && t.rect.y + t.rect.h <= t.box.y + t.box.h + 0.5f)
                << what << " runs out of its box";
            EXPECT_TRUE(t.rect.x >= -0.5f && t.rect.y >= -0.5f && t.rect.x + t.rect.w <= screen.x + 0.5f &&
                        t.rect.y + t.rect.h <= screen.y + 0.5f)
                << what << " runs off the screen";
            EXPECT_GE(t.capHeight, least - 0.05f) << what << " stands below the least capitals";
            for (size_t j = i + 1; j < boxes.texts.size(); ++j) {
              const auto& u = boxes.texts[j];
              if (t.covered || u.covered) continue;  // a panel drawn over one of them hides it
              EXPECT_FALSE(app::render::Overlap(t.rect, u.rect))
                  << what << " and \"" << u.text << "\" (" << u.name << ") at " << Describe(u.rect) << " overlap";
            }
            const std::string key = t.name + "|" + t.text + "#" + std::to_string(seen[t.name + "|" + t.text]++);
            if (size == 100) {
              authored[key] = t.capHeight;
            } else if (const auto it = authored.find(key); it != authored.end()) {
              EXPECT_GE(t.capHeight, it->second - 0.05f) << what << " is drawn smaller than at 100 %";
              fullyGrown = fullyGrown || t.capHeight >= it->second * wanted * 0.99f;
              if (t.name.empty()) {
                feedback = true;
                feedbackGrown = feedbackGrown || t.capHeight > it->second * 1.1f;
              }
            }
          }
          if (size > 100) {
            EXPECT_TRUE(fullyGrown) << where << ": no text grows by the text size";
            EXPECT_EQ(feedbackGrown, feedback) << where << ": the feedback's numbers keep their size";
          }
        }
      }
      prefs.DeleteKey(game::settings::kTextSize.key);
      prefs.DeleteKey(game::settings::kLanguageKey);
    }
  }
}

}  // namespace

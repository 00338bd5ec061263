// The battle as a player sees it on the screens we support, held with the screen boxes the shot
// writes: every level's first clash in the middle band of a portrait screen with its units tall
// enough to read, the whole army in view in landscape, and no two controls on top of each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "app/render/BoxList.h"
#include "app/render/DrawList.h"
#include "app/render/FeelList.h"
#include "app/render/UiList.h"
#include "GameModule.h"
#include "feel/Feedback.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"
#include "platform/UI.h"
#include "platform/Scene.h"

namespace {

using app::render::PixelRect;

using testing_support::ShippedAssets;
using testing_support::ShippedSessionOptions;

// The shipped battle at a level (1 and up), loaded on a scratch store.
std::unique_ptr<app::Session> ShippedSession(const testing_support::TempDir& prefs, int32_t level) {
  game::RegisterGameTypes();
  app::SessionOptions o = ShippedSessionOptions(prefs.path);
  auto session = std::make_unique<app::Session>(o);
  // The store counts levels from 0, so level 3 is written as 2. It has to be in place before the
  // battle loads.
  session->Engine().Prefs().SetInt("LevelNumber", level - 1);
  std::string error;
  // Throws rather than asserts, because gtest's ASSERT macros need a function that returns void;
  // the exception fails the calling test.
  if (!session->Load(error)) throw std::runtime_error(error);
  return session;
}

// One attempt at a level with the automatic player, on a screen of a given size.
struct Attempt {
  // Members are destroyed in reverse order: the bot first, then the session it plays, then the
  // folder that holds the session's store. Keep this order.
  testing_support::TempDir prefs;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<app::Bot> bot;

  Attempt(int32_t level, engine::Vec2 screen) {
    session = ShippedSession(prefs, level);
    session->SetScreen(screen);
    // The callback holds this, so an Attempt must stay where it was built. The bot is made on the
    // first call, from the engine handed in and with that engine's own seed.
    session->everyFrame = [this](engine::Engine& e) {
      if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
      bot->BeforeFrame();
    };
    session->Frame(0.02);
    session->TapToPlay();
  }
  engine::Scene& Scene() { return session->Engine().ActiveScene(); }
  float Now() { return static_cast<float>(session->Engine().Time()); }
};

// The levels of the shipped battle: the roots that carry a camera mark.
int32_t LevelCount() {
  engine::LogCapture quiet;
  Attempt a(1, {540, 960});
  int32_t n = 0;
  // The count sets the range of the level loops below, 1 to n. A level whose root lacks the mark
  // would shorten that range and leave the last level untested.
  for (const auto& root : a.Scene().Roots())
    if (root->Find("CameraMark")) ++n;
  return n;
}

std::string Describe(const PixelRect& r) {
  std::ostringstream s;
  s << "[" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "]";
  return s.str();
}

// The gate's drawn box, centred above the action row and across the screen: the player sees it.
void ExpectGateInView(Attempt& a, engine::Vec2 screen, const std::string& where) {
  const engine::GameObject* goal = a.Scene().FindWithTag("Finish");
  const engine::GameObject* gate = goal && goal->Parent() ? goal->Parent()->Find("Gate") : nullptr;
  ASSERT_NE(gate, nullptr) << where;
  const auto box = app::render::ObjectBox(*gate, screen, a.Now());
  ASSERT_TRUE(box) << where << ": the gate is behind the view";
  const engine::GameObject* row = a.Scene().Find("Canvas/ActionButtonsPanel");
  ASSERT_NE(row, nullptr);
  const auto rowRect = engine::ScreenRectOf(*row);
  ASSERT_TRUE(rowRect);
  const float rowTop = screen.y - rowRect->max.y;  // from the top, as the boxes are
  EXPECT_GE(box->CenterY(), 0) << where << ": gate at " << Describe(*box);
  EXPECT_LE(box->CenterY(), rowTop) << where << ": gate at " << Describe(*box) << ", action row from " << rowTop;
  EXPECT_LT(box->x, screen.x) << where;
  EXPECT_GT(box->x + box->w, 0) << where;
}

// The drawn boxes of the units hit since `since`, and the middle of them (from the top).
struct Engaged {
  std::vector<std::pair<std::string, PixelRect>> boxes;
  float middle = 0;
};
Engaged EngagedUnits(Attempt& a, engine::Vec2 screen, double since) {
  Engaged e;
  const game::Feedback& f = a.session->Feedback();
  float sum = 0;
  for (const auto& [index, mark] : f.Units()) {
    const engine::GameObject* g = mark.object.Get();
    if (!g || mark.lastHit < since) continue;
    if (const auto box = app::render::ObjectBox(*g, screen, a.Now())) {
      e.boxes.emplace_back(g->name, *box);
      sum += box->CenterY();
    }
  }
  if (!e.boxes.empty()) e.middle = sum / static_cast<float>(e.boxes.size());
  return e;
}

TEST(Framing, EveryLevelsFirstClashIsInTheMiddleBandAndItsUnitsStandTall) {
  const int32_t levels = LevelCount();
  ASSERT_GE(levels, 1);
  // The phone of the goals, the phone page, and the tallest portrait screen we support (the action
  // row takes a smaller share of its height, and the view is narrower).
  for (const engine::Vec2 screen : {engine::Vec2{540, 960}, engine::Vec2{390, 844}, engine::Vec2{1080, 2520}}) {
    const std::string size =
        std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
    SCOPED_TRACE(size);
    float shortest = screen.y, highest = screen.y, lowest = 0;
    for (int32_t level = 1; level <= levels; ++level) {
      engine::LogCapture quiet;
      Attempt a(level, screen);
      ASSERT_TRUE(app::PlayToMoment(*a.session, "clash", 0.02)) << "level " << level << " has no clash";
      const game::Feedback& f = a.session->Feedback();
      int32_t hit = 0;
      for (const auto& [index, mark] : f.Units()) {
        const engine::GameObject* g = mark.object.Get();
        if (!g || mark.lastHit != f.Now()) continue;
        ++hit;
        const auto box = app::render::ObjectBox(*g, screen, a.Now());
        ASSERT_TRUE(box) << "level " << level << ": " << g->name << " is behind the camera";
        const std::string where = "level " + std::to_string(level) + ": " + g->name + " at " + Describe(*box);
        EXPECT_GE(box->CenterY(), 0.25f * screen.y) << where;
        EXPECT_LE(box->CenterY(), 0.75f * screen.y) << where;
        // Tall enough to tell who hits whom: 9 % of the height (86 px of 960) with the gate in view,
        // a galloping horseman as much as a man on foot.
        EXPECT_GE(box->h, 0.09f * screen.y) << where;
        shortest = std::min(shortest, box->h);
      }
      EXPECT_GE(hit, 1) << "level " << level;
      // From the first clash on, the middle of the fight stays in the middle band with the gate in
      // view while the view follows it.
      const std::string at = "level " + std::to_string(level);
      for (int sample = 0; sample <= 12; ++sample) {
        const Engaged e = EngagedUnits(a, screen, a.session->Feedback().Now() - 0.25);
        const std::string when = at + " at " + std::to_string(a.Now()) + " s";
        if (!e.boxes.empty()) {
          EXPECT_GE(e.middle, 0.35f * screen.y) << when << ": the fight's middle";
          EXPECT_LE(e.middle, 0.65f * screen.y) << when << ": the fight's middle";
          highest = std::min(highest, e.middle);
          lowest = std::max(lowest, e.middle);
        }
        ExpectGateInView(a, screen, when);
        if (a.session->Phase() != app::GamePhase::Gameplay) break;
        for (int i = 0; i < 25; ++i) a.session->Frame(0.02);
      }
    }
    std::cout << "[ framing ] " << size << ": clash units at least " << shortest << " px tall ("
              << 100 * shortest / screen.y << " %); the fight's middle between " << highest << " and " << lowest
              << " px\n";
  }
}

// The screen rectangles of the solids a unit is drawn with (from the top left), as the renderer
// poses them now.
std::vector<PixelRect> PartRects(const engine::GameObject& unit, const engine::Camera& camera, engine::Vec2 screen,
                                 float now) {
  app::render::DrawList parts;
  app::render::CollectObject(unit, now, parts);
  std::vector<PixelRect> out;
  for (const auto& list : parts.solids)
    for (const app::render::Instance& it : list) {
      float x0 = screen.x * 4, y0 = x0, x1 = -x0, y1 = -x0;
      bool seen = true;
      for (int corner = 0; corner < 8 && seen; ++corner) {
        const glm::vec4 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f, 1);
        const engine::Vec3 p = camera.WorldToScreenPoint(engine::Vec3(it.model * local));
        seen = p.z > 0;
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, screen.y - p.y), y1 = std::max(y1, screen.y - p.y);
      }
      if (seen) out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  return out;
}

bool Inside(const std::vector<PixelRect>& rects, float x, float y) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const PixelRect& r) { return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h; });
}

// How much of an enemy's upper body the troop standing in front of it hides: of the enemy's parts
// drawn in the top half of its box, the share that lies under the parts of one troop nearer the
// view (the troop that hides the most: the one it fights). Each part is taken as the rectangle
// around its box on screen, so a little more is counted hidden than a player sees. Sampled on a
// grid of points across the top half.
float HiddenByATroopInFront(const game::Feedback& f, const engine::GameObject& enemy, engine::Vec2 screen,
                            float now) {
  const engine::Camera* camera = engine::Camera::main.Get();
  const auto box = app::render::ObjectBox(enemy, screen, now);
  if (!camera || !box || box->w <= 0 || box->h <= 0) return 0;
  const engine::Vec3 eye = camera->DrawnPosition(), forward = camera->DrawnRotation() * engine::Vec3(0, 0, 1);
  const auto depth = [&](const engine::GameObject& g) { return glm::dot(g.Position() - eye, forward); };
  const std::vector<PixelRect> own = PartRects(enemy, *camera, screen, now);
  constexpr int kSteps = 24;
  float most = 0;
  for (const auto& [index, mark] : f.Units()) {
    const engine::GameObject* g = mark.object.Get();
    if (!g || mark.enemy || !g->ActiveInHierarchy() || depth(*g) >= depth(enemy)) continue;
    const std::vector<PixelRect> front = PartRects(*g, *camera, screen, now);
    int drawn = 0, hidden = 0;
    for (int i = 0; i < kSteps; ++i)
      for (int j = 0; j < kSteps; ++j) {
        const float x = box->x + box->w * (static_cast<float>(i) + 0.5f) / kSteps;
        const float y = box->y + 0.5f * box->h * (static_cast<float>(j) + 0.5f) / kSteps;
        if (!Inside(own, x, y)) continue;
        ++drawn;
        if (Inside(front, x, y)) ++hidden;
      }
    if (drawn > 0) most = std::max(most, static_cast<float>(hidden) / static_cast<float>(drawn));
  }
  return most;
}

TEST(Framing, NoEnemyAtTheFirstClashIsWhollyHiddenByTheTroopInFrontOfIt) {
  // A horseman in contact with a man on foot stands about 1.3 m in front of him, and his horse's
  // head and his rider reach above the man's chest: from any view that keeps the gate above the
  // action row with the units 9 % tall, most of the man's upper body is behind them. What holds is
  // that some of it (a twentieth at least) always shows, so the player sees whom the troop fights.
  const int32_t levels = LevelCount();
  const engine::Vec2 screen{540, 960};
  std::ostringstream figures;
  for (int32_t level = 1; level <= levels; ++level) {
    engine::LogCapture quiet;
    Attempt a(level, screen);
    ASSERT_TRUE(app::PlayToMoment(*a.session, "clash", 0.02)) << "level " << level << " has no clash";
    const game::Feedback& f = a.session->Feedback();
    float worst = 0;
    for (const auto& [index, mark] : f.Units()) {
      const engine::GameObject* g = mark.object.Get();
      if (!g || !mark.enemy || mark.lastHit != f.Now()) continue;
      const float hidden = HiddenByATroopInFront(f, *g, screen, a.Now());
      EXPECT_LE(hidden, 0.95f) << "level " << level << ": " << g->name << "'s upper body is " << 100 * hidden
                               << " % hidden";
      worst = std::max(worst, hidden);
    }
    figures << " " << level << ": " << static_cast<int>(100 * worst + 0.5f);
  }
  std::cout << "[ framing ] the most of an enemy's upper body hidden at the first clash, % by level:" << figures.str()
            << "\n";
}

// Runs only the opening frames of a level, then requires each enemy's box to lie wholly within 0
// to 1280 in x and 0 to 720 in y. Units of any other side are passed over.
TEST(Framing, LandscapeKeepsTheWholeArmyInView) {
  const int32_t levels = LevelCount();
  const engine::Vec2 screen{1280, 720};
  for (int32_t level = 1; level <= levels; ++level) {
    engine::LogCapture quiet;
    Attempt a(level, screen);
    for (int i = 0; i < 5; ++i) a.session->Frame(0.02);  // the army wakes
    const auto boxes = app::render::CollectBoxes(a.Scene(), screen, a.Now());
    int32_t enemies = 0;
    for (const auto& u : boxes.units) {
      if (u.side != "enemy") continue;
      ++enemies;
      const std::string where = "level " + std::to_string(level) + ": " + u.name + " at " + Describe(u.rect);
      EXPECT_GE(u.rect.x, 0) << where;
      EXPECT_GE(u.rect.y, 0) << where;
      EXPECT_LE(u.rect.x + u.rect.w, screen.x) << where;
      EXPECT_LE(u.rect.y + u.rect.h, screen.y) << where;
    }
    EXPECT_GE(enemies, 1) << "level " << level;
  }
}

// Compares each pair once, since j starts after i: 4 controls give 6 comparisons. EXPECT lets the
// loops go on, so one run reports all the overlapping pairs.
void ExpectNoOverlaps(const app::render::ScreenBoxes& boxes, const std::string& context) {
  for (size_t i = 0; i < boxes.ui.size(); ++i)
    for (size_t j = i + 1; j < boxes.ui.size(); ++j)
      EXPECT_FALSE(app::render::Overlap(boxes.ui[i].rect, boxes.ui[j].rect))
          << context << ": " << boxes.ui[i].name << " " << Describe(boxes.ui[i].rect) << " and " << boxes.ui[j].name
          << " " << Describe(boxes.ui[j].rect);
}

TEST(Framing, NoTwoControlsOverlapOnAnySupportedScreen) {
  // 9:16, 9:19.5 and 9:21 portrait phones, and a 16:9 landscape screen.
  const engine::Vec2 screens[] = {{540, 960}, {1080, 2340}, {1080, 2520}, {1280, 720}};
  for (const engine::Vec2 screen : screens) {
    engine::LogCapture quiet;
    Attempt a(1, screen);
    const std::string size = std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
    // Two layouts are checked per screen: the battle controls after ten frames of 0.02, and the
    // end screen once the bot has played the battle out.
    for (int i = 0; i < 10; ++i) a.session->Frame(0.02);
    ExpectNoOverlaps(app::render::CollectBoxes(a.Scene(), screen, a.Now()), size + " in battle");
    ASSERT_TRUE(app::PlayToMoment(*a.session, "end", 0.02)) << size;
    ExpectNoOverlaps(app::render::CollectBoxes(a.Scene(), screen, a.Now()), size + " on the end screen");
  }
}

TEST(Framing, TheNumbersOfAWinKeepClearOfItsStarsAndItsButton) {
  const engine::Vec2 screens[] = {{540, 960}, {1080, 2340}, {1080, 2520}, {1280, 720}};
  for (const engine::Vec2 screen : screens) {
    engine::LogCapture quiet;
    Attempt a(1, screen);
    const std::string size = std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
    ASSERT_TRUE(app::PlayToMoment(*a.session, "end", 0.02)) << size;
    std::vector<app::render::UiCommand> ui;
    app::render::CollectEndNumbers(a.session->Feedback(), a.Scene(), screen, a.Now(), ui);
    ASSERT_FALSE(ui.empty()) << size;
    const engine::ScreenRect numbers = ui[0].rect;  // the box behind them
    for (const char* name : {"Stars/Star1", "Stars/Star2", "Stars/Star3", "NextLevelButton"}) {
      const engine::GameObject* g = a.Scene().Find(std::string("Canvas/CompletePanel/") + name);
      ASSERT_NE(g, nullptr) << name;
      const auto r = engine::ScreenRectOf(*g);
      ASSERT_TRUE(r) << name;
      EXPECT_TRUE(numbers.max.y <= r->min.y || numbers.min.y >= r->max.y) << size << ": the numbers and " << name;
    }
  }
}

}  // namespace

namespace {

// Reads the texts from the interface's draw commands, not from the components, so a test sees what
// is listed for drawing at this screen size.
std::vector<std::string> Texts(engine::Scene& scene, engine::Vec2 screen) {
  std::vector<std::string> out;
  for (const auto& c : app::render::CollectUi(scene, screen))
    if (c.kind == app::render::UiCommand::Kind::Text) out.push_back(c.text);
  return out;
}

// Matches a whole text, not a part: "Next: Level 31" does not pass for "Next: Level 3".
bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(Hud, TheHomeScreenNamesTheNextLevelAndTheShopWhatTheNextUnitLevelGives) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto session = ShippedSession(prefs, 3);
  app::Session& s = *session;
  const engine::Vec2 screen{540, 960};
  s.SetScreen(screen);
  s.Frame(0.02);
  s.Frame(0.02);
  EXPECT_TRUE(Has(Texts(s.Engine().ActiveScene(), screen), "Next: Level 3"));
  s.TapToPlay();
  s.Frame(0.02);
  engine::GameObject* gm = s.Engine().ActiveScene().FindByName("GameManager");
  ASSERT_NE(gm, nullptr);
  // The message is addressed by a string, so its spelling here has to match the receiver's
  // exactly.
  gm->SendMessage("ActivaeUpgradeUI");
  for (int i = 0; i < 30; ++i) s.Frame(0.02);
  const auto texts = Texts(s.Engine().ActiveScene(), screen);
  EXPECT_TRUE(Has(texts, "Next: swordsman"));
  EXPECT_TRUE(Has(texts, "Next: stone thrower, gunner"));
  EXPECT_TRUE(Has(texts, "Next: taller wooden wall"));
  // Inside every shop entry, the title, the hint, the level, the price and the pips keep apart.
  for (const char* entry : {"MeleeUpgrade", "RangedUpgrade", "HurdleUpgrade"}) {
    const engine::GameObject* e = s.Engine().ActiveScene().Find(std::string("Canvas/UpgradePanel/") + entry);
    ASSERT_NE(e, nullptr) << entry;
    std::vector<std::pair<std::string, engine::ScreenRect>> parts;
    for (size_t i = 0; i < e->ChildCount(); ++i)
      if (const engine::GameObject* c = e->Child(i); c && c->ActiveInHierarchy())
        if (const auto r = engine::ScreenRectOf(*c); r && !r->IsEmpty()) parts.emplace_back(c->name, *r);
    // Four parts give six pairs to compare, so the check below cannot pass for want of parts.
    ASSERT_GE(parts.size(), 4u) << entry;
    for (size_t i = 0; i < parts.size(); ++i)
      for (size_t j = i + 1; j < parts.size(); ++j) {
        const auto& a = parts[i].second;
        const auto& b = parts[j].second;
        // Boxes overlap only if they cross on both axes, and by more than 0.5. If a ends at x 100,
        // b starting at 99.6 passes and b starting at 99.4 counts as crossing.
        const bool overlap = a.min.x < b.max.x - 0.5f && b.min.x < a.max.x - 0.5f && a.min.y < b.max.y - 0.5f &&
                             b.min.y < a.max.y - 0.5f;
        EXPECT_FALSE(overlap) << entry << ": " << parts[i].first << " and " << parts[j].first;
      }
  }
}

}  // namespace

namespace {

// Turns an sRGB channel from 0 to 1 into linear light: dark values up to 0.04045 are divided,
// brighter ones follow the power curve, so 0.5 becomes about 0.214.
double Linear(float c) { return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(engine::Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
// Puts the lighter luminance over the darker, so the order of the arguments doesn't matter. The
// result runs from 1 for equal colours to 21 for black and white (1.05 / 0.05). Alpha plays no
// part.
double Contrast(engine::Color a, engine::Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Walks the whole subtree depth first, inactive children included, but doesn't test g itself.
// Finds are appended to out, which is not cleared first.
void TextsBelow(const engine::GameObject& g, std::vector<const engine::GameObject*>& out) {
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (const engine::GameObject* c = g.Child(i)) {
      if (c->GetComponent<engine::Text>()) out.push_back(c);
      TextsBelow(*c, out);
    }
}

TEST(Hud, EveryButtonsTextHasAContrastOfAtLeastFourAndAHalfOnItsFace) {
  engine::LogCapture quiet;
  testing_support::TempDir prefs;
  auto session = ShippedSession(prefs, 1);
  app::Session& s = *session;
  int32_t checked = 0;
  s.Engine().ActiveScene().ForEach([&](engine::GameObject& g) {
    if (!g.GetComponent<engine::Button>()) return;
    // The faces the button shows: its own picture when opaque, else its normal and selected faces.
    std::vector<engine::Color> faces;
    if (const auto* image = g.GetComponent<engine::Image>(); image && image->color.a > 0.5f) faces.push_back(image->color);
    for (const char* face : {"Normal", "Selected"})
      if (const engine::GameObject* f = g.Find(face))
        if (const auto* image = f->GetComponent<engine::Image>(); image && image->color.a > 0.5f)
          faces.push_back(image->color);
    std::vector<const engine::GameObject*> texts;
    TextsBelow(g, texts);
    for (const engine::Color& face : faces)
      for (const engine::GameObject* t : texts) {
        const engine::Color c = t->GetComponent<engine::Text>()->color;
        EXPECT_GE(Contrast(c, face), 4.5) << g.name << "/" << t->name;
        ++checked;
      }
  });
  // The checks sit behind several conditions inside a callback; this count shows that they ran.
  EXPECT_GT(checked, 10);
}

}  // namespace

// The shop beside the battle, on the shipped scene: in battle a compact sheet that leaves the
// middle band of the screen (where the first clash is drawn) clear and keeps its text readable;
// SHOP on the home and end screens opens the big panel above that screen, closing it goes back,
// and what is bought there is stored and plays in the next battle; the end screens point at the
// cheapest purchase left, and every SHOP control wears a badge while something can be bought.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Session.h"
#include "app/ShippedPhone.h"
#include "app/ShippedSession.h"
#include "app/render/BoxList.h"
#include "app/render/Font.h"
#include "app/render/UiList.h"
#include "battle/GameManager.h"
#include "deploy/RestoreButtonHealth.h"
#include "flow/GameController.h"
#include "platform/Canvas.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace {

// The shipped battle on a scratch store holding `stored` before it loads, on a screen of a size.
struct Shop : testing_support::ShippedPhone {
  explicit Shop(engine::Vec2 size = {540, 960}, const std::map<std::string, int32_t>& stored = {})
      : ShippedPhone(size, stored) {}
  int32_t Stored(const std::string& key) { return Eng().Prefs().GetInt(key, -1); }
  int32_t LevelOf(const std::string& button) {
    return testing_support::Comp<game::RestoreButtonHealth>(Eng(), "Canvas/ActionButtonsPanel/" + button).CurrentLevel;
  }
};

const std::string kPanel = "Canvas/UpgradePanel";
const std::vector<std::string> kSheet = {"MeleeUpgrade", "RangedUpgrade", "HurdleUpgrade", "CloseUpgradeButton"};

void ExpectNoOverlaps(const app::render::ScreenBoxes& boxes, const std::string& where) {
  for (size_t i = 0; i < boxes.ui.size(); ++i)
    for (size_t j = i + 1; j < boxes.ui.size(); ++j)
      EXPECT_FALSE(app::render::Overlap(boxes.ui[i].rect, boxes.ui[j].rect))
          << where << ": " << boxes.ui[i].name << " and " << boxes.ui[j].name;
}

// The height a line of text is drawn at: its size, shrunk when the line is wider than its box.
float DrawnHeight(const app::render::Font& font, const app::render::UiCommand& c) {
  const float width = font.Measure(c.text, c.pixelSize);
  const float room = c.rect.Size().x * 0.96f;
  return width > room ? c.pixelSize * room / width : c.pixelSize;
}

TEST(ShopSheet, InBattleItLeavesTheMiddleBandClearAndItsTextAsLargeAsTheActionRows) {
  app::render::Font font;
  std::string fontError;
  const bool measured = font.Load(app::render::FindFont(), fontError);
  // 9:16, 9:19.5, 9:21 and a smaller 9:16 phone, and a 16:9 landscape screen.
  for (const engine::Vec2 screen : {engine::Vec2{540, 960}, {1080, 2340}, {1080, 2520}, {720, 1280}, {1280, 720}}) {
    const std::string size = std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
    SCOPED_TRACE(size);
    Shop s(screen);
    ExpectNoOverlaps(app::render::CollectBoxes(s.Scene(), screen, 0), size + " on the home screen");
    s.session->TapToPlay();
    s.RunFor(0.1);
    s.Press("Canvas/ActionButtonsPanel/UpgradeButton");
    ASSERT_TRUE(s.Shown(kPanel));
    const float bandTop = 0.35f * screen.y, bandBottom = 0.65f * screen.y;  // pixels from the top
    const auto clear = [&](const std::string& what, float top, float height) {
      EXPECT_TRUE(top + height <= bandTop || top >= bandBottom) << what << " covers the middle band: from " << top
                                                                 << " to " << top + height << " px";
    };
    const engine::ScreenRect sheet = s.Rect(kPanel);
    clear("the sheet", screen.y - sheet.max.y, sheet.Size().y);
    const auto boxes = app::render::CollectBoxes(s.Scene(), screen, 0);
    for (const std::string& name : kSheet) {
      const auto box = std::find_if(boxes.ui.begin(), boxes.ui.end(), [&](const auto& b) { return b.name == name; });
      ASSERT_NE(box, boxes.ui.end()) << name << " is not drawn";
      clear(name, box->rect.y, box->rect.h);
      EXPECT_TRUE(s.Pressable(kPanel + "/" + name)) << name;
    }
    ExpectNoOverlaps(boxes, size + " with the sheet open");
    // The sheet's close column has no room for a word in most languages: it shows the sign.
    EXPECT_EQ(s.Obj(kPanel + "/CloseUpgradeButton/Label").GetComponent<engine::Text>()->text, "\u00d7");
    if (!measured) continue;
    // No line of the sheet is drawn smaller than the smallest caption of the action row.
    const auto ui = app::render::CollectUi(s.Scene(), screen);
    const engine::ScreenRect row = s.Rect("Canvas/ActionButtonsPanel");
    float smallestInRow = 1e9f, smallestInSheet = 1e9f;
    int lines = 0;
    for (const auto& c : ui) {
      if (c.kind != app::render::UiCommand::Kind::Text) continue;
      const engine::Vec2 at = c.rect.Center();
      if (row.Contains(at)) smallestInRow = std::min(smallestInRow, DrawnHeight(font, c));
      if (sheet.Contains(at)) {
        smallestInSheet = std::min(smallestInSheet, DrawnHeight(font, c));
        ++lines;
      }
    }
    EXPECT_GE(lines, 13) << "titles, hints, levels and prices of three entries, and CLOSE";
    EXPECT_GE(smallestInSheet, smallestInRow - 0.01f);
  }
}

TEST(ShopSheet, SHOPOnTheHomeAndEndScreensOpensTheBigPanelAboveThemAndWhatIsBoughtThereStaysBought) {
  struct Case {
    const char* screen;
    const char* shop;    // its SHOP control
    const char* button;  // the screen's own control, covered while the shop is open
    const char* title;   // its title, drawn under the panel
  };
  const Case cases[] = {
      {"Canvas/HomePanel", "HomeShopButton", "TapToPlayButton", "BATTLE"},
      {"Canvas/CompletePanel", "CompleteShopButton", "NextLevelButton", "VICTORY"},
      {"Canvas/FailPanel", "FailShopButton", "RetryButton", "DEFEAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Shop s;
    const std::string screen = c.screen;
    if (screen != "Canvas/HomePanel") {
      s.session->TapToPlay();
      s.RunFor(0.1);
      if (screen == "Canvas/CompletePanel") s.Scene().FindByName("GameManager")->SendMessage("CallLevelComplete");
      else game::GameController::changeGameState.Invoke(game::GameState::Fail);
      s.RunFor(1.6);
    }
    ASSERT_TRUE(s.Shown(screen));
    const std::string shop = screen + "/" + c.shop, own = screen + "/" + c.button;
    s.Press(shop);
    ASSERT_TRUE(s.Shown(kPanel));
    // The big layout: the panel stands over the middle of the screen, drawn after the screen's
    // title, and takes the touches: its entries are pressed, the screen's own button is not.
    EXPECT_TRUE(s.Rect(kPanel).Contains(s.screen * 0.5f));
    const auto ui = app::render::CollectUi(s.Scene(), s.screen);
    const auto at = [&](const std::string& text) {
      return std::find_if(ui.begin(), ui.end(), [&](const auto& cmd) { return cmd.text == text; }) - ui.begin();
    };
    EXPECT_LT(at(c.title), at("UPGRADES"));
    for (const std::string& name : kSheet) EXPECT_TRUE(s.Pressable(kPanel + "/" + name)) << name;
    // The word again, after a battle that showed the sheet's sign too.
    EXPECT_EQ(s.Obj(kPanel + "/CloseUpgradeButton/Label").GetComponent<engine::Text>()->text, "CLOSE");
    EXPECT_FALSE(s.Pressable(own));
    EXPECT_FALSE(s.Pressable(shop));

    // The cheapest purchase, walls at level 1 for 25000 of the first run's 300000.
    s.Press(kPanel + "/HurdleUpgrade");
    EXPECT_EQ(s.Stored("PlayerCash"), 275000);
    EXPECT_EQ(s.Stored("Player_CurrentLevelHurdle"), 2);
    s.Press(kPanel + "/CloseUpgradeButton");
    EXPECT_FALSE(s.Shown(kPanel));
    ASSERT_TRUE(s.Shown(screen)) << "closing the shop goes back to the screen it was opened from";
    EXPECT_TRUE(s.Pressable(shop));
    // The next battle plays with it: the same scene's after tap to play, the next scene's after a reload.
    s.Press(own);
    s.RunFor(0.3);
    EXPECT_EQ(s.LevelOf("ObstacleButton"), 2);
    EXPECT_EQ(game::GameManager::instance.Get()->currentCash, 275000);
  }
}

TEST(ShopGoal, TheEndScreensPointAtTheCheapestPurchaseLeftAndTheBadgesSayWhenItIsAffordable) {
  // The shipped prices by the level bought at: melee 30000, 80000, 45000, 120000, 75000; ranged
  // 50000, 90000, 50000, 110000, 75000; walls 25000, 35000, 50000, 70000, 90000.
  struct Case {
    const char* name;
    int32_t melee, ranged, walls, cash;
    const char* caption;  // "" when nothing is left to buy
    float fill;
    bool badge;
  };
  const Case cases[] = {
      {"a first run", 1, 1, 1, 300000, "Ready to buy: taller wooden wall", 1, true},
      {"short of the cheapest", 3, 2, 6, 40000, "$5,000 more: knight on horseback", 40000.0f / 45000, false},
      {"just enough, the first of two equal prices", 5, 5, 6, 75000, "Ready to buy: heavy knight", 1, true},
      {"deep in debt", 4, 6, 6, -1000000, "$1,120,000 more: heavy knight", 0, false},
      {"everything bought", 6, 6, 6, 300000, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shop s({540, 960}, {{"Player_CurrentLevelMelee", c.melee}, {"Player_CurrentLevelRanged", c.ranged},
                        {"Player_CurrentLevelHurdle", c.walls}, {"PlayerCash", c.cash}});
    for (const std::string end : {"Canvas/CompletePanel", "Canvas/FailPanel"}) {
      const bool left = *c.caption != '\0';
      EXPECT_EQ(s.Obj(end + "/Goal").ActiveSelf(), left) << end;
      if (!left) continue;
      EXPECT_EQ(testing_support::Comp<engine::Text>(s.Eng(), end + "/Goal/Caption").text, c.caption) << end;
      EXPECT_NEAR(testing_support::Comp<engine::Slider>(s.Eng(), end + "/Goal/Bar").value, c.fill, 1e-4f) << end;
    }
    for (const std::string shop : {"Canvas/HomePanel/HomeShopButton", "Canvas/ActionButtonsPanel/UpgradeButton",
                                   "Canvas/CompletePanel/CompleteShopButton", "Canvas/FailPanel/FailShopButton"})
      EXPECT_EQ(s.Obj(shop + "/Badge").ActiveSelf(), c.badge) << shop;
  }

  // The goal follows the wallet: a purchase in the home shop takes the badge away with the cash.
  Shop s({540, 960}, {{"PlayerCash", 30000}});
  EXPECT_TRUE(s.Shown("Canvas/HomePanel/HomeShopButton/Badge"));
  s.Press("Canvas/HomePanel/HomeShopButton");
  s.Press(kPanel + "/HurdleUpgrade");
  EXPECT_FALSE(s.Shown("Canvas/HomePanel/HomeShopButton/Badge"));
  EXPECT_EQ(testing_support::Comp<engine::Text>(s.Eng(), "Canvas/CompletePanel/Goal/Caption").text,
            "$25,000 more: swordsman");
  EXPECT_EQ(testing_support::Comp<engine::Text>(s.Eng(), kPanel + "/Wallet").text, "Cash: $5,000");
}

}  // namespace

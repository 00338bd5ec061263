// The feedback layer reads the battle and never changes it: the same battle, to the bit, with or
// without it; and what it noticed matches what happened (hits before falls, every fallen enemy
// counted, flashes that fade).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <memory>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "GameModule.h"
#include "app/render/FeelList.h"
#include "feel/Feedback.h"
#include "flow/FeelEvents.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"

namespace {

using testing_support::ShippedAssets;
using testing_support::ShippedSessionOptions;

uint64_t Digest(engine::Engine& e) {
  uint64_t h = 1469598103934665603ull;
  e.ActiveScene().ForEach([&](engine::GameObject& g) {
    const engine::Vec3 p = g.Position();
    for (float v : {p.x, p.y, p.z}) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 1099511628211ull;
    }
  });
  return h;
}

// Level 1 played by the automatic player for `frames` frames; `observe` runs the feedback layer
// after every frame as the front ends do.
struct Played {
  testing_support::TempDir prefs;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<app::Bot> bot;
  game::Feedback feedback;
  std::vector<uint64_t> digests;

  Played(int frames, bool observe) {
    game::RegisterGameTypes();
    app::SessionOptions o = ShippedSessionOptions(prefs.path);
    session = std::make_unique<app::Session>(o);
    session->SetScreen({540, 960});
    std::string error;
    if (!session->Load(error)) throw std::runtime_error(error);
    engine::Engine& e = session->Engine();
    bot = std::make_unique<app::Bot>(e, e.Def().seed);
    for (int i = 0; i < frames; ++i) {
      bot->BeforeFrame();
      e.Step(0.02);
      if (observe) feedback.Observe(e);
      if (i % 50 == 0) digests.push_back(Digest(e));
    }
  }
};

TEST(Feedback, TheBattleIsTheSameWithOrWithoutIt) {
  engine::LogCapture quiet;
  // One attempt, from the home screen to the last blow (a reload starts the next attempt).
  Played watched(560, true), alone(560, false);
  EXPECT_EQ(watched.digests, alone.digests);
  EXPECT_TRUE(watched.feedback.FirstHit().has_value()) << "the battle had hits to notice";
  EXPECT_GT(watched.feedback.GetTally().enemiesKilled, 0) << "and falls";
}

TEST(Feedback, HitsComeBeforeFallsAndEveryFallenEnemyIsCounted) {
  engine::LogCapture quiet;
  Played r(1, true);
  engine::Engine& e = r.session->Engine();
  double firstDeath = -1, lastFlashSeen = -1;
  bool sawDamage = false, sawCash = false;
  for (int i = 0; i < 3000 && r.feedback.GetTally().endTime < 0; ++i) {
    r.bot->BeforeFrame();
    e.Step(0.02);
    r.feedback.Observe(e);
    for (const game::Burst& b : r.feedback.Bursts()) {
      if (b.born != e.Time()) continue;
      if (b.kind == game::Burst::Kind::Damage) {
        sawDamage = true;
        EXPECT_GT(b.amount, 0);
      }
      if (b.kind == game::Burst::Kind::Death && firstDeath < 0) firstDeath = e.Time();
      if (b.kind == game::Burst::Kind::Cash) {
        sawCash = true;
        EXPECT_EQ(b.amount, 10);
      }
    }
    for (const auto& [index, m] : r.feedback.Units()) {
      if (m.lastHit != e.Time() || !m.object) continue;
      EXPECT_FLOAT_EQ(r.feedback.Flash(m.object.Id(), e.Time()), 1.0f);
      EXPECT_EQ(r.feedback.Flash(m.object.Id(), e.Time() + game::Feedback::kFlashSeconds * 2), 0.0f);
      EXPECT_LT(m.HealthFraction(), 1.0f);
      lastFlashSeen = e.Time();
    }
  }
  const game::Tally& t = r.feedback.GetTally();
  ASSERT_GE(t.endTime, 0) << "level 1 was decided";
  EXPECT_TRUE(sawDamage && sawCash);
  ASSERT_TRUE(r.feedback.FirstHit());
  EXPECT_GT(lastFlashSeen, 0);
  EXPECT_LE(*r.feedback.FirstHit(), firstDeath);
  // Level 1's army is five soldiers; the bot wins it.
  EXPECT_EQ(t.enemiesKilled, 5);
  EXPECT_EQ(t.cashEarned, 10 * (t.enemiesKilled + t.troopsLost));
  EXPECT_GT(t.Seconds(e.Time()), 1.0);
}

// The cash shown and counted is what each death told it paid: the "+" text flying to the cash
// label carries that amount, and a death that paid nothing shows no cash at all.
class FeedbackCash : public testing_support::EngineTest {};

TEST_F(FeedbackCash, ShowsAndCountsWhatEachDeathPaid) {
  LoadJson(R"({"objects": []})");
  Eng().Step();
  game::Feedback feedback;
  for (const game::DeathEvent& d : {game::DeathEvent{{}, game::FeelSide::Enemy, 10, {1, 0, 0}},
                                    game::DeathEvent{{}, game::FeelSide::Troop, 0, {2, 0, 0}},
                                    game::DeathEvent{{}, game::FeelSide::Hurdle, 5, {3, 0, 0}}})
    game::FeelEvents::death.Invoke(d);
  feedback.Observe(Eng());

  std::vector<int32_t> cash;
  for (const game::Burst& b : feedback.Bursts())
    if (b.kind == game::Burst::Kind::Cash) cash.push_back(b.amount);
  EXPECT_EQ(cash, (std::vector<int32_t>{10, 5}));
  EXPECT_EQ(feedback.GetTally().cashEarned, 15);
  EXPECT_EQ(feedback.GetTally().enemiesKilled, 1);
  EXPECT_EQ(feedback.GetTally().troopsLost, 1);

  std::vector<app::render::UiCommand> ui;
  app::render::DrawList world;
  const float aMomentLater = static_cast<float>(feedback.Now()) + 0.1f;
  app::render::CollectFeel(feedback, glm::mat4(1.0f), {540, 960}, 1.0f, {500, 900}, aMomentLater, ui, world);
  std::vector<std::string> texts;
  for (const app::render::UiCommand& c : ui)
    if (c.kind == app::render::UiCommand::Kind::Text) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"+10", "+5"}));
}

// Damage numbers: the hits on one unit within a quarter second show as one number, their sum;
// a kill's number is larger; never more than a dozen stand at once; and none covers another,
// even when many units are hit on the same spot of the screen.
class DamageNumbers : public testing_support::EngineTest {
 protected:
  std::vector<engine::GameObject*> Units(int n) {
    std::string objects;
    for (int i = 0; i < n; ++i) objects += std::string(i ? "," : "") + R"({"name": "U)" + std::to_string(i) + R"("})";
    // A battle manager keeps the feedback's memory from one look to the next (a new one is a new attempt).
    LoadJson(R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]},)" + objects + "]}");
    std::vector<engine::GameObject*> out;
    for (int i = 0; i < n; ++i) out.push_back(Eng().ActiveScene().FindByName("U" + std::to_string(i)));
    return out;
  }
  static void Hit(engine::GameObject* u, int32_t amount, bool killing = false) {
    game::FeelEvents::hit.Invoke(game::HitEvent{u, amount, {0, 0, 0}, game::FeelSide::Enemy, killing});
  }
  std::vector<const game::Burst*> Numbers(const game::Feedback& f) {
    std::vector<const game::Burst*> out;
    for (const game::Burst& b : f.Bursts())
      if (b.kind == game::Burst::Kind::Damage) out.push_back(&b);
    return out;
  }
};

TEST_F(DamageNumbers, SumPerUnitOverAQuarterSecond) {
  const auto u = Units(2);
  game::Feedback feedback;
  Eng().Step(0.05);
  Hit(u[0], 5);
  Hit(u[0], 30);
  Hit(u[1], 10);
  feedback.Observe(Eng());
  Eng().Step(0.1);  // 0.1 s later: still the same numbers
  Hit(u[0], 7, true);
  feedback.Observe(Eng());
  for (int i = 0; i < 10; ++i) Eng().Step(0.02);  // 0.3 s after the first: a fresh number
  Hit(u[0], 2);
  feedback.Observe(Eng());
  std::vector<std::pair<std::string, int32_t>> seen;
  for (const game::Burst* b : Numbers(feedback)) seen.emplace_back(b->victim == u[0]->Id() ? "U0" : "U1", b->amount);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"U0", 42}, {"U1", 10}, {"U0", 2}}));
  EXPECT_TRUE(Numbers(feedback)[0]->killing);
  EXPECT_FALSE(Numbers(feedback)[1]->killing);
}

TEST_F(DamageNumbers, AtMostTwelveAndNoneCoversAnother) {
  const auto u = Units(20);
  game::Feedback feedback;
  Eng().Step(0.05);
  for (size_t i = 0; i < u.size(); ++i) Hit(u[i], 10 + static_cast<int32_t>(i), i % 4 == 0);
  feedback.Observe(Eng());
  const auto numbers = Numbers(feedback);
  ASSERT_EQ(numbers.size(), game::Feedback::kMaxDamageNumbers);
  EXPECT_EQ(numbers.front()->amount, 18) << "the oldest made way";
  // Every number over the same spot of the screen: they must still stand apart.
  std::vector<app::render::UiCommand> ui;
  app::render::DrawList world;
  app::render::CollectFeel(feedback, glm::mat4(1.0f), {540, 960}, 0.5f, {500, 900}, static_cast<float>(feedback.Now()) + 0.05f,
                           ui, world);
  std::vector<const app::render::UiCommand*> texts;
  for (const auto& c : ui)
    if (c.kind == app::render::UiCommand::Kind::Text && c.text.starts_with("-")) texts.push_back(&c);
  ASSERT_EQ(texts.size(), game::Feedback::kMaxDamageNumbers);
  float plain = 0, kill = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const engine::ScreenRect& a = texts[i]->rect;
    (numbers[i]->killing ? kill : plain) = texts[i]->pixelSize;
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const engine::ScreenRect& b = texts[j]->rect;
      const bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
      EXPECT_TRUE(apart) << texts[i]->text << " and " << texts[j]->text;
    }
  }
  EXPECT_GT(kill, plain * 1.3f) << "a kill's number is larger";
}

// The end screen counts the cash earned up from 0 as it shows, over about a second, to what the
// battle paid; while the shop is open above the screen the numbers stand aside.
TEST(Feedback, TheEndScreenCountsTheCashEarnedUpOverASecond) {
  testing_support::QuietGame quiet;
  testing_support::TempDir prefs;
  app::Session session(ShippedSessionOptions(prefs.path));
  const engine::Vec2 screen{540, 960};
  session.SetScreen(screen);
  std::string error;
  ASSERT_TRUE(session.Load(error)) << error;
  auto bot = std::make_shared<std::unique_ptr<app::Bot>>();
  session.everyFrame = [bot](engine::Engine& e) {
    if (!*bot) *bot = std::make_unique<app::Bot>(e, e.Def().seed);
    (*bot)->BeforeFrame();
  };
  session.Frame(0.02);
  session.TapToPlay();
  ASSERT_TRUE(app::PlayToMoment(session, "end", 0.02));
  session.everyFrame = nullptr;  // the numbers are read on the end screen, nobody goes on
  const auto counted = [&]() -> std::optional<std::string> {
    std::vector<app::render::UiCommand> ui;
    app::render::CollectEndNumbers(session.Feedback(), session.Engine().ActiveScene(), screen,
                                   static_cast<float>(session.Engine().Time()), ui);
    for (const auto& c : ui)
      if (c.text.rfind("Cash earned  +", 0) == 0) return c.text.substr(14);
    return std::nullopt;
  };
  const game::Tally& t = session.Feedback().GetTally();
  ASSERT_GT(t.cashEarned, 0);
  EXPECT_EQ(t.shownTime, session.Engine().Time()) << "the count starts as the screen shows";
  EXPECT_EQ(counted(), "0");
  std::vector<int32_t> seen;
  for (int i = 0; i < 60; ++i) {
    session.Frame(0.02);
    const auto text = counted();
    ASSERT_TRUE(text.has_value());
    seen.push_back(std::stoi(*text));
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen[24], 0) << "half a second in";
  EXPECT_LT(seen[24], t.cashEarned);
  EXPECT_LT(seen[38], t.cashEarned) << "it takes about a second";
  EXPECT_EQ(seen[49], t.cashEarned) << "a second in";
  EXPECT_EQ(seen.back(), t.cashEarned);

  session.Engine().ActiveScene().FindByName("GameManager")->SendMessage("ActivaeUpgradeUI");
  EXPECT_FALSE(counted().has_value());
}

}  // namespace

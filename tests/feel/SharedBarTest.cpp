// The gunner's control spends the bow's energy and draws the bow's bar: on the shipped scene its
// bar follows the bow's range and value as the bar fills and as a placement spends it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "app/Bot.h"
#include "app/Session.h"
#include "app/ShippedSession.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

namespace {

constexpr double kFrame = 0.02;
const std::string kRow = "Canvas/ActionButtonsPanel/";

TEST(SharedBar, TheGunnersControlDrawsTheBowsBarAsItFillsAndEmpties) {
  testing_support::QuietGame quiet;
  testing_support::TempDir prefs;
  app::SessionOptions o = testing_support::ShippedSessionOptions(prefs.path);
  o.engine.seed = 1;
  app::Session session(o);
  std::unique_ptr<app::Bot> bot;
  session.everyFrame = [&](engine::Engine& e) {
    if (!bot) bot = std::make_unique<app::Bot>(e, e.Def().seed);
    bot->BeforeFrame();
  };
  session.SetScreen({540, 960});
  std::string error;
  ASSERT_TRUE(session.Load(error)) << error;
  session.Frame(kFrame);
  session.TapToPlay();
  const auto& bow = testing_support::Comp<engine::Slider>(session.Engine(), kRow + "ArrowsButton/Bar");
  const auto& gun = testing_support::Comp<engine::Slider>(session.Engine(), kRow + "EquippedButton/Bar");
  // The bow's bar may move after the gun's control looked at it: the two agree a frame later.
  int32_t rises = 0, falls = 0;
  float last = gun.value, bowBefore = bow.value, bowMaxBefore = bow.maxValue;
  for (int frame = 0; frame < 450; ++frame) {  // 9 s: the first level is still being fought
    session.Frame(kFrame);
    ASSERT_TRUE(gun.maxValue == bow.maxValue || gun.maxValue == bowMaxBefore)
        << "frame " << frame << ": " << gun.maxValue << " for " << bow.maxValue;
    ASSERT_TRUE(gun.value == bow.value || gun.value == bowBefore) << "frame " << frame << ": " << gun.value << " for " << bow.value;
    rises += gun.value > last;
    falls += gun.value < last;
    last = gun.value;
    bowBefore = bow.value;
    bowMaxBefore = bow.maxValue;
  }
  EXPECT_GT(rises, 0) << "the bow's bar never filled";
  EXPECT_GT(falls, 0) << "nobody spent the bow's bar";
}

}  // namespace

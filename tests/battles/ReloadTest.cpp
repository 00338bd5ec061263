// Scene reloads must not leave anything behind: after each reload of the battle, played for a
// moment by the automatic player in between, the engine holds exactly as many live objects,
// delayed calls and tweens as after the first one.
#include "app/Bot.h"

#include "TestSupport.h"
#include "platform/Scheduler.h"
#include "platform/Tween.h"

namespace {
using namespace testing_support;

struct Held {
  size_t objects = 0, pending = 0, tweens = 0;
  friend bool operator==(const Held&, const Held&) = default;
};

Held HeldBy(engine::Engine& e) {
  return {engine::Object::LiveCount(), e.GetScheduler().PendingCount(), e.GetTweens().ActiveCount()};
}

TEST(ReloadTest, HundredReloadsHoldTheSameObjectsAndPendingWork) {
  game::RegisterGameTypes();
  engine::Log::SetEcho(false);
  TempDir prefs;
  engine::EngineDef def;
  def.assetsFolder = BATTLE_DEFAULT_ASSETS;
  def.prefsFolder = prefs.path;
  def.platform = "Android";
  engine::Engine e(def);
  e.LoadScene("Battle");
  app::Bot bot(e, 5, true);
  Held first;
  for (int reload = 1; reload <= 100; ++reload) {
    // Half a second of play: the tap to play, placements, fights, effects, tweens, delayed calls.
    for (int frame = 0; frame < 25; ++frame) {
      bot.BeforeFrame();
      e.Step();
    }
    e.LoadSceneAsync("Battle");
    e.Step();  // the switch happens at the end of this frame
    const Held now = HeldBy(e);
    if (reload == 1) {
      first = now;
      continue;
    }
    ASSERT_EQ(now, first) << "after reload " << reload << ": " << now.objects << " objects, " << now.pending
                          << " delayed calls, " << now.tweens << " tweens; after the first: " << first.objects << ", "
                          << first.pending << ", " << first.tweens;
  }
  engine::Log::SetEcho(true);
}

}  // namespace

/*
 * Plays whole battle levels by driving an engine frame by frame and boils each finished attempt
 * down to a LevelResult. Play builds the engine and loads the scene, then loops: the bot takes its
 * turn, a frame is presented, and the scene is read to see whether the level was won, lost or ran
 * out of time. One Attempt holds what is known of the level in progress and is replaced when the
 * engine's scene load count changes. RunPlay wraps this for the command line: it counts outcomes
 * through the onLevel callback and turns them into an exit status.
 */
#include "app/Play.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <sstream>

#include "app/Bot.h"
#include "app/Replay.h"
#include "app/StoreNotice.h"
#include "battle/GameManager.h"
#include "combat/EnemyAi.h"
#include "combat/HealthSystem.h"
#include "combat/HordeWaves.h"
#include "combat/PlayerForce.h"
#include "deploy/CubeController.h"
#include "deploy/RestoreButtonHealth.h"
#include "feel/LevelStars.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/UIManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace app {
namespace {

// Everything here belongs to a single loading of the scene, so nothing leaks from one level into
// the next. Times are engine time, and -1 in startedAt or waveAt means it has not happened yet.
struct Attempt {
  // No load count is -1, so the first pass of the loop in Play sets up its level by the same
  // branch as later ones.
  int64_t sceneLoad = -1;
  // Index of the first entry of the placer's SpawnedGo that CountPlacements has not looked at yet.
  size_t seenSpawned = 0;
  int enemiesTotal = 0;
  std::map<std::string, int> placements;
  std::string level;
  int32_t counter = 0;
  double loadedAt = 0;    // the scene's load, which the tap to play follows
  double startedAt = -1;  // tap to play
  bool finished = false;
  double nextProgress = 0;
  int32_t wave = 0;     // the Horde's wave last told, and when it was announced
  double waveAt = -1;
};

// Collects the T components on objects that are active in the hierarchy and not waiting to be
// destroyed. A HealthSystem marked dead rules an object out; an object without one counts as live,
// so types that carry no health can be searched for too.
template <class T>
std::vector<T*> LiveIn(engine::Scene& scene) {
  std::vector<T*> out;
  scene.ForEach([&](engine::GameObject& g) {
    if (!g.ActiveInHierarchy() || g.IsDestroyPending()) return;
    if (T* t = g.GetComponent<T>()) {
      auto* h = g.GetComponent<game::HealthSystem>();
      if (!h || !h->isDead) out.push_back(t);
    }
  });
  return out;
}

// A scene without the controller reads as Home, which Play takes as a battle that has not started.
game::GameState StateOf(engine::Scene& scene) {
  engine::GameObject* g = scene.FindByName("GameController");
  auto* c = g ? g->GetComponent<game::GameController>() : nullptr;
  return c ? c->State() : game::GameState::Home;
}

// A null level, or one with no "Enemies" child, counts as 0 enemies.
int EnemiesIn(engine::GameObject* level) {
  if (!level) return 0;
  engine::GameObject* army = level->Find("Enemies");
  return army ? static_cast<int>(army->GetComponentsInChildren<game::EnemyAi>(true).size()) : 0;
}

// Reads the scene as it stands, so it must run before another frame can reload it. Kills and
// losses are worked out as total less survivors: with 20 enemies and 3 still live, 17 were killed.
LevelResult Summarise(engine::Engine& eng, const Attempt& a, const std::string& outcome) {
  LevelResult r;
  engine::Scene& scene = eng.ActiveScene();
  r.level = a.level;
  r.counter = a.counter;
  r.outcome = outcome;
  r.seconds = a.startedAt >= 0 ? eng.Time() - a.startedAt : 0;
  r.enemiesTotal = a.enemiesTotal;
  r.placements = a.placements;
  // A Horde keeps spawning, so the count taken at load is replaced by the number spawned so far.
  if (const game::HordeWaves* horde = game::HordeWaves::instance.Get()) {
    r.enemiesTotal = horde->Spawned();
    r.wave = horde->Wave();
    r.bestWave = horde->Best();
  }
  r.enemiesKilled = r.enemiesTotal - static_cast<int>(LiveIn<game::EnemyAi>(scene).size());
  // Placements whose name begins with "Hurdle" stay in the list but are not troops: 2 of those and
  // 5 others give troopsPlaced 5, and only those 5 can be lost.
  for (const auto& [name, n] : r.placements)
    if (name.rfind("Hurdle", 0) != 0) r.troopsPlaced += n;
  r.troopsLost = r.troopsPlaced - static_cast<int>(LiveIn<game::PlayerForce>(scene).size());
  if (auto* gm = game::GameManager::instance.Get()) r.cash = gm->currentCash;
  if (outcome == "won")
    for (const game::LevelStars* stars : LiveIn<game::LevelStars>(scene)) r.stars = stars->Earned();
  if (outcome == "stuck")
    for (game::EnemyAi* e : LiveIn<game::EnemyAi>(scene)) {
      const engine::Vec3 p = e->Owner().Position();
      char where[160];
      // snprintf cuts the text at 159 characters, so a very long name shortens the line instead of
      // overrunning the buffer. "not listed" is also what a missing GameManager gives.
      std::snprintf(where, sizeof where, "%s at (%.1f, %.1f) %s", e->Owner().name.c_str(), p.x, p.z,
                    (game::GameManager::instance && game::GameManager::instance->targetsForPlayer.Contains(&e->Owner()))
                        ? "listed"
                        : "not listed");
      std::string detail = where;
      {  // what it was doing tells why nobody could finish the level
        auto* ag = e->Owner().GetComponent<engine::NavMeshAgent>();
        detail += " enemy=" + (e->enemy ? e->enemy->Path() : std::string("none"));
        if (ag) detail += " dest=" + std::to_string(ag->destination.x) + "," + std::to_string(ag->destination.z) + " path=" +
                          std::to_string(ag->hasPath) + " corners=" + std::to_string(ag->corners.size()) + " en=" + std::to_string(ag->IsEnabled()) + " stop=" + std::to_string(ag->stoppingDistance);
        detail += " canattack=" + std::to_string(e->CanAttack);
      }
      r.holdouts.push_back(detail);
    }
  // Surviving troops go into the same list as the enemies; the TROOP prefix tells them apart.
  if (outcome == "stuck")
    for (game::PlayerForce* t : LiveIn<game::PlayerForce>(scene)) {
      const engine::Vec3 p = t->Owner().Position();
      auto* ag = t->Owner().GetComponent<engine::NavMeshAgent>();
      std::string d = "TROOP " + t->Owner().name + " at " + std::to_string(p.x) + "," + std::to_string(p.z) + " enemy=" +
                      (t->enemy ? t->enemy->Path() : std::string("none")) + " can=" + std::to_string(t->CanAttack);
      if (ag) d += " dest=" + std::to_string(ag->destination.x) + "," + std::to_string(ag->destination.z) + " vel=" + std::to_string(glm::length(ag->velocity)) + " corners=" + std::to_string(ag->corners.size());
      // The rider's two state names are shown only when the animator has at least two layers of
      // state; otherwise "?" stands in, so neither index can run past the end.
      if (auto* rider = t->HorseRider.Get())
        if (auto* an = rider->GetComponent<engine::Animator>()) d += " rider=" + (an->currentStates.size() > 1 ? an->currentStates[0] + "/" + an->currentStates[1] : std::string("?")) + " w1=" + std::to_string(an->GetLayerWeight(1));
      r.holdouts.push_back(d);
    }
  return r;
}

std::string Progress(engine::Engine& eng, const Attempt& a, bool json) {
  engine::Scene& scene = eng.ActiveScene();
  auto* gm = game::GameManager::instance.Get();
  const size_t troops = LiveIn<game::PlayerForce>(scene).size();
  const size_t enemies = LiveIn<game::EnemyAi>(scene).size();
  // Whole units of the button's bar, with the fraction dropped; a button without a bar shows 0.
  auto energy = [&](const engine::Ref<engine::Button>& b) -> int {
    const game::RestoreButtonHealth* bar = game::BarOf(b);
    return bar ? static_cast<int>(bar->value) : 0;
  };
  std::ostringstream o;
  const double t = a.startedAt >= 0 ? eng.Time() - a.startedAt : 0;
  if (json) {
    engine::Json j{{"type", "progress"}, {"level", a.level}, {"time", t}, {"troops", troops}, {"enemies", enemies},
                   {"energy", {gm ? energy(gm->MeeleButton) : 0, gm ? energy(gm->ArrowsButton) : 0, gm ? energy(gm->ObstacleButton) : 0}},
                   {"cash", gm ? gm->currentCash : 0}};
    o << j.dump();
  } else {
    char line[200];
    std::snprintf(line, sizeof line, "  %-7s t=%5.1fs  troops %3zu  enemies %3zu  energy %2d/%2d/%2d  cash %d", a.level.c_str(), t,
                  troops, enemies, gm ? energy(gm->MeeleButton) : 0, gm ? energy(gm->ArrowsButton) : 0,
                  gm ? energy(gm->ObstacleButton) : 0, gm ? gm->currentCash : 0);
    o << line;
  }
  return o.str();
}

std::string Describe(const LevelResult& r, bool json) {
  if (json) {
    engine::Json p = engine::Json::object();
    for (const auto& [k, v] : r.placements) p[k] = v;
    engine::Json j{{"type", "level"}, {"level", r.level}, {"counter", r.counter}, {"outcome", r.outcome},
                   {"seconds", r.seconds}, {"enemiesKilled", r.enemiesKilled}, {"enemiesTotal", r.enemiesTotal},
                   {"troopsLost", r.troopsLost}, {"troopsPlaced", r.troopsPlaced}, {"placements", p}, {"cash", r.cash},
                   {"stars", r.stars}, {"holdouts", r.holdouts}};
    if (r.wave > 0) {
      j["wave"] = r.wave;
      j["bestWave"] = r.bestWave;
    }
    return j.dump();
  }
  std::ostringstream o;
  // Only a Horde result has a wave above 0. The level number shown is the counter plus one, so
  // counter 4 reads "level 5"; the sum is done in 64 bits because the counter may already be the
  // largest int32_t.
  if (r.wave > 0)
    o << r.level << " (wave " << r.wave << ", best " << r.bestWave << "): " << r.outcome;
  else
    o << r.level << " (level " << int64_t{r.counter} + 1 << "): " << r.outcome;
  // Adding 0.5 before the cast rounds to the nearest second: 41.6 becomes 42.
  o << " after " << static_cast<int>(r.seconds + 0.5) << " s; enemies killed " << r.enemiesKilled << "/" << r.enemiesTotal << ", troops lost " << r.troopsLost << "/"
    << r.troopsPlaced << "; placed";
  if (r.placements.empty()) o << " nothing";
  for (const auto& [k, v] : r.placements) o << " " << k << " x" << v;
  o << "; cash " << r.cash;
  if (r.stars > 0) o << "; stars " << r.stars;
  if (!r.holdouts.empty()) {
    o << "; still standing:";
    for (const auto& h : r.holdouts) o << " " << h << ";";
  }
  return o.str();
}

}  // namespace

namespace {
/// Records what was placed since the last look, by template, while the objects still exist.
void CountPlacements(Attempt& a) {
  auto* placer = game::CubeController::instance.Get();
  if (!placer) return;
  // The index lives in the Attempt, so each entry is looked at once however often this runs. An
  // entry whose object is already gone is passed over uncounted, which is why Play calls this
  // after each frame instead of once at the end.
  for (; a.seenSpawned < placer->SpawnedGo.size(); ++a.seenSpawned) {
    engine::GameObject* g = placer->SpawnedGo[a.seenSpawned].Get();
    if (!g) continue;
    std::string name = g->name;
    // Cutting at "(Clone)" brings the copies of one template under one key; a name without it is
    // kept whole.
    if (const size_t cut = name.find("(Clone)"); cut != std::string::npos) name.resize(cut);
    ++a.placements[name];
  }
}
}  // namespace

namespace {
// Gathers the faults into one comma-separated line, so the user learns of them together; "" means
// the scene can be played. Without a scene there is nothing more to look up.
std::string WhatPlayLacks(engine::Engine& eng) {
  if (!eng.HasScene()) return "no scene";
  std::string lacks;
  const auto lack = [&](const std::string& what) { lacks += (lacks.empty() ? "" : ", ") + what; };
  if (!game::GameController::instance) lack("no GameController (to tell a won level from a lost one)");
  // The pointer declared in this condition is still in scope in the else branch, where it is known
  // not to be null.
  if (const game::LevelManager* levels = game::LevelManager::Instance.Get(); !levels) lack("no LevelManager (the levels)");
  else if (!levels->currentLevel.levelData) lack("a LevelManager that activated no level");
  if (!game::UIManager::instance) lack("no UIManager (the tap to play)");
  return lacks;
}
}  // namespace

// Play calls this straight after the load, so a scene without a battle fails at once instead of
// after the start timeout.
void RequireBattle(engine::Engine& eng, const std::string& scene) {
  if (const std::string lacks = WhatPlayLacks(eng); !lacks.empty())
    throw engine::SceneError("scene \"" + scene + "\" has no battle to play: it has " + lacks);
}

constexpr const char* kCurveHeader = "level  counter  enemies  result  seconds\n";

// As in Describe, the counter is widened before 1 is added, so its largest value does not
// overflow.
std::string CurveRow(const LevelResult& r) {
  char line[120];
  std::snprintf(line, sizeof line, "%-7s %7lld  %7d  %-6s  %7.0f\n", r.level.c_str(), static_cast<long long>(r.counter) + 1, r.enemiesTotal,
                r.outcome.c_str(), r.seconds);
  return line;
}

std::string CurveTable(const std::vector<LevelResult>& results) {
  std::string o = kCurveHeader;
  for (const LevelResult& r : results) o += CurveRow(r);
  return o;
}

// A stuck level counts towards options.levels just as a won or lost one does, so a battle nobody
// can finish still ends the run.
std::vector<LevelResult> Play(const PlayOptions& options, const std::function<void(engine::Engine&)>& onFrame,
                              const std::function<void(const std::string&)>& print, const StoreWarning& storeWarning) {
  engine::EngineDef def;
  def.assetsFolder = options.assetsFolder;
  def.prefsFolder = options.prefsFolder;
  def.fixedDeltaTime = options.dt;
  def.seed = options.seed;
  def.platform = "Android";
  engine::Engine eng(def);
  // Declared after the engine and so destroyed before it, which the recorder's destructor needs to
  // take its hook off.
  std::optional<Recorder> recorder;  // from before the load: the preferences as the scene found them
  if (!options.record.empty()) recorder.emplace(eng, StartOf(eng, options.scene));
  eng.LoadScene(options.scene);
  RequireBattle(eng, options.scene);
  Bot bot(eng, options.seed, options.bot, options.skill, options.shop);
  std::vector<LevelResult> results;
  int finished = 0;
  Attempt a;
  auto say = [&](const std::string& line) {
    if (print) print(line);
  };
  StoreNotice notice;
  auto tellStore = [&] {
    if (storeWarning)
      for (const std::string& line : notice.Fresh(eng.Prefs())) storeWarning(line, false);
  };
  tellStore();  // a damaged or unreadable store is known before the first frame
  while (finished < options.levels) {
    // The counter is read here, at the start, so the result carries the number the level was
    // played under even if the stored one moves on when it ends.
    if (a.sceneLoad != eng.SceneLoads()) {
      a = Attempt{};
      a.sceneLoad = eng.SceneLoads();
      a.loadedAt = eng.Time();
      auto* levels = game::LevelManager::Instance.Get();
      engine::GameObject* root = levels ? levels->currentLevel.levelData.Get() : nullptr;
      a.level = root ? root->name : "?";
      a.counter = eng.Prefs().GetInt(levels ? levels->levelsId : game::LevelManager::kDefaultLevelsId, 0);
      a.enemiesTotal = EnemiesIn(root);
    }
    bot.BeforeFrame();
    eng.PresentFrame();  // at the stored speed, as a front end plays (and a replay runs) it
    tellStore();
    if (onFrame) onFrame(eng);
    // The active scene is now a new one; reading its state or placements into the old attempt
    // would mix two levels, so the loop goes round and sets up afresh.
    if (a.sceneLoad != eng.SceneLoads()) continue;  // reloaded at the end of that frame
    engine::Scene& scene = eng.ActiveScene();
    const game::GameState state = StateOf(scene);
    if (a.startedAt < 0 && state == game::GameState::Gameplay) {
      a.startedAt = eng.Time();
      a.nextProgress = eng.Time() + 1;
    }
    // Done before the outcome is judged, so that what was placed in the last frame is in the
    // summary.
    CountPlacements(a);
    if (a.startedAt < 0 && eng.Time() - a.loadedAt > options.levelTimeout)
      // Whatever the scene lacks, a battle that nobody can start would be waited for forever.
      throw engine::SceneError("scene \"" + options.scene + "\": the battle did not start within " +
                               std::to_string(static_cast<int>(options.levelTimeout)) + " s of game time");
    // After its result a level still gets frames, so the game can move on by itself, but it is not
    // judged or counted again.
    if (a.finished || a.startedAt < 0) continue;
    if (const game::HordeWaves* horde = game::HordeWaves::instance.Get(); horde && horde->Wave() > a.wave) {
      a.wave = horde->Wave();
      a.waveAt = eng.Time();
      say(options.json ? engine::Json{{"type", "wave"}, {"wave", a.wave}, {"best", horde->Best()}}.dump()
                       : "Horde: wave " + std::to_string(a.wave) + " reached; best " + std::to_string(horde->Best()));
    }
    // Frame times add up with rounding error, so the small slack lets a sum such as 0.9999999999
    // count as the full second. The mark moves by exactly 1 from the start of play and does not
    // drift.
    if (options.progress && eng.Time() + 1e-9 >= a.nextProgress) {
      a.nextProgress += 1;
      say(Progress(eng, a, options.json));
    }
    // Empty means still going. The time limit runs from the later of start and last wave; waveAt
    // stays -1 without waves, leaving the start. With a start at 12, a wave at 200 and a limit of
    // 300, the level is stuck once the time passes 500.
    std::string outcome;
    if (state == game::GameState::Complete) outcome = "won";
    if (state == game::GameState::Fail) outcome = "lost";
    // A Horde goes on as long as its waves are beaten: each wave has the time a level has.
    if (outcome.empty() && eng.Time() - std::max(a.startedAt, a.waveAt) > options.levelTimeout) {
      outcome = "stuck";
      // Summarise below reads the active scene, so this relies on the load being only asked for
      // here and not carried out on the spot.
      eng.LoadSceneAsync(eng.ActiveSceneName());  // neither side finished: play it again
    }
    if (outcome.empty()) continue;
    a.finished = true;
    if (outcome == "lost" && options.nextAfterLoss) {
      // As the level manager's counter, it stays at the top of its range rather than wrap.
      const int32_t next = a.counter == std::numeric_limits<int32_t>::max() ? a.counter : a.counter + 1;
      eng.Prefs().SetInt("LevelNumber", next);
      // This store comes from the runner and not from the player's input, so the replay needs a
      // step of its own for it.
      if (recorder) recorder->Store("LevelNumber", next);
    }
    if (options.onLevel) results.clear();  // told, not kept: a long run must not grow
    results.push_back(Summarise(eng, a, outcome));
    ++finished;
    say(Describe(results.back(), options.json));
    if (options.onLevel) options.onLevel(results.back());
  }
  eng.Prefs().Flush();
  eng.Prefs().WaitForWrites();  // the last write's outcome is part of what is told
  tellStore();
  if (storeWarning)
    if (const std::string line = StoreNotice::UnsavedLine(eng.Prefs()); !line.empty()) storeWarning(line, true);
  // Written while the engine is still alive, since the closing step of the replay describes its
  // final state.
  if (recorder) {
    std::string error;
    if (!recorder->Write(options.record, error)) throw std::runtime_error(error);
    say(options.json ? engine::Json{{"type", "replay"}, {"file", options.record.string()}, {"frames", recorder->Frames()}}.dump()
                     : "replay of " + std::to_string(recorder->Frames()) + " frames written to " + options.record.string());
  }
  return results;
}

// Returns 0 when the levels all ended won or lost, 1 when one was stuck or the last save failed,
// and 2 when a runtime_error ended the run.
int RunPlay(const PlayOptions& options) {
  // The game's plain log lines would drown the progress lines: the command line echoes them only
  // when asked to be verbose.
  try {
    bool unsaved = false;
    // The game's log is off, but what happens to the player's progress must be said.
    const auto warn = [&](const std::string& line, bool lost) {
      std::cerr << "battle: " << line << std::endl;
      unsaved = unsaved || lost;
    };
    int won = 0, lost = 0, stuck = 0, levels = 0;
    // The closing table of levels, for runs short enough to read it; a long run keeps no rows.
    constexpr int kCurveLevels = 1000;
    std::string curve = options.levels <= kCurveLevels ? kCurveHeader : "";
    // The copy's onLevel is replaced by the counter below, which also makes Play keep only the
    // latest result.
    PlayOptions counted = options;
    counted.onLevel = [&](const LevelResult& r) {
      ++levels;
      (r.outcome == "won" ? won : r.outcome == "lost" ? lost : stuck)++;
      if (options.levels <= kCurveLevels) curve += CurveRow(r);
    };
    // std::endl flushes each line, so progress shows at once even through a pipe.
    Play(counted, {}, [](const std::string& line) { std::cout << line << std::endl; }, warn);
    if (options.json)
      std::cout << engine::Json{{"type", "total"}, {"won", won}, {"lost", lost}, {"stuck", stuck}}.dump() << std::endl;
    else {
      std::cout << curve;
      std::cout << "played " << levels << " levels: " << won << " won, " << lost << " lost, " << stuck << " stuck" << std::endl;
    }
    return stuck || unsaved ? 1 : 0;
  } catch (const std::runtime_error& e) {  // a scene that cannot load, a replay that cannot be written
    std::cerr << "battle: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace app

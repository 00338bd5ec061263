#include "app/Scenario.h"

#include <cmath>
#include <filesystem>

#include "app/InputSteps.h"
#include "app/Replay.h"
#include "feel/SoundFeel.h"
#include "feel/ViewRig.h"
#include "flow/GameController.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ScratchFolder.h"
#include "platform/StateDump.h"

namespace app {
namespace {

// Listed frame times are kept one by one: the cap bounds the memory a file can ask for (16 MB).
constexpr int64_t kMaxFrameTimes = 2000000;

// Check functions throw without saying where; ParseScenario catches the FieldError and adds the
// file and the key or step.
void Require(bool ok, const std::string& problem) {
  if (!ok) throw engine::FieldError(problem);
}

// The test must come first, since reading a missing key of a const JSON object is undefined. The
// result refers into j, so j has to outlive it.
const Json& Member(const Json& j, const char* key) {
  Require(j.contains(key), std::string("missing \"") + key + "\"");
  return j[key];
}

std::string TextMember(const Json& j, const char* key) {
  const Json& v = Member(j, key);
  Require(v.is_string() && !v.get<std::string>().empty(), std::string("\"") + key + "\" must be a non-empty text");
  return v.get<std::string>();
}

// Refusing unknown keys brings a misspelt optional key to light, which would otherwise simply be
// ignored. The message lists the allowed ones, e.g. "expected object, op, component".
void OnlyKeys(const Json& j, std::initializer_list<const char*> keys) {
  Require(j.is_object(), "expected an object, got " + engine::Show(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    std::string list;
    for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
    Require(known, "unknown key \"" + it.key() + "\" (expected " + list + ")");
  }
}

// ---- the runner's own steps: time, names, states, dumps ---------------------------------------

// Waits count game time, which stands still while the game is paused: they also count presented
// frames, and fail once more frames ran than the wait could take at full speed.
class FrameBudget {
 public:
  // The frames the wait takes at the fixed frame time, rounded up, plus one to spare: 1 s at 0.02
  // gives 50 + 1 = 51, so the 52nd Check fails.
  FrameBudget(const StepContext& ctx, double seconds)
      : ctx_(ctx), start_(ctx.engine.Time()),
        frames_(static_cast<int64_t>(std::ceil(seconds / ctx.engine.Def().fixedDeltaTime)) + 1) {}
  void Check(const std::string& what) const {
    // Callers check before presenting a frame, so when this fails one frame fewer than ran_ has
    // really run, hence the - 1 in the message. The counter is mutable because callers keep the
    // budget const.
    if (++ran_ <= frames_) return;
    const double passed = ctx_.engine.Time() - start_;
    ctx_.Fail(what + ": the game is paused (" + std::to_string(ran_ - 1) + " frames ran and " +
              engine::Show(Json(passed)) + " s of game time passed); press \"ResumeButton\" first");
  }

 private:
  const StepContext& ctx_;
  double start_;
  int64_t frames_;
  mutable int64_t ran_ = 0;
};

void CheckFrames(const Json& v) {
  Require(v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= kMaxFrames,
          "\"frames\" must be a whole number from 0 up, at most " + std::to_string(kMaxFrames) + " frames");
}
void RunFrames(StepContext& ctx) {
  const int64_t frames = ctx.step.args.get<int64_t>();
  for (int64_t i = 0; i < frames; ++i) ctx.engine.PresentFrame();
}

void CheckWait(const Json& v) {
  Require(v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1e6, "\"wait\" must be a number of seconds from 0 up");
}
void RunWait(StepContext& ctx) {
  const double seconds = ctx.step.args.get<double>();
  // The slack keeps a clock that is a rounding error short of the end from costing an extra frame.
  // A wait of 0 is over at once and presents no frame.
  const double end = ctx.engine.Time() + seconds - 1e-9;
  const FrameBudget budget(ctx, seconds);
  while (ctx.engine.Time() < end) {
    budget.Check("the wait of " + engine::Show(ctx.step.args) + " s could not end");
    ctx.engine.PresentFrame();
  }
}

void CheckCall(const Json& v) {
  OnlyKeys(v, {"object", "op", "component"});
  TextMember(v, "object");
  TextMember(v, "op");
}

void RunCall(StepContext& ctx) {
  const Json& a = ctx.step.args;
  engine::GameObject& g = ctx.Object(a["object"].get<std::string>());
  const std::string op = a["op"].get<std::string>();
  if (a.contains("component")) {
    const std::string type = a["component"].get<std::string>();
    // The first component of the named type decides: if it lacks the operation the step fails, and
    // later ones of the same type are not tried.
    for (const auto& c : g.Components())
      if (c->Type().name == type) {
        const engine::OpInfo* info = c->Type().FindOp(op);
        // Fail always throws, so info is set when the next line uses it. Other lookups in this
        // code lean on the same rule.
        if (!info) ctx.Fail(type + " has no operation \"" + op + "\"");
        info->call(*c);
        return;
      }
    ctx.Fail("object \"" + g.Path() + "\" carries no " + type);
  }
  // Without a component the operation goes to the whole object, and a result of 0 means that
  // nothing there took it. That is an error, so a misspelt operation cannot pass as a step that
  // did nothing.
  if (g.SendMessage(op) == 0) ctx.Fail("no component of \"" + g.Path() + "\" has the operation \"" + op + "\"");
}

void CheckSet(const Json& v) {
  OnlyKeys(v, {"object", "component", "field", "value"});
  TextMember(v, "object");
  TextMember(v, "component");
  TextMember(v, "field");
  // Only its presence can be checked while loading: which values fit depends on the field, and
  // that is looked up when the step runs.
  Member(v, "value");
}

void RunSet(StepContext& ctx) {
  const Json& a = ctx.step.args;
  engine::GameObject& g = ctx.Object(a["object"].get<std::string>());
  const std::string type = a["component"].get<std::string>();
  const std::string field = a["field"].get<std::string>();
  for (const auto& c : g.Components()) {
    if (c->Type().name != type) continue;
    const engine::FieldInfo* f = c->Type().FindField(field);
    if (!f) ctx.Fail(type + " has no field \"" + field + "\"");
    // Lets a value name an object by path or a template by name, looked up in the scene that is
    // active when the step runs. It must stay alive until the set call below is done, as the load
    // context only points to it.
    struct Resolver final : engine::RefResolver {
      engine::Scene& scene;
      explicit Resolver(engine::Scene& sc) : scene(sc) {}
      engine::GameObject* ResolvePath(std::string_view p) override { return scene.Find(p); }
      engine::GameObject* ResolveTemplate(std::string_view n) override { return scene.Template(n); }
    } resolver(ctx.engine.ActiveScene());
    engine::LoadContext lc{&resolver};
    try {
      f->set(*c, a["value"], lc);
    } catch (const engine::FieldError& e) {
      // ParseScenario's catch is long past when a step runs, so the FieldError is turned into a
      // ScenarioError here; otherwise it would slip past the handlers in RunScenario and the
      // report would be lost.
      ctx.Fail(type + "." + field + ": " + e.what());
    }
    return;
  }
  ctx.Fail("object \"" + g.Path() + "\" carries no " + type);
}

/// The value is the whole step: {"until": "Complete", "timeout": 60}.
void CheckUntil(const Json& v) {
  OnlyKeys(v, {"until", "timeout"});
  const std::string state = TextMember(v, "until");
  // RunUntil compares this text with the state's own name, so a word outside the list would only
  // run into the timeout.
  Require(state == "Home" || state == "Gameplay" || state == "Complete" || state == "Fail",
          "\"until\" waits for Home, Gameplay, Complete or Fail");
  Require(v.contains("timeout") && v["timeout"].is_number() && v["timeout"].get<double>() > 0 &&
              v["timeout"].get<double>() <= 1e5,
          "\"timeout\" must be a number of seconds above 0");
}

void RunUntil(StepContext& ctx) {
  const Json& a = ctx.step.args;
  const std::string want = a["until"].get<std::string>();
  const double end = ctx.engine.Time() + a["timeout"].get<double>();
  const FrameBudget budget(ctx, a["timeout"].get<double>());
  // The controller is fetched anew each time, and having none simply counts as not there yet. If
  // the state already holds when the step begins, no frame is presented.
  auto reached = [&] {
    const game::GameController* c = game::GameController::instance.Get();
    return c && engine::FieldCodec<game::GameState>::ToJson(c->State()) == want;
  };
  while (!reached()) {
    // Game time is tested before the budget, so an ordinary timeout gets its own message. With 60
    // s at 0.02 the time runs out after 3000 frames while the budget allows 3001; only a clock
    // that stands still gets as far as the pause message.
    if (ctx.engine.Time() >= end - 1e-9)
      ctx.Fail("the game did not reach " + want + " within " + engine::Show(a["timeout"]) + " s");
    budget.Check("the game did not reach " + want + " within " + engine::Show(a["timeout"]) + " s");
    ctx.engine.PresentFrame();
  }
}

// Two forms are allowed: a plain text is just the label, an object can add the paths to dump.
void CheckDump(const Json& v) {
  if (v.is_string()) return;
  OnlyKeys(v, {"label", "paths"});
  TextMember(v, "label");
  if (v.contains("paths")) {
    Require(v["paths"].is_array(), "\"paths\" must be a list of object paths");
    for (const auto& p : v["paths"]) Require(p.is_string(), "\"paths\" must be a list of object paths");
  }
}

void RunDump(StepContext& ctx) {
  const Json& a = ctx.step.args;
  std::vector<std::string> paths;
  std::string label;
  if (a.is_string()) {
    label = a.get<std::string>();
  } else {
    label = a["label"].get<std::string>();
    if (a.contains("paths"))
      for (const auto& p : a["paths"]) paths.push_back(p.get<std::string>());
  }
  // The list belongs to RunScenario, not to the step, so dumps taken before a later step fails
  // still appear in its partial report.
  ctx.dumps.push_back(Json{{"label", label}, {"state", engine::DumpState(ctx.engine, paths)}});
}

// Every kind of step: a row names it and gives its check and its run. A new kind is one row here
// and its two functions beside the others of its family.
constexpr StepKind kStepKinds[] = {
    {"frames", CheckFrames, RunFrames},
    {"wait", CheckWait, RunWait},
    {"call", CheckCall, RunCall},
    {"set", CheckSet, RunSet},
    {"until", CheckUntil, RunUntil, true},
    {"dump", CheckDump, RunDump},
    {"press", CheckPress, RunPress},
    {"pointer", CheckPointer, RunPointer, true},
    {"key", CheckKey, RunKey},
    {"screen", CheckScreen, RunScreen},
    {"prefs", CheckPrefs, RunPrefs},
    {"expect", CheckExpect, RunExpect},
};

const StepKind* FindKind(std::string_view name) {
  for (const StepKind& k : kStepKinds)
    if (k.name == name) return &k;
  return nullptr;
}

// ---- the top level: the scene, the start and the steps --------------------------------------------

// What the top-level keys are read into, in the order the file gives them.
struct TopLevel {
  Scenario& scenario;
  const nlohmann::json& prefs;  // "prefs" as read apart from the document (see ParseScenario)
  std::optional<std::string> trackingAnswer;  // becomes a setting once every key is read
};

void CheckScene(const Json& v, const TopLevel&) {
  Require(v.is_string() && engine::IsValidSceneName(v.get<std::string>()), "expected a scene name (letters, digits, '_' and '-')");
}
void ApplyScene(const Json& v, TopLevel& t) { t.scenario.scene = v.get<std::string>(); }

void CheckSeed(const Json& v, const TopLevel&) {
  // Any 64-bit seed: those from 2^63 up read back as unsigned numbers, never as negative ones.
  Require(v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0),
          "expected a whole number from 0 to 18446744073709551615");
}
void ApplySeed(const Json& v, TopLevel& t) { t.scenario.seed = v.get<uint64_t>(); }

void CheckDt(const Json& v, const TopLevel&) {
  // The game clock counts whole nanoseconds: a smaller frame would never move it.
  Require(v.is_number() && v.get<double>() >= engine::Engine::kMinFrameTime && v.get<double>() <= engine::Engine::kMaxFrameTime,
          "expected a frame time in seconds from 0.000001 to 1");
}
void ApplyDt(const Json& v, TopLevel& t) { t.scenario.dt = v.get<double>(); }

// Each entry is one frame's seconds, or [seconds, frames] for a run of equal frames.
bool IsFrameRun(const Json& e) { return e.is_array() && e.size() == 2 && e[1].is_number_integer(); }

void CheckFrameTimes(const Json& v, const TopLevel&) {
  Require(v.is_array(), "expected a list of frame times in seconds (or [seconds, frames] pairs)");
  int64_t total = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const Json& e = v[i];
    const Json& seconds = IsFrameRun(e) ? e[0] : e;
    Require(seconds.is_number() && seconds.get<double>() >= engine::Engine::kMinFrameTime &&
                seconds.get<double>() <= engine::Engine::kMaxFrameTime,
            "[" + std::to_string(i) + "]: a frame time is a number of seconds from 0.000001 to 1");
    const int64_t n = IsFrameRun(e) ? e[1].get<int64_t>() : 1;
    Require(n >= 1 && n <= kMaxFrameTimes && total + n <= kMaxFrameTimes,
            "[" + std::to_string(i) + "]: a run holds 1 frame or more, and all runs together at most " +
                std::to_string(kMaxFrameTimes) + " (a few hours of real time)");
    total += n;
  }
}
void ApplyFrameTimes(const Json& v, TopLevel& t) {
  std::vector<double>& times = t.scenario.frameTimes;
  times.clear();
  for (const Json& e : v) {
    const bool run = IsFrameRun(e);
    times.insert(times.end(), run ? e[1].get<size_t>() : size_t{1}, (run ? e[0] : e).get<double>());
  }
}

void CheckPlatform(const Json& v, const TopLevel&) {
  Require(v.is_string() && !v.get<std::string>().empty(), "expected a platform name such as \"Android\" or \"iOS\"");
}
void ApplyPlatform(const Json& v, TopLevel& t) { t.scenario.platform = v.get<std::string>(); }

void CheckTrackingAnswer(const Json& v, const TopLevel&) {
  Require(v.is_string() && engine::TrackingStatusFromName(v.get<std::string>()),
          "expected one of \"notDetermined\", \"restricted\", \"denied\", \"authorized\"");
}
void ApplyTrackingAnswer(const Json& v, TopLevel& t) { t.trackingAnswer = v.get<std::string>(); }

int32_t PrefValue(const nlohmann::json& value) {
  int32_t out = 0;
  engine::LoadContext none{};
  engine::FieldCodec<int32_t>::FromJson(out, Json(value), none);
  return out;
}

// The preferences stored before the scene loads (not the replay's "prefs" step, written between
// frames). The document holds them as an empty object; the entries are in `TopLevel::prefs`.
void CheckStartPrefs(const Json& v, const TopLevel& t) {
  Require(v.is_object() && t.prefs.is_object(), "expected an object of integer values");
  for (auto p = t.prefs.begin(); p != t.prefs.end(); ++p) {
    try {
      PrefValue(p.value());
    } catch (const engine::FieldError& e) {
      throw engine::FieldError("\"" + p.key() + "\": " + e.what());
    }
  }
}
void ApplyStartPrefs(const Json&, TopLevel& t) {
  for (auto p = t.prefs.begin(); p != t.prefs.end(); ++p) t.scenario.prefs[p.key()] = PrefValue(p.value());
}

void CheckSettings(const Json& v, const TopLevel&) {
  Require(v.is_object(), "expected an object of named settings");
  for (auto p = v.begin(); p != v.end(); ++p) Require(p.value().is_string(), "\"" + p.key() + "\": settings are texts");
}
void ApplySettings(const Json& v, TopLevel& t) { t.scenario.settings = v; }

void CheckStepList(const Json& v, const TopLevel&) { Require(v.is_array(), "expected a list of steps"); }
// The steps are read one by one once every other key is known, each by its own kind.
void ApplyStepList(const Json&, TopLevel&) {}

// Every top-level key: a row names it, checks its value (throws FieldError with the problem) and
// applies it to the scenario. A new key is one row here and its two functions above; the unknown
// key's message lists the rows in this order.
struct TopKey {
  std::string_view name;
  void (*check)(const Json& value, const TopLevel& top);
  void (*apply)(const Json& value, TopLevel& top);
};

constexpr TopKey kTopKeys[] = {
    {"scene", CheckScene, ApplyScene},
    {"seed", CheckSeed, ApplySeed},
    {"dt", CheckDt, ApplyDt},
    {"frameTimes", CheckFrameTimes, ApplyFrameTimes},
    {"platform", CheckPlatform, ApplyPlatform},
    {"trackingAnswer", CheckTrackingAnswer, ApplyTrackingAnswer},
    {"prefs", CheckStartPrefs, ApplyStartPrefs},
    {"settings", CheckSettings, ApplySettings},
    {"steps", CheckStepList, ApplyStepList},
};

const TopKey* FindTopKey(std::string_view name) {
  for (const TopKey& k : kTopKeys)
    if (k.name == name) return &k;
  return nullptr;
}

std::string TopKeyList() {
  std::string list;
  for (const TopKey& k : kTopKeys) list += (list.empty() ? "" : ", ") + std::string(k.name);
  return list;
}
}  // namespace

// A full path wins over a bare name, so the name search runs only when no object has that path.
// Callers need no null check, because a miss throws.
engine::GameObject& StepContext::Object(const std::string& path) const {
  engine::Scene& scene = engine.ActiveScene();
  engine::GameObject* g = scene.Find(path);
  if (!g) g = scene.FindByName(path);
  if (!g) Fail("no object \"" + path + "\" in scene \"" + scene.Name() + "\"");
  return *g;
}

// Builds messages such as "file: steps[4] (call): problem", with the place that ParseScenario
// stored in the step.
void StepContext::Fail(const std::string& problem) const {
  throw ScenarioError(scenario.origin + ": " + step.where + " (" + step.kind + "): " + problem);
}

std::span<const StepKind> StepKinds() { return kStepKinds; }

Scenario ParseScenario(const std::string& text, const std::string& origin) {
  Json doc;
  // "prefs" may hold very many keys, and an ordered object finds every new key by a linear search:
  // it is read apart into a sorted object, and left empty in the ordered document.
  nlohmann::json prefsDoc;
  try {
    doc = engine::ParseJson(text, {.maxDepth = engine::kMaxJsonDepth, .hollowKey = "prefs"});
    // The second reading keeps the steps hollow: they are most of a long recording.
    if (doc.is_object() && doc.contains("prefs"))
      prefsDoc = std::move(engine::ParseJsonAs<nlohmann::json>(text, {.maxDepth = engine::kMaxJsonDepth, .hollowKey = "steps"})["prefs"]);
  } catch (const engine::JsonSyntaxError& e) {
    throw ScenarioError(origin + ": " + e.what());
  }
  Scenario s;
  s.origin = origin;
  auto fail = [&](const std::string& where, const std::string& what) -> void { throw ScenarioError(origin + ": " + where + ": " + what); };
  if (!doc.is_object()) fail("the top level", "expected an object with \"scene\" and \"steps\"");
  TopLevel top{s, prefsDoc, {}};
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& k = it.key();
    try {
      const TopKey* key = FindTopKey(k);
      if (!key) throw engine::FieldError("unknown key (a scenario has " + TopKeyList() + ")");
      key->check(it.value(), top);
      key->apply(it.value(), top);
    } catch (const engine::FieldError& e) {
      fail("\"" + k + "\"", e.what());
    }
  }
  // The platform's simulated answer to the tracking prompt travels as an engine setting.
  if (top.trackingAnswer) s.settings["trackingAnswer"] = *top.trackingAnswer;
  if (!doc.contains("steps")) fail("the top level", "missing \"steps\"");
  Json& steps = doc["steps"];  // each step's value is moved into the scenario once checked
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string where = "steps[" + std::to_string(i) + "]";
    Json& st = steps[i];
    if (!st.is_object() || st.empty()) fail(where, "a step is an object with one key, its kind, e.g. {\"frames\": 3}");
    std::string kind = st.begin().key();
    for (auto k = st.begin(); k != st.end(); ++k)  // a whole-step kind may come after its options
      if (const StepKind* found = FindKind(k.key()); found && found->wholeStep) kind = k.key();
    const StepKind* it = FindKind(kind);
    if (!it) {
      std::string known;
      for (const StepKind& k : kStepKinds) known += (known.empty() ? "" : ", ") + std::string(k.name);
      fail(where, "unknown step kind \"" + kind + "\" (known: " + known + ")");
    }
    if (st.size() != 1 && !it->wholeStep) fail(where, "a step is an object with one key, its kind, e.g. {\"frames\": 3}");
    try {
      it->check(it->wholeStep ? st : st[kind]);
    } catch (const engine::FieldError& e) {
      fail(where + " (" + kind + ")", e.what());
    }
    s.steps.push_back(ScenarioStep{kind, std::move(it->wholeStep ? st : st[kind]), where});
  }
  return s;
}

Scenario LoadScenario(const std::filesystem::path& file) {
  std::string text;
  try {
    text = engine::ReadFileAtMost(file, kMaxScenarioBytes, "the scenario file");
  } catch (const engine::FileReadError& e) {
    throw ScenarioError(file.string() + ": " + e.what());
  }
  return ParseScenario(text, file.string());
}

Json RunScenario(const Scenario& scenario, const RunOptions& options) {
  std::optional<engine::ScratchFolder> temp;
  engine::EngineDef def;
  def.assetsFolder = options.assetsFolder;
  if (options.prefsFolder.empty()) {
    temp.emplace("battle-prefs");
    def.prefsFolder = temp->path;
  } else {
    def.prefsFolder = options.prefsFolder;
  }
  def.fixedDeltaTime = scenario.dt;
  def.seed = scenario.seed;
  def.platform = scenario.platform;
  for (auto it = scenario.settings.begin(); it != scenario.settings.end(); ++it) def.settings[it.key()] = it.value().get<std::string>();

  engine::LogCapture capture;
  const engine::LogEchoScope echo(options.echoLog);
  engine::Engine eng(def);
  for (const auto& [key, value] : scenario.prefs) eng.Prefs().SetInt(key, value);
  // The run is heard through the null output; the report lists what started.
  game::SoundFeel sound(eng);
  // A recording from a screen follows the fight (its settings say so): the replay's view, and so
  // where its touches land, is the one that was played.
  game::ViewRig view(eng);
  sound.RecordStarts(true);
  try {
    eng.LoadScene(scenario.scene);
  } catch (const engine::SceneError& e) {
    throw ScenarioError(scenario.origin + ": \"scene\": " + e.what());
  }
  eng.QueueFrameTimes(scenario.frameTimes);
  std::optional<DigestWatch> watch;
  if (auto checkpoints = CheckpointsOf(scenario); !checkpoints.empty()) watch.emplace(eng, std::move(checkpoints));
  struct Observer final : engine::FrameHook {
    engine::Engine& eng;
    const std::function<void(engine::Engine&)>& call;
    Observer(engine::Engine& e, const std::function<void(engine::Engine&)>& c) : eng(e), call(c) { eng.AddFrameHook(this); }
    ~Observer() override { eng.RemoveFrameHook(this); }
    void AfterPresent() override { call(eng); }
  };
  std::optional<Observer> afterFrame;
  if (options.afterFrame) afterFrame.emplace(eng, options.afterFrame);
  Json dumps = Json::array();
  // What the run came to, whole or up to a failing step.
  auto report = [&] {
    eng.Prefs().WaitForWrites();  // a write's problem is in the log it reports
    Json r = Json::object();
    r["scenario"] = scenario.origin;
    r["scene"] = eng.ActiveSceneName();
    r["frames"] = eng.FrameCount();
    r["time"] = eng.Time();
    r["dumps"] = dumps;
    const game::GameController* controller = game::GameController::instance.Get();
    r["gameState"] = controller ? engine::FieldCodec<game::GameState>::ToJson(controller->State()) : Json();
    Json log = Json::array();
    for (const auto& l : capture.Lines()) log.push_back(Json{{"kind", engine::LogKindName(l.kind)}, {"text", l.text}, {"frame", l.frame}});
    r["log"] = std::move(log);
    r["analytics"] = eng.GetAnalytics().Delivered();
    Json prefs = Json::object();
    // The store's keys come sorted and unique: appended in order, not looked up one by one.
    auto& stored = prefs.get_ref<Json::object_t&>();
    for (const auto& [k, v] : eng.Prefs().All()) stored.emplace_back(k, v);
    r["prefs"] = std::move(prefs);
    Json sounds = Json::array();
    for (const auto& s : sound.StartedSounds()) sounds.push_back(Json{{"name", s.name}, {"frame", s.frame}});
    r["sounds"] = std::move(sounds);
    return r;
  };
  for (const ScenarioStep& step : scenario.steps) {
    StepContext ctx{eng, dumps, scenario, step, watch ? &*watch : nullptr};
    try {
      const StepKind* kind = FindKind(step.kind);
      if (!kind) ctx.Fail("unknown step kind");
      kind->run(ctx);
    } catch (const ScenarioMismatch&) {
      throw;
    } catch (const ScenarioError& e) {
      // A replay that left its recording's road fails where the road forks, not where it ends.
      if (watch && watch->FirstMismatch()) throw ScenarioMismatch(std::string(e.what()) + "; before that, " + DescribeMismatch(*watch));
      Json partial = report();
      partial["error"] = e.what();
      partial["failedStep"] = step.where;
      throw ScenarioFailed(e.what(), std::move(partial));
    }
  }
  return report();
}

}  // namespace app

// The phone front end: the game in a browser canvas with WebGL2. The first finger on the canvas
// is the player's finger (a mouse works too), the canvas is sized by the device pixel ratio (at
// most 2 canvas pixels per CSS pixel unless the page asks for more),
// a hidden tab pauses the game and its sound (and shows the pause panel on return), the sound
// starts on the first touch (browsers allow none before a gesture), the game's frame-rate
// target holds on displays that run faster, preferences live in the browser's local storage
// (written between frames, never in one: see WriteStore), and analytics go to the console. Before
// the game starts, behind the loading text, a warm-up battle has the browser compile the battle's
// code optimised (app/WarmUp.h), so the first battle's frames are as quick as the later ones. While a
// battle runs the page holds a screen wake lock (web/index.html does the asking); a change of the
// canvas size under a held finger (a rotation, the browser's bars) ends the hold, so nothing is
// placed at a point that meant something else in the old layout.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Replay.h"
#include "app/Session.h"
#include "app/StoreNotice.h"
#include "app/WarmUp.h"
#include "app/render/Font.h"
#include "app/render/FrameList.h"
#include "app/render/Gl.h"
#include "app/render/GlRenderer.h"
#include "app/render/Translate.h"
#include "GameModule.h"
#include "feel/Settings.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/openal/OpenAlOutput.h"

namespace {

constexpr const char* kPrefsFolder = "/prefs";
constexpr const char* kWarmUpPrefsFolder = "/warm-up-prefs";  // the warm-up's own: never the player's
constexpr const char* kCanvas = "#canvas";
constexpr double kWarmUpSliceMs = 12;  // of each animation frame while the page loads: it stays responsive
constexpr int kStoreWriteDelayMs = 250;  // a change waits this long for the ones that follow it

// The stored text is kept as it was read,
// so a damaged copy is the text itself, NUL characters and all; its byte length comes back in
// `length`, because the text may hold NULs a C string would cut at.
EM_JS(char*, StoredPrefs, (int* length), {
  var text = null;
  try { text = window.localStorage.getItem("battle.prefs"); } catch (e) {}
  Module.battleStoredPrefs = text;
  if (text === null) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  HEAP32[length >> 2] = size - 1;
  return out;
});
EM_JS(void, StorePrefs, (const char* text), {
  try { window.localStorage.setItem("battle.prefs", UTF8ToString(text)); } catch (e) { console.warn("prefs not stored", e); }
});
// The store is written between frames: `delay` milliseconds after the first change not yet
// written (later changes join that write), at the browser's next idle moment (or within a second
// when it has none), never inside a frame. A page that is hidden or goes away writes at once
// (visibilitychange, pagehide): nothing the player did is lost when the tab closes. One write
// waits at a time; battle_store_write makes it.
EM_JS(void, ScheduleStoreWrite, (int delay), {
  var write = function () { Module._battle_store_write(); };
  setTimeout(function () {
    if (window.requestIdleCallback) window.requestIdleCallback(write, { timeout: 1000 });
    else write();
  }, delay);
});
EM_JS(void, WriteStoreOnPageHide, (), {
  var write = function () { Module._battle_store_write(); };
  window.addEventListener("pagehide", write);
  document.addEventListener("visibilitychange", function () { if (document.visibilityState === "hidden") write(); });
});
// A whole number in 0..most from the page's address (?name=N); -1 when it does not say, or says
// something else.
EM_JS(int, NumberFromPage, (const char* name, int most), {
  var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
  if (v === null) return -1;
  var n = parseInt(v, 10);
  return (n >= 0 && n <= most && String(n) === v) ? n : -1;
});
// The loading text goes once the game starts (it stays through the warm-up).
EM_JS(void, HideLoading, (), {
  var el = document.getElementById("status");
  if (el) el.remove();
});
EM_JS(char*, SceneFromPage, (), {
  var s = new URLSearchParams(window.location.search).get("scene");
  if (!s) return 0;
  var size = lengthBytesUTF8(s) + 1;
  var out = _malloc(size);
  stringToUTF8(s, out, size);
  return out;
});
// The most canvas pixels per CSS pixel: 2 unless the page asks otherwise (?maxdpr=3). Phones
// report up to 3 or more, and 2 already looks sharp while drawing well under half the pixels.
EM_JS(double, MaxPixelRatio, (), {
  var v = parseFloat(new URLSearchParams(window.location.search).get("maxdpr"));
  return isFinite(v) ? Math.min(Math.max(v, 0.5), 4) : 2;
});
// A stored text the game could not read is kept under its own key, as the native store keeps a
// damaged file aside, so nothing the player earned is overwritten by the fresh store. An earlier
// damaged copy is never overwritten: the next free of "battle.prefs.damaged", ".damaged.1", ...
EM_JS(void, KeepDamagedPrefs, (), {
  var text = Module.battleStoredPrefs;
  if (text === null || text === undefined) return;
  try {
    var key = "battle.prefs.damaged";
    for (var n = 1; window.localStorage.getItem(key) !== null; ++n) key = "battle.prefs.damaged." + n;
    window.localStorage.setItem(key, text);
  } catch (e) { console.warn("damaged prefs not kept", e); }
});
// Problems with the saved progress, for the player to see.
EM_JS(void, ShowNotice, (const char* text), {
  var el = document.getElementById("notice");
  if (!el) return;
  el.textContent = UTF8ToString(text);
  el.style.display = "block";
});
EM_JS(void, GameFailed, (const char* what, const char* replay), {
  if (window.battleFailed) window.battleFailed(UTF8ToString(what), UTF8ToString(replay));
});
// The name of the GPU behind the canvas's context where the browser tells it (else empty).
EM_JS(char*, UnmaskedRenderer, (), {
  var name = "";
  try {
    var gl = document.querySelector("#canvas").getContext("webgl2");
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    if (info) name = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || "");
  } catch (e) {}
  var size = lengthBytesUTF8(name) + 1;
  var out = _malloc(size);
  stringToUTF8(name, out, size);
  return out;
});
EM_JS(void, ConsoleLog, (const char* text), { console.log(UTF8ToString(text)); });
// Sound settings from the page's address until a settings panel stores them: ?sound=0,
// ?music=0, ?volume=50, ?vibration=0. -1 when the page does not say.
EM_JS(int, SettingFromPage, (const char* name), {
  var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
  if (v === null) return -1;
  var n = parseInt(v, 10);
  return (n >= 0 && n <= 999 && String(n) === v) ? n : -1;
});
// The browser's language ("pt-BR", "de-AT"): the default of the game's own setting.
EM_JS(char*, PageLanguage, (), {
  var s = "";
  try { s = String(navigator.language || ""); } catch (e) {}
  var size = lengthBytesUTF8(s) + 1;
  var out = _malloc(size);
  stringToUTF8(s, out, size);
  return out;
});
// The stored language choice ("Settings.Language", a place in the game's list), read before the
// game's store is: the page's own texts follow it while the game warms up. -1 when none is stored
// or the store cannot be read (the game then reports what is wrong with it).
EM_JS(int, StoredLanguage, (const char* key), {
  try {
    var v = JSON.parse(window.localStorage.getItem("battle.prefs") || "{}")[UTF8ToString(key)];
    return (typeof v === "number" && v === Math.floor(v) && v >= 0 && v < 1000) ? v : -1;
  } catch (e) { return -1; }
});
// The page's own texts in the language the game draws in (index.html's battleSetTexts).
EM_JS(void, SetPageTexts, (const char* json), {
  if (window.battleSetTexts) window.battleSetTexts(JSON.parse(UTF8ToString(json)));
});
// The platform's reduced-motion preference: the default of the game's own setting.
EM_JS(int, PagePrefersReducedMotion, (), {
  try { return (window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches) ? 1 : 0; } catch (e) { return 0; }
});
// The Web Audio context under emscripten's OpenAL, resumed inside the gesture that opened it.
EM_JS(void, ResumeAudio, (), {
  if (typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx.state !== "running") AL.currentCtx.audioCtx.resume();
});
EM_JS(void, SuspendAudio, (), {
  if (typeof AL !== "undefined" && AL.currentCtx) AL.currentCtx.audioCtx.suspend();
});
EM_JS(char*, AudioState, (), {
  var s = (typeof AL !== "undefined" && AL.currentCtx) ? AL.currentCtx.audioCtx.state : "none";
  var size = lengthBytesUTF8(s) + 1;
  var out = _malloc(size);
  stringToUTF8(s, out, size);
  return out;
});
EM_JS(void, Vibrate, (int ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});
// The page keeps the screen awake while the game asks for it (web/index.html).
EM_JS(void, WantScreenAwake, (int awake), {
  if (window.battleWantAwake) window.battleWantAwake(awake !== 0);
});

struct Web {
  std::unique_ptr<app::Session> session;
  std::unique_ptr<app::Recorder> recorder;  // every battle on the page can be saved as a replay
  std::string replay;
  app::render::GlRenderer renderer;
  app::render::Frame picture;  // this frame's, collected before it is drawn
  engine::Preferences::Values savedPrefs;
  app::StoreNotice notice;
  std::string noticeShown;
  // The language of the page's own texts as last sent (null: English), and whether they were sent.
  const app::render::Strings* pageStrings = nullptr;
  bool pageTextsSent = false;
  double lastTime = 0;
  std::unique_ptr<app::WarmUp> warmUp;  // while the page loads
  std::unique_ptr<app::WarmUp> field;   // ?timefield=UNITS: the benchmarks' field in place of the game
  std::vector<double> fieldMs;          // the field's frames, one per animation frame
  int fieldUnits = -1;
  uint64_t seed = 0;  // the page's start in milliseconds, taken before the warm-up as before it
  bool storeWriteAsked = false;  // a write between frames is on its way
  int storeDelayMs = kStoreWriteDelayMs;
  bool paused = false;
  bool uncapped = false;  // ?uncapped=1: a frame on every animation frame, for measuring the page
  int finger = -1;  // identifier of the touch that is the finger
  int staleFinger = -1;  // a finger whose hold a layout change ended: ignored until it lifts
  bool staleMouse = false;  // the same for a mouse button held through a layout change
  engine::Vec2 lastPointer{0, 0};
  bool awake = false;  // what the page was last told about the wake lock
  size_t analyticsShown = 0;
  std::string state;
  engine::Vec2 pixels{1, 1};
  double ratio = 1;
  double maxRatio = 2;
  bool audioTried = false;
};
Web* web = nullptr;

void KeepScreenAwake();

void LoadStoredPrefs() {
  std::filesystem::create_directories(kPrefsFolder);
  int length = 0;
  if (char* text = StoredPrefs(&length)) {
    std::ofstream(std::string(kPrefsFolder) + "/prefs.json", std::ios::binary | std::ios::trunc)
        .write(text, std::max(length, 0));
    free(text);
  }
}

// The texts index.html writes itself, in English as it writes them, by the names the page's
// battleSetTexts knows them by.
constexpr std::pair<const char*, const char*> kPageTexts[] = {
    {"loading", "Loading…"},
    {"saveReplay", "Save replay"},
    {"saveReplayTitle", "Save this battle as a replay file"},
    {"stopped", "The game stopped:"},
    {"failedReplay", "Save the replay for the bug report"},
};

// Sends the page its texts when the language differs from the one they were last sent in.
void ShowPageTexts(const app::render::Strings* strings) {
  if (web->pageTextsSent && strings == web->pageStrings) return;
  web->pageTextsSent = true;
  web->pageStrings = strings;
  nlohmann::json texts = {{"lang", strings ? strings->Code() : std::string("en")}};
  for (const auto& [name, english] : kPageTexts) texts[name] = strings ? strings->Translate(english) : std::string(english);
  SetPageTexts(texts.dump().c_str());
}

// The language of the page while the game warms up: the stored choice, else the browser's.
const app::render::Strings* WarmUpStrings() {
  int32_t index = StoredLanguage(game::settings::kLanguageKey);
  if (index < 0 || static_cast<size_t>(index) >= std::size(game::settings::kLanguages)) {
    char* language = PageLanguage();
    index = game::MatchLocale(language ? language : "");
    free(language);
  }
  if (index <= 0 || static_cast<size_t>(index) >= std::size(game::settings::kLanguages)) return nullptr;  // English
  return app::render::StringsOf("/assets", game::settings::kLanguages[static_cast<size_t>(index)].code);
}

void ShowStoreProblems() {
  for (const std::string& line : web->notice.Fresh(web->session->Engine().Prefs())) std::cerr << "battle: " << line << "\n";
  // The line in the game's language; its detail (the store's own words: file, reason) as it is.
  const app::render::Strings* strings = app::render::StringsFor(web->session->Engine());
  ShowPageTexts(strings);
  const std::string shown = strings ? strings->Translate(web->notice.Shown()) : web->notice.Shown();
  const std::string text = web->notice.Shown().empty() ? "" : shown + " (" + web->notice.Detail() + ")";
  if (!text.empty() && text != web->noticeShown) {
    web->noticeShown = text;
    ShowNotice(web->noticeShown.c_str());
  }
}

void CopyPrefsIfChanged() {
  engine::Preferences& prefs = web->session->Engine().Prefs();
  // A change the store could not write yet is copied once it is written.
  if (prefs.All() == web->savedPrefs || prefs.HasUnsavedChanges()) return;
  std::ifstream in(prefs.FilePath(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!text.empty()) StorePrefs(text.c_str());
  web->savedPrefs = prefs.All();
}

// Between frames, or as the page goes: the store's latest content to its file, then to local
// storage. Changes made outside a frame (a touch on a paused game's setting) are flushed first.
void WriteStore() {
  web->storeWriteAsked = false;
  if (!web->session) return;
  engine::Preferences& prefs = web->session->Engine().Prefs();
  try {
    prefs.Flush();
    prefs.WriteDeferred();
  } catch (const std::exception& e) {
    std::cerr << "battle: " << e.what() << "\n";
  }
  CopyPrefsIfChanged();
  ShowStoreProblems();
}

// After a frame: a change waits for its write between frames.
void AskForStoreWrite() {
  if (web->storeWriteAsked || !web->session->Engine().Prefs().WritePending()) return;
  web->storeWriteAsked = true;
  ScheduleStoreWrite(web->storeDelayMs);
}

void ShowAnalytics() {
  const engine::Analytics& analytics = web->session->Engine().GetAnalytics();
  const size_t total = analytics.DeliveredCount();
  if (total == web->analyticsShown) return;
  // The copy in memory keeps only the latest events: the new ones are at its end.
  const engine::Json delivered = analytics.Delivered();
  const size_t fresh = std::min(total - web->analyticsShown, delivered.size());
  for (size_t i = delivered.size() - fresh; i < delivered.size(); ++i)
    ConsoleLog(("analytics " + delivered[i].dump()).c_str());
  web->analyticsShown = total;
}

// The finger's hold ends where it last was, before the new layout applies: pointer positions
// after the change are in the new layout's pixels, and the old frame's point means another place.
void EndHoldForLayoutChange() {
  if (!web->session->FingerDown()) return;
  web->session->PointerUp(web->lastPointer);
  if (web->finger >= 0) web->staleFinger = web->finger;
  else web->staleMouse = true;
  web->finger = -1;
}

// CSS pixels of the canvas times the device pixel ratio, so lines and text are sharp on phones.
void Resize() {
  double cssW = 1, cssH = 1;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  web->ratio = std::min(emscripten_get_device_pixel_ratio(), web->maxRatio);
  const int w = std::max(1, static_cast<int>(cssW * web->ratio + 0.5));
  const int h = std::max(1, static_cast<int>(cssH * web->ratio + 0.5));
  int curW = 0, curH = 0;
  emscripten_get_canvas_element_size(kCanvas, &curW, &curH);
  if (curW != w || curH != h) emscripten_set_canvas_element_size(kCanvas, w, h);
  const engine::Vec2 pixels{static_cast<float>(w), static_cast<float>(h)};
  if (pixels.x != web->pixels.x || pixels.y != web->pixels.y) EndHoldForLayoutChange();
  web->pixels = pixels;
  web->session->SetScreen(web->pixels);
}

void ApplyPageSettings() {
  for (const char* param : {"sound", "music", "volume", "vibration"}) {
    const int v = SettingFromPage(param);
    if (v < 0) continue;
    std::string problem;
    if (!web->session->SetSetting(param, v, problem)) std::cerr << "battle: ?" << param << "=" << v << " " << problem << "; ignored\n";
  }
  web->session->OfferReduceMotion(PagePrefersReducedMotion() != 0);
}

// The first touch (or click, or key) opens the sound: the browser lets a page start audio only
// inside a gesture. One line says so when the browser has none to give.
// Chromium counts the end of a touch as the gesture, not its start: every one resumes.
void StartAudio() {
  if (!web->audioTried) {
    web->audioTried = true;
    std::string why;
    engine::AudioMixer& mixer = web->session->Mixer();
    if (auto out = engine::OpenOpenAlOutput(mixer.VoiceCount(), why)) mixer.SetOutput(std::move(out));
    else std::cerr << "battle: no sound (" << why << ")\n";
  }
  if (web->paused) SuspendAudio();
  else ResumeAudio();
}

void SetPaused(bool paused) {
  web->paused = paused;
  web->lastTime = emscripten_get_now();  // no jump ahead when the game comes back
  web->session->SetSoundPaused(paused);
  if (paused) SuspendAudio();
  else ResumeAudio();
  KeepScreenAwake();
}

engine::Vec2 ToScreen(double cssX, double cssY) {
  // Browser coordinates run down from the top; the game's run up from the bottom.
  return {static_cast<float>(cssX * web->ratio), static_cast<float>(web->pixels.y - cssY * web->ratio)};
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  if (type == EMSCRIPTEN_EVENT_TOUCHSTART || type == EMSCRIPTEN_EVENT_TOUCHEND) StartAudio();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const engine::Vec2 p = ToScreen(t.targetX, t.targetY);
    const bool lifted = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    if (t.identifier == web->staleFinger) {
      if (lifted) web->staleFinger = -1;
      continue;
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && web->finger < 0) {
      web->finger = t.identifier;
      web->lastPointer = p;
      web->session->PointerDown(p);
    } else if (t.identifier == web->finger) {
      web->lastPointer = p;
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        web->session->PointerMove(p);
      } else if (lifted) {
        web->session->PointerUp(p);
        web->finger = -1;
      }
    }
  }
  return EM_TRUE;  // no emulated mouse events after a touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  const engine::Vec2 p = ToScreen(e->targetX, e->targetY);
  if (web->staleMouse) {
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) web->staleMouse = false;
    return EM_TRUE;
  }
  if (type != EMSCRIPTEN_EVENT_MOUSEMOVE) StartAudio();
  const bool down = web->session->FingerDown();
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    web->lastPointer = p;
    web->session->PointerDown(p);
  } else if (down) {
    web->lastPointer = p;
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) web->session->PointerUp(p);
    else web->session->PointerMove(p);
  }
  return EM_TRUE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
  const std::string key = e->key;
  StartAudio();
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') web->session->Key(key[0]);
  else if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') web->session->Key(key[0] - 'A' + 'a');
  else if (key == " ") web->session->Key(32);
  else if (key == "Escape") web->session->Key(27);
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  // The battle waits behind the pause panel, so the player comes back to it, not into it.
  if (!web->session) return EM_FALSE;  // still loading
  if (e->hidden) web->session->Pause();
  SetPaused(e->hidden);
  if (e->hidden) EndHoldForLayoutChange();  // a finger held as the page went away never comes back up
  if (e->hidden) WriteStore();  // a hidden page may never come back
  return EM_FALSE;
}

// True while a level is being played: the home screen, the end screens and a paused game let
// the screen dim as usual.
bool BattleRunning() {
  return !web->paused && web->session->BattleRunning();
}

void KeepScreenAwake() {
  const bool awake = BattleRunning();
  if (awake == web->awake) return;
  web->awake = awake;
  WantScreenAwake(awake ? 1 : 0);
}

void LoadingFrame();

void FieldFrame();

void Frame() {
  if (web->warmUp) {
    LoadingFrame();
    return;
  }
  if (web->field) {
    FieldFrame();
    return;
  }
  const double now = emscripten_get_now();
  const double elapsed = now - web->lastTime;
  // The game's frame-rate target, where the display runs faster (a measuring page draws every one).
  if (!web->paused && !web->uncapped && !web->session->FrameDue(elapsed / 1000.0)) return;
  const double dt = elapsed / 1000.0;
  web->lastTime = now;
  KeepScreenAwake();
  if (web->paused) return;
  Resize();
  try {
    web->session->Frame(dt);  // the store writes this frame's changes at its end
  } catch (const std::exception& e) {
    // The game cannot go on; the replay so far is what a bug report needs.
    emscripten_cancel_main_loop();
    web->replay = web->recorder->Text(false);
    GameFailed(e.what(), web->replay.c_str());
    return;
  }
  AskForStoreWrite();  // written between frames, a little later
  ShowStoreProblems();
  ShowAnalytics();
  app::render::CollectFrame(web->session->Engine(), web->pixels, &web->session->Feedback(), {}, web->picture);
  web->renderer.Render(web->picture, web->pixels);
}

}  // namespace

extern "C" {
/// The page's read-only state hook (window.battleState()).
EMSCRIPTEN_KEEPALIVE const char* battle_state() {
  if (!web || !web->session) return "{}";
  nlohmann::json state = app::BattleState(web->session->Engine());
  char* audio = AudioState();
  engine::AudioMixer& mixer = web->session->Mixer();
  state["sound"] = {{"context", audio}, {"output", std::string(mixer.Output().Name())},
                    {"started", web->session->SoundsStarted()}, {"on", mixer.SoundOn()}, {"paused", mixer.Paused()}};
  free(audio);
  // What the last frame drew as text: as drawn, the English it stands for where that differs, its
  // height in canvas pixels and its box's centre (the game's pixels, from the bottom left).
  state["texts"] = nlohmann::json::array();
  for (const app::render::UiCommand& c : web->picture.ui) {
    if (c.kind != app::render::UiCommand::Kind::Text) continue;
    state["texts"].push_back({{"text", c.text}, {"english", c.english.empty() ? c.text : c.english}, {"size", c.pixelSize},
                              {"x", c.rect.Center().x}, {"y", c.rect.Center().y}});
  }
  web->state = state.dump();
  return web->state.c_str();
}
/// The replay of everything played since the page opened, as scenario text ("Save replay", bug
/// reports). `final` 0: a frame may have stopped half-way, so no digest of the state now.
EMSCRIPTEN_KEEPALIVE const char* battle_replay(int final) {
  if (!web || !web->recorder) return "";
  web->replay = web->recorder->Text(final != 0);
  return web->replay.c_str();
}
/// The store's write between frames and as the page goes (see ScheduleStoreWrite).
EMSCRIPTEN_KEEPALIVE void battle_store_write() {
  if (web) WriteStore();
}
/// Lets the page pause the game (the page's own pause control, tests).
EMSCRIPTEN_KEEPALIVE void battle_set_paused(int paused) {
  if (!web || !web->session) return;
  SetPaused(paused != 0);
}
}

namespace {

// The game itself: the player's store, the session, the canvas's context and its input.
bool StartGame() {
  HideLoading();
  LoadStoredPrefs();
  app::SessionOptions o;
  o.engine.prefsWrites = engine::StoreWrites::Deferred;  // written between frames (WriteStore)
  o.engine.assetsFolder = "/assets";
  o.engine.prefsFolder = kPrefsFolder;
  o.engine.platform = "Web";
  o.engine.seed = web->seed;
  // The drawn text's language while the player has chosen none: the browser's.
  if (char* language = PageLanguage()) {
    o.engine.settings[app::kLanguageSetting] = app::LanguageForLocale(language);
    free(language);
  }
  // The page may name the scene: index.html?scene=Name (checked as a scene name by the session).
  char* scene = SceneFromPage();
  o.scene = "Battle";
  if (scene) {
    o.scene = scene;
    free(scene);
  }
  web->session = std::make_unique<app::Session>(o);
  ApplyPageSettings();
  web->session->SetVibration([](int32_t ms) { Vibrate(ms); });

  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.stencil = EM_TRUE;
  attrs.depth = EM_TRUE;
  // The canvas itself is never multisampled; the renderer multisamples into its own target where
  // the GPU is a real one (a software rasteriser would lose more frame rate than it gains).
  attrs.antialias = EM_FALSE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kCanvas, &attrs);
  if (ctx <= 0 || emscripten_webgl_make_context_current(ctx) != EMSCRIPTEN_RESULT_SUCCESS) {
    std::cerr << "battle: this browser has no WebGL2\n";
    return false;
  }
  Resize();
  web->recorder = std::make_unique<app::Recorder>(web->session->Engine(), app::StartOf(web->session->Engine(), app::ResolveScene(o)));
  web->session->called = [](const std::string& object, const std::string& op) { web->recorder->Call(object, op); };
  std::string error;
  if (!web->session->Load(error)) {
    std::cerr << "battle: " << error << "\n";
    return false;
  }
  if (std::filesystem::exists(std::string(kPrefsFolder) + "/prefs.json.damaged")) KeepDamagedPrefs();
  ShowStoreProblems();
  web->savedPrefs = web->session->Engine().Prefs().All();
  if (!web->renderer.Init(app::render::FindFonts(web->session->Engine().Def().assetsFolder), error)) {
    std::cerr << "battle: " << error << "\n";
    return false;
  }
  if (!error.empty()) std::cerr << "battle: " << error << "\n";
  // The browser names its renderer only here (the context's own name is masked): smooth edges and
  // the sun's soft shadows where a graphics card draws; SwiftShader, or a renderer the browser does
  // not name, keeps its frame rate with the blob shadows.
  bool card = false;
  if (char* gpu = UnmaskedRenderer()) {
    card = *gpu && !app::render::GlRenderer::SoftwareRenderer(gpu);
    free(gpu);
  }
  if (card) web->renderer.SetSamples(4);
  else web->renderer.SetShadows(app::render::ShadowMode::Blobs);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
  web->lastTime = emscripten_get_now();
  return true;
}

// The game, or the page's yardstick in its place (?timefield=UNITS, see FieldFrame).
bool StartAfterWarmUp() {
  if (web->fieldUnits <= 0) return StartGame();
  HideLoading();
  web->field = std::make_unique<app::WarmUp>(app::WarmUpOptions{"/assets", "/field-prefs", static_cast<size_t>(web->fieldUnits), 900});
  return true;
}

// One animation frame while the page loads: a slice of the warm-up, then the game.
void LoadingFrame() {
  if (!web->warmUp->Play(kWarmUpSliceMs)) return;
  const app::WarmUp& w = *web->warmUp;
  ConsoleLog(("warm-up: " + std::to_string(w.FramesPlayed()) + " frames in " + std::to_string(static_cast<int>(w.Milliseconds())) + " ms" +
              (w.Problem().empty() ? std::string() : "; " + w.Problem()))
                 .c_str());
  web->warmUp.reset();  // its engine is gone before the game's (or the field's) starts
  if (!StartAfterWarmUp()) emscripten_cancel_main_loop();
}

// The page's own yardstick (?timefield=UNITS): the frame benchmarks' field, both armies in contact
// range, one fixed frame per animation frame, each timed; the times go to the console as one line
// ("field ms: ..."), for web/test/firstseconds.test.js. No game is started.
void FieldFrame() {
  const double start = emscripten_get_now();
  const bool done = web->field->Play(0);  // one frame
  web->fieldMs.push_back(emscripten_get_now() - start);
  if (!done) return;
  std::ostringstream line;
  line << "field ms:";
  for (double ms : web->fieldMs) line << ' ' << ms;
  if (!web->field->Problem().empty()) line << " (" << web->field->Problem() << ")";
  ConsoleLog(line.str().c_str());
  web->field.reset();
  emscripten_cancel_main_loop();
}

}  // namespace

int main() {
  game::RegisterGameTypes();
  web = new Web();  // lives as long as the page
  web->seed = static_cast<uint64_t>(emscripten_get_now());
  web->maxRatio = MaxPixelRatio();
  web->uncapped = SettingFromPage("uncapped") == 1;
  // ?storedelay=MS: how long a change waits for its write (tests hold it back up to ten minutes).
  if (const int delay = NumberFromPage("storedelay", 600000); delay >= 0) web->storeDelayMs = delay;
  WriteStoreOnPageHide();
  web->fieldUnits = NumberFromPage("timefield", 100000);
  // ?warmup=0: the game starts at once, its code compiled as the browser goes (for measuring).
  ShowPageTexts(WarmUpStrings());
  if (SettingFromPage("warmup") != 0) {
    web->warmUp = std::make_unique<app::WarmUp>(app::WarmUpOptions{"/assets", kWarmUpPrefsFolder});
  }
  if (!web->warmUp && !StartAfterWarmUp()) return 1;
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}

#include "app/desktop/Window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "app/Replay.h"
#include "app/Scenario.h"
#include "app/render/Font.h"
#include "app/render/FrameList.h"
#include "app/render/Gl.h"
#include "app/render/GlRenderer.h"
#include "app/OutputFile.h"
#include "app/StoreNotice.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#if BATTLE_OPENAL
#include "platform/openal/OpenAlOutput.h"
#endif

namespace app {
namespace {

struct WindowState {
  Session* session = nullptr;
  bool held = false;
  // Watching a replay: the keys steer the showing, not the game.
  bool replay = false;
  bool paused = false;
  bool fast = false;
};

// ---- bug reports: the replay so far when the game fails -----------------------------------

Recorder* crashRecorder = nullptr;
std::string crashFile;

void OnCrash(int sig) {
  // Best effort: the process is already broken, but the replay is the most useful thing it has.
  std::signal(sig, SIG_DFL);
  if (Recorder* r = crashRecorder) {
    crashRecorder = nullptr;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(crashFile).parent_path(), ec);
    std::string error;
    const std::string line = r->Write(crashFile, error, false)
                                 ? "battle window: crashed; the replay so far is in " + crashFile + "\n"
                                 : "battle window: crashed, and " + error + "\n";
    [[maybe_unused]] const auto n = ::write(2, line.data(), line.size());
  }
  std::raise(sig);
}

/// While it lives, a crash writes the recorder's replay so far to `file`.
struct CrashReplay {
  static constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};
  CrashReplay(Recorder& r, std::string file) {
    crashRecorder = &r;
    crashFile = std::move(file);
    for (int sig : kSignals) std::signal(sig, OnCrash);
  }
  ~CrashReplay() {
    for (int sig : kSignals) std::signal(sig, SIG_DFL);
    crashRecorder = nullptr;
  }
  CrashReplay(const CrashReplay&) = delete;
  CrashReplay& operator=(const CrashReplay&) = delete;
};

// Where a bug report goes when no --record file was named: beside the preferences store.
std::string BugReportFile(engine::Engine& eng) {
  const std::filesystem::path folder = eng.Prefs().FilePath().parent_path() / "replays";
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return (folder / ("replay-" + std::string(stamp) + "-" + std::to_string(::getpid()) + ".json")).string();
}

// GLFW reports the cursor in window coordinates from the top left; the game wants framebuffer
// pixels from the bottom left (they differ on high-density screens).
engine::Vec2 CursorPixels(GLFWwindow* w) {
  double x = 0, y = 0;
  glfwGetCursorPos(w, &x, &y);
  int ww = 1, wh = 1, fw = 1, fh = 1;
  glfwGetWindowSize(w, &ww, &wh);
  glfwGetFramebufferSize(w, &fw, &fh);
  const double sx = static_cast<double>(fw) / std::max(ww, 1), sy = static_cast<double>(fh) / std::max(wh, 1);
  return {static_cast<float>(x * sx), static_cast<float>(fh - y * sy)};
}

WindowState& StateOf(GLFWwindow* w) { return *static_cast<WindowState*>(glfwGetWindowUserPointer(w)); }

void OnMouseButton(GLFWwindow* w, int button, int action, int) {
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  WindowState& s = StateOf(w);
  if (s.replay) return;
  if (action == GLFW_PRESS) {
    s.held = true;
    s.session->PointerDown(CursorPixels(w));
  } else if (action == GLFW_RELEASE && s.held) {
    s.held = false;
    s.session->PointerUp(CursorPixels(w));
  }
}

void OnCursor(GLFWwindow* w, double, double) {
  WindowState& s = StateOf(w);
  if (!s.replay && s.held) s.session->PointerMove(CursorPixels(w));
}

void OnKey(GLFWwindow* w, int key, int, int action, int) {
  if (action != GLFW_PRESS) return;
  WindowState& s = StateOf(w);
  if (s.replay) {
    if (key == GLFW_KEY_P || key == GLFW_KEY_ESCAPE || key == GLFW_KEY_SPACE) s.paused = !s.paused;
    if (key == GLFW_KEY_S) s.fast = !s.fast;
    return;
  }
  if (key == GLFW_KEY_M) {  // the window's own key: sound on and off (stored), never the game's
    std::cerr << "battle window: sound " << (s.session->ToggleSound() ? "on" : "off") << "\n";
    return;
  }
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
    s.session->Key('a' + (key - GLFW_KEY_A));  // the game's key codes are lower-case letters
  else if (key == GLFW_KEY_SPACE)
    s.session->Key(static_cast<int32_t>(engine::KeyCode::Space));
  else if (key == GLFW_KEY_ESCAPE)
    s.session->Key(static_cast<int32_t>(engine::KeyCode::Escape));
}

// The window plays through the default audio device when one opens; else it stays silent on the
// null output, with one line saying why.
void OpenSound(Session& session) {
#if BATTLE_OPENAL
  std::string why;
  engine::AudioMixer& mixer = session.Mixer();
  if (auto out = engine::OpenOpenAlOutput(mixer.VoiceCount(), why)) mixer.SetOutput(std::move(out));
  else std::cerr << "battle window: no sound (" << why << ")\n";
#else
  (void)session;
  std::cerr << "battle window: no sound (built without OpenAL)\n";
#endif
}

// The window's own picture, read back before it is shown.
void SaveFrame(const std::string& file, int w, int h) {
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  if (const std::string problem = WritePng(file, w, h, pixels.data(), true); !problem.empty())
    std::cerr << "battle window: " << problem << "\n";
}

}  // namespace

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

namespace {

struct WindowClosed {};

// Shows a replay at the pace of its frame times: P, Escape or Space pause it, S runs it at twice
// the speed (every second frame is shown). Nothing it does reaches the game.
int ShowReplay(GLFWwindow* window, const Scenario& replay, const WindowOptions& o, render::GlRenderer& renderer) {
  WindowState state;
  state.replay = true;
  glfwSetWindowUserPointer(window, &state);
  glfwSetKeyCallback(window, OnKey);
  using Clock = std::chrono::steady_clock;
  auto due = Clock::now();
  int64_t frames = 0;
  render::Frame picture;
  auto draw = [&](engine::Engine& e) {
    int fw = 1, fh = 1;
    glfwGetFramebufferSize(window, &fw, &fh);
    const engine::Vec2 size{static_cast<float>(fw), static_cast<float>(fh)};
    render::CollectFrame(e, size, nullptr, {}, picture);
    renderer.Render(picture, size);
    glfwSwapBuffers(window);
  };
  RunOptions run;
  run.assetsFolder = o.session.engine.assetsFolder;  // the preferences: a scratch store, as the recording's start says
  run.afterFrame = [&](engine::Engine& e) {
    glfwPollEvents();
    while (state.paused && !glfwWindowShouldClose(window)) {
      draw(e);
      glfwWaitEventsTimeout(0.05);
      due = Clock::now();
    }
    if (glfwWindowShouldClose(window) || (o.frames > 0 && ++frames >= o.frames)) throw WindowClosed{};
    due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(e.PresentedSeconds() / (state.fast ? 2 : 1)));
    if (!state.fast || frames % 2 == 0) draw(e);
    if (Clock::now() - due > std::chrono::milliseconds(250)) due = Clock::now();  // fell behind: go on from now, never rush
    std::this_thread::sleep_until(due);
  };
  try {
    RunScenario(replay, run);
    std::cout << "battle window: the replay ended as it was recorded\n";
    return 0;
  } catch (const WindowClosed&) {
    return 0;
  } catch (const ScenarioMismatch& e) {
    std::cerr << "battle window: " << e.what() << "\n";
    return 1;
  } catch (const ScenarioError& e) {
    std::cerr << "battle window: " << e.what() << "\n";
    return 2;
  }
}

// The recorded screen, so a replay's window shows what was played: its settings, else `fallback`.
int32_t RecordedSize(const Scenario& s, const char* key, int32_t fallback) {
  if (!s.settings.contains(key)) return fallback;
  try {
    return std::clamp(static_cast<int32_t>(std::stof(s.settings[key].get<std::string>())), 64, 8192);
  } catch (const std::exception&) {
    return fallback;
  }
}

bool WriteReport(Recorder& recorder, const std::string& file, bool final) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::string error;
  if (recorder.Write(file, error, final)) return true;
  std::cerr << "battle window: " << error << "\n";
  return false;
}

}  // namespace

int RunWindow(const WindowOptions& o) {
  std::optional<Scenario> replay;
  int32_t width = o.width, height = o.height;
  if (!o.replay.empty()) {
    try {
      replay = LoadScenario(o.replay);
    } catch (const ScenarioError& e) {
      std::cerr << "battle window: " << e.what() << "\n";
      return 2;
    }
    width = RecordedSize(*replay, "screenWidth", width);
    height = RecordedSize(*replay, "screenHeight", height);
  }
  if (!glfwInit()) {
    std::cerr << "battle window: cannot start GLFW (no display?)\n";
    return 1;
  }
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  GLFWwindow* window = glfwCreateWindow(std::max(width, 64), std::max(height, 64), "Battle", nullptr, nullptr);
  if (!window) {
    std::cerr << "battle window: cannot open a window with an OpenGL ES 3 context\n";
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(o.frames > 0 || replay ? 0 : 1);  // measuring runs go as fast as they can; a replay keeps its own pace
  int status = 0;
  if (replay) {
    render::GlRenderer renderer;
    std::string error;
    if (!renderer.Init(render::FindFonts(o.session.engine.assetsFolder), error)) {
      std::cerr << "battle window: " << error << "\n";
      status = 1;
    } else {
      renderer.SetShadows(o.shadows);
      status = ShowReplay(window, *replay, o, renderer);
    }
    glfwSetWindowUserPointer(window, nullptr);
  } else {
    Session session(o.session);
    session.everyFrame = o.everyFrame;
    OpenSound(session);
    render::GlRenderer renderer;
    render::Frame picture;
    std::string error;
    int fw = 1, fh = 1;
    glfwGetFramebufferSize(window, &fw, &fh);
    session.SetScreen({static_cast<float>(fw), static_cast<float>(fh)});
    // Always recording: an error or a crash leaves the replay so far as its bug report.
    Recorder recorder(session.Engine(), StartOf(session.Engine(), ResolveScene(o.session)));
    const std::string reportFile = o.record.empty() ? BugReportFile(session.Engine()) : o.record;
    const CrashReplay crashReplay(recorder, reportFile);
    session.called = [&recorder](const std::string& object, const std::string& op) { recorder.Call(object, op); };
    session.stored = [&recorder](const std::string& key, int32_t value) { recorder.Store(key, value); };
    if (!session.Load(error)) {
      std::cerr << "battle window: " << error << "\n";
      status = 2;
    } else if (!renderer.Init(render::FindFonts(o.session.engine.assetsFolder), error)) {
      std::cerr << "battle window: " << error << "\n";
      status = 1;
    } else {
      if (!error.empty()) std::cerr << "battle window: " << error << "\n";
      // Smooth edges where a graphics card draws; a renderer on the CPU keeps its frame rate.
      if (!render::GlRenderer::SoftwareRenderer(render::GlRenderer::RendererName())) renderer.SetSamples(4);
      renderer.SetShadows(o.shadows);
      WindowState state{&session, false};
      StoreNotice notice;
      for (const std::string& line : notice.Fresh(session.Engine().Prefs())) std::cerr << "battle window: " << line << "\n";
      glfwSetWindowUserPointer(window, &state);
      glfwSetMouseButtonCallback(window, OnMouseButton);
      glfwSetCursorPosCallback(window, OnCursor);
      glfwSetKeyCallback(window, OnKey);
      using Clock = std::chrono::steady_clock;
      std::vector<double> busy;  // milliseconds of work per frame (step and draw)
      double stepMs = 0;         // of which the game's own frames
      int64_t frames = 0;
      auto begin = Clock::now();
      try {
        if (o.tapToPlay) {
          session.Frame(o.session.engine.fixedDeltaTime);  // components start on the first frame, then the tap lands
          session.TapToPlay();
        }
        auto last = Clock::now();
        begin = last;
        // The game's frame-rate target, where the display runs faster (vertical sync holds the rest);
        // measuring runs go as fast as they can.
        const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
        const int displayRate = mode && mode->refreshRate > 0 ? mode->refreshRate : 60;
        auto nextFrame = last;
        const auto playFor = std::chrono::duration<double>(o.seconds);
        while (!glfwWindowShouldClose(window) && (o.frames < 0 || frames < o.frames) &&
               (o.seconds < 0 || Clock::now() - begin < playFor)) {
          if (const int target = session.Engine().targetFrameRate; o.frames < 0 && target > 0 && target < displayRate) {
            std::this_thread::sleep_until(nextFrame);
            nextFrame = std::max(nextFrame, Clock::now() - std::chrono::milliseconds(50)) +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
          }
          glfwPollEvents();
          const auto now = Clock::now();
          const double dt = std::chrono::duration<double>(now - last).count();
          last = now;
          glfwGetFramebufferSize(window, &fw, &fh);
          session.SetScreen({static_cast<float>(fw), static_cast<float>(fh)});
          session.Frame(dt);
          for (const std::string& line : notice.Fresh(session.Engine().Prefs())) std::cerr << "battle window: " << line << "\n";
          const auto stepped = Clock::now();
          stepMs += std::chrono::duration<double, std::milli>(stepped - now).count();
          const engine::Vec2 size{static_cast<float>(fw), static_cast<float>(fh)};
          render::CollectFrame(session.Engine(), size, &session.Feedback(), notice.Shown(), picture);
          renderer.Render(picture, size);
          if (!o.screenshot.empty() && frames + 1 == o.frames) SaveFrame(o.screenshot, fw, fh);
          // Measuring waits for the picture so the work per frame includes it (and keeps each
          // frame's figure); playing leaves the swap to wait, so the CPU can go on while a
          // graphics card draws, and keeps nothing per frame.
          if (o.printStats) {
            glFinish();
            busy.push_back(std::chrono::duration<double, std::milli>(Clock::now() - now).count());
          }
          glfwSwapBuffers(window);
          ++frames;
        }
        if (!o.record.empty() && WriteReport(recorder, o.record, true))
          std::cerr << "battle window: replay of " << recorder.Frames() << " frames written to " << o.record << "\n";
        if (recorder.Inexact() > 0)
          std::cerr << "battle window: " << recorder.Inexact() << " frames of input could not be written exactly\n";
      } catch (const std::exception& e) {
        std::cerr << "battle window: the game failed: " << e.what() << "\n";
        if (WriteReport(recorder, reportFile, false))
          std::cerr << "battle window: the replay so far is in " << reportFile << " (attach it to the bug report)\n";
        status = 3;
      }
      if (o.printStats && frames > 0) {
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        std::sort(busy.begin(), busy.end());
        double sum = 0;
        for (double b : busy) sum += b;
        std::cout << "frames " << frames << " in " << seconds << " s: " << static_cast<double>(frames) / seconds
                  << " frames per second; work per frame " << sum / static_cast<double>(busy.size())
                  << " ms mean, " << busy[busy.size() / 2] << " ms median, " << busy[busy.size() * 95 / 100]
                  << " ms 95th percentile, of which the game's step " << stepMs / static_cast<double>(frames)
                  << " ms mean (" << fw << "x" << fh << ", scene " << session.SceneName() << ")\n";
      }
    }
    glfwSetWindowUserPointer(window, nullptr);
    session.Engine().Prefs().Flush();
    session.Engine().Prefs().WaitForWrites();  // the last write's outcome is part of what is told
    if (const std::string line = StoreNotice::UnsavedLine(session.Engine().Prefs()); !line.empty()) {
      std::cerr << "battle window: " << line << "\n";
      if (status == 0) status = 1;
    }
  }  // the renderer frees its GL objects while the context is still current
  glfwDestroyWindow(window);
  glfwTerminate();
  return status;
}

}  // namespace app

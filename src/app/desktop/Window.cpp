#include "app/desktop/Window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "app/render/Font.h"
#include "app/render/Gl.h"
#include "app/render/GlRenderer.h"
#include "app/StoreNotice.h"
#include "feel/SoundFeel.h"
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
};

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
  if (s.held) s.session->PointerMove(CursorPixels(w));
}

void OnKey(GLFWwindow* w, int key, int, int action, int) {
  if (action != GLFW_PRESS) return;
  WindowState& s = StateOf(w);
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
  engine::AudioMixer& mixer = session.Sound().Mixer();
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
  stbi_flip_vertically_on_write(1);
  if (!stbi_write_png(file.c_str(), w, h, 4, pixels.data(), w * 4)) std::cerr << "battle window: cannot write " << file << "\n";
}

}  // namespace

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

int RunWindow(const WindowOptions& o) {
  if (!glfwInit()) {
    std::cerr << "battle window: cannot start GLFW (no display?)\n";
    return 1;
  }
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  GLFWwindow* window = glfwCreateWindow(std::max(o.width, 64), std::max(o.height, 64), "Battle", nullptr, nullptr);
  if (!window) {
    std::cerr << "battle window: cannot open a window with an OpenGL ES 3 context\n";
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(o.frames > 0 ? 0 : 1);  // measuring runs go as fast as they can
  int status = 0;
  {
    Session session(o.session);
    session.everyFrame = o.everyFrame;
    OpenSound(session);
    render::GlRenderer renderer;
    std::string error;
    int fw = 1, fh = 1;
    glfwGetFramebufferSize(window, &fw, &fh);
    session.SetScreen({static_cast<float>(fw), static_cast<float>(fh)});
    if (!session.Load(error)) {
      std::cerr << "battle window: " << error << "\n";
      status = 2;
    } else if (!renderer.Init(render::FindFont(), error)) {
      std::cerr << "battle window: " << error << "\n";
      status = 1;
    } else {
      if (!error.empty()) std::cerr << "battle window: " << error << "\n";
      // Smooth edges where a graphics card draws; a renderer on the CPU keeps its frame rate.
      if (!render::GlRenderer::SoftwareRenderer(render::GlRenderer::RendererName())) renderer.SetSamples(4);
      WindowState state{&session, false};
      StoreNotice notice;
      for (const std::string& line : notice.Fresh(session.Engine().Prefs())) std::cerr << "battle window: " << line << "\n";
      glfwSetWindowUserPointer(window, &state);
      glfwSetMouseButtonCallback(window, OnMouseButton);
      glfwSetCursorPosCallback(window, OnCursor);
      glfwSetKeyCallback(window, OnKey);
      if (o.tapToPlay) {
        session.Frame(o.session.engine.fixedDeltaTime);  // components start on the first frame, then the tap lands
        session.TapToPlay();
      }
      using Clock = std::chrono::steady_clock;
      auto last = Clock::now();
      const auto begin = last;
      std::vector<double> busy;  // milliseconds of work per frame (step and draw)
      double stepMs = 0;         // of which the game's own frames
      int64_t frames = 0;
      // The game's frame-rate target, where the display runs faster (vertical sync holds the rest);
      // measuring runs go as fast as they can.
      const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
      const int displayRate = mode && mode->refreshRate > 0 ? mode->refreshRate : 60;
      auto nextFrame = last;
      while (!glfwWindowShouldClose(window) && (o.frames < 0 || frames < o.frames)) {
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
        renderer.notice = notice.Shown();
        const auto stepped = Clock::now();
        stepMs += std::chrono::duration<double, std::milli>(stepped - now).count();
        renderer.Render(session.Engine(), {static_cast<float>(fw), static_cast<float>(fh)}, &session.Feedback());
        if (!o.screenshot.empty() && frames + 1 == o.frames) SaveFrame(o.screenshot, fw, fh);
        glFinish();
        busy.push_back(std::chrono::duration<double, std::milli>(Clock::now() - now).count());
        glfwSwapBuffers(window);
        ++frames;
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
    if (const std::string line = StoreNotice::NothingSavedLine(session.Engine().Prefs()); !line.empty()) {
      std::cerr << "battle window: " << line << "\n";
      if (status == 0) status = 1;
    }
  }  // the renderer frees its GL objects while the context is still current
  glfwDestroyWindow(window);
  glfwTerminate();
  return status;
}

}  // namespace app

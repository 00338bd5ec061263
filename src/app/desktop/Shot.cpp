#include "app/desktop/Shot.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

#include "app/OutputFile.h"
#include "app/desktop/HeadlessGl.h"
#include "app/render/BoxList.h"
#include "app/render/Font.h"
#include "app/render/FrameList.h"
#include "app/render/Gl.h"
#include "app/render/GlRenderer.h"
#include "app/render/TextFit.h"
#include "app/render/Translate.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace app {
namespace {

// A finger on the centre of the control, down one frame and up the next, as a player presses it;
// what stops it is said in words ("" when pressed).
std::string PressControl(Session& session, const std::string& name) {
  if (!session.Engine().HasScene()) return "no scene is loaded";
  engine::Scene& scene = session.Engine().ActiveScene();
  engine::GameObject* g = name.find('/') != std::string::npos ? scene.Find(name) : scene.FindByName(name);
  if (!g) return "the scene has no object of that name";
  const auto* button = g->GetComponent<engine::Button>();
  if (!button) return "\"" + g->Path() + "\" carries no Button";
  const auto rect = engine::ScreenRectOf(*g);
  if (!g->ActiveInHierarchy() || !rect || rect->IsEmpty()) return "\"" + g->Path() + "\" is not on screen now";
  const engine::Vec2 at = rect->Center();
  if (engine::ButtonAt(scene, at) != button) {
    const auto hits = engine::RaycastAllUI(scene, at);
    return "\"" + g->Path() + "\" is covered by " + (hits.empty() ? std::string("nothing") : "\"" + hits.front()->Path() + "\"");
  }
  session.PointerDown(at);
  session.Frame(session.Engine().Def().fixedDeltaTime);
  session.PointerUp(at);
  session.Frame(session.Engine().Def().fixedDeltaTime);
  return {};
}

}  // namespace

int RunShot(const ShotOptions& o) {
  if (o.out.empty()) {
    std::cerr << "battle shot: --out FILE.png is required\n";
    return 2;
  }
  if (o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192 || !std::isfinite(o.at) || o.at < 0) {
    std::cerr << "battle shot: size must be 16 to 8192 pixels and --at a time of 0 or more\n";
    return 2;
  }
  Session session(o.session);
  const bool home = o.moment == "home";
  if (!home) session.everyFrame = o.everyFrame;  // on the home screen nobody plays, or taps
  if (o.level > 0) session.Engine().Prefs().SetInt("LevelNumber", o.level - 1);
  session.SetScreen({static_cast<float>(o.width), static_cast<float>(o.height)});
  std::string error;
  if (!session.Load(error)) {
    std::cerr << "battle shot: " << error << "\n";
    return 2;
  }
  session.Frame(o.session.engine.fixedDeltaTime);  // the first frame starts every component, then the tap lands
  if (!home) session.TapToPlay();
  // Fixed steps, as the headless runner plays: the picture depends only on the arguments.
  const double dt = o.session.engine.fixedDeltaTime;
  const double start = session.Engine().Time();
  const auto playFor = [&](double seconds) {
    // Counted in frames too: while the game is paused its clock stands still.
    const double from = session.Engine().Time();
    for (int frames = 0; session.Engine().Time() - from < seconds - 1e-9 && frames * dt < seconds - 1e-9; ++frames)
      session.Frame(dt);
  };
  if (o.moment.empty() || home) {
    while (session.Engine().Time() - start < o.at - 1e-9) session.Frame(dt);
  } else if (!PlayToMoment(session, o.moment, dt)) {
    std::cerr << "battle shot: the battle did not reach its " << o.moment << " within " << kMomentLimit << " s\n";
    return 1;
  }
  session.everyFrame = nullptr;  // from here on, only the presses asked for
  if (!o.presses.empty() && session.FingerDown()) {
    // The automatic player's finger, left down on a control or the field: it slides off the
    // screen before it lifts, so that it presses nothing.
    const engine::Vec2 away{-100, -100};
    session.PointerMove(away);
    session.Frame(dt);
    session.PointerUp(away);
    session.Frame(dt);
  }
  for (const std::string& name : o.presses) {
    if (const std::string problem = PressControl(session, name); !problem.empty()) {
      std::cerr << "battle shot: --press " << name << ": " << problem << "\n";
      return 2;
    }
    playFor(kPressSettle);
  }
  playFor(o.after);

  HeadlessGl gl;
  if (!gl.Open(error)) {
    std::cerr << "battle shot: " << error << "\n";
    return 1;
  }
  Framebuffer fb(o.width, o.height);
  if (!fb.Complete()) {
    std::cerr << "battle shot: the framebuffer is incomplete\n";
    return 1;
  }
  render::GlRenderer renderer;
  if (!renderer.Init(render::FindFonts(o.session.engine.assetsFolder), error)) {
    std::cerr << "battle shot: " << error << "\n";
    return 1;
  }
  if (!error.empty()) std::cerr << "battle shot: " << error << "\n";
  renderer.SetSamples(4);  // the picture is drawn once, so it can afford smooth edges
  renderer.SetShadows(o.shadows);
  const engine::Vec2 size{static_cast<float>(o.width), static_cast<float>(o.height)};
  render::Frame picture;
  render::CollectFrame(session.Engine(), size, &session.Feedback(), {}, picture);
  renderer.Render(picture, size);
  std::vector<unsigned char> pixels(static_cast<size_t>(o.width) * static_cast<size_t>(o.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, o.width, o.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the picture is opaque whatever blending left
  if (!o.boxes.empty()) {
    // The texts are laid out with the renderer's font, as they were drawn (none without one).
    render::Font font;
    std::string fontError;
    if (const render::FontSources fonts = render::FindFonts(o.session.engine.assetsFolder); !fonts.files.empty())
      font.Load(fonts, fontError);
    const render::ScreenBoxes boxes = render::CollectBoxes(
        session.Engine().ActiveScene(), {static_cast<float>(o.width), static_cast<float>(o.height)},
        static_cast<float>(session.Engine().Time()), &font, &session.Feedback(), render::StringsFor(session.Engine()),
        render::TextScaleFor(session.Engine().Prefs()));
    if (const std::string problem = WriteOutputFile(o.boxes, boxes.ToJson().dump(1) + "\n"); !problem.empty()) {
      std::cerr << "battle shot: " << problem << "\n";
      return 2;
    }
  }
  if (const std::string problem = WritePng(o.out, o.width, o.height, pixels.data(), true); !problem.empty()) {
    std::cerr << "battle shot: " << problem << "\n";
    return 2;
  }
  std::cout << "wrote " << o.out.string() << " (" << o.width << "x" << o.height << ", scene " << session.SceneName()
            << ", " << session.Engine().Time() - start << " s after " << (home ? "the first frame" : "tap to play") << ")\n";
  return 0;
}

}  // namespace app

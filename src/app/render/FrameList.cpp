#include "app/render/FrameList.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "app/render/FeelList.h"
#include "app/render/TeachList.h"
#include "app/render/TextFit.h"
#include "app/render/Translate.h"
#include "feel/Feedback.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace app::render {

void AddNotice(std::vector<UiCommand>& commands, const std::string& words, engine::Vec2 screen, float textScale) {
  const float band = std::max(24.0f, screen.y * 0.045f) * textScale;
  // Just under the top row of the HUD (pause, speed, level, cash), so it covers none of them.
  const float top = screen.y * (1.0f - 0.085f);
  UiCommand back;
  back.rect = {{0, top - band}, {screen.x, top}};
  back.color = {0.45f, 0.05f, 0.05f, 0.85f};
  commands.push_back(back);
  UiCommand line = back;
  line.kind = UiCommand::Kind::Text;
  line.color = {1, 1, 1, 1};
  line.text = words;
  line.pixelSize = band * 0.5f;
  commands.push_back(std::move(line));
}

float SkyFrom(const CameraView& view) {
  // A point far along the view's own forward direction, levelled: it lies on the horizon.
  const glm::mat4 toWorld = glm::inverse(view.view);
  glm::vec3 forward = -glm::vec3(toWorld[2]);  // GL looks along -z
  forward.y = 0;
  if (glm::length(forward) < 1e-4f) return toWorld[2].y > 0 ? 2.0f : -1.0f;  // straight down, straight up
  const glm::vec3 far = view.position + glm::normalize(forward) * 1e4f;
  const glm::vec4 clip = view.projection * view.view * glm::vec4(far, 1);
  if (clip.w <= 0) return -1;
  return std::clamp(clip.y / clip.w - 0.05f, -1.0f, 2.0f);
}

void CollectFrame(engine::Engine& engine, engine::Vec2 screen, const game::Feedback* feedback,
                  const std::string& notice, Frame& out) {
  out.screen = glm::max(screen, engine::Vec2(1, 1));
  out.world = false;
  out.skyFrom = -1;
  out.light = glm::normalize(glm::vec3(0.45f, 1.0f, -0.35f));
  out.list.Clear();
  out.ui.clear();
  out.pictures.clear();
  if (!engine.HasScene()) return;
  const engine::Scene& scene = engine.ActiveScene();
  const float now = static_cast<float>(engine.Time());
  // The player's palette, read every frame so a toggle shows at once; the store is only read.
  const Palette palette = PaletteFor(engine.Prefs());
  const bool still = ReduceMotionFor(engine.Prefs());
  const float textScale = TextScaleFor(engine.Prefs());
  const float unit = UiUnit(scene, out.screen);
  if (const engine::Camera* cam = engine::Camera::main.Get(); cam && cam->IsEnabled() && cam->Owner().ActiveInHierarchy()) {
    FlashOf flash;
    if (feedback && !still) flash = FlashFrom(*feedback, now);
    out.cache.SetPosed(out.posedUnits);
    CollectScene(scene, now, out.list, out.cache, flash, palette, still);
    out.view = ViewOf(*cam, out.screen);
    out.world = true;
    out.skyFrom = SkyFrom(out.view);
    if (feedback)
      CollectFeel(*feedback, out.view.projection * out.view.view, out.view.viewportSize, unit, CashTarget(scene, out.screen),
                  now, out.ui, out.list, palette, still, textScale);
  }
  CollectWallsPulse(unit, out.ui);
  const Strings* strings = StringsFor(engine);  // read every frame, so a new choice shows at once
  std::vector<UiCommand> hud = CollectUi(scene, out.screen, out.uiCache, strings, textScale);
  out.ui.insert(out.ui.end(), std::make_move_iterator(hud.begin()), std::make_move_iterator(hud.end()));
  if (feedback) CollectEndNumbers(*feedback, scene, out.screen, now, out.ui, textScale);
  if (!notice.empty()) AddNotice(out.ui, notice, out.screen, textScale);
  TranslateTexts(out.ui, strings);  // what the feedback, the end screen and the notice wrote
  for (size_t i = 0; i < out.ui.size(); ++i) {
    const UiCommand& c = out.ui[i];
    if (c.kind != UiCommand::Kind::Model || !c.model || c.color.a <= 0 || c.rect.IsEmpty()) continue;
    Picture& p = out.pictures.emplace_back();
    p.command = i;
    CollectObject(*c.model, now, p.list, palette);
    if (p.list.SolidCount() == 0) {
      out.pictures.pop_back();
      continue;
    }
    p.view = PictureView(p.list, c.rect, c.model->Forward(), c.yaw, c.pitch);
  }
}

}  // namespace app::render

/*
 * Turns the pointer input latched for a frame into button presses by hit-testing the active
 * scene's UI. One walk over the scene collects and sorts the hits, and both the button lookup and
 * the pointer queries build on that list. The event system hooks itself into the engine's frame in
 * Awake, and the pressed object carries a press from the frame it began to the frame of its
 * release.
 */
#include "platform/EventSystem.h"

#include <algorithm>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace engine {

Ref<EventSystem> EventSystem::current;

namespace {
bool IsRaycastTarget(const GameObject& g) {
  for (const auto& c : g.Components()) {
    if (!c->IsEnabled()) continue;
    if (const auto* image = dynamic_cast<const Image*>(c.get()); image && image->raycastTarget) return true;
    if (const auto* text = dynamic_cast<const Text*>(c.get()); text && text->raycastTarget) return true;
  }
  return false;
}
}  // namespace

std::vector<GameObject*> RaycastAllUI(const Scene& scene, Vec2 screenPoint) {
  struct Hit {
    GameObject* object;
    int32_t order;
    size_t index;
  };
  std::vector<Hit> hits;
  size_t index = 0;
  scene.ForEach([&](GameObject& g) {
    ++index;
    if (!g.ActiveInHierarchy() || g.IsDestroyPending() || !g.GetComponent<RectTransform>() || !IsRaycastTarget(g)) return;
    const Canvas* canvas = CanvasOf(g);
    if (!canvas || !canvas->IsEnabled()) return;
    const auto rect = ScreenRectOf(g);
    if (!rect || rect->IsEmpty() || !rect->Contains(screenPoint)) return;
    hits.push_back({&g, canvas->sortingOrder, index});
  });
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    // The index differs for every object, so ties cannot occur and the unstable sort still gives
    // one fixed order. Hits with (order, index) of (0,3), (0,7), (5,2) come out as (5,2), (0,7),
    // (0,3).
    return a.order != b.order ? a.order > b.order : a.index > b.index;
  });
  std::vector<GameObject*> out;
  out.reserve(hits.size());
  for (const Hit& h : hits) out.push_back(h.object);
  return out;
}

Button* ButtonAt(const Scene& scene, Vec2 screenPoint) {
  const auto hits = RaycastAllUI(scene, screenPoint);
  // Only the front hit counts: a raycast target with no Button on or above it blocks the buttons
  // it covers.
  return hits.empty() ? nullptr : hits.front()->GetComponentInParent<Button>();
}

void EventSystem::Describe(TypeBuilder<EventSystem>& t) { t.Field("pressedObject", &EventSystem::pressedObject); }

void EventSystem::Awake() {
  current = this;
  Engine::Current().AddFrameHook(this);
  hooked_ = true;
}

void EventSystem::OnDestroy() {
  if (hooked_)
    if (Engine* e = Engine::TryCurrent()) e->RemoveFrameHook(this);
  hooked_ = false;
  // Another event system that woke later may have taken this place, and must keep it.
  if (current.Get() == this) current = nullptr;
}

void EventSystem::BeforeStart() {
  Engine& engine = Engine::Current();
  if (!IsActiveAndEnabled() || !engine.HasScene()) {
    // Forgets a held press, so a release after re-enabling cannot fire it.
    pressedObject = nullptr;
    return;
  }
  const InputState& in = engine.CurrentInput();
  const Scene& scene = engine.ActiveScene();
  if (in.pointerDown) {
    Button* b = ButtonAt(scene, in.pointerPosition);
    pressedObject = b ? &b->Owner() : nullptr;
  }
  // Tested after the down edge, so a tap that starts and ends within one frame still presses.
  if (in.pointerUp) {
    GameObject* pressed = pressedObject.Get();
    // Cleared before Press, so code it runs already sees no held button.
    pressedObject = nullptr;
    if (!pressed) return;
    Button* b = ButtonAt(scene, in.pointerPosition);
    if (b && &b->Owner() == pressed) b->Press();
  }
}

std::vector<GameObject*> EventSystem::RaycastAll(Vec2 screenPoint) const {
  Engine& engine = Engine::Current();
  if (!engine.HasScene()) return {};
  return RaycastAllUI(engine.ActiveScene(), screenPoint);
}

bool EventSystem::IsPointerOverGameObject() const { return !RaycastAll(Input::MousePosition()).empty(); }

}  // namespace engine

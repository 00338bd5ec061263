/*
 * Builds a JSON snapshot of the running engine. The scene name, time and frame come first, then
 * the active scene is walked and each object that passes the path filter is written with its
 * components. Component fields are read through their type descriptions, so a newly described
 * field appears here without a change.
 */
#include "platform/StateDump.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace engine {

namespace {
bool Selected(const std::string& path, const std::vector<std::string>& paths) {
  if (paths.empty()) return true;
  // The character after the prefix must be a slash: "Canvas/Panel" selects "Canvas/Panel/Button"
  // but not "Canvas/Panel2".
  for (const auto& p : paths)
    if (path == p || (path.size() > p.size() && path.compare(0, p.size(), p) == 0 && path[p.size()] == '/')) return true;
  return false;
}
}  // namespace

Json DumpState(Engine& engine, const std::vector<std::string>& paths) {
  Json out = Json::object();
  out["scene"] = engine.ActiveSceneName();
  out["time"] = engine.Time();
  out["frame"] = engine.FrameCount();
  Json objects = Json::array();
  // Without a scene the list of objects is still written, as an empty array.
  if (engine.HasScene()) {
    engine.ActiveScene().ForEach([&](GameObject& g) {
      const std::string path = g.Path();
      if (!Selected(path, paths)) return;
      Json o = Json::object();
      o["path"] = path;
      o["tag"] = g.tag;
      o["layer"] = Layers::LayerToName(g.layer);
      o["activeSelf"] = g.ActiveSelf();
      o["activeInHierarchy"] = g.ActiveInHierarchy();
      o["position"] = FieldCodec<Vec3>::ToJson(g.Position());
      Json comps = Json::array();
      for (const auto& c : g.Components()) {
        Json cj = Json::object();
        cj["type"] = c->Type().name;
        cj["enabled"] = c->IsEnabled();
        for (const auto& f : c->Type().fields) cj[f.name] = f.get(*c);
        comps.push_back(std::move(cj));
      }
      o["components"] = std::move(comps);
      objects.push_back(std::move(o));
    });
  }
  out["objects"] = std::move(objects);
  return out;
}

}  // namespace engine

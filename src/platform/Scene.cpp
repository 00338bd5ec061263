#include "platform/Scene.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/TypeInfo.h"

namespace engine {

bool IsValidSceneName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() {
  roots_.clear();
  templates_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  auto g = std::make_unique<GameObject>(std::move(name), this);
  GameObject& ref = *g;
  if (parent) ref.isTemplate_ = parent->isTemplate_;
  Attach(std::move(g), parent);
  return ref;
}

std::unique_ptr<GameObject> Scene::Detach(GameObject& g) {
  auto& list = g.parent_ ? g.parent_->children_ : (g.isTemplate_ ? templates_ : roots_);
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &g; });
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  g.parent_ = nullptr;
  g.MarkWorldDirty();
  return owned;
}

void Scene::Attach(std::unique_ptr<GameObject> g, GameObject* parent) {
  // A new parent moves the object in the world. Position caches only care when it, or something
  // under it, is watched: a fresh clone never is, and every watched object's ancestors are marked.
  GameObject::TouchTransform();
  if (g->watch_ != 0) ++GameObject::positionEpoch_;
  g->parent_ = parent;
  g->RefreshActive();
  g->MarkWorldDirty();
  if (parent)
    parent->children_.push_back(std::move(g));
  else if (g->isTemplate_)
    templates_.push_back(std::move(g));
  else
    roots_.push_back(std::move(g));
}

GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_)
    if (r->name == first) return slash == std::string_view::npos ? r.get() : r->Find(path.substr(slash + 1));
  return nullptr;
}

namespace {
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, const std::function<bool(const GameObject&)>& pred) {
  for (const auto& g : list) {
    if (pred(*g)) return g.get();
    // children_ is private; walk through the public accessors
    for (size_t i = 0; i < g->ChildCount(); ++i) {
      std::vector<GameObject*> stack{g->Child(i)};
      while (!stack.empty()) {
        GameObject* at = stack.back();
        stack.pop_back();
        if (pred(*at)) return at;
        for (size_t k = at->ChildCount(); k-- > 0;) stack.push_back(at->Child(k));
      }
    }
  }
  return nullptr;
}
void Visit(GameObject& g, const std::function<void(GameObject&)>& visit) {
  visit(g);
  for (size_t i = 0; i < g.ChildCount(); ++i)
    if (GameObject* c = g.Child(i)) Visit(*c, visit);
}
}  // namespace

GameObject* Scene::FindByName(std::string_view name) const {
  return FindIn(roots_, [&](const GameObject& g) { return g.name == name; });
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  return FindIn(roots_, [&](const GameObject& g) { return g.tag == tag && g.ActiveInHierarchy() && !g.IsDestroyPending(); });
}

void Scene::ForEach(const std::function<void(GameObject&)>& visit) const {
  // Index loop: a visitor may add roots; those are visited too, removed ones are not touched.
  for (size_t i = 0; i < roots_.size(); ++i) Visit(*roots_[i], visit);
}

GameObject& Scene::CreateTemplate(std::string name) {
  auto g = std::make_unique<GameObject>(std::move(name), this);
  g->isTemplate_ = true;
  g->activeInHierarchy_ = false;
  GameObject& ref = *g;
  templates_.push_back(std::move(g));
  return ref;
}

GameObject* Scene::Template(std::string_view name) const {
  for (const auto& t : templates_)
    if (t->name == name) return t.get();
  return nullptr;
}

// ---- cloning ----------------------------------------------------------------------------------
namespace {
struct ClonePair {
  const Component* source;
  Component* clone;
};

GameObject& CloneTree(Scene& scene, const GameObject& src, GameObject* parent, CloneMap& map,
                      std::vector<ClonePair>& pairs);

// The components and children of `src`, copied onto `dst` (fields come later, once every object
// of the tree exists, so references inside it can be remapped).
void CloneContents(Scene& scene, const GameObject& src, GameObject& dst, CloneMap& map, std::vector<ClonePair>& pairs) {
  map.map[src.Id().index] = &dst;
  for (const auto& c : src.Components()) {
    Component& copy = dst.AddComponent(c->Type());
    if (!c->IsEnabled()) copy.SetEnabled(false);
    map.map[c->Id().index] = &copy;
    pairs.push_back({c.get(), &copy});
  }
  for (size_t i = 0; i < src.ChildCount(); ++i) CloneTree(scene, *src.Child(i), &dst, map, pairs);
}

GameObject& CloneTree(Scene& scene, const GameObject& src, GameObject* parent, CloneMap& map,
                      std::vector<ClonePair>& pairs) {
  GameObject& g = scene.CreateObject(src.name, parent);
  g.tag = src.tag;
  g.layer = src.layer;
  g.SetLocalPosition(src.LocalPosition());
  g.SetLocalRotation(src.LocalRotation());
  g.SetLocalScale(src.LocalScale());
  if (!src.ActiveSelf()) g.SetActive(false);
  CloneContents(scene, src, g, map, pairs);
  return g;
}

void CopyFields(const std::vector<ClonePair>& pairs, const CloneMap& map) {
  for (const ClonePair& p : pairs)
    for (const FieldInfo& f : p.source->Type().fields) f.copy(*p.clone, *p.source, map);
}

/// Fills a template instance of a scene file: its own name and placement, the template's contents.
void CloneInto(const GameObject& original, GameObject& target) {
  CloneMap map;
  std::vector<ClonePair> pairs;
  if (target.tag == "Untagged") target.tag = original.tag;
  if (target.layer == 0) target.layer = original.layer;
  CloneContents(*target.OwnerScene(), original, target, map, pairs);
  CopyFields(pairs, map);
}
}  // namespace

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
  const bool wasBuilding = building;
  building = true;  // wake the clone only once every field is copied
  CloneMap map;
  std::vector<ClonePair> pairs;
  GameObject& root = CloneTree(*this, original, parent, map, pairs);
  root.name = original.name + "(Clone)";
  CopyFields(pairs, map);
  root.SetPositionAndRotation(position, rotation);
  building = wasBuilding;
  if (!building)
    if (Engine* e = Engine::TryCurrent()) e->AwakeTree(root);
  return root;
}

GameObject& Scene::Instantiate(const GameObject& original) {
  return Instantiate(original, original.Position(), original.Rotation());
}

// ---- loading ----------------------------------------------------------------------------------
namespace {

struct PendingInstance {
  GameObject* object;
  std::string templateName;
  std::string where;
};

struct PendingFields {
  Component* component;
  const Json* fields;  // the component's JSON object (without "type" and "enabled")
  std::string where;
  GameObject* templateRoot;  // set inside a template: paths are relative to it
};

class Loader final : public RefResolver {
 public:
  Loader(Scene& scene, std::filesystem::path assets) : scene_(scene), assets_(std::move(assets)) {}

  void LoadDocument(const Json& doc, const std::string& origin) {
    if (!doc.is_object()) Fail(origin, "the top level", "expected an object with \"objects\" (and optionally \"templates\")");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "templates" && it.key() != "name")
        Fail(origin, "the top level", "unknown key \"" + it.key() + "\"");
    if (doc.contains("templates")) {
      const Json& ts = doc["templates"];
      if (!ts.is_array()) Fail(origin, "\"templates\"", "expected a list of template files or template objects");
      for (size_t i = 0; i < ts.size(); ++i) {
        const std::string where = "templates[" + std::to_string(i) + "]";
        if (ts[i].is_string())
          LoadTemplateFile(ts[i].get<std::string>(), origin, where);
        else
          BuildTemplate(ts[i], origin, where);
      }
    }
    if (doc.contains("objects")) {
      const Json& os = doc["objects"];
      if (!os.is_array()) Fail(origin, "\"objects\"", "expected a list of objects");
      for (size_t i = 0; i < os.size(); ++i) Build(os[i], nullptr, nullptr, origin, "objects[" + std::to_string(i) + "]");
    }
  }

  /// Fills every placeholder that names a template with a clone of that template's contents.
  void Instantiate() {
    for (const PendingInstance& p : instances_) {
      GameObject* t = scene_.Template(p.templateName);
      if (!t) throw SceneError(p.where + ": no template named \"" + p.templateName + "\"");
      CloneInto(*t, *p.object);
    }
  }

  void ResolveFields() {
    for (const PendingFields& p : pending_) {
      templateRoot_ = p.templateRoot;
      LoadContext ctx{this};
      const TypeInfo& type = p.component->Type();
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        if (it.key() == "type" || it.key() == "enabled") continue;
        const FieldInfo* f = type.FindField(it.key());
        if (!f) Fail(p.where, "field \"" + it.key() + "\"", "unknown field of " + type.name + FieldList(type));
        try {
          f->set(*p.component, it.value(), ctx);
        } catch (const FieldError& e) {
          Fail(p.where, "field \"" + it.key() + "\"", e.what());
        }
      }
    }
    templateRoot_ = nullptr;
  }

  GameObject* ResolvePath(std::string_view path) override {
    // A leading '/' names a scene object from the roots, also from inside a template.
    if (!path.empty() && path.front() == '/') return scene_.Find(path.substr(1));
    if (templateRoot_) {
      if (path == "." || path.empty()) return templateRoot_;
      return templateRoot_->Find(path);
    }
    return scene_.Find(path);
  }
  GameObject* ResolveTemplate(std::string_view name) override { return scene_.Template(name); }

  // Documents must outlive ResolveFields (pending entries point into them).
  std::vector<std::unique_ptr<Json>> documents;

 private:
  [[noreturn]] static void Fail(const std::string& origin, const std::string& where, const std::string& what) {
    throw SceneError(origin + ": " + where + ": " + what);
  }

  static std::string FieldList(const TypeInfo& type) {
    std::string s = " (fields:";
    for (const auto& f : type.fields) s += " " + f.name;
    return s + ")";
  }

  void LoadTemplateFile(const std::string& rel, const std::string& origin, const std::string& where) {
    const std::filesystem::path p(rel);
    if (p.is_absolute() || std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; }))
      Fail(origin, where, "template file \"" + rel + "\" must be a path inside the assets folder");
    if (!loadedFiles_.insert(rel).second) return;  // shared files are read once
    const std::filesystem::path file = assets_ / p;
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(origin, where, "cannot read template file " + file.string());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    auto doc = std::make_unique<Json>();
    try {
      *doc = ParseJson(text);
    } catch (const JsonSyntaxError& e) {
      throw SceneError(file.string() + ": " + e.what());
    }
    const Json& d = *doc;
    documents.push_back(std::move(doc));
    if (!d.is_object() || !d.contains("templates") || !d["templates"].is_array())
      Fail(file.string(), "the top level", "expected {\"templates\": [...]}");
    const Json& ts = d["templates"];
    for (size_t i = 0; i < ts.size(); ++i) {
      if (ts[i].is_string())
        LoadTemplateFile(ts[i].get<std::string>(), file.string(), "templates[" + std::to_string(i) + "]");
      else
        BuildTemplate(ts[i], file.string(), "templates[" + std::to_string(i) + "]");
    }
  }

  void BuildTemplate(const Json& def, const std::string& origin, const std::string& where) {
    if (!def.is_object() || !def.contains("name") || !def["name"].is_string())
      Fail(origin, where, "a template needs a \"name\"");
    const std::string name = def["name"].get<std::string>();
    if (scene_.Template(name)) Fail(origin, where, "a second template named \"" + name + "\"");
    GameObject& root = scene_.CreateTemplate(name);
    Fill(root, def, &root, origin, where + " \"" + name + "\"");
  }

  void Build(const Json& def, GameObject* parent, GameObject* templateRoot, const std::string& origin,
             const std::string& where) {
    if (!def.is_object() || !def.contains("name") || !def["name"].is_string())
      Fail(origin, where, "an object needs a \"name\"");
    const std::string name = def["name"].get<std::string>();
    GameObject& g = scene_.CreateObject(name, parent);
    if (def.contains("template")) {
      // An instance of a template: its own transform and flags, everything else from the template.
      if (!def["template"].is_string()) Fail(origin, where + " \"" + name + "\"", "\"template\" must name a template");
      if (templateRoot) Fail(origin, where + " \"" + name + "\"", "templates cannot hold template instances");
      if (def.contains("components") || def.contains("children"))
        Fail(origin, where + " \"" + name + "\"", "a template instance takes its components and children from the template");
      Json own = def;
      own.erase("template");
      instances_.push_back(PendingInstance{&g, def["template"].get<std::string>(), origin + ": " + where + " \"" + name + "\""});
      Fill(g, own, nullptr, origin, where + " \"" + name + "\"");
      return;
    }
    Fill(g, def, templateRoot, origin, where + " \"" + name + "\"");
  }

  void Fill(GameObject& g, const Json& def, GameObject* templateRoot, const std::string& origin, const std::string& where) {
    LoadContext none{nullptr};
    for (auto it = def.begin(); it != def.end(); ++it) {
      const std::string& k = it.key();
      const Json& v = it.value();
      try {
        if (k == "name" || k == "components" || k == "children") continue;
        if (k == "tag") {
          if (!v.is_string()) throw FieldError("expected a text");
          g.tag = v.get<std::string>();
        } else if (k == "layer") {
          if (v.is_string()) {
            const int l = Layers::NameToLayer(v.get<std::string>());
            if (l < 0) throw FieldError("no free layer for \"" + v.get<std::string>() + "\"");
            g.layer = l;
          } else if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() < 32) {
            g.layer = v.get<int>();
          } else {
            throw FieldError("expected a layer name or a number from 0 to 31");
          }
        } else if (k == "active") {
          bool b = true;
          FieldCodec<bool>::FromJson(b, v, none);
          if (!b) g.SetActive(false);
        } else if (k == "position") {
          Vec3 p;
          FieldCodec<Vec3>::FromJson(p, v, none);
          g.SetLocalPosition(p);
        } else if (k == "rotation") {
          Vec3 r;
          FieldCodec<Vec3>::FromJson(r, v, none);
          g.SetLocalEulerAngles(r);
        } else if (k == "scale") {
          Vec3 s;
          FieldCodec<Vec3>::FromJson(s, v, none);
          g.SetLocalScale(s);
        } else {
          throw FieldError("unknown key (an object has name, tag, layer, active, position, rotation, scale, components, children)");
        }
      } catch (const FieldError& e) {
        Fail(origin, where + " > \"" + k + "\"", e.what());
      }
    }
    if (def.contains("components")) {
      const Json& cs = def["components"];
      if (!cs.is_array()) Fail(origin, where + " > \"components\"", "expected a list");
      for (size_t i = 0; i < cs.size(); ++i) {
        const std::string cw = where + " > components[" + std::to_string(i) + "]";
        const Json& c = cs[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          Fail(origin, cw, "a component needs a \"type\"");
        const std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type) Fail(origin, cw, "unknown component type \"" + typeName + "\"");
        Component& comp = g.AddComponent(*type);
        if (c.contains("enabled")) {
          if (!c["enabled"].is_boolean()) Fail(origin, cw + " > \"enabled\"", "expected true or false");
          if (!c["enabled"].get<bool>()) comp.SetEnabled(false);
        }
        pending_.push_back(PendingFields{&comp, &c, origin + ": " + cw + " (" + typeName + ")", templateRoot});
      }
    }
    if (def.contains("children")) {
      const Json& ch = def["children"];
      if (!ch.is_array()) Fail(origin, where + " > \"children\"", "expected a list");
      for (size_t i = 0; i < ch.size(); ++i)
        Build(ch[i], &g, templateRoot, origin, where + " > children[" + std::to_string(i) + "]");
    }
  }

  Scene& scene_;
  std::filesystem::path assets_;
  std::vector<PendingFields> pending_;
  std::vector<PendingInstance> instances_;
  std::unordered_set<std::string> loadedFiles_;
  GameObject* templateRoot_ = nullptr;
};

}  // namespace

std::unique_ptr<Scene> Scene::Parse(std::string_view text, std::string name, const std::string& origin,
                                    const std::filesystem::path& assetsFolder) {
  auto doc = std::make_unique<Json>();
  try {
    *doc = ParseJson(text);
  } catch (const JsonSyntaxError& e) {
    throw SceneError(origin + ": " + e.what());
  }
  auto scene = std::make_unique<Scene>(std::move(name));
  scene->building = true;
  Loader loader(*scene, assetsFolder);
  loader.LoadDocument(*doc, origin);
  loader.ResolveFields();
  loader.Instantiate();
  return scene;
}

std::unique_ptr<Scene> Scene::Load(const std::filesystem::path& file, std::string name,
                                   const std::filesystem::path& assetsFolder) {
  // A folder opens as a stream on some systems and reads as nothing: say what it is instead of
  // reporting bad JSON.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec))
    throw SceneError(file.string() + ": cannot read the scene file (it is a folder)");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file.string() + ": cannot read the scene file");
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw SceneError(file.string() + ": cannot read the scene file");
  return Parse(ss.str(), std::move(name), file.string(), assetsFolder);
}

}  // namespace engine

/*
 * Turns scene and template JSON into a Scene in three passes over one Loader. LoadDocument builds
 * the objects and components and queues what cannot be settled yet; ResolveFields then sets
 * component fields, once the objects written in the files exist; Instantiate last clones templates
 * into their placeholders, so the copies carry finished fields. Refused content is reported as a
 * SceneError with the file and place, and the half-built scene is dropped with it. A
 * DocumentCache, when given, supplies parsed files whose size and time still match and takes in
 * new ones only after all three passes succeed.
 */
#include "platform/SceneFile.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/Layers.h"
#include "platform/Scene.h"
#include "platform/TypeInfo.h"

namespace engine {
namespace {
// Objects nest two JSON levels at a time ({"children": [{...}]}): a file that nests objects as
// deep as a scene may still reaches the object check, which names the place, and the fields of
// its deepest component may nest as deep as any other document.
constexpr int kSceneJsonDepth = 2 * Scene::kMaxDepth + 3 + kMaxJsonDepth;

// A scene or template file's text as a document; `origin` names the file in the error.
std::shared_ptr<const Json> ParseSceneText(std::string_view text, const std::string& origin) {
  auto doc = std::make_shared<Json>();
  try {
    *doc = ParseJson(text, {.maxDepth = kSceneJsonDepth, .hollowKey = {}});
  } catch (const JsonSyntaxError& e) {
    throw SceneError(origin + ": " + e.what());
  }
  return doc;
}

// ---- loading ----------------------------------------------------------------------------------

// A place in a file ("objects[2] \"Gate\" > children[0] \"Piece\" > components[1] (Collider)"),
// kept as a link to its parent place so the text is built only when an error names it: a deep or
// wide file would otherwise hold a copy of every ancestor's text for every object.
struct Place {
  int32_t parent = -1;                ///< index of the enclosing place, -1 at the top
  const char* list = "";              ///< "objects", "templates", "children" or "components"
  size_t index = 0;
  const std::string* name = nullptr;  ///< the object's name or the component's type, once known
};

// A scene object that names a template, waiting for Instantiate to fill it. The place is an index,
// not a pointer, because places_ may reallocate while the files are read.
struct PendingInstance {
  GameObject* object;
  std::string templateName;
  const std::string* origin;
  int32_t place;
};

struct PendingFields {
  Component* component;
  const Json* fields;  // the component's JSON object (without "type" and "enabled")
  const std::string* origin;
  int32_t place;
  GameObject* templateRoot;  // set inside a template: paths are relative to it
};

// Serves one load and is then dropped. As the RefResolver handed to field setters through
// LoadContext, it turns the paths and template names they meet into objects, using the template
// root of the entry in progress.
class Loader final : public RefResolver {
 public:
  Loader(Scene& scene, std::filesystem::path assets, const DocumentCache* cache = nullptr)
      : scene_(scene), assets_(std::move(assets)), cache_(cache) {}

  void LoadDocument(const Json& doc, const std::string& fileName) {
    const std::string& origin = Origin(fileName);
    if (!doc.is_object()) Fail(origin, "the top level", "expected an object with \"objects\" (and optionally \"templates\")");
    // Keys are checked before anything is built, so a misspelt "objects" is an error instead of an
    // empty scene. "name" is accepted but not read.
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "templates" && it.key() != "name")
        Fail(origin, "the top level", "unknown key \"" + it.key() + "\"");
    if (doc.contains("templates")) {
      const Json& ts = doc["templates"];
      if (!ts.is_array()) Fail(origin, "\"templates\"", "expected a list of template files or template objects");
      for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i].is_string())
          LoadTemplateFile(ts[i].get<std::string>(), origin, "templates[" + std::to_string(i) + "]");
        else
          BuildTemplate(ts[i], origin, NewPlace(-1, "templates", i));
      }
    }
    if (doc.contains("objects")) {
      const Json& os = doc["objects"];
      if (!os.is_array()) Fail(origin, "\"objects\"", "expected a list of objects");
      for (size_t i = 0; i < os.size(); ++i) Build(os[i], nullptr, nullptr, origin, NewPlace(-1, "objects", i), 1);
    }
  }

  /// Fills every placeholder that names a template with a clone of that template's contents.
  void Instantiate() {
    std::unordered_map<const GameObject*, size_t> sizes;
    for (const PendingInstance& p : instances_) {
      GameObject* t = scene_.Template(p.templateName);
      if (!t) throw SceneError(*p.origin + ": " + Text(p.place) + ": no template named \"" + p.templateName + "\"");
      size_t& size = sizes[t];
      // Each template is measured once; 0 means not yet measured, since a tree counts at least its
      // root. One is taken off below because the placeholder is already counted: with 99990
      // objects, a template of 11 reaches exactly 100000 and fits, one of 12 does not.
      if (size == 0) size = TreeSize(*t);
      // The placeholder itself becomes the copy's root.
      if (scene_.ObjectCount() + size - 1 > Scene::kMaxObjects) Fail(*p.origin, Text(p.place), TooManyObjects());
      CloneInto(*t, *p.object);
    }
  }

  // Runs before Instantiate, because cloning copies field values as they are at that moment. A
  // path can therefore reach a placeholder by name but not the children it is given later.
  void ResolveFields() {
    for (const PendingFields& p : pending_) {
      templateRoot_ = p.templateRoot;
      LoadContext ctx{this};
      const TypeInfo& type = p.component->Type();
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        // Fill has already dealt with these two; any other key has to be a field of the type.
        if (it.key() == "type" || it.key() == "enabled") continue;
        const FieldInfo* f = type.FindField(it.key());
        if (!f) Fail(*p.origin, Text(p.place) + ": field \"" + it.key() + "\"", "unknown field of " + type.name + FieldList(type));
        // A setter's FieldError says only what is wrong; the file, place and field name are added
        // here.
        try {
          f->set(*p.component, it.value(), ctx);
        } catch (const FieldError& e) {
          Fail(*p.origin, Text(p.place) + ": field \"" + it.key() + "\"", e.what());
        }
      }
    }
    templateRoot_ = nullptr;
  }

  GameObject* ResolvePath(std::string_view path) override {
    // A leading '/' names a scene object from the roots, also from inside a template.
    if (!path.empty() && path.front() == '/') return scene_.Find(path.substr(1));
    // Relative to the template's root, not to the object holding the component: inside template
    // "Tank", "Turret" is a child of Tank, while "/Turret" is a scene root. Cloning later swaps
    // references inside the tree for the clone's own copies.
    if (templateRoot_) {
      if (path == "." || path.empty()) return templateRoot_;
      return templateRoot_->Find(path);
    }
    return scene_.Find(path);
  }
  GameObject* ResolveTemplate(std::string_view name) override { return scene_.Template(name); }

  // Documents must outlive ResolveFields (pending entries point into them).
  std::vector<std::shared_ptr<const Json>> documents;
  // The template files read and parsed by this load (not taken from the cache).
  std::vector<std::pair<std::filesystem::path, std::shared_ptr<const Json>>> read;

 private:
  [[noreturn]] static void Fail(const std::string& origin, const std::string& where, const std::string& what) {
    throw SceneError(origin + ": " + where + ": " + what);
  }

  static std::string FieldList(const TypeInfo& type) {
    std::string s = " (fields:";
    for (const auto& f : type.fields) s += " " + f.name;
    return s + ")";
  }

  static std::string TooManyObjects() {
    return "the scene would hold more than " + std::to_string(Scene::kMaxObjects) + " objects (the most a scene may hold)";
  }

  static size_t TreeSize(const GameObject& root) {
    size_t n = 0;
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
      const GameObject* at = stack.back();
      stack.pop_back();
      ++n;
      for (size_t i = 0; i < at->ChildCount(); ++i) stack.push_back(at->Child(i));
    }
    return n;
  }

  // A deque keeps its elements in place as it grows at the end, so the references returned here
  // and the pointers stored in pending entries hold for the loader's whole life. A vector would
  // break them.
  const std::string& Origin(const std::string& fileName) { return origins_.emplace_back(fileName); }

  int32_t NewPlace(int32_t parent, const char* list, size_t index) {
    places_.push_back(Place{parent, list, index, nullptr});
    return static_cast<int32_t>(places_.size() - 1);
  }

  // Follows the parent links up to -1, then prints the chain backwards so the outermost place
  // comes first. A place without a name yet shows only its list and index, such as components[1].
  std::string Text(int32_t place) const {
    std::vector<const Place*> chain;
    for (int32_t at = place; at >= 0; at = places_[static_cast<size_t>(at)].parent) chain.push_back(&places_[static_cast<size_t>(at)]);
    std::string out;
    for (size_t i = chain.size(); i-- > 0;) {
      const Place& p = *chain[i];
      if (!out.empty()) out += " > ";
      out += std::string(p.list) + "[" + std::to_string(p.index) + "]";
      if (p.name) out += std::string(p.list) == std::string("components") ? " (" + *p.name + ")" : " \"" + *p.name + "\"";
    }
    return out;
  }

  void LoadTemplateFile(const std::string& rel, const std::string& origin, const std::string& where) {
    const std::filesystem::path p(rel);
    // File APIs that take C strings stop at a NUL, so the file opened could differ from the path
    // checked here.
    if (rel.find('\0') != std::string::npos) Fail(origin, where, "a template file's path must not hold a NUL character");
    // Joining an absolute path would discard assets_, and a ".." part could climb out of it. Whole
    // parts are compared, so a file called "a..b.json" is accepted.
    if (p.is_absolute() || std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; }))
      Fail(origin, where, "template file \"" + rel + "\" must be a path inside the assets folder");
    // Recorded before the file is read, so files that list each other, or themselves, do not
    // recurse forever.
    if (!loadedFiles_.insert(rel).second) return;  // shared files are read once
    const std::filesystem::path file = assets_ / p;
    std::shared_ptr<const Json> doc = cache_ ? cache_->Find(file) : nullptr;
    if (!doc) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec))
        Fail(origin, where, "cannot read template file " + file.string() + " (not a file)");
      std::ifstream in(file, std::ios::binary);
      if (!in) Fail(origin, where, "cannot read template file " + file.string());
      std::stringstream ss;
      ss << in.rdbuf();
      doc = ParseSceneText(ss.str(), file.string());
      read.emplace_back(file, doc);
    }
    const Json& d = *doc;
    // d was bound first because doc is emptied here; the document itself lives on in documents,
    // where places and pending entries point into it.
    documents.push_back(std::move(doc));
    const std::string& fileOrigin = Origin(file.string());
    if (!d.is_object() || !d.contains("templates") || !d["templates"].is_array())
      Fail(fileOrigin, "the top level", "expected {\"templates\": [...]}");
    const Json& ts = d["templates"];
    // Nested file names are joined to the assets folder too, not to the folder of the file that
    // lists them.
    for (size_t i = 0; i < ts.size(); ++i) {
      if (ts[i].is_string())
        LoadTemplateFile(ts[i].get<std::string>(), fileOrigin, "templates[" + std::to_string(i) + "]");
      else
        BuildTemplate(ts[i], fileOrigin, NewPlace(-1, "templates", i));
    }
  }

  void BuildTemplate(const Json& def, const std::string& origin, int32_t place) {
    if (!def.is_object() || !def.contains("name") || !def["name"].is_string())
      Fail(origin, Text(place), "a template needs a \"name\"");
    const std::string& name = def["name"].get_ref<const std::string&>();
    places_[static_cast<size_t>(place)].name = &name;
    // Names are unique over the whole scene, whichever file a template comes from, because
    // instances find theirs by name alone.
    if (scene_.Template(name)) Fail(origin, Text(place), "a second template named \"" + name + "\"");
    if (def.contains("template")) Fail(origin, Text(place), "templates cannot hold template instances");
    if (scene_.ObjectCount() >= Scene::kMaxObjects) Fail(origin, Text(place), TooManyObjects());
    GameObject& root = scene_.CreateTemplate(name);
    // The root is passed as its own template root, which makes the paths in all components of this
    // tree relative to it.
    Fill(root, def, &root, origin, place, 1);
  }

  void Build(const Json& def, GameObject* parent, GameObject* templateRoot, const std::string& origin, int32_t place,
             int depth) {
    if (!def.is_object() || !def.contains("name") || !def["name"].is_string())
      Fail(origin, Text(place), "an object needs a \"name\"");
    const std::string& name = def["name"].get_ref<const std::string&>();
    places_[static_cast<size_t>(place)].name = &name;
    // Level 256 is accepted and 257 refused, before the object is made. This also bounds the
    // recursion between Build and Fill.
    if (depth > Scene::kMaxDepth)
      Fail(origin, Text(place), "objects nest more than " + std::to_string(Scene::kMaxDepth) + " levels deep (the most a file may nest)");
    if (scene_.ObjectCount() >= Scene::kMaxObjects) Fail(origin, Text(place), TooManyObjects());
    GameObject& g = scene_.CreateObject(name, parent);
    if (def.contains("template")) {
      // An instance of a template: its own transform and flags, everything else from the template.
      if (!def["template"].is_string()) Fail(origin, Text(place), "\"template\" must name a template");
      // With this ruled out, every template is complete without further cloning, so Instantiate
      // may fill the placeholders in any order.
      if (templateRoot) Fail(origin, Text(place), "templates cannot hold template instances");
      if (def.contains("components") || def.contains("children"))
        Fail(origin, Text(place), "a template instance takes its components and children from the template");
      // Queued rather than cloned now: the template's fields are not set until ResolveFields.
      instances_.push_back(PendingInstance{&g, def["template"].get<std::string>(), &origin, place});
      // With components and children refused above, this applies only the instance's tag, layer,
      // active flag and transform.
      Fill(g, def, nullptr, origin, place, depth);
      return;
    }
    Fill(g, def, templateRoot, origin, place, depth);
  }

  void Fill(GameObject& g, const Json& def, GameObject* templateRoot, const std::string& origin, int32_t place, int depth) {
    LoadContext none{nullptr};
    for (auto it = def.begin(); it != def.end(); ++it) {
      const std::string& k = it.key();
      const Json& v = it.value();
      // The branches below throw a plain FieldError, caught once per key, where the place and the
      // key are added to the message.
      try {
        if (k == "name" || k == "components" || k == "children" || k == "template") continue;
        if (k == "tag") {
          if (!v.is_string()) throw FieldError("expected a text");
          g.tag = v.get<std::string>();
        } else if (k == "layer") {
          // A number is range-checked at 64 bits before it is narrowed: 4294967296 is refused
          // instead of turning into layer 0.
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
          Vec3 sc;
          FieldCodec<Vec3>::FromJson(sc, v, none);
          g.SetLocalScale(sc);
        } else {
          throw FieldError("unknown key (an object has name, tag, layer, active, position, rotation, scale, components, children)");
        }
      } catch (const FieldError& e) {
        Fail(origin, Text(place) + " > \"" + k + "\"", e.what());
      }
    }
    if (def.contains("components")) {
      const Json& cs = def["components"];
      if (!cs.is_array()) Fail(origin, Text(place) + " > \"components\"", "expected a list");
      for (size_t i = 0; i < cs.size(); ++i) {
        const int32_t cp = NewPlace(place, "components", i);
        const Json& c = cs[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          Fail(origin, Text(cp), "a component needs a \"type\"");
        const std::string& typeName = c["type"].get_ref<const std::string&>();
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type) Fail(origin, Text(cp), "unknown component type \"" + typeName + "\"");
        Component& comp = g.AddComponent(*type);
        if (c.contains("enabled")) {
          if (!c["enabled"].is_boolean()) Fail(origin, Text(cp) + " > \"enabled\"", "expected true or false");
          if (!c["enabled"].get<bool>()) comp.SetEnabled(false);
        }
        places_[static_cast<size_t>(cp)].name = &typeName;
        // Fields wait because a path in them may name an object that comes later in the file.
        pending_.push_back(PendingFields{&comp, &c, &origin, cp, templateRoot});
      }
    }
    if (def.contains("children")) {
      const Json& ch = def["children"];
      if (!ch.is_array()) Fail(origin, Text(place) + " > \"children\"", "expected a list");
      for (size_t i = 0; i < ch.size(); ++i) Build(ch[i], &g, templateRoot, origin, NewPlace(place, "children", i), depth + 1);
    }
  }

  Scene& scene_;
  std::filesystem::path assets_;
  std::vector<Place> places_;
  std::deque<std::string> origins_;  // file names the places and pending entries point at
  std::vector<PendingFields> pending_;
  std::vector<PendingInstance> instances_;
  std::unordered_set<std::string> loadedFiles_;
  const DocumentCache* cache_ = nullptr;
  // Set for each entry by ResolveFields; null means that paths start at the scene roots.
  GameObject* templateRoot_ = nullptr;
};

std::unique_ptr<Scene> BuildScene(const Json& doc, std::string name, const std::string& origin,
                                  const std::filesystem::path& assetsFolder, DocumentCache* cache) {
  auto scene = std::make_unique<Scene>(std::move(name));
  // Keeps added components from being woken while the passes run. The flag is still set when the
  // scene is returned.
  scene->building = true;
  Loader loader(*scene, assetsFolder, cache);
  loader.LoadDocument(doc, origin);
  loader.ResolveFields();
  loader.Instantiate();
  if (cache)
    for (auto& [file, parsed] : loader.read) cache->Keep(file, std::move(parsed));
  return scene;
}

}  // namespace

std::unique_ptr<Scene> Scene::Parse(std::string_view text, std::string name, const std::string& origin,
                                    const std::filesystem::path& assetsFolder) {
  // Held here for the whole build, since the loader keeps pointers into the document. No cache is
  // passed, but template files named in the text are still read from assetsFolder.
  const std::shared_ptr<const Json> doc = ParseSceneText(text, origin);
  return BuildScene(*doc, std::move(name), origin, assetsFolder, nullptr);
}

std::unique_ptr<Scene> Scene::Load(const std::filesystem::path& file, std::string name,
                                   const std::filesystem::path& assetsFolder, DocumentCache* cache) {
  // A folder opens as a stream on some systems and reads as nothing: say what it is instead of
  // reporting bad JSON.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec))
    throw SceneError(file.string() + ": cannot read the scene file (it is a folder)");
  std::shared_ptr<const Json> doc = cache ? cache->Find(file) : nullptr;
  // Noted before doc is filled, so a document that came from the cache is not stored a second
  // time.
  const bool fresh = !doc;
  if (fresh) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot read the scene file");
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw SceneError(file.string() + ": cannot read the scene file");
    doc = ParseSceneText(ss.str(), file.string());
  }
  std::unique_ptr<Scene> scene = BuildScene(*doc, std::move(name), file.string(), assetsFolder, cache);
  if (cache && fresh) cache->Keep(file, std::move(doc));
  return scene;
}

// A hit needs both size and write time to match, so an edit that keeps the length can still be
// noticed by its time. An error from either query, such as for a deleted file, counts as a miss
// and leaves the entry in place.
std::shared_ptr<const Json> DocumentCache::Find(const std::filesystem::path& file) const {
  const auto it = entries_.find(file.string());
  if (it == entries_.end()) return nullptr;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size != it->second.size) return nullptr;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec || written != it->second.written) return nullptr;
  return it->second.doc;
}

// Records size and time as they are now, replacing any entry under the same path text. If either
// cannot be read, nothing is stored and an older entry stays as it was.
void DocumentCache::Keep(const std::filesystem::path& file, std::shared_ptr<const Json> doc) {
  std::error_code ec;
  Entry e;
  e.size = std::filesystem::file_size(file, ec);
  if (ec) return;
  e.written = std::filesystem::last_write_time(file, ec);
  if (ec) return;
  e.doc = std::move(doc);
  entries_[file.string()] = std::move(e);
}

}  // namespace engine

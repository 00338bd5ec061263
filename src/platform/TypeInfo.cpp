/*
 * Converts field values to and from JSON with strict checks, and holds the process-wide table of
 * component types. A type's field accessors call the codecs here; a value that does not fit raises
 * FieldError, and the list, map and record codecs put the element or key in front of the message
 * as it passes up. Registration hands a finished description to Add, which stores it once and
 * indexes it by name and by C++ type for the lookups.
 */
#include "platform/TypeInfo.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "platform/GameObject.h"

namespace engine {
namespace {
// Both maps point into infos, so entries may be appended but not erased or reordered.
struct Types {
  std::deque<TypeInfo> infos;  // deque: pointers stay valid as types are added
  std::unordered_map<std::string, const TypeInfo*> byName;
  std::unordered_map<std::type_index, const TypeInfo*> byType;
};
// A local static is built on the first call, so types can be registered during static
// initialisation, whichever source file comes first.
Types& All() {
  static Types types;
  return types;
}

// The caller must have checked that j is an array longer than i: indexing a const Json does no
// bounds check.
float NumberAt(const Json& j, size_t i, const char* what) {
  if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + ", got " + Show(j));
  const double d = j[i].get<double>();
  // The range is tested while the value is still a double, since narrowing one beyond float's
  // range is undefined: 1e39 is refused here.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) throw FieldError(std::string("number out of range in ") + Show(j));
  return static_cast<float>(d);
}

void ExpectNumbers(const Json& j, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) throw FieldError(std::string("expected ") + what + ", got " + Show(j));
}
}  // namespace

std::string Show(const Json& j) {
  std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  // 77 bytes plus the three dots make 80, so an 81-byte dump is the shortest to be cut.
  if (s.size() > 80) s = s.substr(0, 77) + "...";
  return s;
}

// Null means the source is unset, dead or outside the cloned tree; copying a Ref then keeps the
// reference it had.
Object* CloneMap::Find(ObjectId id) const {
  if (!id) return nullptr;
  auto it = map.find(id.index);
  // The generation must match too: the map is keyed by slot and holds live sources only.
  if (it == map.end() || Object::Resolve(id) == nullptr) return nullptr;
  return it->second;
}

Json RefToJson(const GameObject* g) {
  if (!g) return nullptr;
  if (g->IsTemplate()) {
    const GameObject* root = g;
    while (root->Parent()) root = root->Parent();
    if (root == g) return "template:" + g->name;
    // Path() starts with the root's name, and the + 1 drops the slash after it: under root "Tank",
    // the path "Tank/Turret" gives "template:Tank/Turret".
    return "template:" + root->name + "/" + g->Path().substr(root->name.size() + 1);
  }
  return g->Path();
}

// Only a JSON null yields a null reference, and it needs no resolver. A name or path that finds
// nothing throws, so a misspelt reference cannot load as an empty one.
GameObject* RefFromJson(const Json& j, LoadContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!ctx.resolver) throw FieldError("references cannot be resolved here");
  std::string path;
  if (j.is_string()) {
    path = j.get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("path") && j["path"].is_string()) {
    path = j["path"].get<std::string>();
  } else if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
    const std::string name = j["template"].get<std::string>();
    GameObject* t = ctx.resolver->ResolveTemplate(name);
    if (!t) throw FieldError("no template named \"" + name + "\"");
    return t;
  } else {
    throw FieldError("expected a reference (null, \"Path/To/Object\", {\"path\": ...} or {\"template\": ...}), got " + Show(j));
  }
  GameObject* g = ctx.resolver->ResolvePath(path);
  if (!g) throw FieldError("no object at path \"" + path + "\"");
  return g;
}

void FieldCodec<bool>::FromJson(bool& v, const Json& j, LoadContext&) {
  if (!j.is_boolean()) throw FieldError("expected true or false, got " + Show(j));
  v = j.get<bool>();
}

void FieldCodec<int32_t>::FromJson(int32_t& v, const Json& j, LoadContext&) {
  if (j.is_number_integer()) {
    const auto wide = j.get<int64_t>();
    // Reading a huge unsigned value as int64_t wraps: 18446744073709551615 becomes -1 and would
    // pass the 32-bit test below.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      throw FieldError("integer out of range: " + Show(j));
    if (wide >= std::numeric_limits<int32_t>::min() && wide <= std::numeric_limits<int32_t>::max()) {
      v = static_cast<int32_t>(wide);
      return;
    }
    throw FieldError("integer out of the 32-bit range: " + Show(j));
  }
  throw FieldError("expected an integer, got " + Show(j));
}

Json FieldCodec<float>::ToJson(const float& v) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(v)) return nullptr;
  return static_cast<double>(v);
}

void FieldCodec<float>::FromJson(float& v, const Json& j, LoadContext&) {
  if (!j.is_number()) throw FieldError("expected a number, got " + Show(j));
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    throw FieldError("number out of range: " + Show(j));
  v = static_cast<float>(d);
}

void FieldCodec<std::string>::FromJson(std::string& v, const Json& j, LoadContext&) {
  if (!j.is_string()) throw FieldError("expected a text, got " + Show(j));
  v = j.get<std::string>();
}

Json FieldCodec<Vec3>::ToJson(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
void FieldCodec<Vec3>::FromJson(Vec3& v, const Json& j, LoadContext&) {
  ExpectNumbers(j, 3, "[x, y, z]");
  // All three numbers are read before v is assigned, so a bad element leaves v unchanged.
  v = Vec3(NumberAt(j, 0, "[x, y, z]"), NumberAt(j, 1, "[x, y, z]"), NumberAt(j, 2, "[x, y, z]"));
}

Json FieldCodec<Vec2>::ToJson(const Vec2& v) { return Json::array({v.x, v.y}); }
void FieldCodec<Vec2>::FromJson(Vec2& v, const Json& j, LoadContext&) {
  ExpectNumbers(j, 2, "[x, y]");
  v = Vec2(NumberAt(j, 0, "[x, y]"), NumberAt(j, 1, "[x, y]"));
}

Json FieldCodec<Color>::ToJson(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
void FieldCodec<Color>::FromJson(Color& c, const Json& j, LoadContext&) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw FieldError("expected [r, g, b] or [r, g, b, a], got " + Show(j));
  c.r = NumberAt(j, 0, "a colour");
  c.g = NumberAt(j, 1, "a colour");
  c.b = NumberAt(j, 2, "a colour");
  // Without a fourth number the colour is opaque, whatever alpha c held before.
  c.a = j.size() == 4 ? NumberAt(j, 3, "a colour") : 1.0f;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view op) const {
  for (const auto& o : ops)
    if (o.name == op) return &o;
  return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& t = All();
  auto it = t.byName.find(std::string(name));
  return it == t.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
  auto& t = All();
  auto it = t.byType.find(type);
  return it == t.byType.end() ? nullptr : it->second;
}

const TypeInfo& TypeRegistry::At(size_t index) { return All().infos[index]; }

std::vector<std::string> TypeRegistry::Names() {
  std::vector<std::string> names;
  // Hash map order is unspecified; sorting keeps the list stable.
  for (const auto& [n, _] : All().byName) names.push_back(n);
  std::sort(names.begin(), names.end());
  return names;
}

// Register returns early for a type already known, so a name clash here means two different C++
// types. Both checks come before the first change, so a throw leaves the table as it was.
const TypeInfo& TypeRegistry::Add(TypeInfo info) {
  auto& t = All();
  if (t.byName.count(info.name)) throw std::logic_error("two component types named " + info.name);
  // A component keeps its type as a 16-bit index.
  if (t.infos.size() >= kMaxTypes) throw std::logic_error("more than " + std::to_string(kMaxTypes) + " component types");
  // The size before the push is the entry's position: the first type gets 0, which At uses
  // directly.
  info.index = t.infos.size();
  t.infos.push_back(std::move(info));
  // info has been moved from, so the name and type are read from the stored entry.
  const TypeInfo* p = &t.infos.back();
  t.byName[p->name] = p;
  t.byType.emplace(p->type, p);
  return *p;
}

}  // namespace engine

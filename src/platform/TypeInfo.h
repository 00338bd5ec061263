#pragma once
// Fields and operations by name. Each component type lists its fields (name and member) and the
// operations that may be called by name once, in a static Describe(TypeBuilder<T>&). Scene files,
// cloning, the state dump, scenario `set` steps and calls by name all go through that one list.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/JsonInput.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace engine {

class Component;
class GameObject;

/// A field value that does not fit its field; the message says what was expected.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// How a loader turns references in data into objects.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  /// An object by path (relative to the template root inside a template, else from the scene root).
  virtual GameObject* ResolvePath(std::string_view path) = 0;
  virtual GameObject* ResolveTemplate(std::string_view name) = 0;
};

struct LoadContext {
  RefResolver* resolver = nullptr;
};

/// Source object id -> its clone, for remapping references that point inside a cloned tree.
struct CloneMap {
  std::unordered_map<uint32_t, Object*> map;
  Object* Find(ObjectId id) const;
};

/// A value as it reads in a message: compact, invalid UTF-8 replaced, long values cut short.
std::string Show(const Json& j);

/// How a reference reads in a dump: the object's path, "template:Name", or null.
Json RefToJson(const GameObject* object);
GameObject* RefFromJson(const Json& j, LoadContext& ctx);

/// The first component of type T on the object (defined with GameObject).
template <class T>
T* ComponentOf(GameObject* object);

template <class T, class Enable = void>
struct FieldCodec;

/// Names of an enumeration's values 0..N-1; specialise EnumNames<E>::names.
template <class E>
struct EnumNames;

template <class R, class M>
struct RecordMember {
  const char* name;
  M R::*member;
};
template <class R, class M>
constexpr RecordMember<R, M> Member(const char* name, M R::*member) {
  return {name, member};
}

template <class T>
concept Record = requires { T::Fields(); };

// ---- codecs ---------------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
  static Json ToJson(const bool& v) { return v; }
  static void FromJson(bool& v, const Json& j, LoadContext&);
  static void Copy(bool& d, const bool& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<int32_t> {
  static Json ToJson(const int32_t& v) { return v; }
  static void FromJson(int32_t& v, const Json& j, LoadContext&);
  static void Copy(int32_t& d, const int32_t& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<float> {
  static Json ToJson(const float& v);
  static void FromJson(float& v, const Json& j, LoadContext&);
  static void Copy(float& d, const float& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<std::string> {
  static Json ToJson(const std::string& v) { return v; }
  static void FromJson(std::string& v, const Json& j, LoadContext&);
  static void Copy(std::string& d, const std::string& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vec3> {
  static Json ToJson(const Vec3& v);
  static void FromJson(Vec3& v, const Json& j, LoadContext&);
  static void Copy(Vec3& d, const Vec3& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vec2> {
  static Json ToJson(const Vec2& v);
  static void FromJson(Vec2& v, const Json& j, LoadContext&);
  static void Copy(Vec2& d, const Vec2& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Color> {
  static Json ToJson(const Color& v);
  static void FromJson(Color& v, const Json& j, LoadContext&);
  static void Copy(Color& d, const Color& s, const CloneMap&) { d = s; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static Json ToJson(const E& v) {
    const auto i = static_cast<int64_t>(v);
    const auto& names = EnumNames<E>::names;
    if (i >= 0 && i < static_cast<int64_t>(names.size())) return std::string(names[static_cast<size_t>(i)]);
    return i;
  }
  static void FromJson(E& v, const Json& j, LoadContext&) {
    const auto& names = EnumNames<E>::names;
    if (j.is_string()) {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == j.get<std::string>()) {
          v = static_cast<E>(i);
          return;
        }
    } else if (j.is_number_integer()) {
      v = static_cast<E>(j.get<int32_t>());
      return;
    }
    std::string expected;
    for (auto n : names) expected += (expected.empty() ? "" : ", ") + std::string(n);
    throw FieldError("expected one of " + expected + ", got " + Show(j));
  }
  static void Copy(E& d, const E& s, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static Json ToJson(const Ref<T>& r) {
    T* t = r.Get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>)
      return RefToJson(t);
    else
      return RefToJson(&t->Owner());
  }
  static void FromJson(Ref<T>& r, const Json& j, LoadContext& ctx) {
    GameObject* g = RefFromJson(j, ctx);
    if (!g) {
      r = nullptr;
      return;
    }
    if constexpr (std::is_same_v<T, GameObject>) {
      r = g;
    } else {
      T* c = ComponentOf<T>(g);
      if (!c) throw FieldError("the object " + Show(j) + " carries no component of the referenced type");
      r = c;
    }
  }
  static void Copy(Ref<T>& d, const Ref<T>& s, const CloneMap& m) {
    if (Object* o = m.Find(s.Id())) {
      d = static_cast<T*>(o);
    } else {
      d = s;
    }
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static Json ToJson(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(FieldCodec<T>::ToJson(e));
    return out;
  }
  static void FromJson(std::vector<T>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list, got " + Show(j));
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldCodec<T>::FromJson(out[i], j[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
    v = std::move(out);
  }
  static void Copy(std::vector<T>& d, const std::vector<T>& s, const CloneMap& m) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(d[i], s[i], m);
  }
};

template <class T>
struct FieldCodec<std::map<std::string, T, std::less<>>> {
  using Map = std::map<std::string, T, std::less<>>;
  static Json ToJson(const Map& v) {
    Json out = Json::object();
    for (const auto& [k, e] : v) out[k] = FieldCodec<T>::ToJson(e);
    return out;
  }
  static void FromJson(Map& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected an object, got " + Show(j));
    Map out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      try {
        FieldCodec<T>::FromJson(out[it.key()], it.value(), ctx);
      } catch (const FieldError& e) {
        throw FieldError("\"" + it.key() + "\": " + e.what());
      }
    }
    v = std::move(out);
  }
  static void Copy(Map& d, const Map& s, const CloneMap& m) {
    d.clear();
    for (const auto& [k, e] : s) FieldCodec<T>::Copy(d[k], e, m);
  }
};

template <Record R>
struct FieldCodec<R> {
  static Json ToJson(const R& r) {
    Json out = Json::object();
    std::apply([&](auto... f) { ((out[f.name] = FieldCodec<std::remove_cvref_t<decltype(r.*(f.member))>>::ToJson(r.*(f.member))), ...); },
               R::Fields());
    return out;
  }
  static void FromJson(R& r, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected an object, got " + Show(j));
    R out{};
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      std::apply(
          [&](auto... f) {
            (([&] {
               if (it.key() != f.name) return;
               known = true;
               try {
                 FieldCodec<std::remove_cvref_t<decltype(out.*(f.member))>>::FromJson(out.*(f.member), it.value(), ctx);
               } catch (const FieldError& e) {
                 throw FieldError("\"" + it.key() + "\": " + e.what());
               }
             }()),
             ...);
          },
          R::Fields());
      if (!known) throw FieldError("unknown field \"" + it.key() + "\"");
    }
    r = std::move(out);
  }
  static void Copy(R& d, const R& s, const CloneMap& m) {
    std::apply([&](auto... f) { (FieldCodec<std::remove_cvref_t<decltype(d.*(f.member))>>::Copy(d.*(f.member), s.*(f.member), m), ...); },
               R::Fields());
  }
};

// ---- type descriptions ----------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::function<Json(const Component&)> get;
  std::function<void(Component&, const Json&, LoadContext&)> set;  ///< throws FieldError
  std::function<void(Component& dst, const Component& src, const CloneMap&)> copy;
};

struct OpInfo {
  std::string name;
  std::function<void(Component&)> call;
};

struct TypeInfo {
  std::string name;
  size_t index = 0;  ///< dense, in order of registration: a key for per-type tables
  size_t size = 0;   ///< sizeof the component type (for the memory counts)
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  const FieldInfo* FindField(std::string_view field) const;
  const OpInfo* FindOp(std::string_view op) const;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// A field declared on C or on one of its bases.
  template <class M, class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& Field(const char* name, M B::*member) {
    info_.fields.push_back(FieldInfo{
        name,
        [member](const Component& c) { return FieldCodec<M>::ToJson(static_cast<const C&>(c).*member); },
        [member](Component& c, const Json& j, LoadContext& ctx) { FieldCodec<M>::FromJson(static_cast<C&>(c).*member, j, ctx); },
        [member](Component& d, const Component& s, const CloneMap& m) {
          FieldCodec<M>::Copy(static_cast<C&>(d).*member, static_cast<const C&>(s).*member, m);
        }});
    return *this;
  }

  TypeBuilder& Op(const char* name, void (C::*fn)()) {
    info_.ops.push_back(OpInfo{name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

class TypeRegistry {
 public:
  /// Registers C under `name` (its Describe lists fields and operations). Registering twice is harmless.
  template <class C>
  static const TypeInfo& Register(const char* name) {
    static_assert(alignof(C) <= Object::kPoolAlignment || alignof(C) > __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "the object pools align to 8 bytes: a component that needs 16 must ask for more with alignas");
    if (const TypeInfo* known = Find(std::type_index(typeid(C)))) return *known;
    TypeInfo info;
    info.name = name;
    info.type = typeid(C);
    info.size = sizeof(C);
    info.create = [] { return std::unique_ptr<Component>(new C()); };
    TypeBuilder<C> builder(info);
    C::Describe(builder);
    return Add(std::move(info));
  }
  static const TypeInfo* Find(std::string_view name);
  /// The registered type of this index (see TypeInfo::index); the index must be one given out.
  static const TypeInfo& At(size_t index);
  /// The most types that may be registered: a component names its type in 16 bits.
  static constexpr size_t kMaxTypes = 65535;
  static const TypeInfo* Find(std::type_index type);
  /// Names of every registered type, sorted (for error messages).
  static std::vector<std::string> Names();

 private:
  static const TypeInfo& Add(TypeInfo info);
};

/// Registers the component type T under its own name as the code spells it, so the name a scene
/// file uses is written once, in the class. T is named unqualified (from inside its namespace):
/// the name is the text between the parentheses.
#define BATTLE_REGISTER_TYPE(T)                                                                 \
  do {                                                                                          \
    static_assert(std::string_view(#T).find(':') == std::string_view::npos,                     \
                  "name the type unqualified: its spelling is the name scene files use");       \
    ::engine::TypeRegistry::Register<T>(#T);                                                     \
  } while (false)

/// The registered type of C; a type that was never registered is a programming error.
template <class C>
const TypeInfo& TypeOf() {
  const TypeInfo* t = TypeRegistry::Find(std::type_index(typeid(C)));
  if (!t) throw std::logic_error(std::string("component type not registered: ") + typeid(C).name());
  return *t;
}

}  // namespace engine

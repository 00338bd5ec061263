#pragma once
// The animation component of a unit: bool parameters, layer weights and the controller asset it
// plays. The controller's state machine (states, clips, transitions and clip events) runs in the
// animation service; this component is what the game reads and writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/SharedName.h"
#include "platform/TypeInfo.h"

namespace engine {

class Scene;

/// A reference to an animation controller asset by name (assets/animators/<name>.json). Every
/// unit of a kind names the same few controllers: the name is kept once (SharedName).
struct ControllerAsset {
  SharedName name;
  friend bool operator==(const ControllerAsset&, const ControllerAsset&) = default;
};
template <>
struct FieldCodec<ControllerAsset> {
  static Json ToJson(const ControllerAsset& v) { return v.name.empty() ? Json(nullptr) : Json(v.name.str()); }
  static void FromJson(ControllerAsset& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
      v.name.clear();
      return;
    }
    if (!j.is_string()) throw FieldError("expected the name of an animation controller, got " + Show(j));
    v.name = j.get<std::string>();
  }
  static void Copy(ControllerAsset& d, const ControllerAsset& s, const CloneMap&) { d = s; }
};

/// An animator's bool parameters by name. A unit has a handful, set and read every frame, so a
/// short list searched in order beats a tree; it is kept sorted by name, so it reads and dumps
/// as a map does. What reads the same names every frame (the state machine's conditions) finds
/// their places once and reads by place while the list's names stay as they were (Layout). The
/// names are kept once for every animator that has them (SharedName).
class BoolParameters {
 public:
  using Entry = std::pair<SharedName, bool>;
  BoolParameters() = default;
  // A copy has the same names in the same places, so it keeps the layout; nothing is moved from
  // (a moved-from list would keep a layout its names no longer have).
  BoolParameters(const BoolParameters&) = default;
  BoolParameters& operator=(const BoolParameters&) = default;
  /// The place of `name` in the list, or -1 when it has none; good while Layout() is unchanged.
  int IndexOf(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == name) return static_cast<int>(i);
    return -1;
  }
  bool ValueAt(size_t index) const { return entries_[index].second; }
  /// Sets the value at a place IndexOf gave under the current Layout() (as Set of its name).
  void SetAt(size_t index, bool value) {
    if (index < entries_.size()) entries_[index].second = value;
  }
  /// Names the list's names and their order: two lists with the same layout have the same names
  /// in the same places. A name added or the list emptied gives it a new one (never used before).
  uint64_t Layout() const { return layout_; }
  const bool* Find(std::string_view name) const {
    for (const Entry& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  void Set(std::string_view name, bool value) {
    for (Entry& e : entries_)
      if (e.first == name) {
        e.second = value;
        return;
      }
    auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const Entry& e, std::string_view n) { return e.first < n; });
    entries_.emplace(at, SharedName(name), value);
    layout_ = ++layouts_;
  }
  void clear() {
    entries_.clear();
    layout_ = 0;
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  friend bool operator==(const BoolParameters& a, const BoolParameters& b) { return a.entries_ == b.entries_; }
 private:
  std::vector<Entry> entries_;  // sorted by name, each name once
  uint64_t layout_ = 0;         // 0: no names
  // Process-wide, bumped on the main thread only (like the object registry).
  static inline uint64_t layouts_ = 0;
};
template <>
struct FieldCodec<BoolParameters> {
  static Json ToJson(const BoolParameters& v) {
    Json out = Json::object();
    for (const auto& [k, e] : v) out[k.str()] = e;
    return out;
  }
  static void FromJson(BoolParameters& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected an object, got " + Show(j));
    BoolParameters out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool value = false;
      try {
        FieldCodec<bool>::FromJson(value, it.value(), ctx);
      } catch (const FieldError& e) {
        throw FieldError("\"" + it.key() + "\": " + e.what());
      }
      out.Set(it.key(), value);
    }
    v = std::move(out);
  }
  static void Copy(BoolParameters& d, const BoolParameters& s, const CloneMap&) { d = s; }
};

struct AnimControllerDef;

class Animator : public Component {
 public:
  ControllerAsset controller;
  BoolParameters parameters;  ///< bool parameters by name
  std::vector<float> layerWeights{1.0f};                ///< layer 0 is the base layer [0, 1]

  static void Describe(TypeBuilder<Animator>& t);

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;
  /// Installs another controller asset; the state machine starts over.
  void SetController(const ControllerAsset& asset);

  void OnEnable() override;
  void OnDisable() override;
  /// Bumped whenever the state machine must start over (enable, controller change).
  int restarts = 0;

  // What the state machine is playing, one entry per layer (read by the renderer and dumps).
  std::vector<std::string> currentStates;
  std::vector<float> stateTimes;  ///< seconds into the current state's clip
  int seenRestarts = -1;          ///< the system's bookkeeping: restarts already applied
  // The system's bookkeeping, never scene data: the controller it found for `controller` (and
  // which system found it), and per layer the index of the state `currentStates` names, each
  // checked against the name before use.
  const AnimControllerDef* resolvedDef = nullptr;
  uint64_t resolvedBy = 0;
  SharedName resolvedName;
  std::vector<size_t> stateIndex;
  // The place in `parameters` of every condition of the controller's transitions (layer by layer,
  // transition by transition, in order; -1: no such parameter), found for the parameters' layout
  // and the controller named here.
  std::vector<int> conditionIndex;
  uint64_t conditionsLayout = 0;
  const AnimControllerDef* conditionsDef = nullptr;
  uint64_t conditionsBy = 0;

  // Start loading what the system's pass reads of this animator (no effect on any value).
  void PrefetchSelf() const {
    __builtin_prefetch(this);
    __builtin_prefetch(reinterpret_cast<const char*>(this) + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(this) + 128);
    __builtin_prefetch(reinterpret_cast<const char*>(this) + 192);
  }
  void PrefetchParts() const {
    PrefetchOwner();
    __builtin_prefetch(currentStates.data());
    __builtin_prefetch(stateTimes.data());
    __builtin_prefetch(layerWeights.data());
  }
};

/// An animation controller asset: layers of states with clips, transitions on bool parameters,
/// and clip events that call an operation by name on the animated object's components.
struct AnimClipEvent {
  float time = 0;  ///< seconds into the clip [0, length]
  std::string op;
};
struct AnimState {
  static constexpr double kMinLength = 0.001;  ///< shortest clip a controller file may have, seconds
  static constexpr double kMaxLength = 3600;
  static constexpr size_t kMaxEvents = 64;     ///< clip events a state may have
  std::string name;
  float length = 1;  ///< clip length in seconds [kMinLength, kMaxLength]
  bool loop = true;
  std::string exitTo;  ///< for clips that do not loop: the state that follows the clip's end
  std::vector<AnimClipEvent> events;
};
struct AnimTransition {
  static constexpr size_t kAnyState = static_cast<size_t>(-1);
  std::string from;  ///< a state name, or "*" for any state
  std::string to;
  size_t fromIndex = kAnyState;  ///< the layer's state `from` names (kAnyState for "*")
  size_t toIndex = 0;            ///< the layer's state `to` names
  std::vector<std::pair<std::string, bool>> when;  ///< every parameter must have its value
};
struct AnimLayer {
  std::string name;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  size_t defaultState = 0;
};
struct AnimControllerDef {
  std::string name;
  std::vector<AnimLayer> layers;
};

/// Parses a controller asset; throws std::runtime_error naming `origin`, the place and the problem.
AnimControllerDef ParseAnimController(std::string_view text, const std::string& origin, const std::string& name);

class AnimationSystem {
 public:
  /// Passes through a looping clip whose events fire in one step; a longer step skips the rest.
  static constexpr int kMaxPassesPerStep = 1000;
  /// Advances the scene's animators (those it registered) by dt and fires the clip events passed.
  void Step(const Scene& scene, float dt);
  void Register(Animator& a);
  void Unregister(Animator& a);
  void Clear() { animators_.Clear(); }
  /// The controller asset by name, read once from <assets>/animators/<name>.json; nullptr (and one
  /// error in the log) when it is missing or bad.
  const AnimControllerDef* Controller(const std::string& name);
  /// The folder Controller reads from (the engine's assets folder).
  void SetAssetsFolder(std::filesystem::path folder) { assetsFolder_ = std::move(folder); }

 private:
  void Restart(Animator& a, const AnimControllerDef& def);
  Registrations<Animator> animators_;
  std::filesystem::path assetsFolder_ = "assets";
  // Entries are never removed while the system lives, so a found controller stays where it is.
  std::map<std::string, std::unique_ptr<AnimControllerDef>, std::less<>> cache_;  // null: failed
  const uint64_t id_ = NextId();  // which system an animator's remembered controller came from
  static uint64_t NextId();
};

}  // namespace engine
